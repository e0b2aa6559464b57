/*
 * Follows the sector links of a D64 image held in memory and turns what they lead to into a BASIC
 * listing or a file's bytes. drive_listing formats one line for each entry offset that
 * drive_read_directory collects, between a title line and a free-block line. drive_read_file joins
 * the data of the blocks that drive_file_blocks returns. An entry is passed around as a byte
 * offset into the image, so it is valid only with the image it was found in.
 */
#include "support/drive_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cassert>
#include <string>

#include "dirart/dirart.h"

namespace {

constexpr unsigned basic_start = 0x0801;
constexpr std::uint8_t reverse_on = 0x12;
constexpr std::uint8_t quote = 0x22;
constexpr int listing_line_bytes = 27;  // the drive pads each entry line to this length
const char *const file_types[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
constexpr std::size_t bam_offset = 4;  // track t's free-block count is at 4 * t in the header

// The line number goes out low byte first, so a count of 300 becomes 0x2c, 0x01. The closing zero
// ends the line for BASIC.
void put_line(bytes &prg, unsigned number, const bytes &text)
{
    prg.insert(prg.end(), {0x01, 0x01});  // a dummy link: BASIC relinks after the load
    prg.push_back(static_cast<std::uint8_t>(number));
    prg.push_back(static_cast<std::uint8_t>(number >> 8));
    prg.insert(prg.end(), text.begin(), text.end());
    prg.push_back(0);
}

// The closing quote follows the name directly and the padding comes after it. The result thus has
// the same length for every name, dir_name_bytes + 2, and the columns behind it line up.
void put_quoted_name(bytes &text, const bytes &image, std::size_t at)
{
    text.push_back(quote);
    std::size_t length = 0;
    while (length < dir_name_bytes && image[at + length] != shifted_space)
        text.push_back(image[at + length++]);
    text.push_back(quote);
    text.insert(text.end(), dir_name_bytes - length, ' ');
}

}  // namespace

drive_directory drive_read_directory(const bytes &image)
{
    drive_directory dir;
    // The sector count in the loop condition bounds the walk, so a chain that leads back into
    // itself still ends. The track is checked before it serves as an index into sectors_per_track.
    int track = d64_dir_track, sector = d64_first_dir_sector;
    // Like a drive, stop at the end of the chain; unlike one, also at a link out of the image.
    for (int sectors = 0; track >= 1 && track <= d64_tracks && sector < sectors_per_track[track] &&
                          sectors < sectors_per_track[d64_dir_track];
         sectors++) {
        dir.sectors.push_back({track, sector});
        const std::size_t at = d64_sector_offset(track, sector);
        // Offsets count from the start of the sector, link bytes included, so the first entry
        // begins at the sector's own offset.
        for (std::size_t e = 0; e < dir_entries_per_sector; e++)
            if (image[at + e * dir_entry_bytes + dir_entry_type_offset] != file_type_empty)
                dir.entries.push_back(at + e * dir_entry_bytes);
        track = image[at + dir_link_track_offset];
        sector = image[at + dir_link_sector_offset];
    }
    return dir;
}

std::vector<std::pair<int, int>> drive_file_blocks(const bytes &image, std::size_t entry)
{
    std::vector<std::pair<int, int>> blocks;
    int track = image[entry + dir_entry_start_track_offset];
    int sector = image[entry + dir_entry_start_sector_offset];
    while (track != 0) {
        const bool exists = track <= d64_tracks && sector < sectors_per_track[track];
        EXPECT_TRUE(exists) << "link to " << track << "/" << sector << " after " << blocks.size()
                            << " blocks";
        const std::pair<int, int> here{track, sector};
        const bool again = std::find(blocks.begin(), blocks.end(), here) != blocks.end();
        EXPECT_FALSE(again) << "the file comes back to " << track << "/" << sector;
        // EXPECT only records the failure and carries on, so the loop has to be left here: a
        // missing sector has no offset to read from, and a cycle would never end.
        if (!exists || again)
            break;
        blocks.push_back(here);
        const std::size_t at = d64_sector_offset(track, sector);
        track = image[at + dir_link_track_offset];
        sector = image[at + dir_link_sector_offset];
    }
    return blocks;
}

bytes drive_read_file(const bytes &image, std::size_t entry)
{
    bytes file;
    const std::vector<std::pair<int, int>> blocks = drive_file_blocks(image, entry);
    for (std::size_t i = 0; i < blocks.size(); i++) {
        const std::size_t at = d64_sector_offset(blocks[i].first, blocks[i].second);
        // A last block's link sector is the offset of its last byte.
        const std::size_t end = i + 1 < blocks.size() ? d64_sector_bytes : image[at + 1] + 1u;
        // The first two bytes of a block are its link, not file data. A last block with link
        // sector 10 has end 11 and gives bytes 2 to 10, nine in all. With link sector 0 the end
        // would be 1, and max turns that into an empty range.
        file.insert(file.end(), image.begin() + static_cast<long>(at + 2),
                    image.begin() + static_cast<long>(at + std::max<std::size_t>(end, 2)));
    }
    return file;
}

bytes drive_listing(const bytes &image)
{
    assert(image.size() >= d64_image_bytes);
    bytes prg = {static_cast<std::uint8_t>(basic_start), static_cast<std::uint8_t>(basic_start >> 8)};
    bytes header = {reverse_on};
    put_quoted_name(header, image, d64_header_offset + header_disk_name_offset);
    header.push_back(' ');
    for (std::size_t i = 0; i < header_id_bytes; i++)
        header.push_back(image[d64_header_offset + header_id_offset + i]);
    put_line(prg, 0, header);

    for (const std::size_t entry : drive_read_directory(image).entries) {
        const std::uint8_t type = image[entry + dir_entry_type_offset];
        const unsigned blocks =
            image[entry + dir_entry_blocks_offset] | image[entry + dir_entry_blocks_offset + 1] << 8;
        // LIST prints the line number in front of the text, so the padding shrinks as the number
        // grows: 7 gets three spaces and 120 gets one, four columns either way.
        bytes text(blocks < 10 ? 3 : blocks < 100 ? 2 : blocks < 1000 ? 1 : 0, ' ');
        put_quoted_name(text, image, entry + dir_entry_name_offset);
        // Bit 7 marks a properly closed file and bit 6 a locked one. Type 0x82 lists as " PRG",
        // 0x02 as "*PRG" and 0xc2 as " PRG<". Type numbers 5 to 7 have no name in the table and
        // show as DEL.
        text.push_back((type & 0x80) ? ' ' : '*');
        const char *name = file_types[(type & 7) < 5 ? type & 7 : 0];
        text.insert(text.end(), name, name + 3);
        if (type & 0x40)
            text.push_back('<');
        text.resize(listing_line_bytes, ' ');
        put_line(prg, blocks, text);
    }

    // The directory track is left out of the sum, as a drive does, because its free sectors are
    // not offered to files.
    unsigned free_blocks = 0;
    for (int t = 1; t <= d64_tracks; t++)
        if (t != d64_dir_track)
            free_blocks += image[d64_header_offset + bam_offset * t];
    const std::string free_text = "BLOCKS FREE.";
    put_line(prg, free_blocks, bytes(free_text.begin(), free_text.end()));
    // A link of zero where the next line would start ends the BASIC program.
    prg.insert(prg.end(), {0, 0});
    return prg;
}

