// The cells of a resized screenshot decided one after another in sweeps, each against the
// estimate of the cells around it; and the strips of cells that judge a geometry, a kernel,
// a background and a set before the whole screen is read.
#include <algorithm>
#include <cstring>
#include <utility>

#include "image/screen_match_choice.h"
#include "image/screen_match_read.h"

namespace resized_screen {

namespace {

constexpr int max_sweeps = 4;
constexpr int thumbnail_sweeps = 2;
constexpr int background_tries = 3;
constexpr int change_distance = 12 * 12;    // squared distance of neighbouring pixels that differ

}  // namespace

sweeper make_sweeper(int first_row, int rows, int first_column, int columns)
{
    const std::size_t cells = static_cast<std::size_t>(rows) * columns;
    return {first_row, rows, first_column, columns, std::vector<cell_choice>(cells),
            std::vector<long long>(cells, -1), std::vector<long long>(cells, 0), 0};
}

namespace {

// The source pixels a cell's residual reads: the rows and columns that the picture pixels it
// reaches blend (its own among them).
struct source_box {
    int left, top, right, bottom;  // inclusive; right < left: none

    bool meets(const source_box &o) const
    {
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
};

// The source pixels that the picture pixels reached by source pixels first ... first + 7 of
// one axis blend, low ... high.
void blended_by(const axis_map &axis, int first, int &low, int &high)
{
    int reach_low, reach_high;
    reach_of(axis, first, cell_pixels, reach_low, reach_high);
    for (int p = reach_low; p <= reach_high; p++)
        if (axis.count[p] > 0) {
            low = std::min(low, axis.first[p]);
            high = std::max(high, axis.first[p] + axis.count[p] - 1);
        }
}

source_box read_by(const fitter &fit, int column, int row)
{
    source_box box{fit.shape.width, fit.shape.height, -1, -1};
    blended_by(fit.across, fit.shape.left + column * cell_pixels, box.left, box.right);
    blended_by(fit.down, fit.shape.top + row * cell_pixels, box.top, box.bottom);
    return box;
}

// A cell is decided again only when a change has reached the pixels its residual reads since
// it was last decided: otherwise it would come to the same drawing by the same sums.
bool neighbours_changed(const sweeper &s, int r, int c)
{
    const long long decided = s.decided[s.at(r, c)];
    return decided < 0 || s.changed[s.at(r, c)] > decided;
}

// The estimate's pixels that changed in a cell, `before` its 8 x 8 pixels as they were.
source_box changed_pixels(const fitter &fit, int column, int row, const unsigned char (&before)[cell_pixels][cell_pixels])
{
    const geometry &g = fit.shape;
    const int x0 = g.left + column * cell_pixels, y0 = g.top + row * cell_pixels;
    source_box box{g.width, g.height, -1, -1};
    for (int y = 0; y < cell_pixels; y++)
        for (int x = 0; x < cell_pixels; x++)
            if (fit.image[static_cast<std::size_t>(y0 + y) * g.width + x0 + x] != before[y][x]) {
                box = {std::min(box.left, x0 + x), std::min(box.top, y0 + y), std::max(box.right, x0 + x),
                       std::max(box.bottom, y0 + y)};
            }
    return box;
}

// Decides one cell of the sweeper's area in one set (or, with set -1, in the set that fits it
// better) and draws it; whether its drawing changed.
bool decide(fitter &fit, sweeper &s, int r, int c, int set, int background, cell_residual &res)
{
    const int row = s.first_row + r, column = s.first_column + c;
    residual_of(fit, column, row, res);
    int drawn = std::max(set, 0);
    cell_choice choice = choose_cell(fit, res, column, row, drawn, background);
    if (set < 0) {
        const cell_choice other = choose_cell(fit, res, column, row, 1, background);
        if (other.error < choice.error) {
            choice = other;
            drawn = 1;
        }
    }
    s.choices[s.at(r, c)] = choice;
    s.decided[s.at(r, c)] = ++s.clock;
    const geometry &g = fit.shape;
    unsigned char before[cell_pixels][cell_pixels];
    for (int y = 0; y < cell_pixels; y++)
        std::memcpy(before[y], &fit.image[static_cast<std::size_t>(g.top + row * cell_pixels + y) * g.width + g.left +
                                          column * cell_pixels], cell_pixels);
    if (!draw_cell(fit, column, row, drawn, background, choice.code, choice.colour))
        return false;
    const source_box changed = changed_pixels(fit, column, row, before);
    for (int rr = std::max(0, r - fit.reach); rr <= std::min(s.rows - 1, r + fit.reach); rr++)
        for (int cc = std::max(0, c - fit.reach); cc <= std::min(s.columns - 1, c + fit.reach); cc++)
            if (read_by(fit, s.first_column + cc, s.first_row + rr).meets(changed))
                s.changed[s.at(rr, cc)] = s.clock;
    return true;
}

// One sweep in one set (or, with set -1, each cell in the set that fits it better); whether
// any cell changed.
bool sweep(fitter &fit, sweeper &s, int set, int background)
{
    bool any = false;
    cell_residual res;
    for (int r = 0; r < s.rows; r++)
        for (int c = 0; c < s.columns; c++)
            if (neighbours_changed(s, r, c))
                any |= decide(fit, s, r, c, set, background, res);
    return any;
}

}  // namespace

void settle(fitter &fit, sweeper &s, int set, int background)
{
    // a thumbnail's cells hardly tell their neighbours apart: more sweeps buy little there
    const int sweeps = fit.source->width < fit.shape.width ? thumbnail_sweeps : max_sweeps;
    for (int i = 0; i < sweeps && sweep(fit, s, set, background); i++) {
    }
}

std::vector<strip> busiest_strips(const picture &p, const geometry &g, int count)
{
    const double sx = static_cast<double>(p.width) / g.width, sy = static_cast<double>(p.height) / g.height;
    std::vector<std::pair<long long, strip>> rows;
    std::vector<long long> cells(text_columns);
    for (int r = 0; r < g.rows; r++) {
        const int y = std::min(p.height - 1, static_cast<int>((g.top + r * cell_pixels + 4) * sy));
        std::fill(cells.begin(), cells.end(), 0);
        for (int x = 1; x < p.width; x++) {
            const int c = static_cast<int>((x / sx - g.left) / cell_pixels);
            if (c < 0 || c >= text_columns)
                continue;
            const unsigned char *a = pixel_at(p, x, y), *b = pixel_at(p, x - 1, y);
            int d = 0;
            for (int k = 0; k < 3; k++)
                d += (a[k] - b[k]) * (a[k] - b[k]);
            cells[c] += d > change_distance;
        }
        strip best{r, 0};
        long long best_changes = -1;
        for (int c = 0; c + strip_columns <= text_columns; c++) {
            long long changes = 0;
            for (int i = c; i < c + strip_columns; i++)
                changes += cells[i];
            if (changes > best_changes) {
                best = {r, c};
                best_changes = changes;
            }
        }
        rows.push_back({-best_changes, best});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<strip> found;
    for (int i = 0; i < count && i < static_cast<int>(rows.size()); i++)
        found.push_back(rows[static_cast<std::size_t>(i)].second);
    return found;
}

strip busiest_strip(const picture &p, const geometry &g)
{
    return busiest_strips(p, g, 1).front();
}

namespace {

// The colours of the estimate's text area, most frequent first.
std::vector<int> common_colours(const fitter &fit)
{
    const geometry &g = fit.shape;
    long long counts[c64_colors] = {};
    for (int y = g.top; y < g.top + g.rows * cell_pixels; y++)
        for (int x = g.left; x < g.left + text_width; x++)
            counts[fit.image[static_cast<std::size_t>(y) * g.width + x]]++;
    return colours_by_count(counts);
}

}  // namespace

double try_strip(fitter &fit, const strip &where)
{
    const int first = std::max(0, where.row - 1), last = std::min(fit.shape.rows - 1, where.row + 1);
    sweeper s = make_sweeper(first, last - first + 1, where.column, strip_columns);
    const int background = common_colours(fit).front();
    settle(fit, s, -1, background);
    double error = 0;
    long long samples = 0;
    for (int c = 1; c + 1 < s.columns; c++) {  // the cells at the ends see the rough estimate
        const cell_choice &choice = s.choices[s.at(where.row - first, c)];
        error += std::min(choice.error, least_error(fit, choice, where.column + c, where.row));
        samples += choice.samples;
    }
    return samples > 0 ? error / samples : -1;
}

void choose_background(fitter &fit, const std::vector<strip> &strips, int &set, int &background)
{
    const std::vector<int> order = common_colours(fit);
    double best = -1;
    cell_residual res;
    for (int i = 0; i < static_cast<int>(order.size()) && i < background_tries; i++)
        for (int s = 0; s < 2; s++) {
            double error = 0;
            for (const strip &where : strips)
                for (int c = where.column; c < where.column + strip_columns; c++) {
                    residual_of(fit, c, where.row, res);
                    error += choose_cell(fit, res, c, where.row, s, order[i]).error;
                }
            if (best < 0 || error < best * (1 - 1e-3) - 1) {
                best = error;
                set = s;
                background = order[i];
            }
        }
}

}  // namespace resized_screen
