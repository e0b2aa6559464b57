// A resampled picture drawn again from the canvas, the way the resampler made it, for the
// encoder's samples to be taken from.
#include <algorithm>
#include <cmath>
#include <vector>

#include "image/screen_match_jpeg_search.h"

namespace jpeg_match {

namespace {

// One axis of the resampling at picture pixel p: its canvas pixels and their weights. A pixel
// that sampling left undecided (an exact tie) is taken from the first of its two.
void taps_of(const resized_screen::axis_map &axis, int p, int &first, int &count, const double *&weights)
{
    static const double one = 1;
    first = axis.first[p];
    count = axis.count[p];
    weights = count > 0 ? &axis.weights[axis.at[p]] : &one;
    if (count == 0)
        count = 1;
}

}  // namespace

// Picture pixels [x0, x1) x [y0, y1) drawn again from the canvas: one axis first (across or
// down, as the resampler does: Pillow across, ImageMagick as its sizes have it), clipped
// between the passes as the resamplers store them (Pillow rounding to whole levels), then the
// other, rounded.
void synthesize(jpeg_search &s, int x0, int y0, int x1, int y1)
{
    const canvas_screen &c = *s.screen;
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(picture_width(s), x1), y1 = std::min(picture_height(s), y1);
    if (x0 >= x1 || y0 >= y1)
        return;
    const bool down_first = s.down_first;
    const resized_screen::axis_map &one = down_first ? *c.down : *c.across, &two = down_first ? *c.across : *c.down;
    const int one_low = down_first ? y0 : x0, one_high = down_first ? y1 : x1;  // picture, first axis
    const int two_low = down_first ? x0 : y0, two_high = down_first ? x1 : y1;
    // the canvas lines (columns when down first) the second pass reads
    int low = down_first ? c.width : c.height, high = -1;
    for (int q = two_low; q < two_high; q++) {
        int first, count;
        const double *w;
        taps_of(two, q, first, count, w);
        low = std::min(low, first);
        high = std::max(high, first + count - 1);
    }
    const int span = one_high - one_low;
    std::vector<double> &pass = s.across_pass;
    pass.assign(static_cast<std::size_t>(high - low + 1) * span * 3, 0.0);
    for (int line = low; line <= high; line++)
        for (int p = one_low; p < one_high; p++) {
            int first, count;
            const double *w;
            taps_of(one, p, first, count, w);
            double *out = &pass[(static_cast<std::size_t>(line - low) * span + p - one_low) * 3];
            for (int i = 0; i < count; i++) {
                const int along = first + i;
                const int x = down_first ? line : along, y = down_first ? along : line;
                const unsigned char *rgb = c.rgb[c.pixels[static_cast<std::size_t>(y) * c.width + x]];
                for (int k = 0; k < 3; k++)
                    out[k] += w[i] * rgb[k];
            }
            for (int k = 0; k < 3; k++)
                out[k] = s.round_between ? std::round(std::clamp(out[k], 0.0, 255.0)) : std::clamp(out[k], 0.0, 255.0);
        }
    for (int q = two_low; q < two_high; q++) {
        int first, count;
        const double *w;
        taps_of(two, q, first, count, w);
        for (int p = one_low; p < one_high; p++) {
            double value[3] = {0, 0, 0};
            for (int j = 0; j < count; j++) {
                const double *in = &pass[(static_cast<std::size_t>(first + j - low) * span + p - one_low) * 3];
                for (int k = 0; k < 3; k++)
                    value[k] += w[j] * in[k];
            }
            const int x = down_first ? q : p, y = down_first ? p : q;
            unsigned char *out = &s.synth[(static_cast<std::size_t>(y) * picture_width(s) + x) * 3];
            for (int k = 0; k < 3; k++)
                out[k] = static_cast<unsigned char>(std::lround(std::clamp(value[k], 0.0, 255.0)));
        }
    }
}

// The picture pixels that canvas pixels [x0, x0 + 8) x [y0, y0 + 8) reach, a pixel more each
// way for the ties of sampling.
void reach_of_cell(const jpeg_search &s, int x0, int y0, int &px0, int &py0, int &px1, int &py1)
{
    const canvas_screen &c = *s.screen;
    px0 = picture_width(s), py0 = picture_height(s), px1 = py1 = 0;
    for (int i = 0; i < cell_pixels; i++) {
        px0 = std::min(px0, c.across->reach_first[x0 + i]);
        px1 = std::max(px1, c.across->reach_last[x0 + i] + 1);
        py0 = std::min(py0, c.down->reach_first[y0 + i]);
        py1 = std::max(py1, c.down->reach_last[y0 + i] + 1);
    }
    px0 = std::max(0, px0 - 1), py0 = std::max(0, py0 - 1);
    px1 = std::min(picture_width(s), px1 + 1), py1 = std::min(picture_height(s), py1 + 1);
}

}  // namespace jpeg_match
