// What drawing one cell of the best fit costs, for every glyph, colour and background: the
// sums the search works from, shared by the fit in the font in force and the fit that makes a
// font. A cell drawn with glyph g in colour f on background b costs, summed over its pixels,
// cost(f) where g is set and cost(b) where it is not: with S(g, k) the sum of colour k's costs
// over g's set pixels and T(k) the sum over the whole cell, that is S(g, f) + T(b) - S(g, b).
// The perceptual methods add, for each colour pair, a charge for the cell's average colour
// (f and b mixed in the glyph's share of set pixels) and one for its detail as seen from a
// distance (the glyph blurred against the picture blurred).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/palettes.h"
#include "image/best_fit.h"
#include "image/fit_glyphs.h"

using fit_cost = std::int32_t;

// One value per colour index, the 16 lanes the search works on side by side.
struct alignas(64) colour_lanes {
    fit_cost lane[c64_colors];
};

constexpr int colour_pairs = c64_colors * c64_colors;  // f * 16 + b
constexpr std::size_t mix_count = (glyph_area + 1) * colour_pairs;

// What a fit works out once for all its cells: the Lab colour of every mix of two palette
// colours in every share a glyph can give (n set pixels of 64 in f, mixes[(n * 16 + f) * 16 +
// b]), and each pair's difference f - b in linear light.
struct fit_tables {
    std::vector<lab_colour> mixes;
    // the shares of set pixels the glyphs give, n of 64: the mixes the cells are charged for
    std::array<bool, glyph_area + 1> coverage{};
    float difference[colour_pairs][3] = {};
    // each pair's distance squared in Lab, lightness counted whole and colour in part
    float detail_distance[colour_pairs] = {};
};
// With `glyphs`, the mixes of their coverages only (those of their complements included).
fit_tables tables_for(const fit_target &target, const glyph_shapes *glyphs = nullptr);

// One cell of the target, ready to be costed.
struct cell_model {
    // half[y][h][v]: the costs of the pixels of pattern v (bit 3 leftmost) in half h of row y
    colour_lanes half[glyph_side][2][16];
    colour_lanes whole;  // T(k)
    bool perceptual = false;
    int background = -1;  // the one background the charges are worked out for; -1 all
    // perceptual only: each mix's charge, indexed as fit_tables::mixes
    std::array<fit_cost, mix_count> mix;
    // perceptual only: the cell's pixels blurred, less their mean, in linear light; and for
    // every pair W (f - b), (f - b)' W (f - b) and the picture's detail weighed by W, where W
    // weighs a difference in linear light as its distance in Lab around the cell's colour,
    // scaled so that the pair's own difference counts as its distance in Lab
    float detail[glyph_area][3];
    float weighted_difference[colour_pairs][3];
    float weighted_square[colour_pairs];
    float detail_own[colour_pairs];
    float detail_scale = 0;  // the detail charge per unit
};

void model_cell(const fit_target &target, const fit_tables &tables, int cell, cell_model &model,
                int background = -1);

// Charges each pixel drawn in colour k weight[k] more (in cost units): the mix charges
// include them.
void charge_colours(cell_model &model, const fit_tables &tables, const float (&weight)[c64_colors]);

// S(g, k) for every colour k.
colour_lanes set_pixel_costs(const cell_model &model, const glyph_rows &rows);

// The charges of the mix and the detail of a glyph and of its complement, for every pair.
void pair_charges(const cell_model &model, int coverage, const float *detail, float energy,
                  fit_cost *charges, fit_cost *inverse_charges);

// One cell with its colour f and background b fixed: what any glyph costs there, cheaply
// enough to try one pixel changed at a time.
struct pair_model {
    fit_cost behind = 0;             // T(b)
    fit_cost set_extra[glyph_area];  // cost(f) - cost(b) of each pixel, row by row
    fit_cost mix[glyph_area + 1];    // the mix charge of n pixels set
    float cross[glyph_area];         // twice W (f - b) times the picture's detail, each pixel
    float square = 0;                // (f - b)' W (f - b)
    float own = 0;                   // the picture's detail energy
    float scale = 0;                 // the detail charge per unit
};
pair_model pair_model_of(const fit_target &target, const cell_model &model, int cell, int f,
                         int b);

// What glyph `rows` (with its detail and energy) costs in the cell, charges included.
fit_cost pair_cost(const pair_model &model, const glyph_rows &rows, const float *detail,
                   float energy);

// For every background and set: a cell's least cost, and the code and colour that give it.
constexpr int pick_code_shift = 8;  // a pick is code << 8 | colour
struct cell_choice {
    fit_cost error[2][c64_colors];
    std::int32_t pick[2][c64_colors];
};

// The cell's best code and colour in each set of `glyphs` on every background (the model's
// one background only, when it has one; the others cost INT32_MAX).
void choose_cell(const cell_model &model, const glyph_shapes &glyphs, cell_choice &choice);
