// A whole resized screen read with one fitter: the cells settled and judged, a JPEG's cells
// decided again in the file's own coefficients, and the layout they come to.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/screen_match_jpeg.h"
#include "image/screen_match_read.h"

namespace resized_screen {

namespace {

// The canvas of a JPEG's cells as the fitter's estimate draws them, in the colours the encoder saw.
canvas_screen canvas_of(const fitter &fit, const picture_colours &shown, int set, int background)
{
    // The canvas keeps addresses of the fitter's axis maps and glyph set, so the fitter must
    // outlive it and not be rebuilt while the canvas is in use.
    const geometry &g = fit.shape;
    canvas_screen canvas;
    canvas.scale = 0;
    canvas.across = &fit.across;
    canvas.down = &fit.down;
    canvas.width = g.width;
    canvas.height = g.height;
    canvas.pixels = fit.image;
    canvas.left = g.left;
    canvas.top = g.top;
    canvas.rows = g.rows;
    canvas.glyphs = &fit.font->sets[set];
    canvas.background = background;
    // These are the unweighed colours, rounded to bytes. The fitter's own palette will not do for
    // a JPEG, since recover_resized weighs its chroma down before fitting.
    for (int c = 0; c < c64_colors; c++)
        for (int k = 0; k < 3; k++)
            canvas.rgb[c][k] = static_cast<unsigned char>(std::lround(shown.rgb[c][k]));
    return canvas;
}

}  // namespace

// Needs try_strip to have run on this fitter for the same strip: the settled drawings it leaves in
// the estimate are what gets compared with the blocks.
double strip_mismatch(const fitter &fit, const jpeg_blocks &jpeg, const picture_colours &shown, const strip &where)
{
    canvas_screen canvas = canvas_of(fit, shown, 0, 0);
    const geometry &g = fit.shape;
    const double sx = static_cast<double>(fit.source->width) / g.width, sy = static_cast<double>(fit.source->height) / g.height;
    // From screen pixels to picture pixels, one cell left out at each end. At 1.25 times with left
    // 0 and column 3, the 14 inner cells span 32 to 144 on the screen, so 40 to 180 in the
    // picture.
    const int x0 = static_cast<int>(std::ceil((g.left + (where.column + 1) * cell_pixels) * sx));
    const int x1 = static_cast<int>((g.left + (where.column + strip_columns - 1) * cell_pixels) * sx);
    // The same rows that try_strip settles, clamped at the screen's edges: row 0 gives rows 0 and
    // 1.
    const int first = std::max(0, where.row - 1), last = std::min(g.rows - 1, where.row + 1);
    const int y0 = static_cast<int>(std::ceil((g.top + first * cell_pixels) * sy));
    const int y1 = static_cast<int>((g.top + (last + 1) * cell_pixels) * sy);
    return jpeg_mismatch(jpeg, canvas, x0, y0, x1, y1);
}

namespace {

// The cells of a resized JPEG decided again by the file's coefficients, each among the
// drawings the resampling ranks best for it.
void refine_with_file(fitter &fit, const jpeg_blocks &jpeg, const picture_colours &shown, int set, int background,
                      std::vector<unsigned char> &codes, std::vector<unsigned char> &colours,
                      std::vector<cell_verdict> &verdicts)
{
    canvas_screen canvas = canvas_of(fit, shown, set, background);
    std::vector<std::vector<cell_candidate>> candidates(codes.size());
    cell_residual res;
    for (std::size_t i = 0; i < codes.size(); i++) {
        const int column = static_cast<int>(i % text_columns), row = static_cast<int>(i / text_columns);
        // Nothing is drawn in this loop, so every cell's candidates are ranked against the same
        // settled estimate, whatever the order of the cells.
        residual_of(fit, column, row, res);
        // Besides the runners, a glyph with any pixels set is offered in the other colours too,
        // bar the background, in which it would vanish. A blank glyph gets none, as its colour
        // cannot show.
        const cell_choice choice = choose_cell(fit, res, column, row, set, background, cell_choice::most_runners);
        for (int r = 0; r < choice.runners; r++)
            candidates[i].push_back({choice.runner_code[r], choice.runner_colour[r]});
        // the best glyph in every colour: chroma, subsampled and smeared, ranks colours worst
        for (int colour = 0; colour < c64_colors; colour++)
            if (colour != background && colour != choice.colour && fit.font->sets[set].masks[choice.code] != 0)
                candidates[i].push_back({choice.code, colour});
    }
    // The settled reading goes in as the starting point; fill_screen counts and stores whatever
    // codes, colours and verdicts stand after this call.
    refine_with_jpeg(jpeg, canvas, codes, colours, candidates, verdicts);
}

}  // namespace

screen_layout layout_of(const fitter &fit, int set, int background)
{
    const geometry &g = fit.shape;
    screen_layout layout;
    layout.palette = fit.palette;
    layout.scale = 0;
    layout.resample = fit.kernel_index;
    // The size before the resize, whereas fit.source is the resized picture: 320 pixels shown as
    // 400 give a factor of 1.25, taken from the widths alone.
    layout.source_width = g.width;
    layout.source_height = g.height;
    layout.factor = static_cast<double>(fit.source->width) / g.width;
    layout.left = g.left;
    layout.top = g.top;
    layout.rows = g.rows;
    layout.border = g.border;
    layout.charset = set;
    layout.background = background;
    return layout;
}

// The sweeper must cover the whole screen from row 0 and column 0, since its choices are read by
// screen cell number.
recovered_screen fill_screen(fitter &fit, sweeper &s, int set, int background, const jpeg_blocks *jpeg,
                             const picture_colours &shown)
{
    recovered_screen screen;
    const geometry &g = fit.shape;
    const int cells = g.rows * text_columns;
    // Has to precede the loop below: a new sweeper's choices are empty until its first sweep
    // decides them.
    settle(fit, s, set, background);
    std::vector<unsigned char> codes(static_cast<std::size_t>(cells)), colours(static_cast<std::size_t>(cells));
    std::vector<cell_verdict> verdicts(static_cast<std::size_t>(cells));
    for (int i = 0; i < cells; i++) {
        const cell_choice &choice = s.choices[static_cast<std::size_t>(i)];
        codes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(choice.code);
        colours[static_cast<std::size_t>(i)] = static_cast<unsigned char>(choice.colour);
        // Fit is tested before distinctness, so a cell that fails both is a misfit, not merely
        // uncertain.
        verdicts[static_cast<std::size_t>(i)] = !fits(fit, choice, i % text_columns, i / text_columns)
                                                     ? cell_verdict::misfit
                                                 : !distinct(choice) ? cell_verdict::uncertain
                                                                     : cell_verdict::certain;
    }
    if (jpeg != nullptr)
        refine_with_file(fit, *jpeg, shown, set, background, codes, colours, verdicts);
    screen.codes = codes;
    screen.colors = colours;
    const glyph_set &glyphs = fit.font->sets[set];
    // Runs left to right so that a colour carries through a run of blanks: red, blank, blank
    // becomes red three times. A blank in column 0 has no left neighbour and takes the fixed
    // colour.
    for (int i = 0; i < cells; i++) {
        const cell_verdict verdict = verdicts[static_cast<std::size_t>(i)];
        screen.misfit += verdict == cell_verdict::misfit;
        // Misfits count here as well: 10 misfits and 20 uncertain cells give misfit 10 and inexact
        // 30.
        screen.inexact += verdict != cell_verdict::certain;
        // A blank cell's colour cannot show: it takes the colour of the cell to its left.
        if (glyphs.blank >= 0 && glyphs.masks[screen.codes[i]] == 0)
            screen.colors[i] = i % text_columns > 0 ? screen.colors[i - 1] : blank_first_colour;
    }
    // Uncertain cells do not count against the screen here, only misfits do.
    screen.is_screen = cells - screen.misfit >= screen_cell_share * cells;
    screen.layout = layout_of(fit, set, background);
    std::memcpy(screen.layout.shown, shown.rgb, sizeof screen.layout.shown);
    return screen;
}

recovered_screen read_with(fitter &fit, const picture &source, const geometry &shape, const picture_colours &palette,
                           int kernel_index, const std::vector<unsigned char> &estimate,
                           const std::vector<strip> &strips, const jpeg_blocks *jpeg, const picture_colours &shown,
                           double noise)
{
    make_fitter(fit, source, shape, palette, kernel_index, estimate, noise);
    // The returned error is ignored: the call is made for the cells it draws, which give
    // choose_background a sharper estimate to compare sets and backgrounds on.
    for (const strip &where : strips)
        try_strip(fit, where);
    int set = 0, background = 0;
    choose_background(fit, strips, set, background);
    // A new sweeper marks every cell undecided, so the strips' cells, drawn in whichever set
    // suited each, are decided again in the one set and background chosen.
    sweeper s = make_sweeper(0, shape.rows);
    return fill_screen(fit, s, set, background, jpeg, shown);
}

}  // namespace resized_screen
