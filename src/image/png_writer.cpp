// PNG pictures of frame 0 through libpng: the picture the GIF export draws, kept as the C64's
// colour indices with the chosen palette, so that every colour is exact and a reader gets the
// indices back.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/messages.h"
#include "core/output.h"
#include "core/palettes.h"
#include "core/store.h"
#include "gif/gif.h"
#include "image/image.h"

namespace {

// libpng's readers refuse pictures taller than this unless told otherwise.
constexpr picture_format png_format = {"png", 1000000, false};
constexpr int index_bits = 4;
constexpr int deflate_default_strategy = 0;  // zlib's Z_DEFAULT_STRATEGY
// deflate's window: the most that libpng takes, and the least zlib does.
constexpr int widest_window_bits = 15;
constexpr int narrowest_window_bits = 9;
// Scaled twice, the samples still code smaller unfiltered; three times, the repeats of a scaled
// row as "up" save 4 to 11 %; from four times, every row that equals the one above (blank text
// rows, the border) saves another 4 to 6 %, where at scale 3 it costs up to 2 %.
constexpr int up_from_scale = 3;
constexpr int up_equal_from_scale = 4;
constexpr char software_key[] = "Software";
constexpr char software[] = "glyphor " GLYPHOR_VERSION;

// libpng's complaint, kept for the one line the save prints about it.
struct png_trouble {
    const char *reason = "out of memory";
};

[[noreturn]] void on_error(png_structp png, png_const_charp message)
{
    static_cast<png_trouble *>(png_get_error_ptr(png))->reason = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Unfiltered rows: the narrowest window that still reaches one text row back (a glyph above
// repeats there); level 9 searches it in half the time or less, and the samples code 0.5 to
// 1 % smaller in it than in the widest one. With "up" rows the widest window codes smallest.
int window_bits(const gif_extent &extent)
{
    if (extent.scale >= up_from_scale)
        return widest_window_bits;
    const long text_row = 8L * extent.scale * ((extent.width + 1) / 2 + 1);  // filter byte too
    int bits = narrowest_window_bits;
    while (bits < widest_window_bits && (1L << bits) < text_row)
        bits++;
    return bits;
}

// Writes the whole file into `stream`; false when libpng gave up. Nothing here owns memory,
// since libpng's errors jump back to the setjmp past any destructor.
bool put_png(png_structp png, png_infop info, std::FILE *stream, const gif_extent &extent,
             unsigned char *row, unsigned char *above)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, stream);
    png_set_IHDR(png, info, static_cast<png_uint_32>(extent.width),
                 static_cast<png_uint_32>(extent.height), index_bits, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[c64_colors];
    for (int i = 0; i < c64_colors; i++)
        colours[i] = {extent.palette[i][0], extent.palette[i][1], extent.palette[i][2]};
    png_set_PLTE(png, info, colours, c64_colors);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char *>(software_key);
    text.text = const_cast<char *>(software);
    png_set_text(png, info, &text, 1);
    png_set_compression_level(png, 9);
    png_set_compression_window_bits(png, window_bits(extent));
    // Palette rows compress best unfiltered; from scale 3 a row that repeats the one above
    // (every row of a group but the first, and from scale 4 any row equal to the one above)
    // codes smaller as "up", all zeros. libpng keeps the row above only when "up" is allowed as
    // the first row starts, so the filter is chosen row by row from the second on.
    const bool up_repeats = extent.scale >= up_from_scale;
    png_set_filter(png, PNG_FILTER_TYPE_BASE,
                   up_repeats ? PNG_FILTER_NONE | PNG_FILTER_UP : PNG_FILTER_NONE);
    // libpng would switch deflate to its strategy for filtered data, which codes these rows worse.
    png_set_compression_strategy(png, deflate_default_strategy);
    png_write_info(png, info);
    png_set_packing(png);  // one index a byte in, two a byte in the file
    const std::size_t width = static_cast<std::size_t>(extent.width);
    for (int y = 0; y < extent.height; y++) {
        bool repeat = y % extent.scale != 0;
        if (!repeat) {
            std::memcpy(above, row, width);
            draw_index_row(extent, 0, y, row);
            repeat = y > 0 && extent.scale >= up_equal_from_scale &&
                     std::memcmp(above, row, width) == 0;
        }
        if (up_repeats && y > 0)
            png_set_filter(png, PNG_FILTER_TYPE_BASE, repeat ? PNG_FILTER_UP : PNG_FILTER_NONE);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

int save_png(const char *path)
{
    const gif_extent extent = picture_extent(path, png_format);
    if (!picture_drawable(path, extent))
        return result_reported;
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    std::vector<unsigned char> row(static_cast<std::size_t>(extent.width));
    std::vector<unsigned char> above(row.size());
    png_trouble trouble;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trouble, on_error, on_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && put_png(png, info, out.stream, extent, row.data(),
                                                        above.data());
    png_destroy_write_struct(&png, &info);
    if (written || std::ferror(out.stream))
        return output_finish(out);
    output_discard(out);
    warning(path, "error: libpng could not write the picture: %s\n", trouble.reason);
    return result_reported;
}
