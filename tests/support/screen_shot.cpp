/*
 * Turns store cells into colour indices, the indices into an RGB picture, and a picture into PNG
 * or JPEG bytes held in memory. shoot_screen reads the global screen, colors and chargen, so the
 * store and font must be set before it; the later steps work from their arguments. libpng hands
 * its output to a callback, libjpeg to a buffer it allocates. A libpng error while writing gives
 * empty bytes, while libjpeg's standard handler ends the process.
 */
#include "support/screen_shot.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <csetjmp>

#include "core/font.h"
#include "core/store.h"

namespace {

constexpr int cell_pixels = 8;

void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

}  // namespace

screen_shot shoot_screen(std::size_t first, int rows, int charset, int background, int border,
                         int scale, const shot_frame &frame)
{
    // Without a border the edges are zero and the text fills the picture. With the default frame,
    // 25 rows give 320 + 32 + 32 = 384 by 200 + 35 + 37 = 272 pixels before scaling.
    const shot_frame edges = border >= 0 ? frame : shot_frame{0, 0, 0, 0};
    const int left = edges.left, top = edges.top;
    const int width = screen_columns * cell_pixels + left + edges.right;
    const int height = rows * cell_pixels + top + edges.bottom;
    // The cells overwrite the text area afterwards. Their colours are cut to four bits, but the
    // border is stored as given, so it must itself be 0 to 15.
    std::vector<std::uint8_t> c64(static_cast<std::size_t>(width) * height,
                                  static_cast<std::uint8_t>(border >= 0 ? border : 0));
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < screen_columns; c++) {
            const std::size_t cell = first + static_cast<std::size_t>(r) * screen_columns + c;
            assert(cell < store_bytes);
            const unsigned char *glyph = chargen.data() + charset * 2048 + screen[cell] * 8;
            // The top bit is the leftmost pixel: a glyph byte of 0xf0 draws four pixels in the
            // cell's colour, then four of background.
            for (int y = 0; y < cell_pixels; y++)
                for (int x = 0; x < cell_pixels; x++)
                    c64[static_cast<std::size_t>(top + r * cell_pixels + y) * width + left +
                        c * cell_pixels + x] = static_cast<std::uint8_t>(
                        (glyph[y] & (0x80 >> x)) ? colors[cell] & 0x0f : background & 0x0f);
        }
    screen_shot shot{width * scale, height * scale, {}};
    shot.indices.resize(static_cast<std::size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            shot.indices[static_cast<std::size_t>(y) * shot.width + x] =
                c64[static_cast<std::size_t>(y / scale) * width + x / scale];
    return shot;
}

picture shot_picture(const screen_shot &shot, const unsigned char (*palette)[3])
{
    picture out{shot.width, shot.height, {}};
    for (std::uint8_t index : shot.indices)
        out.rgb.insert(out.rgb.end(), palette[index], palette[index] + 3);
    return out;
}

bytes png_file(const picture &source, png_kind kind)
{
    bytes out;
    std::vector<std::vector<png_byte>> rows;  // outside the reach of libpng's longjmp
    std::vector<png_bytep> pointers;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng errors jump back here. png and info are set before setjmp and not changed until the
    // writing is over, so their values still hold for the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append_bytes, nullptr);
    const int channels = kind == png_kind::grey ? 1 : kind == png_kind::rgba_black_clear ? 4 : 3;
    const int depth = kind == png_kind::rgb16_interlaced ? 16 : 8;
    const int type = channels == 1 ? PNG_COLOR_TYPE_GRAY
                     : channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(source.width),
                 static_cast<png_uint_32>(source.height), depth, type,
                 kind == png_kind::rgb16_interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t row_bytes = static_cast<std::size_t>(source.width) * channels * depth / 8;
    rows.assign(static_cast<std::size_t>(source.height), std::vector<png_byte>(row_bytes));
    for (int y = 0; y < source.height; y++) {
        png_byte *row = rows[static_cast<std::size_t>(y)].data();
        for (int x = 0; x < source.width; x++) {
            const unsigned char *p = &source.rgb[(static_cast<std::size_t>(y) * source.width + x) * 3];
            png_byte *target = row + static_cast<std::size_t>(x) * channels * depth / 8;
            if (kind == png_kind::grey)
                target[0] = p[0];
            else if (kind == png_kind::rgb16_interlaced)
                for (int i = 0; i < 3; i++)
                    target[2 * i] = target[2 * i + 1] = p[i];  // v * 257, big-endian
            else if (kind == png_kind::rgba_black_clear) {
                // Only exact black turns clear. Its hidden colour is magenta, so a reader that
                // ignores alpha shows it plainly.
                const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
                target[0] = black ? 255 : p[0];
                target[1] = black ? 0 : p[1];
                target[2] = black ? 255 : p[2];
                target[3] = black ? 0 : 255;
            } else
                for (int i = 0; i < 3; i++)
                    target[i] = p[i];
        }
        pointers.push_back(row);
    }
    // png_write_image makes the Adam7 passes itself, going over the rows more than once, so they
    // must all stay in memory until it returns.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

bytes jpeg_file(const picture &source, int quality, bool cmyk, int refinements)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(source.width);
    info.image_height = static_cast<JDIMENSION>(source.height);
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also fill num_components,
    // which the scan list below needs.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    std::vector<jpeg_scan_info> scans(1);
    scans[0].comps_in_scan = info.num_components;  // the DC coefficients, all at once
    for (int c = 0; c < info.num_components; c++)
        scans[0].component_index[c] = c;
    // Each AC coefficient gets a scan of its own per pass. With 3 refinements Al runs 2, 1, 0 and
    // Ah 0, 2, 1: the first pass sends the high bits, each later one adds the next lower bit.
    // Three components make 1 + 3 * 3 * 63 = 568 scans.
    for (int pass = 0; pass < refinements; pass++)
        for (int c = 0; c < info.num_components; c++)
            for (int k = 1; k < DCTSIZE2; k++) {
                jpeg_scan_info scan{};
                scan.comps_in_scan = 1;
                scan.component_index[0] = c;
                scan.Ss = scan.Se = k;
                scan.Al = refinements - 1 - pass;
                scan.Ah = pass == 0 ? 0 : scan.Al + 1;
                scans.push_back(scan);
            }
    if (refinements > 0) {
        // libjpeg keeps this pointer, so `scans` must not grow or go away before the compression
        // ends.
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(source.width) * 4);
    while (info.next_scanline < info.image_height) {
        const unsigned char *p = &source.rgb[static_cast<std::size_t>(info.next_scanline) * source.width * 3];
        JSAMPROW line = const_cast<unsigned char *>(p);
        if (cmyk) {
            // Inverted inks, K the darkest: white is 255 255 255 255.
            for (int x = 0; x < source.width; x++) {
                const int r = p[3 * x], g = p[3 * x + 1], b = p[3 * x + 2];
                // The largest channel becomes K and the channels are scaled by it, rounded: 200,
                // 100, 50 gives K 200 and inks 255, 128, 64. For black K is 0, and the test below
                // avoids dividing by it.
                const int k = std::max(r, std::max(g, b));
                row[4 * x + 3] = static_cast<unsigned char>(k);
                for (int i = 0; i < 3; i++)
                    row[4 * x + i] = static_cast<unsigned char>(k == 0 ? 255 : (p[3 * x + i] * 255 + k / 2) / k);
            }
            line = row.data();
        }
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_finish_compress flushes the last bytes and settles buffer and size, so the copy comes
    // after it; the allocated buffer is the caller's to free.
    bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}
