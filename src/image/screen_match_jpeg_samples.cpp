// The canvas as the encoder saw it: the palette's colours in its components, a block's
// samples as it computed them (converted and subsampled), and how far a block the canvas
// draws lies from the file's.
#include <algorithm>
#include <cmath>

#include "image/screen_match_jpeg_search.h"

namespace jpeg_match {

namespace {

int fixed(double x)
{
    return static_cast<int>(x * 65536 + 0.5);
}

// A colour's component as the encoder converts it, in its fixed point: luma rounded, chroma
// rounded a hair below one half; or the colour's own, in a file without the conversion.
int whole_component(jpeg_colours colours, const unsigned char *rgb, int k)
{
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    if (colours == jpeg_colours::rgb)
        return rgb[k];
    if (k == 0)
        return (fixed(0.299) * r + fixed(0.587) * g + fixed(0.114) * b + 32768) >> 16;
    if (k == 1)
        return (-fixed(0.16874) * r - fixed(0.33126) * g + fixed(0.5) * b + (128 << 16) + 32767) >> 16;
    return (fixed(0.5) * r - fixed(0.41869) * g - fixed(0.08131) * b + (128 << 16) + 32767) >> 16;
}

}  // namespace

component_colours colours_of(const jpeg_blocks &file, const unsigned char (*rgb)[3])
{
    component_colours made{};
    for (int c = 0; c < 16; c++) {
        const int r = rgb[c][0], g = rgb[c][1], b = rgb[c][2];
        for (int k = 0; k < 3; k++)
            made.whole[c][k] = whole_component(file.colours, rgb[c], k);
        if (file.colours == jpeg_colours::rgb) {
            for (int k = 0; k < 3; k++)
                made.exact[c][k] = rgb[c][k];
            continue;
        }
        made.exact[c][0] = 0.299 * r + 0.587 * g + 0.114 * b;
        made.exact[c][1] = -0.168735892 * r - 0.331264108 * g + 0.5 * b + 128;
        made.exact[c][2] = 0.5 * r - 0.418687589 * g - 0.081312411 * b + 128;
    }
    return made;
}

int picture_width(const jpeg_search &s)
{
    const canvas_screen &c = *s.screen;
    return c.scale > 0 ? c.width * c.scale : static_cast<int>(c.across->first.size());
}

int picture_height(const jpeg_search &s)
{
    const canvas_screen &c = *s.screen;
    return c.scale > 0 ? c.height * c.scale : static_cast<int>(c.down->first.size());
}

namespace {

// A pixel's component in whole numbers, as the encoder converts it.
int component_of(const jpeg_search &s, const unsigned char *rgb, int component)
{
    return whole_component(s.file->colours, rgb, component);
}

}  // namespace

// The colour of picture pixel (x, y), the picture's edges repeated past it as the encoder
// pads a partial block.
int colour_at(const jpeg_search &s, int x, int y)
{
    const canvas_screen &c = *s.screen;
    x = std::min(x, picture_width(s) - 1) / c.scale;
    y = std::min(y, picture_height(s) - 1) / c.scale;
    return c.pixels[static_cast<std::size_t>(y) * c.width + x];
}

// The sample row a block's row y stands for: below the component's last row of samples the
// encoder repeats that row (above it, the picture's last row stands in for those below).
int sample_row(const jpeg_search &s, const block_at &b, int y)
{
    const int sy = s.sub_y[b.component];
    const int rows = (picture_height(s) + s.file->max_v - 1) / s.file->max_v * (s.file->max_v / sy);
    return std::min(b.y * 8 + y, rows - 1);
}

namespace {

int component_value(const jpeg_search &s, int x, int y, int component)
{
    if (s.screen->scale > 0)
        return s.colours.whole[colour_at(s, x, y)][component];
    x = std::min(x, picture_width(s) - 1);
    y = std::min(y, picture_height(s) - 1);
    return component_of(s, &s.synth[(static_cast<std::size_t>(y) * picture_width(s) + x) * 3], component);
}

// The 64 samples of a block as the encoder computed them: each pixel's component in whole
// numbers, subsampled by the encoder's averages and their alternating rounding.
void exact_samples(const jpeg_search &s, const block_at &b, unsigned char *samples)
{
    const int sx = s.sub_x[b.component], sy = s.sub_y[b.component], n = sx * sy;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const int column = b.x * 8 + x, row = sample_row(s, b, y);
            int sum = 0;
            for (int dy = 0; dy < sy; dy++)
                for (int dx = 0; dx < sx; dx++)
                    sum += component_value(s, column * sx + dx, row * sy + dy, b.component);
            int value = sum;
            if (n == 2 && sx == 2)
                value = (sum + (column & 1)) >> 1;
            else if (n == 4 && sx == 2)
                value = (sum + 1 + (column & 1)) >> 2;
            else if (n > 1)
                value = (sum + n / 2) / n;
            samples[y * 8 + x] = static_cast<unsigned char>(value);
        }
}

}  // namespace

const short *file_block(const jpeg_search &s, const block_at &b)
{
    const jpeg_component &c = s.file->components[static_cast<std::size_t>(b.component)];
    return &c.coefficients[(static_cast<std::size_t>(b.y) * c.width_blocks + b.x) * 64];
}

// How far a block as the canvas draws it lies from the file's: the mismatch (for each
// coefficient that quantises to another value, the squared steps past the edge of the file's)
// and the distance (the squared steps from the file's values, over all 64).
// `slack`, in the coefficients' own units, forgives what a drawing that is not the encoder's
// own input (a resampled picture, drawn again here) may be off by.
void block_error(const jpeg_search &s, const block_at &b, double &mismatch, double &distance, double slack)
{
    unsigned char samples[64];
    int coefficients[64];
    float scaled[64];
    exact_samples(s, b, samples);
    quantised_dct(s.divisors[b.component], samples, coefficients, scaled);
    const short *want = file_block(s, b);
    const unsigned short *quant = s.file->components[static_cast<std::size_t>(b.component)].quant;
    for (int i = 0; i < 64; i++) {
        const double off = scaled[i] - want[i];
        distance += off * off;
        if (coefficients[i] != want[i]) {
            // the floating-point DCT's vector code rounds a hair differently from this one
            const double edge = s.method == dct_method::floating ? float_edge : 0;
            const double past = slack > 0 ? std::fabs(off) - 0.5 - slack / quant[i]
                                : std::fabs(off) - 0.5 > edge ? std::max(0.05, std::fabs(off) - 0.5) : 0;
            if (past > 0)
                mismatch += past * past;
        }
    }
}

namespace {

bool block_inside(const jpeg_search &s, const block_at &b)
{
    const jpeg_component &c = s.file->components[static_cast<std::size_t>(b.component)];
    return b.x >= 0 && b.y >= 0 && b.x < c.width_blocks && b.y < c.height_blocks;
}

}  // namespace

// The blocks of every component that a rectangle of picture pixels touches.
std::vector<block_at> blocks_of(const jpeg_search &s, int x0, int y0, int width, int height)
{
    std::vector<block_at> found;
    for (int k = 0; k < static_cast<int>(s.file->components.size()); k++) {
        const int w = 8 * s.sub_x[k], h = 8 * s.sub_y[k];
        for (int by = y0 / h; by <= (y0 + height - 1) / h; by++)
            for (int bx = x0 / w; bx <= (x0 + width - 1) / w; bx++) {
                const block_at b{k, bx, by};
                if (block_inside(s, b))
                    found.push_back(b);
            }
    }
    return found;
}

std::size_t block_index(const jpeg_search &s, const block_at &b)
{
    return s.block_base[b.component] +
           static_cast<std::size_t>(b.y) * s.file->components[static_cast<std::size_t>(b.component)].width_blocks + b.x;
}

}  // namespace jpeg_match
