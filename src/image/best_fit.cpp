// The best fit's search. A cell drawn with glyph g in colour f on background b costs, summed
// over its pixels, cost(f) where g is set and cost(b) where it is not: with S(g, k) the sum of
// colour k's costs over g's set pixels and T(k) the sum over the whole cell, that is
// S(g, f) + T(b) - S(g, b). Each cell works out S for every shape and all 16 colours from sums
// over half-rows (16 pixel patterns each), then, for all 16 backgrounds side by side, the best
// code and colour of each set. The background and set of least total over the cells win.
// The perceptual method also charges each cell for the average colour it draws (f and b mixed
// in the glyph's share of set pixels), so there every shape takes, for every b, the f of least
// S(g, f) plus that charge; and it tries the graphic codes only.
#include <array>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/font.h"
#include "core/palettes.h"
#include "core/store.h"
#include "image/best_fit.h"
#include "image/fit_workers.h"

namespace {

constexpr int cell_pixels = 8;
constexpr int charsets = 2;
constexpr int set_codes = 256;
constexpr int set_bytes = set_codes * cell_pixels;
constexpr int half_row = cell_pixels / 2;
constexpr int half_row_patterns = 1 << half_row;
constexpr unsigned char blank_code = 32;
constexpr unsigned char row_start_colour = 14;  // light blue, the C64's own text colour
constexpr int pick_code_shift = 8;              // a pick is code << 8 | colour

using cost = std::int32_t;

// One value per colour index, the 16 lanes the search works on side by side.
struct alignas(64) colour_lanes {
    cost lane[c64_colors];
};

using glyph_rows = std::array<unsigned char, cell_pixels>;

glyph_rows glyph_of(int set, int code)
{
    glyph_rows rows{};
    for (int y = 0; y < cell_pixels; y++)
        rows[y] = chargen[static_cast<std::size_t>(set * set_bytes + code * cell_pixels + y)];
    return rows;
}

glyph_rows complement_of(glyph_rows rows)
{
    for (unsigned char &row : rows)
        row = static_cast<unsigned char>(~row);
    return rows;
}

bool is_blank(int set, int code)
{
    return glyph_of(set, code) == glyph_rows{};
}

// A code worth trying: the lowest code of its set that draws its glyph.
struct code_entry {
    int code;
    int shape;     // index into glyph_shapes::shapes
    bool inverse;  // the code draws the complement of the shape
};

// The glyphs of both sets as distinct shapes, a shape and its complement counted once (most
// reverse-video codes are the complements of the others), and for each set the codes to try.
struct glyph_shapes {
    std::vector<glyph_rows> shapes;
    std::vector<code_entry> codes[charsets];
};

const glyph_shapes &chargen_shapes()
{
    static const glyph_shapes glyphs = [] {
        glyph_shapes g;
        for (int set = 0; set < charsets; set++)
            for (int code = 0; code < set_codes; code++) {
                const glyph_rows rows = glyph_of(set, code);
                bool drawn_before = false;
                for (int lower = 0; lower < code && !drawn_before; lower++)
                    drawn_before = glyph_of(set, lower) == rows;
                if (drawn_before)
                    continue;  // the lower code draws the same pixels and wins the tie
                code_entry entry{code, -1, false};
                for (std::size_t s = 0; s < g.shapes.size() && entry.shape < 0; s++)
                    if (g.shapes[s] == rows || g.shapes[s] == complement_of(rows))
                        entry = {code, static_cast<int>(s), g.shapes[s] != rows};
                if (entry.shape < 0) {
                    entry.shape = static_cast<int>(g.shapes.size());
                    g.shapes.push_back(rows);
                }
                g.codes[set].push_back(entry);
            }
        return g;
    }();
    return glyphs;
}

// What a shape and its complement cost in a cell, for every background b: the least cost of
// drawing it in a colour other than b, and that colour (the lowest on ties). A glyph drawn in
// the background colour draws a blank, which code 32 stands for.
struct shape_costs {
    colour_lanes error, colour;                  // the shape
    colour_lanes inverse_error, inverse_colour;  // its complement
};

// For each background b: least[b] = behind[b] + the smallest drawn[k] over the colours k != b,
// colour[b] = that k. `drawn` costs the glyph's pixels in each colour, `behind` the others.
void least_other(const colour_lanes &drawn, const colour_lanes &behind, colour_lanes &least,
                 colour_lanes &colour)
{
    int first = 0;
    for (int k = 1; k < c64_colors; k++)
        if (drawn.lane[k] < drawn.lane[first])
            first = k;
    int second = first == 0 ? 1 : 0;
    for (int k = second + 1; k < c64_colors; k++)
        if (k != first && drawn.lane[k] < drawn.lane[second])
            second = k;
    for (int k = 0; k < c64_colors; k++) {
        least.lane[k] = drawn.lane[first] + behind.lane[k];
        colour.lane[k] = first;
    }
    least.lane[first] = drawn.lane[second] + behind.lane[first];
    colour.lane[first] = second;
}

// The same with the cost of the cell's mix of colours: least[b] = behind[b] + the smallest
// drawn[f] + mix[f * 16 + b] over the colours f != b.
void least_with_mix(const colour_lanes &drawn, const colour_lanes &behind, const cost *mix,
                    colour_lanes &least, colour_lanes &colour)
{
    for (int b = 0; b < c64_colors; b++) {
        cost best = INT32_MAX;
        int pick = 0;
        for (int f = 0; f < c64_colors; f++) {
            const cost c = drawn.lane[f] + mix[f * c64_colors + b];
            if (f != b && c < best) {
                best = c;
                pick = f;
            }
        }
        least.lane[b] = best + behind.lane[b];
        colour.lane[b] = pick;
    }
}

// For every background and set: a cell's least cost, and the code and colour that give it.
struct cell_choice {
    cost error[charsets][c64_colors];
    std::int32_t pick[charsets][c64_colors];  // code << pick_code_shift | colour
};

constexpr int cell_area = cell_pixels * cell_pixels;
constexpr std::size_t mix_count = (cell_area + 1) * c64_colors * c64_colors;
// The perceptual fit's weight of a cell's average colour against its pixels': each cell pays
// this share of 64 pixels' Delta E*ab between the average colour it draws and the picture's
// average there. Enough to mix colours where no one colour is near (a night sky of dark blue
// and black, not bright blue), too little to blur edges.
constexpr double mix_weight = 0.06;

// The Lab colour of a cell whose glyph sets n of its 64 pixels in colour f and leaves the rest
// in b, mixed in linear light: mixes[(n * 16 + f) * 16 + b].
std::vector<lab_colour> mixes_of(const fit_target &target)
{
    std::vector<lab_colour> mixes(mix_count);
    for (int n = 0; n <= cell_area; n++)
        for (int f = 0; f < c64_colors; f++)
            for (int b = 0; b < c64_colors; b++) {
                double linear[3];
                for (int c = 0; c < 3; c++)
                    linear[c] = (n * target.palette_linear[f][c] +
                                 (cell_area - n) * target.palette_linear[b][c]) / cell_area;
                mixes[(static_cast<std::size_t>(n) * c64_colors + f) * c64_colors + b] =
                    lab_of_linear(linear);
            }
    return mixes;
}

// Whether the perceptual fit may draw `code`: blocks, lines and dither patterns, never a
// letter, digit or punctuation mark.
bool is_graphic(int set, int code)
{
    const int plain = code & 0x7f;
    return plain == blank_code || (set == 0 ? plain >= 64 : plain >= 96);
}

int coverage(const glyph_rows &rows)
{
    int n = 0;
    for (unsigned char row : rows)
        n += __builtin_popcount(row);
    return n;
}

// What each mix of colours costs in `cell` (indexed as mixes_of's): its share of the distance
// to the picture's average there.
void cell_mix_costs(const fit_target &target, const std::vector<lab_colour> &mixes, int cell,
                    std::array<cost, mix_count> &costs)
{
    const float *linear = &target.cell_linear[static_cast<std::size_t>(cell) * 3];
    const double mean[3] = {linear[0], linear[1], linear[2]};
    const lab_colour want = lab_of_linear(mean);
    for (std::size_t i = 0; i < mix_count; i++) {
        const double dl = mixes[i].l - want.l, da = mixes[i].a - want.a, db = mixes[i].b - want.b;
        costs[i] = static_cast<cost>(std::lround(mix_weight * cell_area * fit_cost_units *
                                                 std::sqrt(dl * dl + da * da + db * db)));
    }
}

void fit_cell(const fit_target &target, const std::vector<lab_colour> &mixes, int cell,
              cell_choice &choice)
{
    const glyph_shapes &glyphs = chargen_shapes();
    const std::size_t width = static_cast<std::size_t>(target.columns) * cell_pixels;
    const std::size_t row = static_cast<std::size_t>(cell / target.columns);
    const std::size_t column = static_cast<std::size_t>(cell % target.columns);
    const cost *origin =
        target.costs.data() + (row * cell_pixels * width + column * cell_pixels) * c64_colors;

    // half[y][h][v]: the costs of the pixels of pattern v (bit 3 leftmost) in half h of row y.
    colour_lanes half[cell_pixels][2][half_row_patterns];
    colour_lanes whole{};
    for (int y = 0; y < cell_pixels; y++)
        for (int h = 0; h < 2; h++) {
            const cost *pixels = origin + (y * width + h * half_row) * c64_colors;
            colour_lanes *sums = half[y][h];
            sums[0] = colour_lanes{};
            for (int v = 1; v < half_row_patterns; v++) {
                const int rest = v & (v - 1);
                const int bit = v ^ rest;
                const int x = bit == 8 ? 0 : bit == 4 ? 1 : bit == 2 ? 2 : 3;
                for (int k = 0; k < c64_colors; k++)
                    sums[v].lane[k] = sums[rest].lane[k] + pixels[x * c64_colors + k];
            }
            for (int k = 0; k < c64_colors; k++)
                whole.lane[k] += sums[half_row_patterns - 1].lane[k];
        }

    // On the stack (66 KB), so that the workers' heaps do not grow.
    std::array<cost, mix_count> mix_costs;
    if (target.method == fit_method::perceptual)
        cell_mix_costs(target, mixes, cell, mix_costs);
    std::vector<shape_costs> shapes(glyphs.shapes.size());
    for (std::size_t s = 0; s < shapes.size(); s++) {
        colour_lanes set_pixels{};
        for (int y = 0; y < cell_pixels; y++) {
            const colour_lanes &left = half[y][0][glyphs.shapes[s][y] >> half_row];
            const colour_lanes &right = half[y][1][glyphs.shapes[s][y] & (half_row_patterns - 1)];
            for (int k = 0; k < c64_colors; k++)
                set_pixels.lane[k] += left.lane[k] + right.lane[k];
        }
        colour_lanes clear_pixels;
        for (int k = 0; k < c64_colors; k++)
            clear_pixels.lane[k] = whole.lane[k] - set_pixels.lane[k];
        if (target.method == fit_method::exact) {
            least_other(set_pixels, clear_pixels, shapes[s].error, shapes[s].colour);
            least_other(clear_pixels, set_pixels, shapes[s].inverse_error,
                        shapes[s].inverse_colour);
        } else {
            const int n = coverage(glyphs.shapes[s]);
            least_with_mix(set_pixels, clear_pixels, mix_costs.data() + n * c64_colors * c64_colors,
                           shapes[s].error, shapes[s].colour);
            least_with_mix(clear_pixels, set_pixels,
                           mix_costs.data() + (cell_area - n) * c64_colors * c64_colors,
                           shapes[s].inverse_error, shapes[s].inverse_colour);
        }
    }

    for (int set = 0; set < charsets; set++) {
        colour_lanes best, pick{};
        for (cost &lane : best.lane)
            lane = INT32_MAX;
        for (const code_entry &entry : glyphs.codes[set]) {
            if (target.method == fit_method::perceptual && !is_graphic(set, entry.code))
                continue;
            const shape_costs &shape = shapes[static_cast<std::size_t>(entry.shape)];
            const colour_lanes &error = entry.inverse ? shape.inverse_error : shape.error;
            const colour_lanes &colour = entry.inverse ? shape.inverse_colour : shape.colour;
            const std::int32_t code = entry.code << pick_code_shift;
            for (int k = 0; k < c64_colors; k++) {
                const bool better = error.lane[k] < best.lane[k];
                best.lane[k] = better ? error.lane[k] : best.lane[k];
                pick.lane[k] = better ? code | colour.lane[k] : pick.lane[k];
            }
        }
        for (int k = 0; k < c64_colors; k++) {
            choice.error[set][k] = best.lane[k];
            choice.pick[set][k] = pick.lane[k];
        }
    }
}

}  // namespace

fitted_screen fit_screen(const fit_target &target, int threads)
{
    assert(target.rows >= 1 && target.rows <= screen_rows && target.columns >= 1 &&
           target.first_column >= 0 && target.first_column + target.columns <= screen_columns);
    assert(target.charset < charsets && target.background < c64_colors);
    assert(target.costs.size() == static_cast<std::size_t>(target.rows) * target.columns *
                                      cell_pixels * cell_pixels * c64_colors);
    const int cells = target.rows * target.columns;
    std::vector<cell_choice> choices(static_cast<std::size_t>(cells));
    const std::vector<lab_colour> mixes =
        target.method == fit_method::perceptual ? mixes_of(target) : std::vector<lab_colour>{};
    share_out(threads, cells, [&](int cell) {
        fit_cell(target, mixes, cell, choices[static_cast<std::size_t>(cell)]);
    });

    long long totals[charsets][c64_colors] = {};
    for (const cell_choice &choice : choices)
        for (int set = 0; set < charsets; set++)
            for (int k = 0; k < c64_colors; k++)
                totals[set][k] += choice.error[set][k];
    // The least total among the sets and backgrounds the target leaves open.
    fitted_screen screen;
    bool found = false;
    for (int set = 0; set < charsets; set++)
        for (int k = 0; k < c64_colors; k++) {
            const bool open = (target.charset < 0 || set == target.charset) &&
                              (target.background < 0 || k == target.background);
            if (open && (!found || totals[set][k] < totals[screen.charset][screen.background])) {
                screen.charset = set;
                screen.background = k;
                found = true;
            }
        }

    screen.rows = target.rows;
    screen.error = static_cast<double>(totals[screen.charset][screen.background]) / fit_cost_units;
    const std::size_t size = static_cast<std::size_t>(screen_columns) * target.rows;
    screen.codes.assign(size, blank_code);
    screen.colors.assign(size, row_start_colour);
    for (int r = 0; r < target.rows; r++) {
        unsigned char colour = row_start_colour;  // a blank cell keeps the colour to its left
        for (int c = 0; c < screen_columns; c++) {
            const std::size_t at = static_cast<std::size_t>(r) * screen_columns + c;
            const int inside = c - target.first_column;
            if (inside >= 0 && inside < target.columns) {
                const std::int32_t pick =
                    choices[static_cast<std::size_t>(r * target.columns + inside)]
                        .pick[screen.charset][screen.background];
                screen.codes[at] = static_cast<unsigned char>(pick >> pick_code_shift);
                if (!is_blank(screen.charset, screen.codes[at]))
                    colour = static_cast<unsigned char>(pick & 0xff);
            }
            screen.colors[at] = colour;
        }
    }
    return screen;
}

fitted_screen best_fit(const picture &source, const fit_request &request, int threads)
{
    if (source.width < 1 || source.height < 1)
        return {};
    return fit_screen(scale_for_fit(source, request, threads), threads);
}
