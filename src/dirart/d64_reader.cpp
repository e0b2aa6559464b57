#include <cstdio>
#include <cstring>
#include <vector>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "dirart/dirart.h"
#include "petscii/petscii.h"

namespace {


// A link may name any sector of a 40-track image, as far as the file holds it; bytes after
// that (error bytes, anything appended) are never read.
constexpr std::size_t largest_image_bytes = d64_sector_offset(d64_extended_tracks + 1, 0);

// Every sector can be read at most once, so the listing is bounded.
constexpr std::size_t sector_count = largest_image_bytes / d64_sector_bytes;
constexpr std::size_t most_rows = 1 + sector_count * dir_entries_per_sector;
static_assert(most_rows * screen_columns <= store_bytes, "a full directory must fit in the store");

struct d64_image {
    std::vector<unsigned char> bytes;  // as read; sectors may be cut off by the end of the file
    std::size_t length;                // bytes the file held, up to largest_image_bytes
};

bool sector_exists(const d64_image &image, int track, int sector)
{
    if (track < 1 || track > d64_extended_tracks)
        return false;
    if (sector < 0 || sector >= sectors_per_track[static_cast<std::size_t>(track)])
        return false;
    return d64_sector_offset(track, sector) < image.length;
}

std::size_t sector_index(int track, int sector)
{
    return d64_sector_offset(track, sector) / d64_sector_bytes;
}

// Copies bytes of the image into row `row` from `column` on, as screen codes; false when the
// file ends before the last of them.
bool take_name(const d64_image &image, std::size_t offset, std::size_t count, int row, int column)
{
    if (offset + count > image.length)
        return false;
    unsigned char *cells = screen + static_cast<std::size_t>(row) * screen_columns + column;
    for (std::size_t i = 0; i < count; i++)
        cells[i] = petsciitoscreen[image.bytes[offset + i]];
    return true;
}

// Row 0: the disk name and the ID field; false when the file ends before them.
bool read_header(const d64_image &image)
{
    return take_name(image, d64_header_offset + header_disk_name_offset, dir_name_bytes, 0, 0) &&
           take_name(image, d64_header_offset + header_id_offset, header_id_bytes, 0, header_id_column);
}

// Lists the named entries of one directory sector; false when the file ends inside it.
bool read_dir_sector(const d64_image &image, std::size_t sector_offset)
{
    for (std::size_t slot = 0; slot < dir_entries_per_sector; slot++) {
        const std::size_t entry = sector_offset + slot * dir_entry_bytes;
        if (entry + dir_entry_name_end > image.length)
            return false;
        if (image.bytes[entry + dir_entry_type_offset] == file_type_empty)
            continue;
        (void)take_name(image, entry + dir_entry_name_offset, dir_name_bytes, inheight, 0);
        inheight++;
    }
    return true;
}

// Follows the chain from track 18, sector 1 until a link track 0, a link that leaves the
// image, a sector read before, or the end of the file.
void read_directory(const char *path, const d64_image &image)
{
    std::vector<bool> seen(sector_count, false);
    seen[sector_index(d64_dir_track, d64_header_sector)] = true;
    int track = d64_dir_track;
    int sector = d64_first_dir_sector;
    while (track != 0) {
        if (!sector_exists(image, track, sector)) {
            warning(path, "warning: directory link to track %d sector %d leaves the image, "
                          "listing ends there\n", track, sector);
            return;
        }
        if (seen[sector_index(track, sector)]) {
            warning(path, "warning: directory returns to track %d sector %d, listing ends there\n",
                    track, sector);
            return;
        }
        seen[sector_index(track, sector)] = true;
        const std::size_t offset = d64_sector_offset(track, sector);
        if (!read_dir_sector(image, offset)) {
            warning(path, "warning: image ends inside the directory, listing ends there\n");
            return;
        }
        track = image.bytes[offset + dir_link_track_offset];
        sector = image.bytes[offset + dir_link_sector_offset];
    }
}

}  // namespace

int load_dir_d64(const char *path)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    d64_image image{std::vector<unsigned char>(largest_image_bytes), 0};
    image.length = std::fread(image.bytes.data(), 1, image.bytes.size(), file);
    std::fclose(file);

    store_start_listing();
    if (read_header(image))
        read_directory(path, image);
    else
        warning(path, "warning: image ends before its directory, nothing listed\n");
    return result_ok;
}
