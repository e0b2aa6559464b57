// PNG pictures of frame 0 through libpng: the picture the GIF export draws, kept as the C64's
// colour indices with the chosen palette, so that every colour is exact and a reader gets the
// indices back.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "gif/gif.h"
#include "image/image.h"
#include "image/palettes.h"

namespace {

// libpng's readers refuse pictures taller than this unless told otherwise.
constexpr picture_format png_format = {"png", 1000000, false};
constexpr int index_bits = 4;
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

// Writes the whole file into `stream`; false when libpng gave up. Nothing here owns memory,
// since libpng's errors jump back to the setjmp past any destructor.
bool put_png(png_structp png, png_infop info, std::FILE *stream, const gif_extent &extent,
             unsigned char *row)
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
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_set_packing(png);  // one index a byte in, two a byte in the file
    for (int y = 0; y < extent.height; y++) {
        draw_index_row(extent, 0, y, row);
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
    if (animframes > 1)
        warning(path, "warning: animation of %d frames, only frame 0 saved (a gif keeps them all)\n",
                animframes);
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    std::vector<unsigned char> row(static_cast<std::size_t>(extent.width));
    png_trouble trouble;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trouble, on_error, on_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && put_png(png, info, out.stream, extent, row.data());
    png_destroy_write_struct(&png, &info);
    if (written || std::ferror(out.stream))
        return output_finish(out);
    output_discard(out);
    warning(path, "error: libpng could not write the picture: %s\n", trouble.reason);
    return result_reported;
}
