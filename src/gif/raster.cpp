// The pictures of the exports: each frame drawn as the C64 shows a text screen, 8 x 8 pixels a
// cell, in a border and scaled as asked.
#include <cstring>
#include <vector>

#include "core/delays.h"
#include "core/font.h"
#include "core/messages.h"
#include "core/palettes.h"
#include "core/store.h"
#include "gif/gif.h"

namespace {

constexpr int cell_pixels = 8;
constexpr int text_width = screen_columns * cell_pixels;   // 320
constexpr int pixel_bytes = 4;                              // red, green, blue, 0
// Keeps the low four bits, so an index runs from 0 to 15 and stays inside the sixteen-colour table
// of draw_pixel_row.
constexpr int colour_mask = 0x0f;                           // colour bytes keep the index low

// The common emulator's default screenshot: 384 x 272 around 25 rows.
constexpr int border_left = 32;
constexpr int border_right = 32;
constexpr int border_top = 35;
constexpr int border_bottom = 37;

// The writer keeps sizes as signed 16-bit values.
constexpr picture_format gif_format = {"gif", 32767, true};

// A colour as the four bytes of a pixel.
struct pixel_value {
    unsigned char bytes[pixel_bytes];
};

// The fourth byte is only padding: learn_palette steps four bytes a pixel but reads the first
// three.
pixel_value pixel_of(const unsigned char *rgb)
{
    return {{rgb[0], rgb[1], rgb[2], 0}};
}

// Text pixel row y (0 ... 8 x rows - 1) of frame `frame`: 320 indices.
void draw_text_row(const gif_extent &extent, int frame, int y, unsigned char *row)
{
    // The font holds two character sets one after the other, and a non-zero inchar selects the
    // second.
    const unsigned char *glyphs = font.data() + (inchar != 0 ? font_set_bytes : 0);
    const auto background = static_cast<unsigned char>(bgcolor & colour_mask);
    const int r = y / cell_pixels;
    const int j = y % cell_pixels;
    // Cells are stored frame by frame and row by row at the full input size, even where the
    // picture is cut. With 80 x 25 input, row 2 of frame 1 starts at (25 + 2) x 80 = 2160.
    const std::size_t line = (static_cast<std::size_t>(frame) * static_cast<std::size_t>(inheight) +
                              static_cast<std::size_t>(r)) * static_cast<std::size_t>(inwidth);
    for (int c = 0; c < screen_columns; c++) {
        unsigned bits = 0;
        unsigned char foreground = background;
        if (c < extent.columns) {
            // Each glyph takes eight bytes, one per pixel line, so this byte holds the eight
            // pixels of the cell on line j.
            bits = glyphs[screen[line + c] * cell_pixels + j];
            foreground = static_cast<unsigned char>(colors[line + c] & colour_mask);
        }
        for (int k = 0; k < cell_pixels; k++)  // bit 7 leftmost
            *row++ = bits & (0x80u >> k) ? foreground : background;
    }
}

}  // namespace

// Measures the picture before anything is drawn: columns, then the rows the format and the store
// allow, then pixel size and frame count. Zero rows means that there is nothing to draw, which
// picture_drawable turns into an error message.
gif_extent picture_extent(const char *path, const picture_format &format)
{
    gif_extent extent{0, 0, 0};
    extent.border = useborder;
    extent.scale = pixelscale;
    extent.palette = palettes[paletteindex].rgb;
    // Returning here leaves rows at 0 and also keeps the division by inwidth below from meeting a
    // zero.
    if (inwidth < 1 || inheight < 1)
        return extent;
    // Narrower screens are padded with background on the right, wider ones cut at 40 cells.
    extent.columns = inwidth < screen_columns ? inwidth : screen_columns;
    const int frame_top = extent.border ? border_top + border_bottom : 0;
    // The border is taken off before dividing into cells, and each division rounds down, so the
    // scaled height stays within the limit. For a GIF at scale 2 with a border, 16383 - 72 = 16311
    // gives 2038 rows and a height of 32752.
    const int max_rows = (format.max_height / extent.scale - frame_top) / cell_pixels;
    int rows = inheight;
    if (rows > max_rows) {
        warning(path, "warning: %d rows are too tall for a %s, only the first %d drawn\n", rows,
                format.name, max_rows);
        rows = max_rows;
    }
    // Held as long long so that the products with rows and frames below are not computed in int.
    // The full input width is used, not the drawn columns, because cut cells still take up room in
    // the store.
    const long long width = inwidth;
    extent.rows = static_cast<int>(store_cells(path, 0, rows * width, width) / inwidth);
    if (extent.rows == 0)
        return extent;
    const int frame_sides = extent.border ? border_left + border_right : 0;
    // The width does not depend on the input: 320 pixels plus any border, times the scale, so 384
    // or 768 at scales 1 and 2 with a border.
    extent.width = (text_width + frame_sides) * extent.scale;
    extent.height = (extent.rows * cell_pixels + frame_top) * extent.scale;
    const long long frames = format.animated && animframes > 0 ? animframes : 1;
    // Counted with inheight rather than the drawn rows, since that is the distance between frames
    // in the store.
    const long long frame_cells = width * inheight;
    extent.frames = 1;
    // More than one frame is considered only if a complete one fits the store. Otherwise the count
    // stays at 1 and the single picture keeps the rows found above.
    if (frames > 1 && frame_cells <= static_cast<long long>(store_bytes)) {
        const std::size_t cells = store_cells(path, 0, frames * frame_cells, frame_cells);
        extent.frames = static_cast<int>(cells / frame_cells);
    }
    return extent;
}

gif_extent gif_export_extent(const char *path)
{
    return picture_extent(path, gif_format);
}

bool picture_drawable(const char *path, const gif_extent &extent)
{
    if (extent.rows > 0)
        return true;
    warning(path, "error: no picture to save (width %d, height %d)\n", inwidth, inheight);
    return false;
}

// Produces one output row of colour indices. The row is first built at scale 1 and then widened in
// place, so the buffer must hold extent.width bytes, not just the unscaled width.
void draw_index_row(const gif_extent &extent, int frame, int y, unsigned char *row)
{
    const int width = extent.width / extent.scale;
    const int left = extent.border ? border_left : 0;
    // Dividing by the scale makes that many successive output rows alike. With a border at scale
    // 2, rows 74 and 75 both give 37 - 35 = 2; a negative result lies in the top border.
    const int text_y = y / extent.scale - (extent.border ? border_top : 0);
    const auto border = static_cast<unsigned char>(bordercolor & colour_mask);
    if (text_y < 0 || text_y >= extent.rows * cell_pixels) {
        std::memset(row, border, static_cast<std::size_t>(width));
    } else {
        std::memset(row, border, static_cast<std::size_t>(left));
        draw_text_row(extent, frame, text_y, row + left);
        // What remains on the right is 384 - 32 - 320 = 32 pixels with a border and none without.
        std::memset(row + left + text_width, border,
                    static_cast<std::size_t>(width - left - text_width));
    }
    // Widened from the right, so that every pixel is read before its copies cover it.
    if (extent.scale > 1)
        for (int x = width - 1; x >= 0; x--)
            std::memset(row + x * extent.scale, row[x], static_cast<std::size_t>(extent.scale));
}

// Finds how many pixels of each colour a frame has without drawing it, by counting the set bits of
// its glyphs. It adds to counts, so the caller must clear them first and may sum several frames.
void count_frame_colours(const gif_extent &extent, int frame, unsigned long long *counts)
{
    const unsigned char *glyphs = font.data() + (inchar != 0 ? font_set_bytes : 0);
    const auto background = static_cast<unsigned>(bgcolor & colour_mask);
    // One picture pixel covers scale x scale output pixels, so 4 at scale 2.
    const unsigned long long per_pixel = static_cast<unsigned long long>(extent.scale) * extent.scale;
    unsigned char set_pixels[256];  // of each glyph
    for (int code = 0; code < 256; code++) {
        int set = 0;
        // Each pass of the inner loop clears the lowest set bit, so 0x18 takes two passes. A glyph
        // has at most 64 set pixels, which fits an unsigned char.
        for (int j = 0; j < cell_pixels; j++)
            for (unsigned bits = glyphs[code * cell_pixels + j]; bits != 0; bits &= bits - 1)
                set++;
        set_pixels[code] = static_cast<unsigned char>(set);
    }
    unsigned long long text = 0;
    for (int r = 0; r < extent.rows; r++) {
        const std::size_t line = (static_cast<std::size_t>(frame) * static_cast<std::size_t>(inheight) +
                                  static_cast<std::size_t>(r)) * static_cast<std::size_t>(inwidth);
        for (int c = 0; c < extent.columns; c++) {
            const unsigned long long set = per_pixel * set_pixels[screen[line + c]];
            counts[colors[line + c] & colour_mask] += set;
            text += set;
        }
    }
    // Taken over all 40 columns, so the padding beside a narrow screen falls to the background
    // when the set pixels are subtracted.
    const unsigned long long text_pixels =
        per_pixel * extent.rows * cell_pixels * text_width;
    counts[background] += text_pixels - text;
    // The border gets what the text area leaves: 25 rows at scale 1 with a border give 104448 -
    // 64000 = 40448. Without a border the difference is 0.
    const unsigned long long all = static_cast<unsigned long long>(extent.width) * extent.height;
    counts[bordercolor & colour_mask] += all - text_pixels;
}

// Writes extent.width pixels of four bytes and uses the same buffer for the indices, so no second
// one is needed.
void draw_pixel_row(const gif_extent &extent, int frame, int y, unsigned char *row)
{
    pixel_value colours[c64_colors];
    for (int i = 0; i < c64_colors; i++)
        colours[i] = pixel_of(extent.palette[i]);
    // The indices go into the last quarter of the row: pixel x covers bytes up to 4x + 3, short
    // of index x + 1 at 3 x width + x + 1, so each index is read before it is overwritten.
    const std::size_t width = static_cast<std::size_t>(extent.width);
    // At width 384 the indices start at byte 1152. The last pixel does cover its own index, but
    // that has been read to find the colour before memcpy writes.
    unsigned char *indices = row + 3 * width;
    draw_index_row(extent, frame, y, indices);
    for (std::size_t x = 0; x < width; x++)
        std::memcpy(row + pixel_bytes * x, colours[indices[x]].bytes, pixel_bytes);
}

// The buffer must hold width x height x 4 bytes; rows follow each other without gaps.
void draw_frame(const gif_extent &extent, int frame, unsigned char *pixels)
{
    for (int y = 0; y < extent.height; y++)
        draw_pixel_row(extent, frame, y,
                       pixels + static_cast<std::size_t>(y) * extent.width * pixel_bytes);
}

// Frame 0 has its own delay setting, and the others share one.
int gif_frame_delay(int frame)
{
    return static_cast<int>(delay_units(gif_delays, frame == 0 ? initdelayms : framedelayms));
}

// Trains on frame 0 at scale 1, because enlarging only repeats pixels while the training takes one
// step per pixel. At scale 4 a 384 x 272 picture needs 104448 steps instead of 1671168. It must
// run before the colour table is written.
void learn_picture_palette(GifWriter &writer, const gif_extent &extent)
{
    gif_extent unscaled = extent;
    unscaled.scale = 1;
    // These divisions are exact, since picture_extent made both sizes by multiplying by the scale.
    unscaled.width = extent.width / extent.scale;
    unscaled.height = extent.height / extent.scale;
    const std::size_t count = static_cast<std::size_t>(unscaled.width) *
                              static_cast<std::size_t>(unscaled.height);
    std::vector<unsigned char> pixels(count * pixel_bytes);
    draw_frame(unscaled, 0, pixels.data());
    learn_palette(pixels.data(), count, writer.palette, writer.colorcount);
    // Stops gif_frame from learning the palette again from its own pixels.
    writer.learnt = true;
}
