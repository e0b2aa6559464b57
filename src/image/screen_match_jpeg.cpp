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

#include "image/screen_match_jpeg_search.h"

using namespace jpeg_match;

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

namespace {

// Every cell decided against its neighbours in turn, sweep after sweep until none changes (or
// the sweeps run out).
void sweep_cells(cell_search &c, int cells)
{
    for (int sweep = 0; sweep < max_sweeps; sweep++) {
        bool any = false;
        for (int i = 0; i < cells; i++)
            any |= decide_cell(c, i);
        if (!any)
            break;
    }
}

}  // namespace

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
        sweep_cells(c, cells);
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
    sweep_cells(c, cells);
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
