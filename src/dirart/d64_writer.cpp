/*
 * Builds a D64 image in memory from the picture, then writes it out in one go. Row 0 becomes the
 * header sector and each later row one directory entry, eight to a sector, with the sectors
 * chained by links. Cells that a listing cannot hold are replaced in the shared store before any
 * name is read from it, and put back when the save returns. The helpers therefore take row and
 * column numbers and fetch PETSCII through dir_name_byte.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/font.h"
#include "core/messages.h"
#include "core/output.h"
#include "dirart/dirart.h"

namespace {

constexpr unsigned char id_fill = 0x20;  // a space where row 0 is too narrow for the ID
constexpr unsigned char last_sector_bytes_used = 0xff;  // a last link names the last byte in use

// Entry 9 is slot 1 of the second directory sector: 91648 + 256 + 32 = 91936.
std::size_t entry_offset(std::size_t entry)
{
    return d64_first_dir_offset + entry / dir_entries_per_sector * d64_sector_bytes +
           entry % dir_entries_per_sector * dir_entry_bytes;
}

void put_names(std::vector<unsigned char> &image, std::size_t offset, int row, int first_column,
               std::size_t count, unsigned char fill)
{
    for (std::size_t i = 0; i < count; i++)
        image[offset + i] = dir_name_byte(row, first_column + static_cast<int>(i), fill);
}

void put_header(std::vector<unsigned char> &image)
{
    const std::size_t header = d64_header_offset;
    image[header + header_link_offset] = d64_dir_track;
    image[header + header_link_offset + 1] = d64_first_dir_sector;
    put_names(image, header + header_disk_name_offset, 0, 0, dir_name_bytes, shifted_space);
    image[header + header_separator_offset] = shifted_space;
    image[header + header_separator_offset + 1] = shifted_space;
    put_names(image, header + header_id_offset, 0, header_id_column, header_id_bytes, id_fill);
    image[header + header_after_id_offset] = id_fill;
    image[header + header_after_id_offset + 1] = shifted_space;
    image[header + header_after_id_offset + 2] = shifted_space;
}

// Directory sectors follow one another from track 18, sector 1; the sector numbers count on
// past the end of track 18 as the positions do (only the low byte fits the link).
void put_link(std::vector<unsigned char> &image, std::size_t first_entry, std::size_t entries)
{
    const std::size_t sector = d64_first_dir_sector + first_entry / dir_entries_per_sector;
    const std::size_t offset = entry_offset(first_entry);
    // With 20 entries, the links made for entries 0 and 8 name sectors 2 and 3; from entry 16 only
    // 4 remain, so that sector ends the chain. An empty directory also counts as last.
    const bool last = entries - first_entry <= dir_entries_per_sector;
    image[offset + dir_link_track_offset] = last ? 0 : d64_dir_track;
    image[offset + dir_link_sector_offset] =
        last ? last_sector_bytes_used : static_cast<unsigned char>(sector + 1);
}

void put_entry(std::vector<unsigned char> &image, std::size_t entry)
{
    const std::size_t offset = entry_offset(entry);
    image[offset + dir_entry_type_offset] = file_type_closed_prg;
    image[offset + dir_entry_start_track_offset] = 0x00;    // no file behind the entry
    image[offset + dir_entry_start_sector_offset] = 0xfc;
    // Row 0 is the header, so entry 0 takes its name from row 1.
    put_names(image, offset + dir_entry_name_offset, static_cast<int>(entry) + 1, 0,
              dir_name_bytes, shifted_space);
}

}  // namespace

int save_dir_d64(const char *path)
{
    // Has to be made before the check, which overwrites cells in the store; its destructor
    // restores them on every return.
    const dir_frame_kept kept;
    const int rows = dir_rows(path);
    check_dir_rows(path, rows, true);
    const std::size_t entries = rows > 1 ? static_cast<std::size_t>(rows) - 1 : 0;
    // More than 2,600 entries run past the end of a standard image and lengthen it.
    const std::size_t length =
        entries == 0 ? d64_image_bytes
                     : std::max(d64_image_bytes, entry_offset(entries - 1) + dir_entry_name_end);
    // The zeros matter: a slot left over in the last sector keeps type 0, which marks it empty.
    std::vector<unsigned char> image(length, 0);
    put_header(image);
    put_link(image, 0, entries);
    for (std::size_t entry = 0; entry < entries; entry++) {
        // The first link is set before the loop, so a picture without entries gets one too.
        if (entry > 0 && entry % dir_entries_per_sector == 0)
            put_link(image, entry, entries);
        put_entry(image, entry);
    }

    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    warn_font_not_carried(path);
    if (entries > listed_entries_most)
        warning(path, "warning: %zu entries run past track 18, a C64 lists only the first %zu\n",
                entries, listed_entries_most);
    std::fwrite(image.data(), 1, image.size(), out.stream);
    return output_finish(out);
}
