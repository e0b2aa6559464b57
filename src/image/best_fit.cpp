// The best fit's search: for all 16 backgrounds side by side and both sets, each cell's best
// code and colour (fit_cell.cpp); the background and set of least total over the cells win.
// The perceptual method tries the graphic glyphs only.
#include "image/best_fit.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/store.h"
#include "image/fit_cell.h"
#include "image/fit_glyphs.h"
#include "image/fit_search.h"
#include "image/fit_workers.h"

namespace {

constexpr int charsets = 2;
constexpr unsigned char row_start_colour = 14;  // light blue, the C64's own text colour

}  // namespace

std::vector<cell_choice> choose_cells(const fit_target &target, const fit_tables &tables,
                                      const glyph_shapes &glyphs, int background, int threads)
{
    std::vector<cell_choice> choices(static_cast<std::size_t>(target.rows) * target.columns);
    share_out(threads, static_cast<int>(choices.size()), [&](int cell) {
        cell_model model;
        model_cell(target, tables, cell, model, background);
        choose_cell(model, glyphs, choices[static_cast<std::size_t>(cell)]);
    });
    return choices;
}

long long choose_layout(const fit_target &target, const std::vector<cell_choice> &choices,
                        int &set, int &background)
{
    long long totals[charsets][c64_colors] = {};
    for (const cell_choice &choice : choices)
        for (int s = 0; s < charsets; s++)
            for (int k = 0; k < c64_colors; k++)
                totals[s][k] += choice.error[s][k];
    // The least total among the sets and backgrounds the target leaves open.
    set = target.charset >= 0 ? target.charset : 0;
    background = target.background >= 0 ? target.background : 0;
    for (int s = 0; s < charsets; s++)
        for (int k = 0; k < c64_colors; k++) {
            const bool open = (target.charset < 0 || s == target.charset) &&
                              (target.background < 0 || k == target.background);
            if (open && totals[s][k] < totals[set][background]) {
                set = s;
                background = k;
            }
        }
    return totals[set][background];
}

fitted_screen screen_of(const fit_target &target, const unsigned char *font,
                        const glyph_shapes &glyphs, const std::vector<cell_choice> &choices,
                        int set, int background)
{
    fitted_screen screen;
    screen.rows = target.rows;
    screen.charset = set;
    screen.background = background;
    const int blank = glyphs.blank_code[set];
    const bool blank_glyph = !glyphs.blank_by_colour[set];
    const std::size_t size = static_cast<std::size_t>(screen_columns) * target.rows;
    screen.codes.assign(size, static_cast<unsigned char>(blank));
    screen.colors.assign(size, row_start_colour);
    for (int r = 0; r < target.rows; r++) {
        // A blank cell keeps the colour to its left, unless its glyph is not blank and only
        // the background colour makes it one.
        unsigned char colour = row_start_colour;
        for (int c = 0; c < screen_columns; c++) {
            const std::size_t at = static_cast<std::size_t>(r) * screen_columns + c;
            const int inside = c - target.first_column;
            if (inside >= 0 && inside < target.columns) {
                const std::int32_t pick =
                    choices[static_cast<std::size_t>(r * target.columns + inside)].pick[set][background];
                screen.codes[at] = static_cast<unsigned char>(pick >> pick_code_shift);
                if (glyph_at(font, set, screen.codes[at]) != glyph_rows{})
                    colour = static_cast<unsigned char>(pick & 0xff);
            } else if (!blank_glyph) {
                colour = static_cast<unsigned char>(background);
            }
            screen.colors[at] = colour;
        }
    }
    return screen;
}

fitted_screen fit_screen(const fit_target &target, int threads)
{
    assert(target.rows >= 1 && target.rows <= screen_rows && target.columns >= 1 &&
           target.first_column >= 0 && target.first_column + target.columns <= screen_columns);
    assert(target.charset < charsets && target.background < c64_colors);
    assert(target.costs.size() == static_cast<std::size_t>(target.rows) * target.columns *
                                      glyph_area * c64_colors);
    if (target.method == fit_method::font && target.fixed_font == nullptr)
        return fit_font_screen(target, threads);
    // With a font made for an earlier frame every code draws, from one set.
    const unsigned char *font = target.fixed_font != nullptr ? target.fixed_font : target.glyph_font;
    const int sets = target.fixed_font != nullptr ? 1 : charsets;
    const glyph_shapes glyphs =
        shapes_of(font, sets, target.method == fit_method::perceptual);
    const fit_tables tables = tables_for(target, &glyphs);
    // A background given (the later frames of an animation) is the only one worked out.
    std::vector<cell_choice> choices =
        choose_cells(target, tables, glyphs, target.background, threads);
    int set, background;
    long long total = choose_layout(target, choices, set, background);
    if (target.method == fit_method::font) {
        settle_colours(target, tables, font, glyphs, set, background, choices, threads);
        total = 0;
        for (const cell_choice &choice : choices)
            total += choice.error[set][background];
    }
    fitted_screen screen = screen_of(target, font, glyphs, choices, set, background);
    screen.error = static_cast<double>(total) / fit_cost_units;
    return screen;
}

fitted_screen best_fit(const picture &source, const fit_request &request, int threads)
{
    if (source.width < 1 || source.height < 1)
        return {};
    return fit_screen(scale_for_fit(source, request, threads), threads);
}
