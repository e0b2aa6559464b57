/*
 * Builds the listing as one growing byte vector: load address, header line, a line per used
 * directory entry, the free-block line and a closing null link. Names pass through
 * put_quoted_name, which gives them a fixed width, and each finished text through put_line, which
 * adds the BASIC line framing. The size check at the start and the range check on every chain link
 * keep the reads inside the image.
 */
#include "support/drive_listing.h"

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
constexpr std::size_t dir_entry_blocks_offset = 30;  // the file's length in blocks, little-endian

void put_line(bytes &prg, unsigned number, const bytes &text)
{
    prg.insert(prg.end(), {0x01, 0x01});  // a dummy link: BASIC relinks after the load
    prg.push_back(static_cast<std::uint8_t>(number));
    prg.push_back(static_cast<std::uint8_t>(number >> 8));
    prg.insert(prg.end(), text.begin(), text.end());
    prg.push_back(0);
}

// Appends dir_name_bytes + 2 bytes whatever the name's length: the closing quote follows the name
// directly and the padding goes outside it, so the columns after it line up.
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

    int track = d64_dir_track, sector = d64_first_dir_sector;
    // Like a drive, stop at the end of the chain; unlike one, also at a link out of the image.
    for (int sectors = 0; track >= 1 && track <= d64_tracks && sector < sectors_per_track[track] &&
                          sectors < sectors_per_track[d64_dir_track];
         sectors++) {
        const std::size_t at = d64_sector_offset(track, sector);
        for (std::size_t e = 0; e < dir_entries_per_sector; e++) {
            const std::size_t entry = at + e * dir_entry_bytes;
            const std::uint8_t type = image[entry + dir_entry_type_offset];
            if (type == file_type_empty)
                continue;
            const unsigned blocks =
                image[entry + dir_entry_blocks_offset] | image[entry + dir_entry_blocks_offset + 1] << 8;
            // LIST prints the line number before the text, so shorter numbers get more spaces: 7
            // blocks get three, 42 two and 664 one, which aligns the opening quotes.
            bytes text(blocks < 10 ? 3 : blocks < 100 ? 2 : blocks < 1000 ? 1 : 0, ' ');
            put_quoted_name(text, image, entry + dir_entry_name_offset);
            text.push_back((type & 0x80) ? ' ' : '*');
            // Type byte 0x82 gives PRG after a space, 0x02 gives *PRG because bit 7 marks a closed
            // file, and 0xC2 adds the lock sign. Low bits 5 to 7 have no name here and fall back
            // to DEL.
            const char *name = file_types[(type & 7) < 5 ? type & 7 : 0];
            text.insert(text.end(), name, name + 3);
            if (type & 0x40)
                text.push_back('<');
            text.resize(listing_line_bytes, ' ');
            put_line(prg, blocks, text);
        }
        // A link track of 0 ends the walk, and the sector count stops a chain that links back into
        // itself.
        track = image[at + dir_link_track_offset];
        sector = image[at + dir_link_sector_offset];
    }

    unsigned free_blocks = 0;
    for (int t = 1; t <= d64_tracks; t++)
        if (t != d64_dir_track)
            free_blocks += image[d64_header_offset + bam_offset * t];
    const std::string free_text = "BLOCKS FREE.";
    put_line(prg, free_blocks, bytes(free_text.begin(), free_text.end()));
    // A null link where the next line would start ends the BASIC program.
    prg.insert(prg.end(), {0, 0});
    return prg;
}

