// --fit font: a font of 256 glyphs made for the picture, with every cell's glyph and colour
// and the background. It starts from the fit in the ROM's graphic glyphs, adds the glyph each
// of the cells served worst would draw best on its own, and then takes turns: every cell takes
// the glyph and colour of least cost in the font, and every glyph becomes the one that costs
// its cells least (one pixel changed at a time while that helps); a glyph no cell takes is
// made over into the best glyph of a cell still served badly. Each turn costs no more than the
// one before, so the screen costs no more than the fit in the ROM's glyphs, until the last step
// trades a little of that cost for cells that agree with their neighbours (settle_colours).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core/font.h"
#include "image/best_fit.h"
#include "image/fit_cell.h"
#include "image/fit_glyphs.h"
#include "image/fit_search.h"
#include "image/fit_workers.h"

namespace {

constexpr int font_codes = 256;
// Glyphs every font has, kept as they are: the space blank (the cells beside the picture use
// it), the reverse space full, and in the codes of the reverse A to O the even mixes of two
// colours in every share of sixteenths, the ordered dither of a 4 x 4 Bayer matrix, so that a
// smooth area has an even pattern to take whatever its share.
constexpr int blank_slot = 32, full_slot = 160, first_dither_slot = 129, dither_levels = 15;
constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

glyph_rows dither_glyph(int level)
{
    glyph_rows rows{};
    for (int y = 0; y < glyph_side; y++)
        for (int x = 0; x < glyph_side; x++)
            if (bayer[y % 4][x % 4] < level)
                rows[static_cast<std::size_t>(y)] |= static_cast<unsigned char>(0x80 >> x);
    return rows;
}

bool kept_slot(int slot)
{
    return slot == blank_slot || slot == full_slot ||
           (slot >= first_dither_slot && slot < first_dither_slot + dither_levels);
}
constexpr int turns = 8;
constexpr int improving_passes = 4;

// A cell's charge per pixel, in Delta E, for a colour that none of its neighbours shows.
constexpr double lonely_colour = 3;

using font_glyphs = std::array<glyph_rows, font_codes>;

std::vector<unsigned char> bytes_of(const font_glyphs &glyphs)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(font_set_bytes);
    for (const glyph_rows &rows : glyphs)
        bytes.insert(bytes.end(), rows.begin(), rows.end());
    return bytes;
}

// What `rows` costs in all of `cells`.
long long cost_in(const std::vector<pair_model> &cells, const glyph_rows &rows)
{
    std::array<float, glyph_area> detail;
    float energy;
    detail_of(rows, detail, energy);
    long long total = 0;
    for (const pair_model &cell : cells)
        total += pair_cost(cell, rows, detail.data(), energy);
    return total;
}

// `rows` with one pixel changed at a time, in reading order, while that lowers its cost in
// `cells`; `cost` is what it costs then.
glyph_rows improve(glyph_rows rows, const std::vector<pair_model> &cells, long long &cost)
{
    cost = cost_in(cells, rows);
    for (int pass = 0; pass < improving_passes; pass++) {
        bool changed = false;
        for (int y = 0; y < glyph_side; y++)
            for (int x = 0; x < glyph_side; x++) {
                glyph_rows tried = rows;
                tried[static_cast<std::size_t>(y)] ^= static_cast<unsigned char>(0x80 >> x);
                const long long tried_cost = cost_in(cells, tried);
                if (tried_cost < cost) {
                    rows = tried;
                    cost = tried_cost;
                    changed = true;
                }
            }
        if (!changed)
            break;
    }
    return rows;
}

// The glyph a cell would draw best in a font of its own, in the colour that suits it best.
struct own_glyph {
    glyph_rows rows{};
    int colour = 0;
    long long cost = 0;
};

// From each colour's pixels of least cost, the two most promising colours made better.
own_glyph best_own_glyph(const fit_target &target, const cell_model &model, int cell,
                         int background)
{
    constexpr int tried_colours = 2;
    std::vector<std::pair<long long, int>> starts;
    std::vector<pair_model> pairs(c64_colors);
    std::vector<glyph_rows> first(c64_colors);
    for (int f = 0; f < c64_colors; f++) {
        if (f == background)
            continue;
        pairs[static_cast<std::size_t>(f)] = pair_model_of(target, model, cell, f, background);
        glyph_rows rows{};
        for (int at = 0; at < glyph_area; at++)
            if (pairs[static_cast<std::size_t>(f)].set_extra[at] < 0)
                rows[static_cast<std::size_t>(at / glyph_side)] |=
                    static_cast<unsigned char>(0x80 >> (at % glyph_side));
        first[static_cast<std::size_t>(f)] = rows;
        starts.push_back({cost_in({pairs[static_cast<std::size_t>(f)]}, rows), f});
    }
    std::sort(starts.begin(), starts.end());
    own_glyph best;
    for (int i = 0; i < tried_colours && i < static_cast<int>(starts.size()); i++) {
        const int f = starts[static_cast<std::size_t>(i)].second;
        long long cost;
        const glyph_rows rows = improve(first[static_cast<std::size_t>(f)],
                                        {pairs[static_cast<std::size_t>(f)]}, cost);
        if (i == 0 || cost < best.cost)
            best = {rows, f, cost};
    }
    return best;
}

// Fills the glyphs marked free with the own glyphs of the cells served worst (their cost
// above their own glyph's), one glyph each, none twice.
void fill_free(font_glyphs &glyphs, std::vector<bool> &free, const std::vector<own_glyph> &own,
               const std::vector<fit_cost> &cost)
{
    std::vector<int> order(own.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return cost[static_cast<std::size_t>(a)] - own[static_cast<std::size_t>(a)].cost >
               cost[static_cast<std::size_t>(b)] - own[static_cast<std::size_t>(b)].cost;
    });
    std::size_t next = 0;
    for (int slot = 0; slot < font_codes; slot++) {
        if (!free[static_cast<std::size_t>(slot)])
            continue;
        for (; next < order.size(); next++) {
            const glyph_rows &rows = own[static_cast<std::size_t>(order[next])].rows;
            if (std::find(glyphs.begin(), glyphs.end(), rows) == glyphs.end()) {
                glyphs[static_cast<std::size_t>(slot)] = rows;
                free[static_cast<std::size_t>(slot)] = false;
                break;
            }
        }
    }
}

// The colours a cell shows: bit k set when some of its pixels are drawn in colour k.
int shown_colours(const unsigned char *font, int set, int background, std::int32_t pick)
{
    const glyph_rows rows = glyph_at(font, set, pick >> pick_code_shift);
    const int n = glyph_coverage(rows);
    const int f = pick & 0xff;
    return (n > 0 ? 1 << f : 0) | (n < glyph_area ? 1 << background : 0);
}

}  // namespace

// The last step: a cell that shows a colour few of its neighbours show (a pink fleck on a brown
// table) is chosen again, paying lonely_colour more for every pixel it draws in a colour for
// each neighbour in eight that does not show it, so that where another colour does nearly as
// well, the cell takes that one. Twice, each time from the choices before.
void settle_colours(const fit_target &target, const fit_tables &tables, const unsigned char *font,
                    const glyph_shapes &glyphs, int set, int background,
                    std::vector<cell_choice> &choices, int threads)
{
    const int cells = target.rows * target.columns;
    for (int pass = 0; pass < 2; pass++) {
        std::vector<int> shown(static_cast<std::size_t>(cells));
        for (int cell = 0; cell < cells; cell++)
            shown[static_cast<std::size_t>(cell)] =
                shown_colours(font, set, background,
                              choices[static_cast<std::size_t>(cell)].pick[set][background]);
        std::vector<cell_choice> settled = choices;
        share_out(threads, cells, [&](int cell) {
            const int row = cell / target.columns, column = cell % target.columns;
            int count[c64_colors] = {}, neighbours = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int r = row + dy, c = column + dx;
                    if ((dy == 0 && dx == 0) || r < 0 || r >= target.rows || c < 0 ||
                        c >= target.columns)
                        continue;
                    neighbours++;
                    for (int k = 0; k < c64_colors; k++)
                        count[k] += shown[static_cast<std::size_t>(r * target.columns + c)] >> k & 1;
                }
            float weight[c64_colors];
            bool alone = false;
            for (int k = 0; k < c64_colors; k++) {
                const float share = neighbours > 0 ? static_cast<float>(count[k]) / neighbours : 1;
                weight[k] = static_cast<float>(lonely_colour * fit_cost_units) * (1 - share);
                alone = alone || ((shown[static_cast<std::size_t>(cell)] >> k & 1) && share < 0.5f);
            }
            if (!alone)
                return;
            cell_model model;
            model_cell(target, tables, cell, model, background);
            charge_colours(model, tables, weight);
            cell_choice &choice = settled[static_cast<std::size_t>(cell)];
            choose_cell(model, glyphs, choice);
            // the cell's cost without the charge
            const std::int32_t pick = choice.pick[set][background];
            const int n = glyph_coverage(glyph_at(font, set, pick >> pick_code_shift));
            choice.error[set][background] -= static_cast<fit_cost>(
                n * weight[pick & 0xff] + (glyph_area - n) * weight[background]);
        });
        choices.swap(settled);
    }
}

fitted_screen fit_font_screen(const fit_target &target, int threads)
{
    const int cells = target.rows * target.columns;
    const fit_tables tables = tables_for(target);

    // The start: the fit in the ROM's graphic glyphs, which also chooses the background.
    const glyph_shapes rom = shapes_of(chargen.data(), 2, true);
    std::vector<cell_choice> choices = choose_cells(target, tables, rom, target.background, threads);
    int set, background;
    choose_layout(target, choices, set, background);

    std::vector<own_glyph> own(static_cast<std::size_t>(cells));
    share_out(threads, cells, [&](int cell) {
        cell_model model;
        model_cell(target, tables, cell, model, background);
        own[static_cast<std::size_t>(cell)] = best_own_glyph(target, model, cell, background);
    });

    // The font starts as the ROM set of the start, its codes the start uses kept in place.
    font_glyphs glyphs;
    std::vector<bool> free(font_codes, true);
    for (int code = 0; code < font_codes; code++) {
        glyphs[static_cast<std::size_t>(code)] = glyph_at(chargen.data(), set, code);
        free[static_cast<std::size_t>(code)] = !kept_slot(code);
    }
    glyphs[blank_slot] = glyph_rows{};
    glyphs[full_slot].fill(0xff);
    for (int level = 1; level <= dither_levels; level++)
        glyphs[static_cast<std::size_t>(first_dither_slot + level - 1)] = dither_glyph(level);
    std::vector<fit_cost> cost(static_cast<std::size_t>(cells));
    for (int cell = 0; cell < cells; cell++) {
        const cell_choice &choice = choices[static_cast<std::size_t>(cell)];
        cost[static_cast<std::size_t>(cell)] = choice.error[set][background];
        free[static_cast<std::size_t>(choice.pick[set][background] >> pick_code_shift)] = false;
    }
    fill_free(glyphs, free, own, cost);

    std::vector<unsigned char> bytes;
    glyph_shapes shapes;
    for (int turn = 0;; turn++) {
        bytes = bytes_of(glyphs);
        shapes = shapes_of(bytes.data(), 1, false);
        choices = choose_cells(target, tables, shapes, background, threads);
        if (turn == turns)
            break;

        // The cells of each glyph, and each glyph made the best for them.
        std::vector<std::vector<int>> members(font_codes);
        for (int cell = 0; cell < cells; cell++) {
            const std::int32_t pick = choices[static_cast<std::size_t>(cell)].pick[0][background];
            members[static_cast<std::size_t>(pick >> pick_code_shift)].push_back(cell);
            cost[static_cast<std::size_t>(cell)] = choices[static_cast<std::size_t>(cell)].error[0][background];
        }
        share_out(threads, font_codes, [&](int slot) {
            const std::vector<int> &mine = members[static_cast<std::size_t>(slot)];
            if (kept_slot(slot) || mine.empty())
                return;
            std::vector<pair_model> pairs;
            pairs.reserve(mine.size());
            for (int cell : mine) {
                cell_model model;
                model_cell(target, tables, cell, model, background);
                const int f = choices[static_cast<std::size_t>(cell)].pick[0][background] & 0xff;
                pairs.push_back(pair_model_of(target, model, cell, f, background));
            }
            long long total;
            glyphs[static_cast<std::size_t>(slot)] =
                improve(glyphs[static_cast<std::size_t>(slot)], pairs, total);
        });
        // A glyph no cell took, one drawn by an earlier code, or a second blank is free again
        // (unless it is one of the glyphs kept).
        for (int slot = 0; slot < font_codes; slot++) {
            const glyph_rows &rows = glyphs[static_cast<std::size_t>(slot)];
            const bool twice = std::find(glyphs.begin(), glyphs.begin() + slot, rows) != glyphs.begin() + slot;
            free[static_cast<std::size_t>(slot)] =
                !kept_slot(slot) &&
                (members[static_cast<std::size_t>(slot)].empty() || twice || rows == glyph_rows{});
        }
        fill_free(glyphs, free, own, cost);
    }

    settle_colours(target, tables, bytes.data(), shapes, 0, background, choices, threads);
    fitted_screen screen = screen_of(target, bytes.data(), shapes, choices, 0, background);
    long long total = 0;
    for (const cell_choice &choice : choices)
        total += choice.error[0][background];
    screen.error = static_cast<double>(total) / fit_cost_units;
    screen.font = bytes;
    return screen;
}
