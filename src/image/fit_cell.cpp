#include "image/fit_cell.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int half_row = glyph_side / 2;
constexpr int half_row_patterns = 1 << half_row;

// What the perceptual fits charge a cell for, besides its pixels' CIEDE2000 differences:
//  - mix: this share of 64 pixels' Delta E*ab between the average colour the cell draws and the
//    picture's average there. Enough to mix colours where no one colour is near (a night sky of
//    dark blue and black, not bright blue), too little to blur edges.
//  - detail: this share of the sum over the cell of the squared Delta E between the glyph and
//    the picture as the eye sees them from a distance (both blurred, less their means):
//    lines and dashes across a smooth sky or wall are seen there, a fine even pattern of two
//    colours is not. The charge fades where the picture has detail of its own (at
//    smooth_detail, a squared Delta E summed over the cell, it is halved), so that on edges and
//    texture the glyphs follow the pixels.
// The font fit, whose glyphs can mix evenly in any share, leans on both far more.
struct charge_weights {
    double mix, detail;
};
constexpr charge_weights perceptual_weights{0.0625, 0.13};
constexpr charge_weights font_weights{0.12, 2.0};
constexpr double smooth_detail = 10;
// How much a detail of colour, rather than of lightness, counts: the eye blurs colour far
// more than lightness, so that a fine pattern of two hues reads as their mix.
constexpr double colour_detail_share = 0.25;

// A cell's detail charge stays below this, so that the sums of many cells stay inside 32 bits.
constexpr float max_charge = 1 << 22;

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

// The same with each pair's charge: least[b] = behind[b] + the smallest drawn[f] +
// charge[f * 16 + b] over the colours f != b.
void least_with_charges(const colour_lanes &drawn, const colour_lanes &behind,
                        const fit_cost *charge, int only, colour_lanes &least, colour_lanes &colour)
{
    for (int b = 0; b < c64_colors; b++) {
        if (only >= 0 && b != only) {
            least.lane[b] = INT32_MAX;
            colour.lane[b] = 0;
            continue;
        }
        fit_cost best = INT32_MAX;
        int pick = 0;
        for (int f = 0; f < c64_colors; f++) {
            const fit_cost c = drawn.lane[f] + charge[f * c64_colors + b];
            if (f != b && c < best) {
                best = c;
                pick = f;
            }
        }
        least.lane[b] = best + behind.lane[b];
        colour.lane[b] = pick;
    }
}

// The Jacobian of Lab in linear light at `rgb`, by central differences: row i is the change
// of L, a or b per unit of red, green and blue.
void lab_slopes(const double (&rgb)[3], double (&slope)[3][3])
{
    constexpr double step = 1e-3;
    for (int c = 0; c < 3; c++) {
        double low[3] = {rgb[0], rgb[1], rgb[2]}, high[3] = {rgb[0], rgb[1], rgb[2]};
        low[c] = std::fmax(0.0, rgb[c] - step);
        high[c] = rgb[c] + step;
        const lab_colour a = lab_of_linear(low), b = lab_of_linear(high);
        const double run = high[c] - low[c];
        slope[0][c] = (b.l - a.l) / run;
        slope[1][c] = (b.a - a.a) / run;
        slope[2][c] = (b.b - a.b) / run;
    }
}

}  // namespace

fit_tables tables_for(const fit_target &target, const glyph_shapes *glyphs)
{
    fit_tables tables;
    if (target.method == fit_method::exact)
        return tables;
    tables.coverage.fill(glyphs == nullptr);
    for (std::size_t s = 0; glyphs != nullptr && s < glyphs->shapes.size(); s++) {
        const int n = glyph_coverage(glyphs->shapes[s]);
        tables.coverage[static_cast<std::size_t>(n)] = true;
        tables.coverage[static_cast<std::size_t>(glyph_area - n)] = true;
    }
    tables.mixes.resize(mix_count);
    for (int n = 0; n <= glyph_area; n++)
        for (int f = 0; f < c64_colors; f++)
            for (int b = 0; b < c64_colors; b++) {
                double linear[3];
                for (int c = 0; c < 3; c++)
                    linear[c] = (n * target.palette_linear[f][c] +
                                 (glyph_area - n) * target.palette_linear[b][c]) / glyph_area;
                tables.mixes[(static_cast<std::size_t>(n) * c64_colors + f) * c64_colors + b] =
                    lab_of_linear(linear);
            }
    lab_colour lab[c64_colors];
    for (int k = 0; k < c64_colors; k++) {
        const double linear[3] = {target.palette_linear[k][0], target.palette_linear[k][1],
                                  target.palette_linear[k][2]};
        lab[k] = lab_of_linear(linear);
    }
    for (int f = 0; f < c64_colors; f++)
        for (int b = 0; b < c64_colors; b++) {
            const int p = f * c64_colors + b;
            for (int c = 0; c < 3; c++)
                tables.difference[p][c] = target.palette_linear[f][c] - target.palette_linear[b][c];
            const double dl = lab[f].l - lab[b].l, da = lab[f].a - lab[b].a, db = lab[f].b - lab[b].b;
            tables.detail_distance[p] =
                static_cast<float>(dl * dl + colour_detail_share * (da * da + db * db));
        }
    return tables;
}

namespace {

// Whether the model works out the charges of pair p.
bool pair_wanted(const cell_model &model, int p)
{
    return model.background < 0 || p % c64_colors == model.background;
}

}  // namespace

void model_cell(const fit_target &target, const fit_tables &tables, int cell, cell_model &model,
                int background)
{
    const std::size_t width = static_cast<std::size_t>(target.columns) * glyph_side;
    const std::size_t row = static_cast<std::size_t>(cell / target.columns);
    const std::size_t column = static_cast<std::size_t>(cell % target.columns);
    const std::size_t first_pixel = row * glyph_side * width + column * glyph_side;
    const fit_cost *origin = target.costs.data() + first_pixel * c64_colors;

    model.whole = colour_lanes{};
    for (int y = 0; y < glyph_side; y++)
        for (int h = 0; h < 2; h++) {
            const fit_cost *pixels = origin + (y * width + h * half_row) * c64_colors;
            colour_lanes *sums = model.half[y][h];
            sums[0] = colour_lanes{};
            for (int v = 1; v < half_row_patterns; v++) {
                const int rest = v & (v - 1);
                const int bit = v ^ rest;
                const int x = bit == 8 ? 0 : bit == 4 ? 1 : bit == 2 ? 2 : 3;
                for (int k = 0; k < c64_colors; k++)
                    sums[v].lane[k] = sums[rest].lane[k] + pixels[x * c64_colors + k];
            }
            for (int k = 0; k < c64_colors; k++)
                model.whole.lane[k] += sums[half_row_patterns - 1].lane[k];
        }

    model.perceptual = target.method != fit_method::exact;
    model.background = background;
    if (!model.perceptual)
        return;
    const charge_weights &weights =
        target.method == fit_method::font ? font_weights : perceptual_weights;
    const float *linear = &target.cell_linear[static_cast<std::size_t>(cell) * 3];
    const double mean[3] = {linear[0], linear[1], linear[2]};
    // The picture blurred as the glyphs are, less the cell's mean.
    const cell_blur &blur = detail_blur();
    float across[glyph_side][glyph_side][3];
    for (int y = 0; y < glyph_side; y++)
        for (int x = 0; x < glyph_side; x++)
            for (int c = 0; c < 3; c++) {
                float sum = 0;
                for (int j = 0; j < glyph_side; j++)
                    sum += blur.weight[x][j] *
                           target.pixel_linear[(first_pixel + y * width + j) * 3 + c];
                across[y][x][c] = sum;
            }
    for (int y = 0; y < glyph_side; y++)
        for (int x = 0; x < glyph_side; x++)
            for (int c = 0; c < 3; c++) {
                float sum = 0;
                for (int j = 0; j < glyph_side; j++)
                    sum += blur.weight[y][j] * across[j][x][c];
                model.detail[y * glyph_side + x][c] = sum - linear[c];
            }

    // W = J_L' J_L + share (J_a' J_a + J_b' J_b)
    double slope[3][3];
    lab_slopes(mean, slope);
    double w[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            w[i][j] = slope[0][i] * slope[0][j] +
                      colour_detail_share * (slope[1][i] * slope[1][j] + slope[2][i] * slope[2][j]);
    double own = 0;
    for (const float *pixel : model.detail)
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                own += pixel[i] * w[i][j] * pixel[j];
    for (int p = 0; p < colour_pairs; p++) {
        if (!pair_wanted(model, p))
            continue;
        const float *d = tables.difference[p];
        double wd[3], square = 0;
        for (int i = 0; i < 3; i++) {
            wd[i] = w[i][0] * d[0] + w[i][1] * d[1] + w[i][2] * d[2];
            square += wd[i] * d[i];
        }
        // W holds near the cell's colour; two palette colours far apart are as far as Lab says
        const double scale = square > 0 ? tables.detail_distance[p] / square : 0;
        for (int i = 0; i < 3; i++)
            model.weighted_difference[p][i] = static_cast<float>(scale * wd[i]);
        model.weighted_square[p] = tables.detail_distance[p];
        model.detail_own[p] = static_cast<float>(scale * own);
    }
    const double smooth = 1 / (1 + own / smooth_detail);
    model.detail_scale = static_cast<float>(weights.detail * fit_cost_units * smooth);

    const lab_colour want = lab_of_linear(mean);
    for (std::size_t i = 0; i < mix_count; i++) {
        if (!tables.coverage[i / colour_pairs] || !pair_wanted(model, static_cast<int>(i % colour_pairs)))
            continue;
        const double dl = tables.mixes[i].l - want.l, da = tables.mixes[i].a - want.a,
                     db = tables.mixes[i].b - want.b;
        model.mix[i] = static_cast<fit_cost>(
            weights.mix * glyph_area * fit_cost_units * std::sqrt(dl * dl + da * da + db * db) + 0.5);
    }

}

void charge_colours(cell_model &model, const fit_tables &tables, const float (&weight)[c64_colors])
{
    for (int n = 0; n <= glyph_area; n++)
        for (int f = 0; f < c64_colors && tables.coverage[static_cast<std::size_t>(n)]; f++)
            for (int b = 0; b < c64_colors; b++)
                if (pair_wanted(model, f * c64_colors + b))
                    model.mix[static_cast<std::size_t>(n * colour_pairs + f * c64_colors + b)] +=
                    static_cast<fit_cost>(n * weight[f] + (glyph_area - n) * weight[b]);
}

colour_lanes set_pixel_costs(const cell_model &model, const glyph_rows &rows)
{
    colour_lanes set_pixels{};
    for (int y = 0; y < glyph_side; y++) {
        const colour_lanes &left = model.half[y][0][rows[static_cast<std::size_t>(y)] >> half_row];
        const colour_lanes &right =
            model.half[y][1][rows[static_cast<std::size_t>(y)] & (half_row_patterns - 1)];
        for (int k = 0; k < c64_colors; k++)
            set_pixels.lane[k] += left.lane[k] + right.lane[k];
    }
    return set_pixels;
}

namespace {


// The detail's charge: base = energy (f - b)' W (f - b) + the picture's own, cross = twice
// the weighted product of the two details.
fit_cost detail_charge(const cell_model &model, float base, float cross)
{
    return static_cast<fit_cost>(std::min(model.detail_scale * std::max(base - cross, 0.0f), max_charge));
}

void seen_against(const cell_model &model, const float *detail, float (&seen)[3])
{
    seen[0] = seen[1] = seen[2] = 0;
    for (int x = 0; x < glyph_area; x++)
        for (int c = 0; c < 3; c++)
            seen[c] += detail[x] * model.detail[x][c];
}

}  // namespace

void pair_charges(const cell_model &model, int coverage, const float *detail, float energy,
                  fit_cost *charges, fit_cost *inverse_charges)
{
    float seen[3];
    seen_against(model, detail, seen);
    const fit_cost *mix = model.mix.data() + coverage * colour_pairs;
    const fit_cost *inverse_mix = model.mix.data() + (glyph_area - coverage) * colour_pairs;
    // every pair, or those on the model's one background
    const int first = model.background < 0 ? 0 : model.background;
    const int step = model.background < 0 ? 1 : c64_colors;
    for (int p = first; p < colour_pairs; p += step) {
        const float *wd = model.weighted_difference[p];
        const float base = energy * model.weighted_square[p] + model.detail_own[p];
        const float cross = 2 * (wd[0] * seen[0] + wd[1] * seen[1] + wd[2] * seen[2]);
        charges[p] = mix[p] + detail_charge(model, base, cross);
        inverse_charges[p] = inverse_mix[p] + detail_charge(model, base, -cross);
    }
}

pair_model pair_model_of(const fit_target &target, const cell_model &model, int cell, int f,
                         int b)
{
    pair_model pair;
    const std::size_t width = static_cast<std::size_t>(target.columns) * glyph_side;
    const std::size_t first_pixel = static_cast<std::size_t>(cell / target.columns) * glyph_side * width +
                                    static_cast<std::size_t>(cell % target.columns) * glyph_side;
    for (int y = 0; y < glyph_side; y++)
        for (int x = 0; x < glyph_side; x++) {
            const fit_cost *cost = &target.costs[(first_pixel + y * width + x) * c64_colors];
            pair.set_extra[y * glyph_side + x] = cost[f] - cost[b];
        }
    pair.behind = model.whole.lane[b];
    const int p = f * c64_colors + b;
    for (int n = 0; n <= glyph_area; n++)
        pair.mix[n] = model.perceptual ? model.mix[static_cast<std::size_t>(n * colour_pairs + p)] : 0;
    if (!model.perceptual) {
        for (float &cross : pair.cross)
            cross = 0;
        return pair;
    }
    const float *wd = model.weighted_difference[p];
    for (int x = 0; x < glyph_area; x++)
        pair.cross[x] = 2 * (wd[0] * model.detail[x][0] + wd[1] * model.detail[x][1] +
                             wd[2] * model.detail[x][2]);
    pair.square = model.weighted_square[p];
    pair.own = model.detail_own[p];
    pair.scale = model.detail_scale;
    return pair;
}

fit_cost pair_cost(const pair_model &model, const glyph_rows &rows, const float *detail,
                   float energy)
{
    fit_cost total = model.behind;
    int n = 0;
    float cross = 0;
    for (int y = 0; y < glyph_side; y++)
        for (int x = 0; x < glyph_side; x++) {
            const int at = y * glyph_side + x;
            if (rows[static_cast<std::size_t>(y)] >> (7 - x) & 1) {
                total += model.set_extra[at];
                n++;
            }
            cross += detail[at] * model.cross[at];
        }
    const float seen = energy * model.square + model.own - cross;
    return total + model.mix[n] +
           static_cast<fit_cost>(std::min(model.scale * std::max(seen, 0.0f), max_charge));
}

void choose_cell(const cell_model &model, const glyph_shapes &glyphs, cell_choice &choice)
{
    struct shape_costs {
        colour_lanes error, colour;                  // the shape
        colour_lanes inverse_error, inverse_colour;  // its complement
    };
    std::vector<shape_costs> shapes(glyphs.shapes.size());
    fit_cost charges[colour_pairs], inverse_charges[colour_pairs];
    for (std::size_t s = 0; s < shapes.size(); s++) {
        const colour_lanes set_pixels = set_pixel_costs(model, glyphs.shapes[s]);
        colour_lanes clear_pixels;
        for (int k = 0; k < c64_colors; k++)
            clear_pixels.lane[k] = model.whole.lane[k] - set_pixels.lane[k];
        shape_costs &shape = shapes[s];
        if (!model.perceptual) {
            least_other(set_pixels, clear_pixels, shape.error, shape.colour);
            least_other(clear_pixels, set_pixels, shape.inverse_error, shape.inverse_colour);
        } else {
            pair_charges(model, glyph_coverage(glyphs.shapes[s]), glyphs.detail[s].data(),
                         glyphs.detail_energy[s], charges, inverse_charges);
            least_with_charges(set_pixels, clear_pixels, charges, model.background, shape.error,
                               shape.colour);
            least_with_charges(clear_pixels, set_pixels, inverse_charges, model.background,
                               shape.inverse_error, shape.inverse_colour);
        }
        if (static_cast<int>(s) == glyphs.blank_shape) {
            // a blank is drawn in the background colour, whatever the code's glyph
            colour_lanes &colour = glyphs.blank_inverse ? shape.inverse_colour : shape.colour;
            for (int k = 0; k < c64_colors; k++)
                colour.lane[k] = k;
        }
    }

    for (int set = 0; set < glyphs.sets; set++) {
        colour_lanes best, pick{};
        for (fit_cost &lane : best.lane)
            lane = INT32_MAX;
        for (const code_entry &entry : glyphs.codes[set]) {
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
    for (int set = glyphs.sets; set < 2; set++)
        for (int k = 0; k < c64_colors; k++) {
            choice.error[set][k] = INT32_MAX;
            choice.pick[set][k] = 0;
        }
}
