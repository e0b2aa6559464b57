// JPEG files through libjpeg: grey, colour and CMYK pictures as 8-bit sRGB, and the quantised
// coefficients of grey and colour ones. Every libjpeg error, and every warning about damaged
// data, ends the decoding with one error text.
#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "image/decode.h"

namespace {

// A progressive file may refine its picture in many more scans than any encoder writes, each
// a pass over the whole picture: 883 of them made a valid 206 KB file of 64 megapixels take 14 s
// to decode. Encoders write 10 at most for a colour picture (6 for grey). So a picture may have
// as many scans as make 16 passes over the largest one, and 100 at most.
constexpr long long scan_pixels = 16 * max_picture_pixels;
constexpr int most_jpeg_scans = 100;

int scan_limit(long long pixels)
{
    return pixels > scan_pixels / most_jpeg_scans ? static_cast<int>(scan_pixels / pixels)
                                                  : most_jpeg_scans;
}

struct jpeg_failure {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to this
    std::jmp_buf escape;
    int most_scans = most_jpeg_scans;
    bool too_many_scans = false;
};

[[noreturn]] void jpeg_fail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<jpeg_failure *>(info->err)->escape, 1);
}

// Called as the decoder reads the file; stops it at the scan past the limit.
void jpeg_progress(j_common_ptr info)
{
    auto *failure = reinterpret_cast<jpeg_failure *>(info->err);
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > failure->most_scans) {
        failure->too_many_scans = true;
        std::longjmp(failure->escape, 1);
    }
}

// Warnings (level -1) say the data is damaged or cut short: libjpeg would carry on with grey.
void jpeg_message(j_common_ptr info, int level)
{
    if (level < 0)
        jpeg_fail(info);
}

// One row of CMYK samples as red, green, blue. Adobe's files store the inks inverted.
void cmyk_to_rgb(const unsigned char *cmyk, unsigned char *rgb, int width, bool inverted)
{
    for (int x = 0; x < width; x++, cmyk += 4, rgb += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int i = 0; i < 3; i++) {
            const int ink = inverted ? cmyk[i] : 255 - cmyk[i];
            rgb[i] = static_cast<unsigned char>((ink * k + 127) / 255);
        }
    }
}

// A decompressor whose errors and damage warnings end in failure.escape (set by the caller
// before the next libjpeg call) and whose progress is watched for too many scans.
void start_decompress(jpeg_decompress_struct &info, jpeg_failure &failure, jpeg_progress_mgr &progress)
{
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpeg_fail;
    failure.manager.emit_message = jpeg_message;
    jpeg_create_decompress(&info);
    progress.progress_monitor = jpeg_progress;
    info.progress = &progress;
}

// Copies one component's blocks out of libjpeg's arrays.
void copy_blocks(j_decompress_ptr info, jvirt_barray_ptr array, const jpeg_component_info &from,
                 jpeg_component &to)
{
    to.h = from.h_samp_factor;
    to.v = from.v_samp_factor;
    to.width_blocks = static_cast<int>(from.width_in_blocks);
    to.height_blocks = static_cast<int>(from.height_in_blocks);
    for (int i = 0; i < DCTSIZE2; i++)
        to.quant[i] = from.quant_table->quantval[i];
    to.coefficients.resize(static_cast<std::size_t>(to.width_blocks) * to.height_blocks * DCTSIZE2);
    short *at = to.coefficients.data();
    for (int row = 0; row < to.height_blocks; row++) {
        JBLOCKARRAY blocks = info->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(info), array,
                                                           static_cast<JDIMENSION>(row), 1, FALSE);
        for (int column = 0; column < to.width_blocks; column++, at += DCTSIZE2)
            std::copy(blocks[0][column], blocks[0][column] + DCTSIZE2, at);
    }
}

}  // namespace

std::string decode_jpeg_blocks(std::FILE *file, jpeg_blocks &out)
{
    jpeg_decompress_struct info;
    jpeg_failure failure;
    jpeg_progress_mgr progress{};
    std::string refused;  // everything with a destructor lives outside the longjmp's reach
    start_decompress(info, failure, progress);
    if (setjmp(failure.escape) != 0) {
        jpeg_destroy_decompress(&info);
        return "damaged or truncated jpeg picture";
    }
    jpeg_stdio_src(&info, file);
    (void)jpeg_read_header(&info, TRUE);
    const long long pixels = static_cast<long long>(info.image_width) * info.image_height;
    const J_COLOR_SPACE space = info.jpeg_color_space;
    if (pixels > max_jpeg_block_pixels)
        refused = "too large";
    else if (!(space == JCS_GRAYSCALE && info.num_components == 1) &&
             !((space == JCS_YCbCr || space == JCS_RGB) && info.num_components == 3))
        refused = "neither grey nor colour";
    if (!refused.empty()) {
        jpeg_destroy_decompress(&info);
        return refused;
    }
    failure.most_scans = scan_limit(pixels);
    jvirt_barray_ptr *arrays = jpeg_read_coefficients(&info);
    out.width = static_cast<int>(info.image_width);
    out.height = static_cast<int>(info.image_height);
    out.colours = space == JCS_GRAYSCALE ? jpeg_colours::grey
                  : space == JCS_YCbCr   ? jpeg_colours::ycc
                                         : jpeg_colours::rgb;
    out.max_h = info.max_h_samp_factor;
    out.max_v = info.max_v_samp_factor;
    out.components.assign(static_cast<std::size_t>(info.num_components), jpeg_component());
    for (int c = 0; c < info.num_components; c++)
        copy_blocks(&info, arrays[c], info.comp_info[c], out.components[static_cast<std::size_t>(c)]);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return "";
}

const jpeg_blocks *jpeg_source_blocks(jpeg_source &source)
{
    if (!source.read && source.file != nullptr) {
        source.read = true;
        std::rewind(source.file);
        source.usable = decode_jpeg_blocks(source.file, source.blocks).empty();
    }
    return source.usable ? &source.blocks : nullptr;
}

std::string decode_jpeg(std::FILE *file, picture &out)
{
    jpeg_decompress_struct info;
    jpeg_failure failure;
    jpeg_progress_mgr progress{};
    std::vector<unsigned char> row;
    std::string refused;  // everything with a destructor lives outside the longjmp's reach
    start_decompress(info, failure, progress);
    if (setjmp(failure.escape) != 0) {
        jpeg_destroy_decompress(&info);
        if (failure.too_many_scans)
            return "progressive jpeg picture of more than " + std::to_string(failure.most_scans) +
                   " scans";
        return "damaged or truncated jpeg picture";
    }
    jpeg_stdio_src(&info, file);
    (void)jpeg_read_header(&info, TRUE);
    refused = picture_size_error(info.image_width, info.image_height);
    if (!refused.empty()) {
        jpeg_destroy_decompress(&info);
        return refused;
    }
    failure.most_scans = scan_limit(static_cast<long long>(info.image_width) * info.image_height);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // Colour samples repeated, not smoothed: at scale 2 each one covers one C64 pixel, and
    // smoothing would bleed a thin glyph's colour into the background.
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
    row.resize(static_cast<std::size_t>(out.width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        unsigned char *target = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) *
                                                     out.width * 3;
        JSAMPROW line = cmyk ? row.data() : target;
        (void)jpeg_read_scanlines(&info, &line, 1);
        if (cmyk)
            cmyk_to_rgb(row.data(), target, out.width, info.saw_Adobe_marker != 0);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return "";
}
