// Each cell's least-squares choice in the model of a resized screenshot. A candidate cell
// c = b + (f - b) m (the background b, the glyph's mask m in colour f) drawn through the
// resampling R errs by |T - R c|^2, T the picture less the rest of the estimate drawn through
// R. With U = R'T (64 values a channel) and R'R a product of one Gram matrix per axis, every
// glyph in every colour costs a few sums over the glyph's set pixels, and no pixel is drawn.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/screen_match_model.h"

namespace resized_screen {

nibble_sums nibbles_of(const double (&values)[cell_pixels])
{
    // each sum the one without its highest bit plus that bit's value: the bits added lowest
    // first, as one at a time would
    nibble_sums sums;
    sums.left[0] = sums.right[0] = 0;
    for (int bit = 0; bit < 4; bit++)
        for (int n = 1 << bit; n < 2 << bit; n++) {
            sums.left[n] = sums.left[n - (1 << bit)] + values[3 - bit];
            sums.right[n] = sums.right[n - (1 << bit)] + values[7 - bit];
        }
    return sums;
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
    // own pixels left out (taken out of the kept rows, where they are kept)
    std::vector<double> &across = fit.scratch;
    const bool kept = !fit.across_rows.empty();
    const std::size_t values = static_cast<std::size_t>(std::max(0, sy_high - sy_low + 1)) * span * 3;
    if (kept)
        across.resize(values);  // every value is written
    else
        across.assign(values, 0.0);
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
    // of each picture column of the reach: its weights and the part of them over the cell
    std::vector<reach_column> &columns = fit.scratch_columns;
    columns.resize(static_cast<std::size_t>(span));
    for (int px = px_low; px <= px_high; px++) {
        const int xfirst = ax.first[px], xcount = ax.count[px];
        columns[static_cast<std::size_t>(px - px_low)] = {&ax.weights[ax.at[px]], xfirst, std::max(xfirst, x0),
                                                           xcount == 0 ? 0 : std::min(xfirst + xcount, x0 + cell_pixels)};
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
            const reach_column &column_at = columns[static_cast<std::size_t>(px - px_low)];
            if (ax.count[px] == 0)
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
            for (int sx = column_at.low; sx < column_at.high; sx++) {
                const double w = column_at.weights[sx - column_at.first];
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

namespace {

// Every shape's terms in one row and kind of column.
std::vector<shape_terms> terms_of(const fitter &fit, int row, int kind, int set)
{
    const glyph_set &glyphs = fit.font->sets[set];
    const std::size_t n = glyphs.row_bytes.size();
    const cell_gram &gy = fit.row_grams[row];
    const double *pairs = fit.pairs[set][kind].pairs.data();
    const double *singles = fit.pairs[set][kind].singles.data();
    std::vector<shape_terms> terms;
    terms.reserve(glyphs.shapes.size());
    for (int code : glyphs.shapes) {
        const auto &r = glyphs.rows[code];
        double q = 0, l = 0;
        for (int y = 0; y < cell_pixels; y++) {
            if (glyphs.row_bytes[r[y]] == 0)
                continue;
            l += gy.ones[y] * singles[r[y]];
            const double *through = pairs + r[y] * n;
            const int low = std::max(0, y - gy.band), high = std::min(cell_pixels - 1, y + gy.band);
            for (int y2 = low; y2 <= high; y2++)
                q += gy.g[y][y2] * through[r[y2]];
        }
        terms.push_back({q, l});
    }
    return terms;
}

}  // namespace

cell_choice choose_cell(fitter &fit, const cell_residual &res, int column, int row, int set,
                        int background, int keep)
{
    const glyph_set &glyphs = fit.font->sets[set];
    const cell_gram &gy = fit.row_grams[row];
    const int kind = fit.column_kind[column];
    std::vector<shape_terms> &kept = fit.terms[set][static_cast<std::size_t>(row) * fit.column_grams.size() + kind];
    if (kept.empty())
        kept = terms_of(fit, row, kind, set);
    const shape_terms *terms = kept.data();
    const double ones = gy.total * fit.column_grams[kind].total;
    const double *b = fit.rgb[background];
    // each row's nibble sums of U, the three channels side by side: [row][left, right][nibble]
    double halves[cell_pixels][2][16][4];
    double all[3] = {0, 0, 0};
    for (int y = 0; y < cell_pixels; y++)
        for (int k = 0; k < 3; k++) {
            double values[cell_pixels];
            for (int x = 0; x < cell_pixels; x++) {
                values[x] = res.u[y][x][k];
                all[k] += values[x];
            }
            const nibble_sums sums = nibbles_of(values);
            for (int n = 0; n < 16; n++) {
                halves[y][0][n][k] = sums.left[n];
                halves[y][1][n][k] = sums.right[n];
            }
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
    // how near to the background and how far from it the other colours lie
    double nearest = -1, farthest = 0;
    for (int f = 0; f < c64_colors; f++)
        if (f != background) {
            nearest = nearest < 0 ? lift_squared[f] : std::min(nearest, lift_squared[f]);
            farthest = std::max(farthest, lift_squared[f]);
        }
    nearest = std::max(nearest, 0.0);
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
    for (std::size_t i = 0; i < glyphs.shapes.size(); i++) {
        const int code = glyphs.shapes[i];
        const double q = terms[i].q, l = terms[i].l;
        // U through the glyph's mask; an empty row adds nothing (its sums are 0)
        double um[3] = {0, 0, 0};
        for (int y = 0; y < cell_pixels; y++) {
            const unsigned byte = glyphs.bytes[code][y];
            const double *left = halves[y][0][byte >> 4], *right = halves[y][1][byte & 15];
            um[0] += left[0] + right[0];
            um[1] += left[1] + right[1];
            um[2] += left[2] + right[2];
        }
        const double a[3] = {2 * (b[0] * l - um[0]), 2 * (b[1] * l - um[1]), 2 * (b[2] * l - um[2])};
        // A colour a lift d from the background errs by blank + q|d|^2 + d.a, at least
        // blank + q t^2 - t|a| for t = |d|, which is no less than the nearest lift n: no colour
        // draws the glyph better than that least value (at t = n while |a| <= 2qn, else at
        // most blank - |a|^2 / 4q), and most glyphs are passed over on it alone, even in a
        // near-blank cell, which the background itself would draw with the least error. Only
        // a glyph worse by more than the rounding of the sums is passed over, so that exactly
        // the drawings that the ranking would take are looked at.
        if (q > 0 && count == capacity) {
            const double worst = top[count - 1].error;
            const double spare = blank - worst - 1e-9 * (std::fabs(blank) + std::fabs(worst) + q * farthest);
            const double a_squared = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
            const double at_nearest = q * nearest + spare;  // n|a| at most, to pass over
            if (a_squared <= 4 * q * q * nearest ? at_nearest >= 0 && nearest * a_squared <= at_nearest * at_nearest
                                                 : 4 * q * spare >= a_squared)
                continue;
        }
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

}  // namespace resized_screen
