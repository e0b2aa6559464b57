// PNG files through libpng: every colour type, bit depth and interlace comes out as 8-bit
// red, green, blue, alpha composited over black. Samples are taken as they are stored (the
// sRGB that screenshots and editors write, whatever the depth).
#include <csetjmp>

#include <png.h>

#include "image/decode.h"

namespace {

[[noreturn]] void png_fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void png_quiet(png_structp, png_const_charp) {}

// Asks libpng for 8-bit RGB whatever the file holds.
void request_rgb(png_structp png, png_infop info)
{
    const int type = png_get_color_type(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if ((type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_color_16 black{};
        png_set_background(png, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    (void)png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

}  // namespace

std::string decode_png(std::FILE *file, picture &out)
{
    std::string refused;  // everything with a destructor lives outside the longjmp's reach
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (png == nullptr)
        return "damaged or truncated png picture";
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "damaged or truncated png picture";
    }
    png_init_io(png, file);
    png_read_info(png, info);
    refused = picture_size_error(png_get_image_width(png, info), png_get_image_height(png, info));
    if (!refused.empty()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return refused;
    }
    request_rgb(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(out.width) * 3)
        png_error(png, "not 8-bit RGB");  // a transform libpng could not make
    out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
    rows.resize(static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; y++)
        rows[static_cast<std::size_t>(y)] = out.rgb.data() + static_cast<std::size_t>(y) * out.width * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return "";
}
