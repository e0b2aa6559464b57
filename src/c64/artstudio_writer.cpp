#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iterator>
#include <vector>

#include "c64/c64.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "programs/ocpviewer_image.inc"

namespace {

constexpr unsigned artstudio_load_address = 0x2000;  // $2000: the bitmap comes first
constexpr int bitmap_rows = 25;
constexpr int bitmap_columns = 40;
constexpr std::size_t glyph_bytes = 8;               // one byte per pixel row
constexpr std::size_t bitmap_bytes = 8000;           // $2000-$3F3F
constexpr std::size_t matrix_bytes = 1000;           // one colour byte per cell
constexpr std::size_t color_area_bytes = 1024;       // $1C00-$1FFF in the viewer file
constexpr std::size_t plain_file_bytes = 2 + bitmap_bytes + matrix_bytes;
constexpr std::size_t viewer_file_bytes = std::size(ocpviewer) + color_area_bytes + bitmap_bytes;

static_assert(ocpviewer_color_area == std::size(ocpviewer), "the colour area follows the program");
static_assert(plain_file_bytes == 9002);
static_assert(viewer_file_bytes == 14145);

// Bitmap and colour matrix, kept in the viewer file's order. The colour area is longer than
// the matrix: its last 24 bytes land in screen memory that is not displayed, and stay 0.
struct hires_picture {
    unsigned char color_area[color_area_bytes];
    unsigned char bitmap[bitmap_bytes];
};

// Draws frame 0 as the text screen would show it: each cell's glyph in its own colour (high
// nibble) on the background colour (low nibble).
void draw(hires_picture &picture, const char *path)
{
    // The background is a colour index like every other: a stray high nibble would colour
    // every cell's foreground.
    const auto background = static_cast<unsigned char>(bgcolor & 0x0f);
    std::fill(std::begin(picture.color_area), std::end(picture.color_area), 0);
    std::fill(picture.color_area, picture.color_area + matrix_bytes, background);
    std::fill(std::begin(picture.bitmap), std::end(picture.bitmap), 0);

    if (inheight > bitmap_rows)
        warning(path, "warning: picture has %d rows, only the first %d saved\n", inheight,
                bitmap_rows);
    const unsigned char *set = font.data() + (inchar != 0 ? font_set_bytes : 0);
    const int rows = std::min(inheight, bitmap_rows);
    for (int row = 0; row < rows; row++) {
        // A row takes the 40 cells from its first one on, so a narrower picture runs on into
        // the rows that follow it.
        const long long first = static_cast<long long>(row) * inwidth;
        if (store_cells(path, first, bitmap_columns, bitmap_columns) < bitmap_columns)
            break;
        for (int column = 0; column < bitmap_columns; column++) {
            const auto cell = static_cast<std::size_t>(first + column);
            const unsigned char *glyph = set + screen[cell] * glyph_bytes;
            const std::size_t position = static_cast<std::size_t>(row * bitmap_columns + column);
            std::copy(glyph, glyph + glyph_bytes, picture.bitmap + position * glyph_bytes);
            picture.color_area[position] =
                static_cast<unsigned char>(((colors[cell] & 0x0f) << 4) | background);
        }
    }
}

}  // namespace

int save_artstudio(const char *path, int viewer)
{
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    hires_picture picture;
    draw(picture, path);

    std::vector<unsigned char> file;
    if (viewer != 0) {
        file.assign(std::begin(ocpviewer), std::end(ocpviewer));
        file.insert(file.end(), std::begin(picture.color_area), std::end(picture.color_area));
        file.insert(file.end(), std::begin(picture.bitmap), std::end(picture.bitmap));
    } else {
        file.push_back(artstudio_load_address & 0xff);
        file.push_back(artstudio_load_address >> 8);
        file.insert(file.end(), std::begin(picture.bitmap), std::end(picture.bitmap));
        file.insert(file.end(), picture.color_area, picture.color_area + matrix_bytes);
    }
    assert(file.size() == (viewer != 0 ? viewer_file_bytes : plain_file_bytes));
    std::fwrite(file.data(), 1, file.size(), out.stream);
    return output_finish(out);
}

int save_ocp(const char *path)
{
    return save_artstudio(path, 0);
}

int save_ocp_prg(const char *path)
{
    return save_artstudio(path, 1);
}
