// The steps of the best fit's search, shared by the fit in a given font and the fit that
// makes its own font.
#pragma once

#include <vector>

#include "image/best_fit.h"
#include "image/fit_cell.h"
#include "image/fit_glyphs.h"

// Every cell's best code and colour in `glyphs`, on every background (or on `background`
// alone, 0 or more).
std::vector<cell_choice> choose_cells(const fit_target &target, const fit_tables &tables,
                                      const glyph_shapes &glyphs, int background, int threads);

// The set and background of least total over the cells (or the target's own, when it has
// them), and that total.
long long choose_layout(const fit_target &target, const std::vector<cell_choice> &choices,
                        int &set, int &background);

// The screen of the choices on `set` and `background`, drawn in `font` (chargen's layout):
// the cells beside the picture blank, a blank cell in the colour to its left.
fitted_screen screen_of(const fit_target &target, const unsigned char *font,
                        const glyph_shapes &glyphs, const std::vector<cell_choice> &choices,
                        int set, int background);

// The font fit's last step on the chosen set and background: a cell that shows a colour few
// of its neighbours show is chosen again, each pixel it draws in that colour charged more.
void settle_colours(const fit_target &target, const fit_tables &tables, const unsigned char *font,
                    const glyph_shapes &glyphs, int set, int background,
                    std::vector<cell_choice> &choices, int threads);

// --fit font: the font of up to 256 glyphs, the background and every cell's code and colour
// chosen together (best_fit_font.cpp).
fitted_screen fit_font_screen(const fit_target &target, int threads);
