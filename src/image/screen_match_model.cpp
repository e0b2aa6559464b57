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

#include "core/font.h"

namespace resized_screen {

namespace {

constexpr long long calibration_samples = 50000;  // pixels looked at, at most
constexpr double tie_margin = 0.03;    // a nearest-neighbour sample this near a pixel edge may
                                       // have gone either way: it is not compared
constexpr double fit_tolerance = 2 * 2;     // mean squared error a sample of a fitting cell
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

axis_map make_axis(int source, int target, int kernel_index)
{
    axis_map axis;
    const kernel &k = kernels[kernel_index];
    const double step = static_cast<double>(source) / target;
    const double spread = std::max(step, 1.0);  // reductions widen the kernel
    const double support = k.support * spread;
    axis.first.resize(target);
    axis.count.resize(target);
    axis.at.resize(target);
    axis.reach_first.assign(source, target);
    axis.reach_last.assign(source, -1);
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
            axis.first[p] = low;
            axis.count[p] = sum != 0 ? high - low : 0;
            for (int j = low; j < high && sum != 0; j++)
                axis.weights.push_back(k.weight((j - centre + 0.5) / spread) / sum);
        }
        for (int i = 0; i < axis.count[p]; i++) {
            const int j = axis.first[p] + i;
            axis.reach_first[j] = std::min(axis.reach_first[j], p);
            axis.reach_last[j] = std::max(axis.reach_last[j], p);
        }
    }
    return axis;
}

// The picture pixels that cells first ... first + count - 1 (in source pixels) reach.
void reach_of(const axis_map &axis, int first, int count, int &low, int &high)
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
    reach_of(axis, first, cell_pixels, low, high);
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

// A set's glyphs: the distinct row bytes, each glyph's rows as indices into them, and the codes
// of distinct shapes (the lowest code of each), the blank one left out.
struct glyph_rows {
    std::vector<unsigned char> bytes;
    std::array<std::array<unsigned char, cell_pixels>, 256> rows;
    std::vector<int> shapes;
};

glyph_rows make_rows(int set)
{
    glyph_rows glyphs;
    std::vector<std::uint64_t> seen;
    for (int code = 0; code < 256; code++) {
        std::uint64_t mask = 0;
        for (int y = 0; y < cell_pixels; y++) {
            const unsigned char byte = chargen[set * 2048 + code * 8 + y];
            mask = mask << 8 | byte;
            auto found = std::find(glyphs.bytes.begin(), glyphs.bytes.end(), byte);
            if (found == glyphs.bytes.end())
                found = glyphs.bytes.insert(glyphs.bytes.end(), byte);
            glyphs.rows[code][y] = static_cast<unsigned char>(found - glyphs.bytes.begin());
        }
        if (mask != 0 && std::find(seen.begin(), seen.end(), mask) == seen.end()) {
            seen.push_back(mask);
            glyphs.shapes.push_back(code);
        }
    }
    return glyphs;
}

const glyph_rows &rows_of(int set)
{
    static const glyph_rows sets[2] = {make_rows(0), make_rows(1)};
    return sets[set];
}

column_pairs pairs_of(const cell_gram &g, int set)
{
    const glyph_rows &glyphs = rows_of(set);
    const std::size_t n = glyphs.bytes.size();
    column_pairs out;
    out.pairs.resize(n * n);
    out.singles.resize(n);
    for (std::size_t a = 0; a < n; a++) {
        double through[cell_pixels] = {};
        for (int i = 0; i < cell_pixels; i++)
            if ((glyphs.bytes[a] >> (7 - i)) & 1) {
                out.singles[a] += g.ones[i];
                for (int j = 0; j < cell_pixels; j++)
                    through[j] += g.g[i][j];
            }
        const nibble_sums sums = nibbles_of(through);
        for (std::size_t b = 0; b < n; b++)
            out.pairs[a * n + b] = sums.of(glyphs.bytes[b]);
    }
    return out;
}

bool in_text(const geometry &g, int x, int y)
{
    return x >= g.left && x < g.left + text_width && y >= g.top && y < g.top + g.rows * cell_pixels;
}

}  // namespace

const unsigned char *pixel_at(const picture &p, int x, int y)
{
    return &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
}

double squared(const unsigned char *a, const double *b)
{
    double sum = 0;
    for (int i = 0; i < 3; i++)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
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
picture_colours colours_of(const picture &p, int palette)
{
    picture_colours colours;
    colours.palette = palette;
    for (int c = 0; c < c64_colors; c++)
        for (int i = 0; i < 3; i++)
            colours.rgb[c][i] = palettes[palette].rgb[c][i];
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

// The fitter of one geometry and kernel, starting from `estimate` (first_estimate's).
void make_fitter(fitter &fit, const picture &source, const geometry &shape, const picture_colours &colours,
                 int kernel_index, const std::vector<unsigned char> &estimate)
{
    fit.source = &source;
    fit.shape = shape;
    fit.palette = colours.palette;
    fit.kernel_index = kernel_index;
    std::memcpy(fit.rgb, colours.rgb, sizeof fit.rgb);
    fit.across = make_axis(shape.width, source.width, kernel_index);
    fit.down = make_axis(shape.height, source.height, kernel_index);
    const double spread = std::max(1.0, static_cast<double>(shape.width) / source.width);
    fit.reach = static_cast<int>(std::ceil((kernels[kernel_index].support * spread + 1) / cell_pixels));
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
                fit.pairs[set].push_back(pairs_of(gram, set));
        }
        fit.column_kind.push_back(static_cast<int>(kind));
    }
    fit.image = estimate;
}

void residual_of(fitter &fit, int column, int row, cell_residual &res)
{
    const picture &p = *fit.source;
    const geometry &g = fit.shape;
    const axis_map &ax = fit.across, &ay = fit.down;
    const int x0 = g.left + column * cell_pixels, y0 = g.top + row * cell_pixels;
    std::memset(&res, 0, sizeof res);
    int px_low, px_high, py_low, py_high;
    reach_of(ax, x0, cell_pixels, px_low, px_high);
    reach_of(ay, y0, cell_pixels, py_low, py_high);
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
    // own pixels left out
    std::vector<double> &across = fit.scratch;
    across.assign(static_cast<std::size_t>(std::max(0, sy_high - sy_low + 1)) * span * 3, 0.0);
    for (int sy = sy_low; sy <= sy_high; sy++) {
        const unsigned char *line = &fit.image[static_cast<std::size_t>(sy) * g.width];
        const bool cell_row = sy >= y0 && sy < y0 + cell_pixels;
        double *out = &across[static_cast<std::size_t>(sy - sy_low) * span * 3];
        for (int px = px_low; px <= px_high; px++, out += 3) {
            const int first = ax.first[px], count = ax.count[px];
            const double *w = &ax.weights[ax.at[px]];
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
                        int background)
{
    const glyph_rows &glyphs = rows_of(set);
    const std::size_t n = glyphs.bytes.size();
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
    double best = blank, next = -1;
    int best_code = blank_code, best_colour = background;
    for (int code : glyphs.shapes) {
        const auto &r = glyphs.rows[code];
        double q = 0, l = 0, um[3] = {0, 0, 0};
        for (int y = 0; y < cell_pixels; y++) {
            const unsigned byte = glyphs.bytes[r[y]];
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
        if (q > 0 && next >= 0 && blank - (a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) / (4 * q) >= next)
            continue;
        for (int f = 0; f < c64_colors; f++) {
            if (f == background)
                continue;
            const double error = blank + q * lift_squared[f] + lift[f][0] * a[0] + lift[f][1] * a[1] +
                                 lift[f][2] * a[2];
            if (error < best) {
                next = best;
                best = error;
                best_code = code;
                best_colour = f;
            } else if (next < 0 || error < next) {
                next = error;
            }
        }
    }
    cell_choice choice;
    choice.code = best_code;
    choice.colour = best_colour;
    choice.samples = res.samples;
    choice.error = std::max(0.0, best);
    choice.next = std::max(0.0, next);
    return choice;
}

// Draws a cell into the estimate; whether any pixel changed.
bool draw_cell(fitter &fit, int column, int row, int set, int background, int code, int colour)
{
    const geometry &g = fit.shape;
    bool changed = false;
    for (int y = 0; y < cell_pixels; y++) {
        const unsigned byte = chargen[set * 2048 + code * 8 + y];
        unsigned char *line = &fit.image[static_cast<std::size_t>(g.top + row * cell_pixels + y) * g.width +
                                         g.left + column * cell_pixels];
        for (int x = 0; x < cell_pixels; x++) {
            const unsigned char value = static_cast<unsigned char>((byte >> (7 - x)) & 1 ? colour : background);
            changed |= line[x] != value;
            line[x] = value;
        }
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
    reach_of(ax, g.left + column * cell_pixels, cell_pixels, px_low, px_high);
    reach_of(ay, g.top + row * cell_pixels, cell_pixels, py_low, py_high);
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
    const double allowed = fit_tolerance * static_cast<double>(choice.samples);
    if (choice.error <= allowed)
        return choice.error;
    return std::min({choice.error, clamped_error(fit, column, row, true), clamped_error(fit, column, row, false)});
}

// Whether the cell's drawing (in the estimate) shows the picture within the tolerance.
bool fits(const fitter &fit, const cell_choice &choice, int column, int row)
{
    return choice.samples > 0 && least_error(fit, choice, column, row) <= fit_tolerance * choice.samples;
}

bool distinct(const cell_choice &choice)
{
    return choice.next - choice.error >= distinct_margin;
}

}  // namespace resized_screen
