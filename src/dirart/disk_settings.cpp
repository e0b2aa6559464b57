// The settings of the release disk: the names and ID typed on the command line, and the
// directory art taken from another disk.
#include <cstdio>
#include <string>

#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "dirart/dirart.h"

namespace {

// The D64 files a disk tool writes: 35 or 40 tracks, each with or without its error bytes.
bool d64_length(std::size_t bytes)
{
    return bytes == d64_image_bytes || bytes == largest_d64_bytes ||
           bytes == d64_error_bytes_image_bytes(d64_tracks) ||
           bytes == d64_error_bytes_image_bytes(d64_extended_tracks);
}

// Takes `text` as PETSCII into `out`; false after an error line for `option`.
bool typed_text(const char *option, const char *text, std::size_t most, std::string &out)
{
    std::string bytes;
    for (std::size_t i = 0; text[i] != '\0'; i++) {
        const int byte = typed_name_byte(static_cast<unsigned char>(text[i]));
        if (byte < 0) {
            std::fprintf(stderr,
                         "error: %s '%s': character %zu cannot stand in a C64 name (letters, "
                         "digits, spaces and punctuation can)\n",
                         option, text, i + 1);
            return false;
        }
        bytes.push_back(static_cast<char>(byte));
    }
    if (bytes.size() > most) {
        std::fprintf(stderr, "error: %s '%s' is longer than %zu characters\n", option, text, most);
        return false;
    }
    out = bytes;
    return true;
}

}  // namespace

int typed_name_byte(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    if (c >= 0x20 && c <= 0x5d && c != '"' && c != '\\')  // PETSCII has the pound sign at '\'
        return c;
    return -1;
}

int set_diskname(const char *text)
{
    return typed_text("--diskname", text, dir_name_bytes, diskname) ? result_ok : result_reported;
}

int set_prgname(const char *text)
{
    return typed_text("--prgname", text, dir_name_bytes, prgname) ? result_ok : result_reported;
}

int set_diskid(const char *text)
{
    std::string id;
    if (!typed_text("--diskid", text, header_id_bytes, id))
        return result_reported;
    // Two characters or fewer are the ID alone, in front of the DOS type a 1541 writes.
    if (id.size() <= disk_id_bytes) {
        id.resize(disk_id_bytes, ' ');
        id += standard_id_tail;
    }
    id.resize(header_id_bytes, ' ');
    diskid = id;
    return result_ok;
}

int set_dirart(const char *path)
{
    d64_image image;
    const int result = read_d64(path, image);
    if (result != result_ok)
        return result;
    if (!d64_length(image.file_bytes)) {
        warning(path, "error: no D64 image (%zu bytes; a D64 image has %zu, %zu, %zu or %zu)\n",
                image.file_bytes, d64_image_bytes, d64_error_bytes_image_bytes(d64_tracks),
                largest_d64_bytes, d64_error_bytes_image_bytes(d64_extended_tracks));
        return result_reported;
    }
    const auto header = image.bytes.begin() + static_cast<long>(d64_header_offset);
    diskname.assign(header + header_disk_name_offset, header + header_disk_name_offset + dir_name_bytes);
    diskid.assign(header + header_id_offset, header + header_id_offset + header_id_bytes);
    dirartentries.clear();
    int files = 0;
    for (const std::size_t entry : listed_entries(path, image)) {
        const auto at = image.bytes.begin() + static_cast<long>(entry);
        std::string listed(1, static_cast<char>(at[dir_entry_type_offset]));
        listed.append(at + dir_entry_name_offset, at + dir_entry_name_end);
        dirartentries.push_back(listed);
        files += at[dir_entry_blocks_offset] != 0 || at[dir_entry_blocks_offset + 1] != 0;
    }
    if (files > 0)
        warning(path, "warning: %d entries name files of blocks; the names are taken as 0-block "
                      "entries, the files are not\n", files);
    return result_ok;
}
