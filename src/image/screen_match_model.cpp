// The model of resized screenshots: the resamplers' weights, the sums they give per column and
// row of cells, and each cell's least-squares choice. A candidate cell c = b + (f - b) m (the
// background b, the glyph's mask m in colour f) drawn through the resampling R errs by
// |T - R c|^2, T the picture less the rest of the estimate drawn through R. With U = R'T (64
// values a channel) and R'R a product of one Gram matrix per axis, every glyph in every colour
// costs a few sums over the glyph's set pixels, and no pixel is drawn.
#include "image/screen_match_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>


namespace resized_screen {

namespace {

constexpr long long calibration_samples = 50000;  // pixels looked at, at most
constexpr double tie_margin = 0.03;    // a nearest-neighbour sample this near a pixel edge may
                                       // have gone either way: it is not compared
constexpr double fit_tolerance = 2 * 2;     // mean squared error a sample of a fitting cell, at least
constexpr double noisy_excess = 3;          // see fits()
constexpr double distinct_margin = 48;      // squared error between the best and the next
                                            // drawing of a cell that tells them apart

// The resampling kernels, in source pixels; each resampler normalises its weights.
double triangle(double x)
{
    x = std::fabs(x);
    return x < 1 ? 1 - x : 0;
}

// Cubic of the (B, C) family.
double cubic(double x, double b, double c)
{
    x = std::fabs(x);
    if (x < 1)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
    if (x < 2)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
                (8 * b + 24 * c)) / 6;
    return 0;
}

double catmull_rom(double x) { return cubic(x, 0, 0.5); }
double mitchell(double x) { return cubic(x, 1.0 / 3, 1.0 / 3); }
double b_spline(double x) { return cubic(x, 1, 0); }

double sinc(double x)
{
    if (x == 0)
        return 1;
    x *= 3.14159265358979323846;
    return std::sin(x) / x;
}

double lanczos3(double x) { return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0; }

struct kernel {
    double (*weight)(double);
    double support;
};

// Index 0 samples the nearest pixel (no weights: make_axis takes the pixel); the others blend.
constexpr kernel kernels[] = {
    {nullptr, 0.5}, {triangle, 1}, {catmull_rom, 2}, {mitchell, 2}, {b_spline, 2}, {lanczos3, 3},
};
static_assert(sizeof kernels / sizeof kernels[0] == kernel_count);

// The axis followed by a box of three picture pixels (two at the edges): each pixel's weights
// the mean of its own and its neighbours'.
axis_map box_axis(const axis_map &in)
{
    const int target = static_cast<int>(in.first.size());
    axis_map out;
    out.first.resize(target);
    out.count.resize(target);
    out.at.resize(target);
    out.reach_first = in.reach_first;
    out.reach_last = in.reach_last;
    std::fill(out.reach_first.begin(), out.reach_first.end(), target);
    std::fill(out.reach_last.begin(), out.reach_last.end(), -1);
    for (int p = 0; p < target; p++) {
        const int low = std::max(0, p - 1), high = std::min(target - 1, p + 1);
        int first = -1, last = -1;
        for (int q = low; q <= high; q++)
            if (in.count[q] > 0) {
                first = first < 0 ? in.first[q] : std::min(first, in.first[q]);
                last = std::max(last, in.first[q] + in.count[q] - 1);
            }
        out.at[p] = static_cast<int>(out.weights.size());
        out.first[p] = std::max(first, 0);
        out.count[p] = first < 0 ? 0 : last - first + 1;
        out.weights.resize(out.weights.size() + static_cast<std::size_t>(out.count[p]), 0.0);
        for (int q = low; q <= high; q++)
            for (int i = 0; i < in.count[q]; i++)
                out.weights[static_cast<std::size_t>(out.at[p] + in.first[q] + i - first)] +=
                    in.weights[static_cast<std::size_t>(in.at[q] + i)] / (high - low + 1);
    }
    return out;
}

axis_map make_axis(int c64_source, int target, int resampling)
{
    axis_map axis;
    const int kernel_index = kernel_of(resampling), prescale = prescale_of(resampling);
    const kernel &k = kernels[kernel_index];
    // a screenshot drawn at a whole scale first is resampled from that: the weights over its
    // pixels, folded back onto the C64 pixels each repeats
    const int source = c64_source * prescale;
    const double step = static_cast<double>(source) / target;
    const double spread = std::max(step, 1.0);  // reductions widen the kernel
    const double support = k.support * spread;
    axis.first.resize(target);
    axis.count.resize(target);
    axis.at.resize(target);
    axis.reach_first.assign(c64_source, target);
    axis.reach_last.assign(c64_source, -1);
    for (int p = 0; p < target; p++) {
        const double centre = (p + 0.5) * step;
        axis.at[p] = static_cast<int>(axis.weights.size());
        if (kernel_index == nearest_kernel) {
            // in whole numbers: centre = (2p + 1) source / (2 target)
            const long long numerator = (2LL * p + 1) * source, denominator = 2LL * target;
            const int j = static_cast<int>(std::min<long long>(source - 1, numerator / denominator));
            const double fraction = static_cast<double>(numerator % denominator) / denominator;
            // An exact tie goes to the right, where both common resamplers put it, when the
            // step is exact in their 16.16 fixed point too; other near ties are left out.
            const bool exact_step = (static_cast<long long>(source) << 16) % target == 0;
            const bool tie = fraction == 0 ? !exact_step : fraction < tie_margin || fraction > 1 - tie_margin;
            axis.first[p] = j;
            axis.count[p] = tie ? 0 : 1;
            if (!tie)
                axis.weights.push_back(1);
        } else {
            const int low = std::max(0, static_cast<int>(centre - support + 0.5));
            const int high = std::min(source, static_cast<int>(centre + support + 0.5));
            double sum = 0;
            for (int j = low; j < high; j++)
                sum += k.weight((j - centre + 0.5) / spread);
            axis.first[p] = low / prescale;
            axis.count[p] = sum != 0 ? (high - 1) / prescale - low / prescale + 1 : 0;
            const std::size_t at = axis.weights.size();
            axis.weights.resize(at + static_cast<std::size_t>(axis.count[p]), 0.0);
            for (int j = low; j < high && sum != 0; j++)
                axis.weights[at + static_cast<std::size_t>(j / prescale - low / prescale)] +=
                    k.weight((j - centre + 0.5) / spread) / sum;
        }
    }
    if (blurred(resampling))
        axis = box_axis(axis);
    for (int p = 0; p < target; p++)
        for (int i = 0; i < axis.count[p]; i++) {
            const int j = axis.first[p] + i;
            axis.reach_first[j] = std::min(axis.reach_first[j], p);
            axis.reach_last[j] = std::max(axis.reach_last[j], p);
        }
    return axis;
}

// The picture pixels that cells first ... first + count - 1 (in source pixels) reach.
void reach_within(const axis_map &axis, int first, int count, int &low, int &high)
{
    low = static_cast<int>(axis.first.size());
    high = -1;
    for (int j = first; j < first + count; j++) {
        low = std::min(low, axis.reach_first[j]);
        high = std::max(high, axis.reach_last[j]);
    }
}

cell_gram gram_of(const axis_map &axis, int first)
{
    cell_gram gram{};
    int low, high;
    reach_within(axis, first, cell_pixels, low, high);
    for (int p = low; p <= high; p++) {
        double w[cell_pixels];
        for (int i = 0; i < cell_pixels; i++)
            w[i] = axis.weight(p, first + i);
        for (int i = 0; i < cell_pixels; i++)
            for (int j = 0; j < cell_pixels; j++)
                gram.g[i][j] += w[i] * w[j];
    }
    for (int i = 0; i < cell_pixels; i++) {
        for (int j = 0; j < cell_pixels; j++) {
            gram.ones[i] += gram.g[i][j];
            if (gram.g[i][j] != 0)
                gram.band = std::max(gram.band, std::abs(i - j));
        }
        gram.total += gram.ones[i];
    }
    return gram;
}

bool same_gram(const cell_gram &a, const cell_gram &b)
{
    for (int i = 0; i < cell_pixels; i++)
        for (int j = 0; j < cell_pixels; j++)
            if (std::fabs(a.g[i][j] - b.g[i][j]) > 1e-9)
                return false;
    return true;
}

// Sums of eight values, one per pixel of a row, over the set bits of each nibble: the left
// half (bits 7-4 of a row byte) and the right half.
struct nibble_sums {
    double left[16], right[16];
    double of(unsigned byte) const { return left[byte >> 4] + right[byte & 15]; }
};

nibble_sums nibbles_of(const double (&values)[cell_pixels])
{
    nibble_sums sums;
    for (int n = 0; n < 16; n++) {
        sums.left[n] = sums.right[n] = 0;
        for (int bit = 0; bit < 4; bit++)
            if ((n >> bit) & 1) {
                sums.left[n] += values[3 - bit];
                sums.right[n] += values[7 - bit];
            }
    }
    return sums;
}

column_pairs pairs_of(const cell_gram &g, const glyph_set &glyphs)
{
    const std::size_t n = glyphs.row_bytes.size();
    column_pairs out;
    out.pairs.resize(n * n);
    out.singles.resize(n);
    for (std::size_t a = 0; a < n; a++) {
        double through[cell_pixels] = {};
        for (int i = 0; i < cell_pixels; i++)
            if ((glyphs.row_bytes[a] >> (7 - i)) & 1) {
                out.singles[a] += g.ones[i];
                for (int j = 0; j < cell_pixels; j++)
                    through[j] += g.g[i][j];
            }
        const nibble_sums sums = nibbles_of(through);
        for (std::size_t b = 0; b < n; b++)
            out.pairs[a * n + b] = sums.of(glyphs.row_bytes[b]);
    }
    return out;
}

bool in_text(const geometry &g, int x, int y)
{
    return x >= g.left && x < g.left + text_width && y >= g.top && y < g.top + g.rows * cell_pixels;
}

}  // namespace

void reach_of(const axis_map &axis, int first, int count, int &low, int &high)
{
    reach_within(axis, first, count, low, high);
}


int nearest_colour(const double (&rgb)[c64_colors][3], const unsigned char *pixel)
{
    int best = 0;
    for (int c = 1; c < c64_colors; c++)
        if (squared(pixel, rgb[c]) < squared(pixel, rgb[best]))
            best = c;
    return best;
}

// A first estimate of every source pixel: the nearest colour of the picture pixel at its
// centre; the border in its colour.
picture_colours palette_colours(int palette)
{
    picture_colours colours;
    colours.palette = palette;
    for (int c = 0; c < c64_colors; c++)
        for (int i = 0; i < 3; i++)
            colours.rgb[c][i] = palettes[palette].rgb[c][i];
    return colours;
}

picture_colours colours_of(const picture &p, int palette)
{
    picture_colours colours = palette_colours(palette);
    std::unordered_map<std::uint32_t, long long> counts[c64_colors];
    bool own[c64_colors] = {};  // whether the picture shows the palette's own colour
    const long long pixels = static_cast<long long>(p.width) * p.height;
    const int step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(pixels) / calibration_samples)));
    const unsigned char *last = nullptr;
    for (int y = 0; y < p.height; y += step)
        for (int x = 0; x < p.width; x += step) {
            const unsigned char *pixel = pixel_at(p, x, y);
            if (last != nullptr && std::memcmp(pixel, last, 3) == 0)
                continue;  // runs of one colour say nothing more
            last = pixel;
            const int c = nearest_colour(colours.rgb, pixel);  // still the palette's own
            if (std::memcmp(pixel, palettes[palette].rgb[c], 3) == 0)
                own[c] = true;
            else if (!own[c] && squared(pixel, colours.rgb[c]) <= pure_distance)
                counts[c][static_cast<std::uint32_t>(pixel[0] << 16 | pixel[1] << 8 | pixel[2])]++;
        }
    for (int c = 0; c < c64_colors; c++) {
        if (own[c])
            continue;  // the palette's own colour is there: blends beside it do not move it
        std::uint32_t best = 0;
        long long best_count = 0;
        for (const auto &[key, count] : counts[c])
            if (count > best_count || (count == best_count && key < best)) {
                best = key;
                best_count = count;
            }
        if (best_count > 0)
            for (int i = 0; i < 3; i++)
                colours.rgb[c][i] = (best >> (16 - 8 * i)) & 0xff;
    }
    return colours;
}

std::vector<unsigned char> first_estimate(const picture &p, const geometry &g, const picture_colours &colours)
{
    const double (&rgb)[c64_colors][3] = colours.rgb;
    std::vector<unsigned char> image(static_cast<std::size_t>(g.width) * g.height, 0);
    const double sx = static_cast<double>(p.width) / g.width, sy = static_cast<double>(p.height) / g.height;
    const unsigned char *last = nullptr;  // pictures of screens hold runs of one colour
    int last_colour = 0;
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++) {
            int colour = g.border;
            if (g.border < 0 || in_text(g, x, y)) {
                const int px = std::min(p.width - 1, static_cast<int>((x + 0.5) * sx));
                const int py = std::min(p.height - 1, static_cast<int>((y + 0.5) * sy));
                const unsigned char *pixel = pixel_at(p, px, py);
                if (last == nullptr || std::memcmp(pixel, last, 3) != 0)
                    last_colour = nearest_colour(rgb, pixel);
                last = pixel;
                colour = last_colour;
            }
            image[static_cast<std::size_t>(y) * g.width + x] = static_cast<unsigned char>(colour);
        }
    return image;
}

namespace {

constexpr std::size_t most_across_values = 24u << 20;  // of fitter::across_rows

// Source row y of the estimate through the horizontal weights of picture columns
// [x0, x1), into fit.across_rows.
void pass_across(fitter &fit, int y, int x0, int x1)
{
    const axis_map &ax = fit.across;
    const unsigned char *line = &fit.image[static_cast<std::size_t>(y) * fit.shape.width];
    float *out = &fit.across_rows[(static_cast<std::size_t>(y) * fit.source->width + x0) * 3];
    for (int px = x0; px < x1; px++, out += 3) {
        double sum[3] = {0, 0, 0};
        const double *w = &ax.weights[ax.at[px]];
        for (int i = 0; i < ax.count[px]; i++) {
            const double *c = fit.rgb[line[ax.first[px] + i]];
            for (int k = 0; k < 3; k++)
                sum[k] += w[i] * c[k];
        }
        for (int k = 0; k < 3; k++)
            out[k] = static_cast<float>(sum[k]);
    }
}

}  // namespace

// The fitter of one geometry and kernel, starting from `estimate` (first_estimate's).
void make_fitter(fitter &fit, const picture &source, const geometry &shape, const picture_colours &colours,
                 int kernel_index, const std::vector<unsigned char> &estimate, double noise)
{
    fit.source = &source;
    fit.tolerance = std::max(fit_tolerance, noise);
    fit.font = &screen_font_in_force();
    fit.shape = shape;
    fit.palette = colours.palette;
    fit.kernel_index = kernel_index;
    std::memcpy(fit.rgb, colours.rgb, sizeof fit.rgb);
    fit.across = make_axis(shape.width, source.width, kernel_index);
    fit.down = make_axis(shape.height, source.height, kernel_index);
    // cells whose pixels share picture pixels: as far as a picture pixel's weights spread
    int span = 1;
    for (const axis_map *axis : {&fit.across, &fit.down})
        for (int count : axis->count)
            span = std::max(span, count);
    fit.reach = (span / 2 + 1 + cell_pixels - 1) / cell_pixels;
    fit.row_grams.clear();
    for (int r = 0; r < shape.rows; r++)
        fit.row_grams.push_back(gram_of(fit.down, shape.top + r * cell_pixels));
    fit.column_grams.clear();
    fit.column_kind.clear();
    for (int set = 0; set < 2; set++)
        fit.pairs[set].clear();
    for (int c = 0; c < text_columns; c++) {
        const cell_gram gram = gram_of(fit.across, shape.left + c * cell_pixels);
        std::size_t kind = 0;
        while (kind < fit.column_grams.size() && !same_gram(fit.column_grams[kind], gram))
            kind++;
        if (kind == fit.column_grams.size()) {
            fit.column_grams.push_back(gram);
            for (int set = 0; set < 2; set++)
                fit.pairs[set].push_back(pairs_of(gram, fit.font->sets[set]));
        }
        fit.column_kind.push_back(static_cast<int>(kind));
    }
    fit.image = estimate;
    fit.across_rows.clear();
    const std::size_t values = static_cast<std::size_t>(shape.height) * source.width * 3;
    if (values <= most_across_values) {
        fit.across_rows.resize(values);
        for (int y = 0; y < shape.height; y++)
            pass_across(fit, y, 0, source.width);
    }
}

void residual_of(fitter &fit, int column, int row, cell_residual &res)
{
    const picture &p = *fit.source;
    const geometry &g = fit.shape;
    const axis_map &ax = fit.across, &ay = fit.down;
    const int x0 = g.left + column * cell_pixels, y0 = g.top + row * cell_pixels;
    std::memset(&res, 0, sizeof res);
    int px_low, px_high, py_low, py_high;
    reach_within(ax, x0, cell_pixels, px_low, px_high);
    reach_within(ay, y0, cell_pixels, py_low, py_high);
    if (px_high < px_low || py_high < py_low)
        return;
    int sy_low = g.height, sy_high = -1;
    for (int py = py_low; py <= py_high; py++)
        if (ay.count[py] > 0) {
            sy_low = std::min(sy_low, ay.first[py]);
            sy_high = std::max(sy_high, ay.first[py] + ay.count[py] - 1);
        }
    const int span = px_high - px_low + 1;
    // across: each source row of the estimate through the horizontal weights, the cell's
    // own pixels left out (taken out of the kept rows, where they are kept)
    std::vector<double> &across = fit.scratch;
    across.assign(static_cast<std::size_t>(std::max(0, sy_high - sy_low + 1)) * span * 3, 0.0);
    const bool kept = !fit.across_rows.empty();
    for (int sy = sy_low; sy <= sy_high; sy++) {
        const unsigned char *line = &fit.image[static_cast<std::size_t>(sy) * g.width];
        const bool cell_row = sy >= y0 && sy < y0 + cell_pixels;
        double *out = &across[static_cast<std::size_t>(sy - sy_low) * span * 3];
        const float *row = kept ? &fit.across_rows[(static_cast<std::size_t>(sy) * p.width + px_low) * 3] : nullptr;
        for (int px = px_low; px <= px_high; px++, out += 3) {
            const int first = ax.first[px], count = ax.count[px];
            const double *w = &ax.weights[ax.at[px]];
            if (kept) {
                for (int k = 0; k < 3; k++)
                    out[k] = row[(px - px_low) * 3 + k];
                if (!cell_row)
                    continue;
                const int low = std::max(first, x0), high = std::min(first + count, x0 + cell_pixels);
                for (int sx = low; sx < high; sx++) {
                    const double *c = fit.rgb[line[sx]];
                    for (int k = 0; k < 3; k++)
                        out[k] -= w[sx - first] * c[k];
                }
                continue;
            }
            for (int i = 0; i < count; i++) {
                const int sx = first + i;
                if (cell_row && sx >= x0 && sx < x0 + cell_pixels)
                    continue;
                const double *c = fit.rgb[line[sx]];
                out[0] += w[i] * c[0];
                out[1] += w[i] * c[1];
                out[2] += w[i] * c[2];
            }
        }
    }
    // down, the residual, and the residual back through both transposes
    for (int py = py_low; py <= py_high; py++) {
        const int first = ay.first[py], count = ay.count[py];
        if (count == 0)
            continue;
        const double *wy = &ay.weights[ay.at[py]];
        double back[cell_pixels][3] = {};
        const unsigned char *pixel = pixel_at(p, px_low, py);
        for (int px = px_low; px <= px_high; px++, pixel += 3) {
            const int xfirst = ax.first[px], xcount = ax.count[px];
            if (xcount == 0)
                continue;
            double t[3] = {static_cast<double>(pixel[0]), static_cast<double>(pixel[1]),
                           static_cast<double>(pixel[2])};
            const double *a = &across[(static_cast<std::size_t>(first - sy_low) * span + (px - px_low)) * 3];
            for (int i = 0; i < count; i++, a += static_cast<std::size_t>(span) * 3) {
                t[0] -= wy[i] * a[0];
                t[1] -= wy[i] * a[1];
                t[2] -= wy[i] * a[2];
            }
            res.energy += t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
            res.samples += 3;
            const double *wx = &ax.weights[ax.at[px]];
            const int low = std::max(xfirst, x0), high = std::min(xfirst + xcount, x0 + cell_pixels);
            for (int sx = low; sx < high; sx++) {
                const double w = wx[sx - xfirst];
                for (int k = 0; k < 3; k++)
                    back[sx - x0][k] += w * t[k];
            }
        }
        const int low = std::max(first, y0), high = std::min(first + count, y0 + cell_pixels);
        for (int sy = low; sy < high; sy++) {
            const double w = wy[sy - first];
            for (int i = 0; i < cell_pixels; i++)
                for (int k = 0; k < 3; k++)
                    res.u[sy - y0][i][k] += w * back[i][k];
        }
    }
}

// Every distinct drawing of the cell against the background in one set.
cell_choice choose_cell(const fitter &fit, const cell_residual &res, int column, int row, int set,
                        int background, int keep)
{
    const glyph_set &glyphs = fit.font->sets[set];
    const std::size_t n = glyphs.row_bytes.size();
    const cell_gram &gy = fit.row_grams[row];
    const int kind = fit.column_kind[column];
    const double *pairs = fit.pairs[set][kind].pairs.data();
    const double *singles = fit.pairs[set][kind].singles.data();
    const double ones = gy.total * fit.column_grams[kind].total;
    const double *b = fit.rgb[background];
    nibble_sums sums[cell_pixels][3];
    double all[3] = {0, 0, 0};
    for (int y = 0; y < cell_pixels; y++)
        for (int k = 0; k < 3; k++) {
            double values[cell_pixels];
            for (int x = 0; x < cell_pixels; x++) {
                values[x] = res.u[y][x][k];
                all[k] += values[x];
            }
            sums[y][k] = nibbles_of(values);
        }
    // the cell all background
    double blank = res.energy;
    for (int k = 0; k < 3; k++)
        blank += -2 * b[k] * all[k] + b[k] * b[k] * ones;
    double lift[c64_colors][3], lift_squared[c64_colors];
    for (int f = 0; f < c64_colors; f++) {
        lift_squared[f] = 0;
        for (int k = 0; k < 3; k++) {
            lift[f][k] = fit.rgb[f][k] - b[k];
            lift_squared[f] += lift[f][k] * lift[f][k];
        }
    }
    // the best drawings so far, best first: the best, the next and the runners-up asked for
    struct ranked {
        double error;
        int code, colour;
    };
    ranked top[cell_choice::most_runners + 2];
    const int capacity = 2 + std::clamp(keep, 0, cell_choice::most_runners);
    int count = 0;
    const auto offer = [&](double error, int code, int colour) {
        if (count == capacity && error >= top[capacity - 1].error)
            return;
        int at = count < capacity ? count++ : count - 1;
        for (; at > 0 && error < top[at - 1].error; at--)
            top[at] = top[at - 1];
        top[at] = {error, code, colour};
    };
    offer(blank, blank_code_of(glyphs), background);
    for (int code : glyphs.shapes) {
        const auto &r = glyphs.rows[code];
        double q = 0, l = 0, um[3] = {0, 0, 0};
        for (int y = 0; y < cell_pixels; y++) {
            const unsigned byte = glyphs.row_bytes[r[y]];
            if (byte == 0)
                continue;
            l += gy.ones[y] * singles[r[y]];
            const double *through = pairs + r[y] * n;
            const int low = std::max(0, y - gy.band), high = std::min(cell_pixels - 1, y + gy.band);
            for (int y2 = low; y2 <= high; y2++)
                q += gy.g[y][y2] * through[r[y2]];
            for (int k = 0; k < 3; k++)
                um[k] += sums[y][k].of(byte);
        }
        const double a[3] = {2 * (b[0] * l - um[0]), 2 * (b[1] * l - um[1]), 2 * (b[2] * l - um[2])};
        // no colour at all could draw the glyph better than blank - |a|^2 / 4q: most glyphs
        // are passed over on that alone
        if (q > 0 && count == capacity &&
            blank - (a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) / (4 * q) >= top[count - 1].error)
            continue;
        for (int f = 0; f < c64_colors; f++) {
            if (f == background)
                continue;
            offer(blank + q * lift_squared[f] + lift[f][0] * a[0] + lift[f][1] * a[1] + lift[f][2] * a[2], code, f);
        }
    }
    cell_choice choice;
    choice.code = top[0].code;
    choice.colour = top[0].colour;
    choice.samples = res.samples;
    choice.error = std::max(0.0, top[0].error);
    choice.next = count > 1 ? std::max(0.0, top[1].error) : 0;
    for (int i = 2; i < count; i++, choice.runners++) {
        choice.runner_code[choice.runners] = top[i].code;
        choice.runner_colour[choice.runners] = top[i].colour;
    }
    return choice;
}

// Draws a cell into the estimate; whether any pixel changed.
bool draw_cell(fitter &fit, int column, int row, int set, int background, int code, int colour)
{
    const geometry &g = fit.shape;
    bool changed = false;
    for (int y = 0; y < cell_pixels; y++) {
        const unsigned byte = fit.font->sets[set].bytes[code][y];
        unsigned char *line = &fit.image[static_cast<std::size_t>(g.top + row * cell_pixels + y) * g.width +
                                         g.left + column * cell_pixels];
        for (int x = 0; x < cell_pixels; x++) {
            const unsigned char value = static_cast<unsigned char>((byte >> (7 - x)) & 1 ? colour : background);
            changed |= line[x] != value;
            line[x] = value;
        }
    }
    if (changed && !fit.across_rows.empty()) {
        int low, high;
        reach_within(fit.across, g.left + column * cell_pixels, cell_pixels, low, high);
        for (int y = 0; y < cell_pixels && high >= low; y++)
            pass_across(fit, g.top + row * cell_pixels + y, low, high + 1);
    }
    return changed;
}

namespace {

// The squared error of the cell as the estimate draws it, over the picture pixels it reaches,
// with every value of the model limited to 0-255 as the resamplers store them: a sharp
// kernel overshoots at hard edges, and what it lost there is no error of the cell.
double clamped_error(const fitter &fit, int column, int row, bool across_first)
{
    const geometry &g = fit.shape;
    const axis_map &ax = fit.across, &ay = fit.down;
    int px_low, px_high, py_low, py_high;
    reach_within(ax, g.left + column * cell_pixels, cell_pixels, px_low, px_high);
    reach_within(ay, g.top + row * cell_pixels, cell_pixels, py_low, py_high);
    // the first pass over every source line the second reads
    const axis_map &one = across_first ? ax : ay, &two = across_first ? ay : ax;
    const int low_one = across_first ? px_low : py_low, high_one = across_first ? px_high : py_high;
    const int low_two = across_first ? py_low : px_low, high_two = across_first ? py_high : px_high;
    int line_low = across_first ? g.height : g.width, line_high = -1;
    for (int q = low_two; q <= high_two; q++)
        if (two.count[q] > 0) {
            line_low = std::min(line_low, two.first[q]);
            line_high = std::max(line_high, two.first[q] + two.count[q] - 1);
        }
    if (line_high < 0)
        return 0;
    const int span = high_one - low_one + 1;
    std::vector<double> pass(static_cast<std::size_t>(line_high - line_low + 1) * span * 3, 0.0);
    for (int line = line_low; line <= line_high; line++)
        for (int q = low_one; q <= high_one; q++) {
            double *out = &pass[(static_cast<std::size_t>(line - line_low) * span + q - low_one) * 3];
            for (int i = 0; i < one.count[q]; i++) {
                const int along = one.first[q] + i;
                const int x = across_first ? along : line, y = across_first ? line : along;
                const double *c = fit.rgb[fit.image[static_cast<std::size_t>(y) * g.width + x]];
                for (int k = 0; k < 3; k++)
                    out[k] += one.weights[one.at[q] + i] * c[k];
            }
            for (int k = 0; k < 3; k++)
                out[k] = std::clamp(std::round(out[k]), 0.0, 255.0);
        }
    double error = 0;
    for (int py = py_low; py <= py_high; py++)
        for (int px = px_low; px <= px_high; px++) {
            if (ay.count[py] == 0 || ax.count[px] == 0)
                continue;
            const int q = across_first ? py : px, along = across_first ? px : py;
            double model[3] = {0, 0, 0};
            for (int i = 0; i < two.count[q]; i++) {
                const double *in = &pass[(static_cast<std::size_t>(two.first[q] + i - line_low) * span + along - low_one) * 3];
                for (int k = 0; k < 3; k++)
                    model[k] += two.weights[two.at[q] + i] * in[k];
            }
            for (double &value : model)
                value = std::clamp(value, 0.0, 255.0);
            error += squared(pixel_at(*fit.source, px, py), model);
        }
    return error;
}

}  // namespace

// The cell's error as drawn in the estimate, the overshoot a sharp kernel clips taken into
// account when that makes it smaller: the squared error the model explains.
double least_error(const fitter &fit, const cell_choice &choice, int column, int row)
{
    const double allowed = fit.tolerance * static_cast<double>(choice.samples);
    if (choice.error <= allowed)
        return choice.error;
    return std::min({choice.error, clamped_error(fit, column, row, true), clamped_error(fit, column, row, false)});
}

// Whether the cell's drawing (in the estimate) shows the picture within the tolerance.
bool fits(const fitter &fit, const cell_choice &choice, int column, int row)
{
    if (choice.samples <= 0)
        return false;
    const double error = least_error(fit, choice, column, row), allowed = fit.tolerance * choice.samples;
    // a dithered picture's noise is uneven (heavier on white text): there a drawing that errs a
    // few times over the tolerance still fits when no other comes near it
    const bool noisy = fit.tolerance > fit_tolerance;
    return error <= allowed || (noisy && error <= noisy_excess * allowed && choice.next >= noisy_excess * error);
}

bool distinct(const cell_choice &choice)
{
    return choice.next - choice.error >= distinct_margin;
}

picture box_blurred(const picture &p)
{
    picture out;
    box_blur(p, out);
    return out;
}

void box_blur(const picture &p, picture &out)
{
    // across, then down: each the sum of up to three, divided by how many lie in the picture
    const std::size_t w = static_cast<std::size_t>(p.width), h = static_cast<std::size_t>(p.height);
    static thread_local std::vector<unsigned short> across;
    across.resize(p.rgb.size());
    for (std::size_t y = 0; y < h; y++) {
        const unsigned char *in = &p.rgb[y * w * 3];
        unsigned short *out = &across[y * w * 3];
        for (std::size_t x = 0; x < w; x++)
            for (int k = 0; k < 3; k++)
                out[x * 3 + k] = static_cast<unsigned short>(in[x * 3 + k] + (x > 0 ? in[(x - 1) * 3 + k] : 0) +
                                                             (x + 1 < w ? in[(x + 1) * 3 + k] : 0));
    }
    out.width = p.width;
    out.height = p.height;
    out.rgb.resize(p.rgb.size());
    for (std::size_t y = 0; y < h; y++) {
        const unsigned short *row = &across[y * w * 3];
        const unsigned short *up = y > 0 ? row - w * 3 : nullptr, *down = y + 1 < h ? row + w * 3 : nullptr;
        const int rows = 1 + (up != nullptr) + (down != nullptr);
        unsigned char *target = &out.rgb[y * w * 3];
        const auto blur = [&](std::size_t x, int n) {
            for (int k = 0; k < 3; k++) {
                const std::size_t i = x * 3 + static_cast<std::size_t>(k);
                const int sum = row[i] + (up != nullptr ? up[i] : 0) + (down != nullptr ? down[i] : 0);
                target[i] = static_cast<unsigned char>((sum + n / 2) / n);
            }
        };
        if (rows == 3 && w > 2) {  // inside, nine pixels: a constant divisor
            blur(0, 6);
            for (std::size_t x = 1; x + 1 < w; x++)
                for (std::size_t i = x * 3; i < x * 3 + 3; i++)
                    target[i] = static_cast<unsigned char>((row[i] + up[i] + down[i] + 4) / 9);
            blur(w - 1, 6);
        } else {
            for (std::size_t x = 0; x < w; x++)
                blur(x, rows * (1 + (x > 0) + (x + 1 < w)));
        }
    }
}

}  // namespace resized_screen
