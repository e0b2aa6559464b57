// Exact recovery of screenshots resized by a factor that is not a whole number (a browser's
// 125 %, a forum's resize, a thumbnail): the search. The palette comes from the pixels that
// show one of its colours, the size before the resize from the picture's size and border, the
// kernel from the one that draws the busiest strip of cells best; then every cell is decided
// against the estimate of the cells around it (screen_match_model), in sweeps that settle the
// neighbours.
#include "image/screen_match_resized.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/palettes.h"
#include "image/screen_match_choice.h"
#include "image/screen_match_jpeg.h"
#include "image/screen_match_read.h"

namespace {

using namespace resized_screen;

constexpr long long max_pixels = 20LL * 1000 * 1000;  // larger pictures are not searched
constexpr int background_strips = 3;        // strips, in as many rows, that choose background and set
constexpr double strip_tolerance = 12 * 12; // mean squared error a sample of the best strip
constexpr double jpeg_strip_tolerance = 40 * 40;  // of a JPEG's, whose colours are subsampled
constexpr double found_strip_tolerance = 40 * 40; // of a picture that looks like a screen
constexpr double jpeg_chroma_weight = 0.3;        // of a JPEG's chroma against its luma
constexpr double jpeg_kernel_share = 2;     // kernels within this factor of the best strip
                                            // that a JPEG's coefficients judge
constexpr double dither_gain = 0.5;  // a blurred strip this much better: the picture is dithered
constexpr double dither_noise = 20;  // times a dithered strip's error that a fitting cell may err
constexpr double dithered_strip = 12;  // mean squared error a sample of a dithered picture's
                                       // blurred strip, at most: more is a picture the model
                                       // cannot draw (art in a font of its own), not noise
constexpr double clean_strip = 2;           // of a strip read with the right kernel
constexpr std::size_t shape_kernels = 2;    // kernels each geometry is judged with
constexpr int reread_cells = 4000;          // of a screen larger than this, the first alone
constexpr std::size_t kernel_rereads = 3;   // kernels that read the whole screen when no strip
                                            // is clean

int fitting_cells(const recovered_screen &screen)
{
    return screen.is_screen ? static_cast<int>(screen.codes.size()) - screen.inexact : -1;
}

// A JPEG's colours as luma and chroma, the chroma weighed less: the encoder keeps luma pixel
// by pixel but chroma at half the size, and a resampled edge smears it further.
void weigh_chroma(const unsigned char *rgb, unsigned char *out)
{
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double values[3] = {0.299 * r + 0.587 * g + 0.114 * b,
                              128 + jpeg_chroma_weight * (-0.168735892 * r - 0.331264108 * g + 0.5 * b),
                              128 + jpeg_chroma_weight * (0.5 * r - 0.418687589 * g - 0.081312411 * b)};
    for (int k = 0; k < 3; k++)
        out[k] = static_cast<unsigned char>(std::lround(std::clamp(values[k], 0.0, 255.0)));
}

picture chroma_weighed(const picture &source)
{
    picture out{source.width, source.height, std::vector<unsigned char>(source.rgb.size())};
    for (std::size_t i = 0; i < source.rgb.size(); i += 3)
        weigh_chroma(&source.rgb[i], &out.rgb[i]);
    return out;
}

picture_colours chroma_weighed(const picture_colours &colours)
{
    picture_colours out = colours;
    for (int c = 0; c < c64_colors; c++) {
        unsigned char rgb[3], weighed[3];
        for (int k = 0; k < 3; k++)
            rgb[k] = static_cast<unsigned char>(std::lround(colours.rgb[c][k]));
        weigh_chroma(rgb, weighed);
        for (int k = 0; k < 3; k++)
            out.rgb[c][k] = weighed[k];
    }
    return out;
}

}  // namespace

recovered_screen recover_resized(const picture &picture_file, jpeg_source *file)
{
    recovered_screen none;
    if (static_cast<long long>(picture_file.width) * picture_file.height > max_pixels)
        return none;
    const int chosen = pure_palette(picture_file);
    if (chosen < 0)
        return none;
    const jpeg_blocks *jpeg = file != nullptr ? jpeg_source_blocks(*file) : nullptr;
    // a JPEG's encoder saw the palette's own colours, whatever its smear makes of flat areas
    const picture_colours colours = jpeg != nullptr ? palette_colours(chosen) : colours_of(picture_file, chosen);
    // a JPEG is fitted in luma and lighter chroma; its cells are then decided in its own terms
    const picture weighed = jpeg != nullptr ? chroma_weighed(picture_file) : picture();
    const picture &source = jpeg != nullptr ? weighed : picture_file;
    const picture_colours palette = jpeg != nullptr ? chroma_weighed(colours) : colours;
    // A picture of palette colours only was resized by sampling: nearest first, else the
    // blends, a middling one first, then bilinear; each is judged on the busiest strip, and a
    // strip drawn cleanly ends the search.
    std::vector<int> kernel_order;
    if (sampled(source, palette))
        kernel_order.push_back(nearest_kernel);
    kernel_order.push_back(first_guess_kernel);
    kernel_order.push_back(bilinear_kernel);
    for (int k = nearest_kernel + 1; k < kernel_count; k++)
        if (std::find(kernel_order.begin(), kernel_order.end(), k) == kernel_order.end())
            kernel_order.push_back(k);
    // then the blends of a screenshot at twice the size, shrunk (at most to twice the screen's
    // own size: any larger, it was enlarged, and the plain blends read it)
    const std::size_t plain = kernel_order.size();
    for (std::size_t k = 0; k < plain; k++)
        if (kernel_order[k] != nearest_kernel)
            kernel_order.push_back(resampling_of(kernel_order[k], 2));
    const std::vector<geometry> shapes = candidate_geometries(source, palette);
    // each geometry judged with the first kernels of the order, then the other kernels on the
    // best geometry, until a strip is drawn cleanly
    fitter fit;
    int best_shape = -1;
    std::vector<std::pair<double, int>> ranked;  // (error, kernel) of the best geometry, best first
    std::vector<unsigned char> estimate;
    const auto clean = [&] { return !ranked.empty() && ranked.front().first <= clean_strip; };
    for (std::size_t i = 0; i < shapes.size() && !clean(); i++) {
        std::vector<unsigned char> tried = first_estimate(source, shapes[i], palette);
        const strip where = busiest_strip(source, shapes[i]);
        std::vector<std::pair<double, int>> here;
        for (std::size_t k = 0; k < kernel_order.size() && k < shape_kernels; k++) {
            make_fitter(fit, source, shapes[i], palette, kernel_order[k], tried);
            const double error = try_strip(fit, where);
            if (error >= 0)
                here.push_back({error, kernel_order[k]});
            if (error >= 0 && error <= clean_strip)
                break;
        }
        std::sort(here.begin(), here.end());
        if (!here.empty() && (ranked.empty() || here.front().first < ranked.front().first)) {
            best_shape = static_cast<int>(i);
            ranked = std::move(here);
            estimate = std::move(tried);
        }
        // a thumbnail's cells are too small to judge a geometry by: the likeliest (the
        // emulator's frame, then the border's inner edge) stands
        if (best_shape >= 0 && source.width < shapes[i].width)
            break;
    }
    if (best_shape < 0)
        return none;
    const geometry &shape = shapes[static_cast<std::size_t>(best_shape)];
    const strip where = busiest_strip(source, shape);
    for (std::size_t k = shape_kernels; k < kernel_order.size() && !clean(); k++) {
        if (prescale_of(kernel_order[k]) > 1 && (source.width >= max_prescale * shape.width || source.width < shape.width))
            continue;  // a doubled screenshot is read doubled only when it was shrunk to 1-2 times
        make_fitter(fit, source, shape, palette, kernel_order[k], estimate);
        const double error = try_strip(fit, where);
        if (error >= 0)
            ranked.push_back({error, kernel_order[k]});
        std::sort(ranked.begin(), ranked.end());
    }
    // a JPEG's strip errs by its smear: of the kernels that draw it about as well, the file's
    // coefficients choose
    if (jpeg != nullptr) {
        std::vector<std::pair<double, int>> judged;
        for (std::size_t i = 0; i < ranked.size() && ranked[i].first <= jpeg_kernel_share * ranked.front().first; i++) {
            make_fitter(fit, source, shape, palette, ranked[i].second, estimate);
            try_strip(fit, where);
            judged.push_back({strip_mismatch(fit, *jpeg, colours, where), ranked[i].second});
        }
        std::stable_sort(judged.begin(), judged.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<std::pair<double, int>> reordered;  // still by their strips' errors
        for (const auto &[mismatch, kernel] : judged)
            reordered.push_back(*std::find_if(ranked.begin(), ranked.end(), [&](const auto &r) { return r.second == kernel; }));
        ranked = std::move(reordered);
    }
    // a picture dithered to few colours (a GIF) draws its strip with noise; compared blurred,
    // with the resampling blurred alike, the noise averages out
    picture blurred_source;
    if (jpeg == nullptr && ranked.front().first > clean_strip && source.width >= shape.width) {
        blurred_source = box_blurred(source);
        std::vector<std::pair<double, int>> blurred_ranks;
        for (std::size_t i = 0; i < ranked.size() && i < kernel_rereads; i++) {
            const int resampling = resampling_of(kernel_of(ranked[i].second), prescale_of(ranked[i].second), true);
            make_fitter(fit, blurred_source, shape, palette, resampling, estimate);
            const double error = try_strip(fit, where);
            if (error >= 0 && error < dither_gain * ranked[i].first && error <= dithered_strip)
                blurred_ranks.push_back({error, resampling});
        }
        std::sort(blurred_ranks.begin(), blurred_ranks.end());
        if (!blurred_ranks.empty())
            ranked = std::move(blurred_ranks);
        else
            blurred_source = picture();
    }
    const picture &read = blurred_source.rgb.empty() ? source : blurred_source;
    if (ranked.front().first > (jpeg != nullptr ? jpeg_strip_tolerance : strip_tolerance)) {
        // a picture of a screen's palette and geometry whose strips the model cannot draw (a
        // thumbnail too small to read) looks like a screen all the same
        if (ranked.front().first <= found_strip_tolerance) {
            fitter layout_only;
            make_fitter(layout_only, read, shape, palette, ranked.front().second, estimate);
            none.layout = layout_of(layout_only, 0, 0);
            none.found = true;
        }
        return none;
    }
    // when no strip is drawn cleanly (a thumbnail), the few best kernels each read the whole
    // screen, and the one that fits the most cells wins
    recovered_screen best;
    const std::size_t rereads = shape.rows * text_columns > reread_cells ? 1 : kernel_rereads;
    for (std::size_t i = 0; i < ranked.size() && i < rereads; i++) {
        if (i > 0 && (ranked.front().first <= clean_strip || jpeg != nullptr))
            break;  // a JPEG is never clean: its strip chose the kernel
        // a dithered picture's cells fit within a few times the noise its strip shows
        const double noise = blurred(ranked[i].second) ? dither_noise * ranked[i].first : 0;
        recovered_screen screen = read_with(fit, read, shape, palette, ranked[i].second, estimate,
                                            busiest_strips(read, shape, background_strips), jpeg, colours, noise);
        screen.layout.noise = noise;
        if (fitting_cells(screen) > fitting_cells(best))
            best = std::move(screen);
        else if (!best.is_screen)
            keep_likelier(best, screen);
    }
    // a picture dithered where its strip is not (a GIF's white text on black) leaves cells
    // that draw clearly best but not cleanly: read blurred, it may leave fewer
    if (jpeg == nullptr && best.inexact > 0 && !blurred(best.layout.resample) && source.width >= shape.width) {
        const int resampling = resampling_of(kernel_of(best.layout.resample), prescale_of(best.layout.resample), true);
        const picture blurred_picture = box_blurred(source);
        make_fitter(fit, blurred_picture, shape, palette, resampling, estimate);
        const double error = try_strip(fit, where);
        if (error <= dithered_strip) {
            const double noise = dither_noise * std::max(error, 0.0);
            recovered_screen screen = read_with(fit, blurred_picture, shape, palette, resampling, estimate,
                                                busiest_strips(blurred_picture, shape, background_strips), jpeg, colours,
                                                noise);
            screen.layout.noise = noise;
            if (screen.is_screen && screen.inexact < best.inexact)
                best = std::move(screen);
        }
    }
    return best;
}
