// Directory art: pictures made of the file names of a C64 disk directory, read from D64
// images and written as raw name lists, screen-code files and new D64 images.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

// --- D64 layout ------------------------------------------------------------------------------

constexpr std::size_t d64_sector_bytes = 256;
constexpr int d64_tracks = 35;            // the standard image; tracks 36-40 are an extension
constexpr int d64_extended_tracks = 40;   // the longest images a link may name

// Sectors on each track, index 0 unused (tracks count from 1).
constexpr std::array<int, d64_extended_tracks + 1> sectors_per_track = {
    0,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,  //  1-17
    19, 19, 19, 19, 19, 19, 19,                                          // 18-24
    18, 18, 18, 18, 18, 18,                                              // 25-30
    17, 17, 17, 17, 17,                                                  // 31-35
    17, 17, 17, 17, 17,                                                  // 36-40
};

// Image offset of a sector; the track and sector must exist in sectors_per_track.
constexpr std::size_t d64_sector_offset(int track, int sector)
{
    std::size_t sectors = 0;
    for (int t = 1; t < track; t++)
        sectors += static_cast<std::size_t>(sectors_per_track[static_cast<std::size_t>(t)]);
    return (sectors + static_cast<std::size_t>(sector)) * d64_sector_bytes;
}

constexpr std::size_t d64_image_bytes = 174848;  // 683 sectors, no error bytes
static_assert(d64_sector_offset(d64_tracks + 1, 0) == d64_image_bytes);

constexpr int d64_dir_track = 18;
constexpr int d64_header_sector = 0;     // disk name, ID, block availability map
constexpr int d64_first_dir_sector = 1;  // where every directory starts
constexpr std::size_t d64_header_offset = d64_sector_offset(d64_dir_track, d64_header_sector);
constexpr std::size_t d64_first_dir_offset = d64_sector_offset(d64_dir_track, d64_first_dir_sector);
static_assert(d64_header_offset == 91392 && d64_first_dir_offset == 91648);

// Header sector (track 18, sector 0), offsets within the sector.
constexpr std::size_t header_link_offset = 0x00;       // track, sector of the first directory sector
constexpr std::size_t header_disk_name_offset = 0x90;  // 16 bytes, padded with $A0
constexpr std::size_t header_separator_offset = 0xa0;  // 2 bytes, $A0
constexpr std::size_t header_id_offset = 0xa2;         // disk ID, separator, DOS type: one field
constexpr std::size_t header_id_bytes = 5;
constexpr int header_id_column = 16;  // row 0 of a picture holds the ID field after the disk name
constexpr std::size_t header_after_id_offset = 0xa7;   // $20 $A0 $A0
constexpr std::size_t disk_id_bytes = 2;                // the ID proper, then separator, DOS type
constexpr char standard_id_tail[] = " 2A";              // separator and DOS type of a 1541

// Directory sector: eight entries of 32 bytes; entry 0's first two bytes link the sectors.
constexpr std::size_t dir_entries_per_sector = 8;
constexpr std::size_t dir_entry_bytes = 32;
static_assert(dir_entries_per_sector * dir_entry_bytes == d64_sector_bytes);
constexpr std::size_t dir_link_track_offset = 0;   // 0: the last directory sector
constexpr std::size_t dir_link_sector_offset = 1;

// Directory entry, offsets within the entry.
constexpr std::size_t dir_entry_type_offset = 2;         // 0: an empty slot
constexpr std::size_t dir_entry_start_track_offset = 3;  // the file's first block
constexpr std::size_t dir_entry_start_sector_offset = 4;
constexpr std::size_t dir_entry_name_offset = 5;         // 16 bytes, padded with $A0
constexpr std::size_t dir_entry_name_end = 21;           // side sectors, blocks and others follow
constexpr std::size_t dir_entry_blocks_offset = 30;      // the file's blocks, little-endian

constexpr std::size_t dir_name_bytes = 16;
constexpr std::size_t dir_sectors = 18;  // track 18, sectors 1-18: all a 1541 lists
constexpr std::size_t listed_entries_most = dir_sectors * dir_entries_per_sector;
constexpr unsigned char file_type_empty = 0x00;
constexpr unsigned char file_type_closed_prg = 0x82;
constexpr unsigned char shifted_space = 0xa0;  // pads names; never part of a listed name

// A link may name any sector of a 40-track image, as far as the file holds it; bytes after
// that (error bytes, anything appended) are never read.
constexpr std::size_t largest_d64_bytes = d64_sector_offset(d64_extended_tracks + 1, 0);

// An image of `tracks` tracks with an error byte for every sector after them.
constexpr std::size_t d64_error_bytes_image_bytes(int tracks)
{
    return d64_sector_offset(tracks + 1, 0) / d64_sector_bytes * (d64_sector_bytes + 1);
}

// A D64 file as read: `length` bytes of it, up to largest_d64_bytes; zeros after them.
struct d64_image {
    std::vector<unsigned char> bytes;  // largest_d64_bytes
    std::size_t length = 0;
    std::size_t file_bytes = 0;        // the file's length, up to one byte past the longest image
};

// --- The operations --------------------------------------------------------------------------

// Reads the header and directory of a D64 image into frame 0, one name per row under the
// disk name; follows the directory chain from track 18, sector 1.
[[nodiscard]] int load_dir_d64(const char *path);

// Reads the D64 file at `path`; result_ok or result_cannot_open.
[[nodiscard]] int read_d64(const char *path, d64_image &image);

// Image offsets of the entries the directory lists, in their order, following the chain from
// track 18, sector 1 until a link track 0, a link that leaves the image, a sector read before,
// or the end of the file (each but the first with a warning for `path`).
std::vector<std::size_t> listed_entries(const char *path, const d64_image &image);

// Replaces every cell of the name columns that cannot stand in a quoted file name with screen
// code 0, warning once per cell with the base name of `path`. Always returns 0.
int check_dir(const char *path);

// The three savers run check_dir, then write; each puts the cells it cleaned back afterwards,
// so the options after it see the picture as it was.
// 16 PETSCII name bytes per row.
[[nodiscard]] int save_dir_raw(const char *path);

// save_screen.
[[nodiscard]] int save_dir_scr(const char *path);

// A new D64 image whose header is row 0 and whose directory entries are the other rows.
[[nodiscard]] int save_dir_d64(const char *path);

// --save-d64: a complete disk to release: the viewer program of --save-prg (a slideshow of
// the screens when several are loaded and not merged) as its first file, behind it in the
// directory the entries of --dirart; names and ID from --diskname, --diskid, --prgname.
[[nodiscard]] int save_d64(const char *path);

// The settings of the release disk (PETSCII from the typed text; --dirart reads a D64).
[[nodiscard]] int set_diskname(const char *text);
[[nodiscard]] int set_diskid(const char *text);
[[nodiscard]] int set_prgname(const char *text);
[[nodiscard]] int set_dirart(const char *path);

// The PETSCII byte a C64 name shows for a typed character: letters of either case as the upper
// case set shows them, digits, space and punctuation as themselves; -1 for any other character
// and for the quote, which would end the name.
int typed_name_byte(unsigned char c);

// --- Shared by the writers -------------------------------------------------------------------

// Rows of frame 0 the writers take: inheight, cut to whole rows that fit in the store.
int dir_rows(const char *path);

// check_dir over the first `rows` rows; with `id_field` also over the ID field of row 0
// (columns 16-20), which a D64 header lists outside the quotes.
void check_dir_rows(const char *path, int rows, bool id_field);

// Frame 0's screen codes, copied when it is made and put back when it goes: a directory saver
// cleans the cells for its own file only.
class dir_frame_kept {
public:
    dir_frame_kept();
    ~dir_frame_kept();
    dir_frame_kept(const dir_frame_kept &) = delete;
    dir_frame_kept &operator=(const dir_frame_kept &) = delete;

private:
    std::vector<unsigned char> codes_;
};

// The name byte of cell (row, column) in quote mode, or `fill` where column is not below inwidth.
unsigned char dir_name_byte(int row, int column, unsigned char fill);
