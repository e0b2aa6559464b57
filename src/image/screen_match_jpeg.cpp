// Each cell is decided in two steps. The file's own terms rank every drawing first: a block's
// coefficients are linear in the cell's drawing (the rest of the block held as it stands), so
// with the cell's glyph transformed once per position, every glyph in every colour costs a few
// sums (its squared distance from the file's coefficients, in quantisation steps). The best of
// them, and the caller's, are then drawn and encoded exactly, and the file says which fit:
// a drawing fits where it quantises to the file's own coefficients, and among drawings that
// fit equally the one nearest the file's values wins (the decoded picture's choice).
#include "image/screen_match_jpeg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "image/jpeg_dct.h"

namespace {

constexpr int cell_pixels = 8;
constexpr int text_columns = 40;
constexpr int ranked = 12;             // drawings of a cell the file's ranking puts forward
constexpr int max_sweeps = 4;
constexpr int max_rounds = 3;          // of sweeps, then misfits decided with their neighbours
constexpr std::size_t cluster_cells = 16;  // misfits decided again together, at most
constexpr long long exhaustive_cells = 16;  // misfits tried against every drawing, at most
constexpr int rank_max_scale = 2;      // above, the pixels rank the drawings well enough
// A file whose encoder the DCTs here give exactly leaves the true drawing no mismatch at all;
// one from another encoder leaves some everywhere, and is judged more loosely.
constexpr double exact_blocks = 0.9;     // share of blocks drawn exactly that shows the first
constexpr double exact_tie = 1e-3;       // mismatch this near the best's: as good a fit
constexpr double loose_tie = 0.25;
constexpr double tie_distance = 0.5;     // and distance this near: an uncertain cell
constexpr double colour_tie_distance = 1;  // or this near, for the same glyph in another colour
constexpr double near_mismatch = 3;     // a drawing missing the file by this little more is near
constexpr std::size_t near_drawings = 16;  // of a cell's, the nearest kept for trying with a neighbour
constexpr double fit_mismatch = 2;       // mismatch above this: no drawing fits the cell,
constexpr double fit_blocks = 8;         // of so many blocks (more: more)
constexpr double float_edge = 0.01;      // of a step: how near its edge a float DCT may round
                                         // the other way
constexpr double loose_slack = 0.5;      // what another encoder's DCT may differ by, in
                                         // coefficient units (see block_error)
constexpr double resampled_slack = 1.5;  // and a resampled picture drawn again, rounded twice
constexpr std::size_t quick_drawings = 3;  // of a resampled cell's, tried before the rest
constexpr double faint_luma = 24;        // luma between a glyph's colour and the background
                                         // below which its shape lives in chroma alone
constexpr double quick_fit = 0.05;       // mismatch of the best of them that ends the search

// The palette's colours as the encoder converts them, component by component: in whole
// numbers as it encodes them, and as fractions for the linear ranking.
struct component_colours {
    int whole[16][3];
    double exact[16][3];
};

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

// A block of one component, in blocks of that component.
struct block_at {
    int component, x, y;
};

// The file and the canvas, and what the search keeps between cells.
struct jpeg_search {
    const jpeg_blocks *file;
    canvas_screen *screen;
    component_colours colours;
    int sub_x[3], sub_y[3];  // pixels a sample of each component covers, across and down
    dct_method method;
    bool exact = false;      // whether the DCT gives the file exactly (see exact_blocks)
    dct_divisors divisors[3];
    double basis[8][8];      // the DCT's cosines, scaled as the file's coefficients are
    std::vector<long long> changed;  // per block of every component: when it last changed
    std::vector<unsigned char> synth;        // a resampled picture as the canvas draws it
    std::vector<double> across_pass;         // synthesize()'s first pass
    bool down_first = false;                 // the resampler's first pass, as the file shows,
    bool round_between = false;              // and whether it rounds before the second
    std::size_t block_base[3];
    long long clock = 0;
};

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

// --- a resampled picture --------------------------------------------------------------------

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

// A pixel's component in whole numbers, as the encoder converts it.
int component_of(const jpeg_search &s, const unsigned char *rgb, int component)
{
    return whole_component(s.file->colours, rgb, component);
}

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
void block_error(const jpeg_search &s, const block_at &b, double &mismatch, double &distance, double slack = 0)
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

bool block_inside(const jpeg_search &s, const block_at &b)
{
    const jpeg_component &c = s.file->components[static_cast<std::size_t>(b.component)];
    return b.x >= 0 && b.y >= 0 && b.x < c.width_blocks && b.y < c.height_blocks;
}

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

// --- the ranking ---------------------------------------------------------------------------

// The transform of a block's 64 values (row by row) in steps of the file's quantisation:
// what a float drawing of the block would quantise near.
void float_transform(const jpeg_search &s, const block_at &b, const double *values, double *out)
{
    const unsigned short *quant = s.file->components[static_cast<std::size_t>(b.component)].quant;
    double rows[8][8];
    for (int y = 0; y < 8; y++)
        for (int u = 0; u < 8; u++) {
            double sum = 0;
            for (int x = 0; x < 8; x++)
                sum += s.basis[u][x] * values[y * 8 + x];
            rows[y][u] = sum;
        }
    for (int v = 0; v < 8; v++)
        for (int u = 0; u < 8; u++) {
            double sum = 0;
            for (int y = 0; y < 8; y++)
                sum += s.basis[v][y] * rows[y][u];
            out[v * 8 + u] = sum / quant[v * 8 + u];
        }
}

// A cell's position relative to the blocks, and each glyph's part in each block it touches,
// transformed and in steps: the same for every cell at the same place in its MCU.
struct placement {
    int x, y;                       // the cell's top left pixel, modulo the MCU
    std::vector<block_at> blocks;   // relative to the MCU's first block of each component
    std::vector<float> parts;       // per shape, per block, 64 coefficients
    std::vector<double> norms;      // per shape, per component: the parts' squared sum
};

int mcu_width(const jpeg_search &s)
{
    return 8 * s.file->max_h;
}

int mcu_height(const jpeg_search &s)
{
    return 8 * s.file->max_v;
}

// The blocks relative to the MCU of the cell at (x0, y0).
std::vector<block_at> relative_blocks(const jpeg_search &s, const std::vector<block_at> &absolute, int x0, int y0)
{
    std::vector<block_at> relative;
    const int mx = x0 - x0 % mcu_width(s), my = y0 - y0 % mcu_height(s);
    for (const block_at &b : absolute) {
        const int k = b.component;
        relative.push_back({k, b.x - mx / (8 * s.sub_x[k]), b.y - my / (8 * s.sub_y[k])});
    }
    return relative;
}

bool same_blocks(const std::vector<block_at> &a, const std::vector<block_at> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const block_at &p, const block_at &q) {
               return p.component == q.component && p.x == q.x && p.y == q.y;
           });
}

placement make_placement(const jpeg_search &s, const std::vector<block_at> &absolute, int x0, int y0)
{
    placement p;
    const canvas_screen &c = *s.screen;
    const int size = cell_pixels * c.scale;
    p.x = x0 % mcu_width(s);
    p.y = y0 % mcu_height(s);
    p.blocks = relative_blocks(s, absolute, x0, y0);
    const glyph_set &set = *c.glyphs;
    p.parts.resize(set.shapes.size() * absolute.size() * 64);
    float *out = p.parts.data();
    for (int code : set.shapes)
        for (const block_at &b : absolute) {
            const int sx = s.sub_x[b.component], sy = s.sub_y[b.component];
            double samples[64];
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) {
                    int set_pixels = 0;
                    for (int dy = 0; dy < sy; dy++)
                        for (int dx = 0; dx < sx; dx++) {
                            const int px = (b.x * 8 + x) * sx + dx - x0, py = sample_row(s, b, y) * sy + dy - y0;
                            if (px < 0 || py < 0 || px >= size || py >= size)
                                continue;
                            set_pixels += (set.bytes[code][py / c.scale] >> (7 - px / c.scale)) & 1;
                        }
                    samples[y * 8 + x] = static_cast<double>(set_pixels) / (sx * sy);
                }
            double part[64];
            float_transform(s, b, samples, part);
            std::copy(part, part + 64, out);
            out += 64;
        }
    for (std::size_t g = 0; g < set.shapes.size(); g++) {
        double norm[3] = {0, 0, 0};
        for (std::size_t i = 0; i < absolute.size(); i++)
            for (int k = 0; k < 64; k++) {
                const double v = p.parts[(g * absolute.size() + i) * 64 + static_cast<std::size_t>(k)];
                norm[absolute[i].component] += v * v;
            }
        p.norms.insert(p.norms.end(), norm, norm + 3);
    }
    return p;
}

const placement &placement_of(const jpeg_search &s, std::vector<placement> &known,
                              const std::vector<block_at> &blocks, int x0, int y0)
{
    const std::vector<block_at> relative = relative_blocks(s, blocks, x0, y0);
    for (const placement &p : known)
        if (p.x == x0 % mcu_width(s) && p.y == y0 % mcu_height(s) && same_blocks(p.blocks, relative))
            return p;
    known.push_back(make_placement(s, blocks, x0, y0));
    return known.back();
}

struct drawing {
    int code, colour;
    double rank = 0, mismatch = 0, distance = 0;
};

void add_drawing(std::vector<drawing> &list, int code, int colour)
{
    for (const drawing &d : list)
        if (d.code == code && d.colour == colour)
            return;
    list.push_back({code, colour});
}

// The drawings the file's terms rank best for the cell at picture pixel (x0, y0), against the
// rest of its blocks as the canvas draws them.
// Returns how far the best ranks ahead of the blank cell.
double rank_drawings(const jpeg_search &s, const placement &p, const std::vector<block_at> &blocks, int x0,
                     int y0, std::vector<drawing> &out)
{
    const canvas_screen &c = *s.screen;
    const int size = cell_pixels * c.scale;
    const int components = static_cast<int>(s.file->components.size());
    // the rest: the cell's pixels in the background
    std::vector<float> residuals(blocks.size() * 64);
    double rest[3] = {0, 0, 0};
    for (std::size_t i = 0; i < blocks.size(); i++) {
        const block_at &b = blocks[i];
        const int sx = s.sub_x[b.component], sy = s.sub_y[b.component];
        double samples[64];
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                double sum = 0;
                for (int dy = 0; dy < sy; dy++)
                    for (int dx = 0; dx < sx; dx++) {
                        const int px = (b.x * 8 + x) * sx + dx, py = sample_row(s, b, y) * sy + dy;
                        const bool inside = px >= x0 && py >= y0 && px < x0 + size && py < y0 + size;
                        sum += s.colours.exact[inside ? c.background : colour_at(s, px, py)][b.component];
                    }
                samples[y * 8 + x] = sum / (sx * sy) - 128;
            }
        double transformed[64];
        float_transform(s, b, samples, transformed);
        const short *want = file_block(s, b);
        float *r = &residuals[i * 64];
        for (int k = 0; k < 64; k++) {
            r[k] = static_cast<float>(transformed[k] - want[k]);
            rest[b.component] += r[k] * r[k];
        }
    }
    const glyph_set &set = *c.glyphs;
    double lift[16][3];
    for (int f = 0; f < 16; f++)
        for (int k = 0; k < 3; k++)
            lift[f][k] = s.colours.exact[f][k] - s.colours.exact[c.background][k];
    const double blank = rest[0] + rest[1] + rest[2];
    std::vector<drawing> best;  // sorted, at most `ranked`
    const auto offer = [&](int code, int colour, double rank) {
        if (static_cast<int>(best.size()) == ranked && rank >= best.back().rank)
            return;
        drawing d{code, colour};
        d.rank = rank;
        best.insert(std::upper_bound(best.begin(), best.end(), d,
                                     [](const drawing &a, const drawing &b) { return a.rank < b.rank; }),
                    d);
        if (static_cast<int>(best.size()) > ranked)
            best.pop_back();
    };
    offer(blank_code_of(set), c.background, blank);
    const float *part = p.parts.data();
    const double *norms = p.norms.data();
    for (int code : set.shapes) {
        double dot[3] = {0, 0, 0};
        for (std::size_t i = 0; i < blocks.size(); i++, part += 64) {
            const float *r = &residuals[i * 64];
            float d[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // eight sums side by side, for the vector unit
            for (int k = 0; k < 64; k += 8)
                for (int j = 0; j < 8; j++)
                    d[j] += r[k + j] * part[k + j];
            dot[blocks[i].component] += ((d[0] + d[1]) + (d[2] + d[3])) + ((d[4] + d[5]) + (d[6] + d[7]));
        }
        const double *norm = norms;
        norms += 3;
        for (int f = 0; f < 16; f++) {
            if (f == c.background)
                continue;
            double rank = blank;
            for (int k = 0; k < components; k++)
                rank += 2 * lift[f][k] * dot[k] + lift[f][k] * lift[f][k] * norm[k];
            offer(code, f, rank);
        }
    }
    for (const drawing &d : best)
        add_drawing(out, d.code, d.colour);
    return blank - best.front().rank;
}

// --- the exact test -------------------------------------------------------------------------

void draw(canvas_screen &c, int column, int row, int code, int colour)
{
    for (int y = 0; y < cell_pixels; y++) {
        const unsigned byte = c.glyphs->bytes[code][y];
        unsigned char *line = &c.pixels[static_cast<std::size_t>(c.top + row * cell_pixels + y) * c.width +
                                        c.left + column * cell_pixels];
        for (int x = 0; x < cell_pixels; x++)
            line[x] = static_cast<unsigned char>((byte >> (7 - x)) & 1 ? colour : c.background);
    }
}

void measure(jpeg_search &s, const std::vector<block_at> &blocks, drawing &d)
{
    d.mismatch = d.distance = 0;
    const double slack = s.exact ? 0 : s.screen->scale > 0 ? loose_slack : resampled_slack;
    for (const block_at &b : blocks)
        block_error(s, b, d.mismatch, d.distance, slack);
}

double tie_of(const jpeg_search &s)
{
    return s.exact ? exact_tie : loose_tie;
}

// The better of two drawings that the file allows: the one that fits, then the nearer.
bool better(const jpeg_search &s, const drawing &a, const drawing &b)
{
    const double tie = tie_of(s);
    if (a.mismatch < b.mismatch - tie || b.mismatch < a.mismatch - tie)
        return a.mismatch < b.mismatch;
    return a.distance < b.distance;
}

// The better of two drawings of one cell: as better(), except that a cell of one colour (blank,
// or a solid block) wins over a glyph the file allows as well. Such a glyph differs from it
// by a few pixels in a colour as bright as the other (a dot, a notch), which live only in
// chroma, below the quantisation's steps: where the encoder is known both give the file's very
// coefficients, and which lies nearer their values is a matter of rounding; elsewhere the
// plain cell wins when about as near. It is by far the likelier (and stays counted uncertain,
// its rival lying nearer).
bool preferred(const jpeg_search &s, const drawing &a, const drawing &b)
{
    const glyph_set &set = *s.screen->glyphs;
    const auto plain = [&](const drawing &d) { return set.masks[d.code] == 0 || set.masks[d.code] == ~std::uint64_t{0}; };
    if (plain(a) != plain(b) && std::fabs(a.mismatch - b.mismatch) <= tie_of(s) &&
        (s.exact || std::fabs(a.distance - b.distance) < tie_distance))
        return plain(a);
    return better(s, a, b);
}

// How near the nearest rival of the best drawing comes: the distance by which the nearest of
// the drawings that miss the file by at most `tie` more lies behind it (the same glyph in
// another colour scaled down: where the colours are subsampled, a colour as bright as its
// rival differs only in them, and needs a wider margin).
double rival_margin(const std::vector<drawing> &tried, const drawing &best, double tie)
{
    double margin = 1e30;
    for (const drawing &d : tried)
        if ((d.code != best.code || d.colour != best.colour) && d.mismatch <= best.mismatch + tie) {
            const double apart = d.distance - best.distance;
            margin = std::min(margin, d.code == best.code ? apart * tie_distance / colour_tie_distance : apart);
        }
    return margin;
}

// A cell is certain when its drawing fits (exactly, where the encoder is known) and no rival
// lies about as near.
cell_verdict verdict_of(const jpeg_search &s, const drawing &best, double margin, std::size_t blocks)
{
    // the rounding a drawing is off by adds up over the blocks a cell reaches
    if (best.mismatch > fit_mismatch * std::max<double>(1, static_cast<double>(blocks) / fit_blocks))
        return cell_verdict::misfit;
    if ((s.exact && best.mismatch > exact_tie) || margin < tie_distance)
        return cell_verdict::uncertain;
    return cell_verdict::certain;
}

void use_method(jpeg_search &s, dct_method method)
{
    s.method = method;
    for (std::size_t k = 0; k < s.file->components.size(); k++)
        s.divisors[k] = make_divisors(method, s.file->components[k].quant);
}

// Which DCT made the file: the one under which the canvas as it stands gives the most blocks
// exactly (a block the canvas draws wrong seldom matches under any). Sets s.exact by the
// share of blocks it gives exactly.
dct_method choose_method(jpeg_search &s)
{
    long long most = -1, blocks = 0;
    dct_method chosen = dct_method::accurate;
    for (int m = 0; m < dct_method_count; m++) {
        use_method(s, static_cast<dct_method>(m));
        long long exact = 0;
        for (int k = 0; k < static_cast<int>(s.file->components.size()); k++) {
            const jpeg_component &c = s.file->components[static_cast<std::size_t>(k)];
            for (int y = 0; y < c.height_blocks; y++)
                for (int x = 0; x < c.width_blocks; x++) {
                    double mismatch = 0, distance = 0;
                    block_error(s, {k, x, y}, mismatch, distance);
                    exact += mismatch == 0;
                    blocks += m == 0;
                }
        }
        if (exact > most) {
            most = exact;
            chosen = static_cast<dct_method>(m);
        }
    }
    s.exact = s.screen->scale > 0 && most >= exact_blocks * static_cast<double>(blocks);
    return chosen;
}

// How the resampler made its passes: the way whose clipping and rounding the file shows. Leaves
// the picture drawn that way.
void choose_passes(jpeg_search &s)
{
    const jpeg_blocks &file = *s.file;
    double least = -1;
    int chosen = 0;
    for (int way = 0; way < 3; way++) {
        s.down_first = way == 1;
        s.round_between = way == 2;
        synthesize(s, 0, 0, file.width, file.height);
        double mismatch = 0, distance = 0;
        for (int k = 0; k < static_cast<int>(file.components.size()); k++)
            for (int y = 0; y < file.components[static_cast<std::size_t>(k)].height_blocks; y++)
                for (int x = 0; x < file.components[static_cast<std::size_t>(k)].width_blocks; x++)
                    block_error(s, {k, x, y}, mismatch, distance, resampled_slack);
        if (least < 0 || mismatch < least) {
            least = mismatch;
            chosen = way;
        }
    }
    s.down_first = chosen == 1;
    s.round_between = chosen == 2;
    synthesize(s, 0, 0, file.width, file.height);
}

// The search over the file and the canvas, nothing drawn yet; false when they do not fit.
bool prepare_search(jpeg_search &s, const jpeg_blocks &file, canvas_screen &screen)
{
    s.file = &file;
    s.screen = &screen;
    if ((screen.scale == 0) != (screen.across != nullptr && screen.down != nullptr) ||
        file.width != picture_width(s) || file.height != picture_height(s) || file.components.empty() ||
        file.components.size() > 3)
        return false;
    s.colours = colours_of(file, screen.rgb);
    std::size_t base = 0;
    for (std::size_t k = 0; k < file.components.size(); k++) {
        const jpeg_component &c = file.components[k];
        if (c.h < 1 || c.v < 1 || file.max_h % c.h != 0 || file.max_v % c.v != 0 ||
            static_cast<long long>(c.width_blocks) * 8 * (file.max_h / c.h) < file.width ||
            static_cast<long long>(c.height_blocks) * 8 * (file.max_v / c.v) < file.height)
            return false;
        s.sub_x[k] = file.max_h / c.h;
        s.sub_y[k] = file.max_v / c.v;
        s.block_base[k] = base;
        base += static_cast<std::size_t>(c.width_blocks) * c.height_blocks;
    }
    s.changed.assign(base, 0);
    for (int u = 0; u < 8; u++)
        for (int x = 0; x < 8; x++)
            s.basis[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16);
    use_method(s, dct_method::accurate);
    if (screen.scale == 0)
        s.synth.resize(static_cast<std::size_t>(file.width) * file.height * 3);
    return true;
}

bool start_search(jpeg_search &s, const jpeg_blocks &file, canvas_screen &screen)
{
    if (!prepare_search(s, file, screen))
        return false;
    if (screen.scale == 0)
        choose_passes(s);
    use_method(s, choose_method(s));
    return true;
}

}  // namespace

namespace {

// The cells being decided and what the search knows of them.
struct cell_search {
    jpeg_search s;
    std::vector<unsigned char> *codes, *colours;
    const std::vector<std::vector<cell_candidate>> *candidates;
    std::vector<cell_verdict> *verdicts;
    std::vector<long long> decided;  // when each cell was last decided
    std::vector<std::vector<cell_candidate>> near;  // each cell's drawings that miss the file
                                                    // by little (pair_has_rival tries them)
    std::vector<placement> placements;
};

int cell_x(const cell_search &c, int i)
{
    const canvas_screen &screen = *c.s.screen;
    return (screen.left + i % text_columns * cell_pixels) * screen.scale;
}

int cell_y(const cell_search &c, int i)
{
    const canvas_screen &screen = *c.s.screen;
    return (screen.top + i / text_columns * cell_pixels) * screen.scale;
}

// The picture pixels cell i draws: its own, or all it reaches through the resampling.
void cell_pixels_of(const cell_search &c, int i, int &x0, int &y0, int &x1, int &y1)
{
    const canvas_screen &screen = *c.s.screen;
    if (screen.scale > 0) {
        x0 = cell_x(c, i), y0 = cell_y(c, i);
        x1 = x0 + cell_pixels * screen.scale, y1 = y0 + cell_pixels * screen.scale;
        return;
    }
    reach_of_cell(c.s, screen.left + i % text_columns * cell_pixels, screen.top + i / text_columns * cell_pixels,
                  x0, y0, x1, y1);
}

std::vector<block_at> cell_blocks(const cell_search &c, int i)
{
    int x0, y0, x1, y1;
    cell_pixels_of(c, i, x0, y0, x1, y1);
    return blocks_of(c.s, x0, y0, x1 - x0, y1 - y0);
}

// The blocks any of `group`'s cells reaches, each once.
std::vector<block_at> group_blocks(const cell_search &c, const std::vector<int> &group)
{
    std::vector<block_at> blocks;
    for (int i : group)
        for (const block_at &b : cell_blocks(c, i))
            if (std::none_of(blocks.begin(), blocks.end(), [&](const block_at &o) { return same_blocks({o}, {b}); }))
                blocks.push_back(b);
    return blocks;
}

void draw_cell(cell_search &c, int i, int code, int colour)
{
    draw(*c.s.screen, i % text_columns, i / text_columns, code, colour);
    if (c.s.screen->scale == 0) {
        int x0, y0, x1, y1;
        cell_pixels_of(c, i, x0, y0, x1, y1);
        synthesize(c.s, x0, y0, x1, y1);
    }
}

// The drawings worth trying for cell i against the canvas as it stands: its own, the caller's
// and (at small scales) the best the file's terms rank.
std::vector<drawing> drawings_for(cell_search &c, int i, const std::vector<block_at> &blocks, double *gain = nullptr,
                                  std::size_t most = static_cast<std::size_t>(-1))
{
    std::vector<drawing> tried;
    const std::size_t at = static_cast<std::size_t>(i);
    add_drawing(tried, (*c.codes)[at], (*c.colours)[at]);
    const std::vector<cell_candidate> &given = (*c.candidates)[at];
    for (std::size_t k = 0; k < given.size() && k < most; k++)
        add_drawing(tried, given[k].code, given[k].colour);
    if (c.s.screen->scale > 0 && c.s.screen->scale <= rank_max_scale) {
        const int x0 = cell_x(c, i), y0 = cell_y(c, i);
        const double ahead = rank_drawings(c.s, placement_of(c.s, c.placements, blocks, x0, y0), blocks, x0, y0, tried);
        if (gain != nullptr)
            *gain = ahead;
    }
    return tried;
}

// Makes `best` cell i's drawing; whether that changed it.
bool settle_cell(cell_search &c, int i, const drawing &best, const std::vector<block_at> &blocks)
{
    const std::size_t at = static_cast<std::size_t>(i);
    draw_cell(c, i, best.code, best.colour);
    c.decided[at] = ++c.s.clock;
    if (best.code == (*c.codes)[at] && best.colour == (*c.colours)[at])
        return false;
    (*c.codes)[at] = static_cast<unsigned char>(best.code);
    (*c.colours)[at] = static_cast<unsigned char>(best.colour);
    for (const block_at &b : blocks)
        c.s.changed[block_index(c.s, b)] = c.s.clock;
    return true;
}

// Decides cell i against its neighbours as they stand, when one of them changed since it was
// last decided; whether it changed.
// Cell i's verdict on its best drawing, against the rivals the file allows as much (within
// the regime's tie); and how near a rival that misses it by a little comes, for a neighbour
// that is uncertain (see refine_with_jpeg).
void judge(cell_search &c, int i, const std::vector<drawing> &tried, const drawing &best, std::size_t blocks)
{
    const std::size_t at = static_cast<std::size_t>(i);
    (*c.verdicts)[at] = verdict_of(c.s, best, rival_margin(tried, best, tie_of(c.s)), blocks);
    std::vector<std::pair<double, cell_candidate>> near;
    for (const drawing &d : tried)
        if ((d.code != best.code || d.colour != best.colour) && d.mismatch <= best.mismatch + near_mismatch)
            near.push_back({d.mismatch, {d.code, d.colour}});
    std::stable_sort(near.begin(), near.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    c.near[at].clear();
    for (std::size_t k = 0; k < near.size() && k < near_drawings; k++)
        c.near[at].push_back(near[k].second);
}

// Whether cell i is drawn in a colour about as bright as the background.
bool faint_cell(const cell_search &c, int i)
{
    const std::size_t at = static_cast<std::size_t>(i);
    const canvas_screen &screen = *c.s.screen;
    const int colour = (*c.colours)[at];
    return screen.glyphs->masks[(*c.codes)[at]] != 0 &&
           std::fabs(c.s.colours.exact[colour][0] - c.s.colours.exact[screen.background][0]) < faint_luma;
}

// Whether the cells of `group` could all be drawn otherwise with the file fitting them as
// well: a choice of their near drawings (the first `most` of each) that fits them together.
bool group_has_rival(cell_search &c, const std::vector<int> &group, std::size_t most)
{
    const std::vector<block_at> blocks = group_blocks(c, group);
    std::vector<cell_candidate> now;
    std::vector<std::vector<cell_candidate>> choices;
    for (int i : group) {
        const std::size_t at = static_cast<std::size_t>(i);
        now.push_back({(*c.codes)[at], (*c.colours)[at]});
        choices.emplace_back(c.near[at].begin(), c.near[at].begin() + static_cast<std::ptrdiff_t>(std::min(most, c.near[at].size())));
        if (choices.back().empty())
            return false;  // a cell nothing else comes near: the group cannot all change
    }
    drawing current{now[0].code, now[0].colour};
    measure(c.s, blocks, current);
    // every combination, each cell in one of its near drawings (none as it is: fewer cells
    // changed are judged by smaller groups)
    std::vector<std::size_t> pick(group.size(), 0);
    bool found = false;
    while (!found) {
        for (std::size_t k = 0; k < group.size(); k++)
            draw_cell(c, group[k], choices[k][pick[k]].code, choices[k][pick[k]].colour);
        drawing joint{0, 0};
        measure(c.s, blocks, joint);
        found = joint.mismatch <= current.mismatch + tie_of(c.s);
        std::size_t k = 0;
        while (k < group.size() && ++pick[k] == choices[k].size())
            pick[k++] = 0;
        if (k == group.size())
            break;
    }
    for (std::size_t k = 0; k < group.size(); k++)
        draw_cell(c, group[k], now[k].code, now[k].colour);
    return found;
}

// Two neighbours drawn as glyphs in a colour as bright as the background that the file allows
// blank together, to its very coefficients (the colour block they share cannot tell a dot in
// each from none): both made blank, the likelier, and counted uncertain. Whether they were.
bool blank_pair(cell_search &c, int i, int j)
{
    if (!c.s.exact)
        return false;
    const std::vector<block_at> blocks = group_blocks(c, {i, j});
    drawing now{0, 0}, blank{blank_code_of(*c.s.screen->glyphs), c.s.screen->background};
    measure(c.s, blocks, now);
    if (now.mismatch > exact_tie)
        return false;
    const std::size_t ai = static_cast<std::size_t>(i), aj = static_cast<std::size_t>(j);
    draw_cell(c, i, blank.code, blank.colour);
    draw_cell(c, j, blank.code, blank.colour);
    measure(c.s, blocks, blank);
    if (blank.mismatch > exact_tie) {
        draw_cell(c, i, (*c.codes)[ai], (*c.colours)[ai]);
        draw_cell(c, j, (*c.codes)[aj], (*c.colours)[aj]);
        return false;
    }
    settle_cell(c, i, blank, cell_blocks(c, i));
    settle_cell(c, j, blank, cell_blocks(c, j));
    (*c.verdicts)[ai] = (*c.verdicts)[aj] = cell_verdict::uncertain;
    return true;
}

// Whether a block of cell i changed since the cell was last decided.
bool stale(const cell_search &c, int i, const std::vector<block_at> &blocks)
{
    const long long decided = c.decided[static_cast<std::size_t>(i)];
    return decided < 0 || std::any_of(blocks.begin(), blocks.end(), [&](const block_at &b) {
               return c.s.changed[block_index(c.s, b)] > decided;
           });
}

bool decide_cell(cell_search &c, int i)
{
    const std::vector<block_at> blocks = cell_blocks(c, i);
    if (!stale(c, i, blocks))
        return false;
    // a resampled picture's drawings cost the most to draw: its few likeliest are tried first,
    // and the rest only when none of them fits clearly
    const bool resampled = c.s.screen->scale == 0;
    std::vector<drawing> tried = drawings_for(c, i, blocks, nullptr, resampled ? quick_drawings : static_cast<std::size_t>(-1));
    std::size_t measured = 0;
    const drawing *best = nullptr;
    for (int tier = 0; tier < 2; tier++) {
        for (; measured < tried.size(); measured++) {
            draw_cell(c, i, tried[measured].code, tried[measured].colour);
            measure(c.s, blocks, tried[measured]);
        }
        best = &tried.front();
        for (const drawing &d : tried)
            if (preferred(c.s, d, *best))
                best = &d;
        if (!resampled || tier == 1 || (best->mismatch <= quick_fit && rival_margin(tried, *best, tie_of(c.s)) >= tie_distance))
            break;
        for (const drawing &d : drawings_for(c, i, blocks))
            add_drawing(tried, d.code, d.colour);
    }
    judge(c, i, tried, *best, blocks.size());
    return settle_cell(c, i, *best, blocks);
}

// Cells i and j decided together: two wrong neighbours that share a block can each look right
// to the file while the other stays wrong. Each one's drawings are ranked with the other blank.
bool decide_pair(cell_search &c, int i, int j)
{
    const std::size_t ai = static_cast<std::size_t>(i), aj = static_cast<std::size_t>(j);
    const int blank = blank_code_of(*c.s.screen->glyphs), background = c.s.screen->background;
    const std::vector<block_at> blocks_i = cell_blocks(c, i), blocks_j = cell_blocks(c, j);
    draw_cell(c, j, blank, background);
    const std::vector<drawing> first = drawings_for(c, i, blocks_i);
    draw_cell(c, j, (*c.codes)[aj], (*c.colours)[aj]);
    draw_cell(c, i, blank, background);
    const std::vector<drawing> second = drawings_for(c, j, blocks_j);
    std::vector<block_at> both = blocks_i;
    for (const block_at &b : blocks_j)
        if (std::none_of(both.begin(), both.end(), [&](const block_at &o) { return same_blocks({o}, {b}); }))
            both.push_back(b);
    drawing best_i = first.front(), best_j = second.front(), best;
    bool any = false;
    for (const drawing &a : first)
        for (const drawing &b : second) {
            draw_cell(c, i, a.code, a.colour);
            draw_cell(c, j, b.code, b.colour);
            drawing joint{a.code, a.colour};
            measure(c.s, both, joint);
            if (!any || better(c.s, joint, best)) {
                best = joint;
                best_i = a;
                best_j = b;
                any = true;
            }
        }
    const bool changed_i = settle_cell(c, i, best_i, blocks_i);
    const bool changed_j = settle_cell(c, j, best_j, blocks_j);
    c.decided[ai] = c.decided[aj] = -1;  // each decided again, and judged, on its own
    return changed_i || changed_j;
}

// The cells next to cell i that share a block with it.
std::vector<int> block_neighbours(const cell_search &c, int i)
{
    std::vector<int> found;
    const int rows = c.s.screen->rows, column = i % text_columns, row = i / text_columns;
    const std::vector<block_at> mine = cell_blocks(c, i);
    for (const auto &[dx, dy] : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
        if (column + dx < 0 || column + dx >= text_columns || row + dy < 0 || row + dy >= rows)
            continue;
        const int j = i + dy * text_columns + dx;
        const std::vector<block_at> theirs = cell_blocks(c, j);
        const bool shared = std::any_of(mine.begin(), mine.end(), [&](const block_at &b) {
            return std::any_of(theirs.begin(), theirs.end(), [&](const block_at &o) { return same_blocks({o}, {b}); });
        });
        if (shared)
            found.push_back(j);
    }
    return found;
}

// Cell i against every glyph in every colour: where the file's ranking misleads (a block of
// such contrast that the fast DCT's lanes wrapped holds coefficients nothing near the truth
// ranks near). Whether it changed.
// With `only` 0-15, the glyphs in that colour alone.
bool decide_exhaustively(cell_search &c, int i, int only = -1)
{
    const glyph_set &set = *c.s.screen->glyphs;
    const std::vector<block_at> blocks = cell_blocks(c, i);
    std::vector<drawing> tried;
    add_drawing(tried, (*c.codes)[static_cast<std::size_t>(i)], (*c.colours)[static_cast<std::size_t>(i)]);
    add_drawing(tried, blank_code_of(set), c.s.screen->background);
    for (int code : set.shapes)
        for (int colour = 0; colour < 16; colour++)
            if (colour != c.s.screen->background && (only < 0 || colour == only))
                add_drawing(tried, code, colour);
    for (drawing &d : tried) {
        draw_cell(c, i, d.code, d.colour);
        measure(c.s, blocks, d);
    }
    const drawing *best = &tried.front();
    for (const drawing &d : tried)
        if (preferred(c.s, d, *best))
            best = &d;
    judge(c, i, tried, *best, blocks.size());
    return settle_cell(c, i, *best, blocks);
}

// The misfits joined to cell i through shared blocks, i first, at most cluster_cells of them.
std::vector<int> misfit_cluster(const cell_search &c, int i, std::vector<bool> &taken)
{
    std::vector<int> cluster = {i};
    taken[static_cast<std::size_t>(i)] = true;
    for (std::size_t next = 0; next < cluster.size() && cluster.size() < cluster_cells; next++)
        for (int j : block_neighbours(c, cluster[next]))
            if (!taken[static_cast<std::size_t>(j)] && (*c.verdicts)[static_cast<std::size_t>(j)] != cell_verdict::certain &&
                cluster.size() < cluster_cells) {
                taken[static_cast<std::size_t>(j)] = true;
                cluster.push_back(j);
            }
    return cluster;
}

// A cluster of misfits decided again from blank: neighbours that went wrong together can
// hold each other wrong. Kept when the file fits the cluster's blocks better.
bool restart_cluster(cell_search &c, const std::vector<int> &cluster)
{
    const std::vector<block_at> blocks = group_blocks(c, cluster);
    drawing before{0, 0};
    measure(c.s, blocks, before);
    std::vector<unsigned char> codes, colours;
    const int blank = blank_code_of(*c.s.screen->glyphs), background = c.s.screen->background;
    for (int i : cluster) {
        codes.push_back((*c.codes)[static_cast<std::size_t>(i)]);
        colours.push_back((*c.colours)[static_cast<std::size_t>(i)]);
        draw_cell(c, i, blank, background);
        (*c.codes)[static_cast<std::size_t>(i)] = static_cast<unsigned char>(blank);
        (*c.colours)[static_cast<std::size_t>(i)] = static_cast<unsigned char>(background);
    }
    // the cells the file asks most for first, so that none explains another's pixels
    std::vector<std::pair<double, int>> order;
    for (int i : cluster) {
        double gain = 0;
        drawings_for(c, i, cell_blocks(c, i), &gain);
        order.push_back({-gain, i});
    }
    std::sort(order.begin(), order.end());
    for (int pass = 0; pass < 2; pass++)
        for (const auto &[gain, i] : order) {
            c.decided[static_cast<std::size_t>(i)] = -1;
            decide_cell(c, i);
        }
    drawing after{0, 0};
    measure(c.s, blocks, after);
    const bool kept = better(c.s, after, before);
    for (std::size_t k = 0; k < cluster.size(); k++) {
        const int i = cluster[k];
        if (!kept) {
            (*c.codes)[static_cast<std::size_t>(i)] = codes[k];
            (*c.colours)[static_cast<std::size_t>(i)] = colours[k];
            draw_cell(c, i, codes[k], colours[k]);
        }
        c.decided[static_cast<std::size_t>(i)] = -1;
    }
    for (const block_at &b : blocks)
        c.s.changed[block_index(c.s, b)] = ++c.s.clock;
    return kept;
}

}  // namespace

double jpeg_mismatch(const jpeg_blocks &file, canvas_screen &screen, int x0, int y0, int x1, int y1)
{
    jpeg_search s;
    if (!prepare_search(s, file, screen))
        return -1;
    // the blocks wholly inside, and the pixels they cover drawn (every way the resampler may
    // have made its passes); the least mismatch of any DCT
    const std::vector<block_at> touched = blocks_of(s, x0, y0, x1 - x0, y1 - y0);
    std::vector<block_at> inside;
    for (const block_at &b : touched) {
        const int w = 8 * s.sub_x[b.component], h = 8 * s.sub_y[b.component];
        if (b.x * w >= x0 && b.y * h >= y0 && (b.x + 1) * w <= x1 && (b.y + 1) * h <= y1)
            inside.push_back(b);
    }
    double least = -1;
    for (int way = 0; way < (screen.scale == 0 ? 3 : 1); way++) {
        s.down_first = way == 1;
        s.round_between = way == 2;
        if (screen.scale == 0)
            synthesize(s, x0, y0, x1, y1);
        for (int m = 0; m < dct_method_count; m++) {
            use_method(s, static_cast<dct_method>(m));
            double mismatch = 0, distance = 0;
            for (const block_at &b : inside)
                block_error(s, b, mismatch, distance, screen.scale == 0 ? resampled_slack : loose_slack);
            if (least < 0 || mismatch < least)
                least = mismatch;
        }
    }
    return least;
}

bool refine_with_jpeg(const jpeg_blocks &file, canvas_screen &screen, std::vector<unsigned char> &codes,
                      std::vector<unsigned char> &colours,
                      const std::vector<std::vector<cell_candidate>> &candidates,
                      std::vector<cell_verdict> &verdicts)
{
    cell_search c;
    if (!start_search(c.s, file, screen))
        return false;
    const int cells = screen.rows * text_columns;
    c.codes = &codes;
    c.colours = &colours;
    c.candidates = &candidates;
    c.verdicts = &verdicts;
    verdicts.assign(static_cast<std::size_t>(cells), cell_verdict::certain);
    c.decided.assign(static_cast<std::size_t>(cells), -1);
    c.near.assign(static_cast<std::size_t>(cells), {});
    c.s.clock = 1;
    for (int round = 0;; round++) {
        for (int sweep = 0; sweep < max_sweeps; sweep++) {
            bool any = false;
            for (int i = 0; i < cells; i++)
                any |= decide_cell(c, i);
            if (!any)
                break;
        }
        if (round == max_rounds)
            break;
        // the first sweeps drew most cells right: the DCT is told apart better now, and
        // whether it gives the file exactly
        if (round == 0) {
            const dct_method method = c.s.method;
            const bool exact = c.s.exact, down_first = c.s.down_first, round_between = c.s.round_between;
            if (screen.scale == 0)
                choose_passes(c.s);
            use_method(c.s, choose_method(c.s));
            if (c.s.method != method || c.s.exact != exact || c.s.down_first != down_first ||
                c.s.round_between != round_between) {
                std::fill(c.decided.begin(), c.decided.end(), -1);
                continue;
            }
        }
        bool any = false;
        std::vector<bool> taken(static_cast<std::size_t>(cells), false);
        for (int i = 0; i < cells; i++)
            if (verdicts[static_cast<std::size_t>(i)] != cell_verdict::certain && !taken[static_cast<std::size_t>(i)])
                any |= restart_cluster(c, misfit_cluster(c, i, taken));
        for (int i = 0; i < cells; i++)
            if (verdicts[static_cast<std::size_t>(i)] == cell_verdict::misfit)
                for (int j : block_neighbours(c, i))
                    any |= decide_pair(c, i, j);
        const long long misfits = std::count(verdicts.begin(), verdicts.end(), cell_verdict::misfit);
        for (int i = 0; i < cells && misfits <= exhaustive_cells; i++)
            if (verdicts[static_cast<std::size_t>(i)] == cell_verdict::misfit)
                any |= decide_exhaustively(c, i);
        if (!any)
            break;
    }
    // a glyph in a colour about as bright as the background shows its shape only in chroma,
    // which a resampled JPEG keeps smeared: its cell is tried against every glyph in its colour
    if (screen.scale == 0)
        for (int i = 0; i < cells; i++) {
            const std::size_t at = static_cast<std::size_t>(i);
            const int colour = colours[at];
            if (screen.glyphs->masks[codes[at]] != 0 &&
                std::fabs(c.s.colours.exact[colour][0] - c.s.colours.exact[screen.background][0]) < faint_luma)
                decide_exhaustively(c, i, colour);
        }
    // the last changes left their neighbours judged against what was there before: those are
    // decided again, and one still behind keeps its drawing but not its certainty
    for (int sweep = 0; sweep < max_sweeps; sweep++) {
        bool any = false;
        for (int i = 0; i < cells; i++)
            any |= decide_cell(c, i);
        if (!any)
            break;
    }
    for (int i = 0; i < cells; i++)
        if (verdicts[static_cast<std::size_t>(i)] == cell_verdict::certain && stale(c, i, cell_blocks(c, i)))
            verdicts[static_cast<std::size_t>(i)] = cell_verdict::uncertain;
    // neighbours drawn in a colour as bright as the background (the colours subsampled) can
    // swap what they show between them: each such pair tried in the drawings near its own
    const auto blank_or_faint = [&](int j) {
        return faint_cell(c, j) || screen.glyphs->masks[codes[static_cast<std::size_t>(j)]] == 0;
    };
    for (int i = 0; i < cells; i++)
        for (int j : block_neighbours(c, i))
            if (faint_cell(c, i) && faint_cell(c, j))
                blank_pair(c, i, j);
    for (int i = 0; i < cells; i++)
        if (faint_cell(c, i))
            for (int j : block_neighbours(c, i))
                if (j > i && blank_or_faint(j) && group_has_rival(c, {i, j}, near_drawings))
                    verdicts[static_cast<std::size_t>(i)] = verdicts[static_cast<std::size_t>(j)] = cell_verdict::uncertain;
    // more of them can swap in turn: a joined run of such cells is as open as any of its cells
    std::vector<int> open;
    for (int i = 0; i < cells; i++)
        if (faint_cell(c, i) && verdicts[static_cast<std::size_t>(i)] == cell_verdict::uncertain)
            open.push_back(i);
    for (std::size_t next = 0; next < open.size(); next++)
        for (int j : block_neighbours(c, open[next]))
            if (faint_cell(c, j) && verdicts[static_cast<std::size_t>(j)] == cell_verdict::certain) {
                verdicts[static_cast<std::size_t>(j)] = cell_verdict::uncertain;
                open.push_back(j);
            }
    return true;
}
