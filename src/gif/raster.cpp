// The GIF export: each frame drawn as the C64 shows a text screen, 8 x 8 pixels a cell.
#include <cstring>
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

// A colour as the four bytes of a pixel.
struct pixel_value {
    unsigned char bytes[pixel_bytes];
};

pixel_value pixel_of(const unsigned char *rgb)
{
    return {{rgb[0], rgb[1], rgb[2], 0}};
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

void draw_pixel_row(const gif_extent &extent, int frame, int y, unsigned char *row)
{
    const unsigned char *glyphs = chargen.data() + (inchar != 0 ? set_bytes : 0);
    const pixel_value background = pixel_of(cbmcolors[bgcolor & 0x0f]);
    const int r = y / cell_pixels;
    const int j = y % cell_pixels;
    const std::size_t line = (static_cast<std::size_t>(frame) * static_cast<std::size_t>(inheight) +
                              static_cast<std::size_t>(r)) * static_cast<std::size_t>(inwidth);
    unsigned char *pixel = row;
    for (int c = 0; c < screen_columns; c++) {
        unsigned bits = 0;
        pixel_value foreground = background;
        if (c < extent.columns) {
            bits = glyphs[screen[line + c] * cell_pixels + j];
            foreground = pixel_of(cbmcolors[colors[line + c] & 0x0f]);
        }
        for (int k = 0; k < cell_pixels; k++, pixel += pixel_bytes)  // bit 7 leftmost
            std::memcpy(pixel, (bits & (0x80u >> k) ? foreground : background).bytes, pixel_bytes);
    }
}

void draw_frame(const gif_extent &extent, int frame, unsigned char *pixels)
{
    for (int y = 0; y < extent.rows * cell_pixels; y++)
        draw_pixel_row(extent, frame, y,
                       pixels + static_cast<std::size_t>(y) * picture_width * pixel_bytes);
}

int gif_frame_delay(int frame)
{
    const int milliseconds = frame == 0 ? initdelayms : framedelayms;
    return (milliseconds / 10) & 0xffff;  // hundredths of a second, as the file keeps them
}

int save_gif_threads(const char *path, int threads)
{
    const gif_extent extent = gif_export_extent(path);
    if (extent.rows == 0) {
        warning(path, "error: no picture to save (width %d, height %d)\n", inwidth, inheight);
        return result_reported;
    }
    GifWriter writer = gif_start(path, picture_width, extent.rows * cell_pixels, loop_for_ever,
                                 palette_colors);
    if (writer.file.stream == nullptr)
        return result_cannot_open;
    if (threads > 0) {
        gif_frames_parallel(writer, extent, threads);
        return gif_end(writer);
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(extent.rows) * cell_pixels *
                                      picture_width * pixel_bytes);
    for (int f = 0; f < extent.frames; f++) {
        draw_frame(extent, f, pixels.data());
        gif_frame(writer, pixels.data(), static_cast<std::int16_t>(gif_frame_delay(f)));
    }
    return gif_end(writer);
}

int save_gif(const char *path)
{
    return save_gif_threads(path, gif_cores());
}
