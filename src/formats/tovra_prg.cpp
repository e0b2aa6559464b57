#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"
#include "programs/tovra_viewer_image.inc"

namespace {

constexpr std::size_t picture_offset = std::size(tovra_viewer);  // cells follow the program
constexpr std::size_t picture_cells = screen_columns * screen_rows;
constexpr unsigned char charset_upper = 0x14;  // $D018: screen at $0400, upper case/graphics
constexpr unsigned char charset_lower = 0x16;  // $D018: screen at $0400, lower/upper case
constexpr unsigned char charset_bit_mask = 0xfe;  // bit 0 of $D018 is unused

// The largest file read: the program and both buffers of a full store (the file's length
// gives the height, so all of it is read before the first cell is placed).
constexpr std::size_t largest_prg_bytes = picture_offset + 2 * store_bytes;

// The bytes of `content` from `offset` on, at most `count` of them, into `target`.
void copy_cells(const input_content &content, long long offset, std::size_t count,
                unsigned char *target)
{
    if (offset >= static_cast<long long>(content.size))
        return;
    const auto first = static_cast<std::size_t>(offset);
    std::memcpy(target, content.data + first, std::min(count, content.size - first));
}

}  // namespace

int load_tovra_prg(const char *path)
{
    input_content content;
    const int read = input_read_all(path, content, largest_prg_bytes);
    if (read != result_ok)
        return read;
    const long length = static_cast<long>(content.size);
    if (content.size < picture_offset) {
        warning(path, "warning: %ld bytes are too short for a Tovra PRG, nothing loaded\n",
                length);
        return result_ok;
    }
    if (inwidth < 1) {
        warning(path, "warning: width not set, using %d\n", screen_columns);
        inwidth = screen_columns;
    }
    if (inheight < 1) {
        // A file with less than one row of cells gives height 0, never a negative one.
        inheight = static_cast<int>((length - static_cast<long>(picture_offset)) / 2 / inwidth);
        warning(path, "warning: height not set, using %d\n", inheight);
    }
    inchar = (content.data[tovra_viewer_charset] & charset_bit_mask) == charset_lower ? 1 : 0;
    bordercolor = content.data[tovra_viewer_border];
    bgcolor = content.data[tovra_viewer_background];
    const long long cells = static_cast<long long>(inwidth) * inheight;
    const std::size_t fitting = store_cells(path, 0, cells, inwidth);
    // A short file fills fewer cells.
    copy_cells(content, static_cast<long long>(picture_offset), fitting, screen);
    copy_cells(content, static_cast<long long>(picture_offset) + cells, fitting, colors);
    store_loaded(0);
    progress(path, "loaded %dx%d screen+colors\n", inwidth, inheight);
    return result_ok;
}

int save_tovra_prg(const char *path)
{
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    warn_font_not_carried(path);
    unsigned char program[std::size(tovra_viewer)];
    std::memcpy(program, tovra_viewer, sizeof program);
    program[tovra_viewer_charset] = inchar != 0 ? charset_lower : charset_upper;
    program[tovra_viewer_border] = static_cast<unsigned char>(bordercolor);
    program[tovra_viewer_background] = static_cast<unsigned char>(bgcolor);
    std::fwrite(program, 1, sizeof program, out.stream);
    if (inwidth != screen_columns) {
        warning(path, "warning: width set to %d, using %d\n", inwidth, screen_columns);
        inwidth = screen_columns;
    }
    if (inheight != screen_rows) {
        warning(path, "warning: height set to %d, using %d\n", inheight, screen_rows);
        inheight = screen_rows;
    }
    // The cells go out as they lie: with another width the rows are not re-cut.
    std::fwrite(screen, 1, picture_cells, out.stream);
    std::fwrite(colors, 1, picture_cells, out.stream);
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, "saved %dx%d colors+screen with displayer (%s).\n", screen_columns,
                 screen_rows, inchar != 0 ? "lowercase" : "uppercase");
    return result;
}
