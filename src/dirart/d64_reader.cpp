#include <algorithm>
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

// Every sector can be read at most once, so the listing is bounded.
constexpr std::size_t sector_count = largest_d64_bytes / d64_sector_bytes;
constexpr std::size_t most_rows = 1 + sector_count * dir_entries_per_sector;
static_assert(most_rows * screen_columns <= store_bytes, "a full directory must fit in the store");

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

// Adds the named entries of one directory sector; false when the file ends inside it.
bool list_dir_sector(const d64_image &image, std::size_t sector_offset, std::vector<std::size_t> &entries)
{
    for (std::size_t slot = 0; slot < dir_entries_per_sector; slot++) {
        const std::size_t entry = sector_offset + slot * dir_entry_bytes;
        if (entry + dir_entry_name_end > image.length)
            return false;
        if (image.bytes[entry + dir_entry_type_offset] != file_type_empty)
            entries.push_back(entry);
    }
    return true;
}

}  // namespace

int read_d64(const char *path, d64_image &image)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    // One byte more than the longest image with error bytes tells a longer file from it.
    image.bytes.assign(d64_error_bytes_image_bytes(d64_extended_tracks) + 1, 0);
    image.file_bytes = std::fread(image.bytes.data(), 1, image.bytes.size(), file);
    std::fclose(file);
    image.length = std::min(image.file_bytes, largest_d64_bytes);
    image.bytes.resize(largest_d64_bytes);
    return result_ok;
}

std::vector<std::size_t> listed_entries(const char *path, const d64_image &image)
{
    std::vector<std::size_t> entries;
    std::vector<bool> seen(sector_count, false);
    seen[sector_index(d64_dir_track, d64_header_sector)] = true;
    int track = d64_dir_track;
    int sector = d64_first_dir_sector;
    while (track != 0) {
        if (!sector_exists(image, track, sector)) {
            warning(path, "warning: directory link to track %d sector %d leaves the image, "
                          "listing ends there\n", track, sector);
            break;
        }
        if (seen[sector_index(track, sector)]) {
            warning(path, "warning: directory returns to track %d sector %d, listing ends there\n",
                    track, sector);
            break;
        }
        seen[sector_index(track, sector)] = true;
        const std::size_t offset = d64_sector_offset(track, sector);
        if (!list_dir_sector(image, offset, entries)) {
            warning(path, "warning: image ends inside the directory, listing ends there\n");
            break;
        }
        track = image.bytes[offset + dir_link_track_offset];
        sector = image.bytes[offset + dir_link_sector_offset];
    }
    return entries;
}

int load_dir_d64(const char *path)
{
    d64_image image;
    const int result = read_d64(path, image);
    if (result != result_ok)
        return result;
    store_start_listing();
    if (!read_header(image)) {
        warning(path, "warning: image ends before its directory, nothing listed\n");
        return result_ok;
    }
    for (const std::size_t entry : listed_entries(path, image))
        (void)take_name(image, entry + dir_entry_name_offset, dir_name_bytes, inheight++, 0);
    return result_ok;
}
