// The GIF export: each frame drawn as the C64 shows a text screen, 8 x 8 pixels a cell.
#include <vector>

#include "c64/c64.h"
#include "core/messages.h"
#include "core/store.h"
#include "gif/gif.h"

const unsigned char cbmcolors[16][3] = {
    {0, 0, 0},        // $0 black
    {255, 255, 255},  // $1 white
    {150, 40, 46},    // $2 red
    {91, 214, 206},   // $3 cyan
    {159, 45, 173},   // $4 purple
    {65, 185, 54},    // $5 green
    {39, 36, 196},    // $6 blue
    {239, 243, 71},   // $7 yellow
    {159, 72, 21},    // $8 orange
    {94, 53, 0},      // $9 brown
    {218, 95, 102},   // $a light red
    {71, 71, 71},     // $b dark grey
    {120, 120, 120},  // $c mid grey
    {145, 255, 132},  // $d light green
    {104, 100, 255},  // $e light blue
    {174, 174, 174},  // $f light grey
};

namespace {

constexpr int cell_pixels = 8;
constexpr int picture_width = screen_columns * cell_pixels;   // 320
constexpr int pixel_bytes = 4;                                  // red, green, blue, 0
constexpr int set_bytes = 2048;                                 // one character set of chargen
// The writer keeps sizes as signed 16-bit values: 4,095 rows are 32,760 pixel rows.
constexpr int max_rows = 32767 / cell_pixels;
constexpr int loop_for_ever = 0;
constexpr int palette_colors = 32;

void put_pixel(unsigned char *pixel, const unsigned char *rgb)
{
    pixel[0] = rgb[0];
    pixel[1] = rgb[1];
    pixel[2] = rgb[2];
    pixel[3] = 0;
}

}  // namespace

gif_extent gif_export_extent(const char *path)
{
    gif_extent extent{0, 0, 0};
    if (inwidth < 1 || inheight < 1)
        return extent;
    // Narrower screens are padded with background on the right, wider ones cut at 40 cells.
    extent.columns = inwidth < screen_columns ? inwidth : screen_columns;
    int rows = inheight;
    if (rows > max_rows) {
        warning(path, "warning: %d rows are too tall for a gif, only the first %d drawn\n", rows,
                max_rows);
        rows = max_rows;
    }
    const long long width = inwidth;
    extent.rows = static_cast<int>(store_cells(path, 0, rows * width, width) / inwidth);
    if (extent.rows == 0)
        return extent;
    const long long frames = animframes > 0 ? animframes : 1;
    const long long frame_cells = width * inheight;
    extent.frames = 1;
    if (frames > 1 && frame_cells <= static_cast<long long>(store_bytes)) {
        const std::size_t cells = store_cells(path, 0, frames * frame_cells, frame_cells);
        extent.frames = static_cast<int>(cells / frame_cells);
    }
    return extent;
}

void draw_frame(const gif_extent &extent, int frame, unsigned char *pixels)
{
    const unsigned char *glyphs = chargen.data() + (inchar != 0 ? set_bytes : 0);
    const unsigned char *background = cbmcolors[bgcolor & 0x0f];
    const std::size_t first = static_cast<std::size_t>(frame) * static_cast<std::size_t>(inheight);
    for (int r = 0; r < extent.rows; r++) {
        for (int c = 0; c < screen_columns; c++) {
            const unsigned char *glyph = nullptr;
            const unsigned char *foreground = background;
            if (c < extent.columns) {
                const std::size_t cell = (first + r) * static_cast<std::size_t>(inwidth) + c;
                glyph = glyphs + screen[cell] * cell_pixels;
                foreground = cbmcolors[colors[cell] & 0x0f];
            }
            for (int j = 0; j < cell_pixels; j++) {
                const unsigned bits = glyph != nullptr ? glyph[j] : 0;
                const std::size_t y = static_cast<std::size_t>(r) * cell_pixels + j;
                unsigned char *pixel = pixels + (y * picture_width + c * cell_pixels) * pixel_bytes;
                for (int k = 0; k < cell_pixels; k++, pixel += pixel_bytes)
                    put_pixel(pixel, bits & (0x80u >> k) ? foreground : background);  // bit 7 leftmost
            }
        }
    }
}

int save_gif(const char *path)
{
    const gif_extent extent = gif_export_extent(path);
    if (extent.rows == 0) {
        warning(path, "error: no picture to save (width %d, height %d)\n", inwidth, inheight);
        return result_reported;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(extent.rows) * cell_pixels *
                                      picture_width * pixel_bytes);
    GifWriter writer = gif_start(path, picture_width, extent.rows * cell_pixels, loop_for_ever,
                                 palette_colors);
    if (writer.file.stream == nullptr)
        return result_cannot_open;
    int delay = initdelayms / 10;  // hundredths of a second
    for (int f = 0; f < extent.frames; f++) {
        draw_frame(extent, f, pixels.data());
        gif_frame(writer, pixels.data(), static_cast<std::int16_t>(delay & 0xffff));
        delay = framedelayms / 10;
    }
    return gif_end(writer);
}
