// A cell decided against the file: alone among its neighbours as they stand, with a
// neighbour, against every drawing, or with the misfits around it from blank.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "image/screen_match_jpeg_search.h"

namespace jpeg_match {

namespace {

int cell_x(const cell_search &c, int i)
{
    const canvas_screen &screen = *c.s.screen;
    return (screen.left + i % text_columns * cell_pixels) * screen.scale;
}

int cell_y(const cell_search &c, int i)
{
    const canvas_screen &screen = *c.s.screen;
    return (screen.top + i / text_columns * cell_pixels) * screen.scale;
}

// The picture pixels cell i draws: its own, or all it reaches through the resampling.
void cell_pixels_of(const cell_search &c, int i, int &x0, int &y0, int &x1, int &y1)
{
    const canvas_screen &screen = *c.s.screen;
    if (screen.scale > 0) {
        x0 = cell_x(c, i), y0 = cell_y(c, i);
        x1 = x0 + cell_pixels * screen.scale, y1 = y0 + cell_pixels * screen.scale;
        return;
    }
    reach_of_cell(c.s, screen.left + i % text_columns * cell_pixels, screen.top + i / text_columns * cell_pixels,
                  x0, y0, x1, y1);
}

}  // namespace

std::vector<block_at> cell_blocks(const cell_search &c, int i)
{
    int x0, y0, x1, y1;
    cell_pixels_of(c, i, x0, y0, x1, y1);
    return blocks_of(c.s, x0, y0, x1 - x0, y1 - y0);
}

namespace {

// The blocks any of `group`'s cells reaches, each once.
std::vector<block_at> group_blocks(const cell_search &c, const std::vector<int> &group)
{
    std::vector<block_at> blocks;
    for (int i : group)
        for (const block_at &b : cell_blocks(c, i))
            if (std::none_of(blocks.begin(), blocks.end(), [&](const block_at &o) { return same_blocks({o}, {b}); }))
                blocks.push_back(b);
    return blocks;
}

void draw_cell(cell_search &c, int i, int code, int colour)
{
    draw(*c.s.screen, i % text_columns, i / text_columns, code, colour);
    if (c.s.screen->scale == 0) {
        int x0, y0, x1, y1;
        cell_pixels_of(c, i, x0, y0, x1, y1);
        synthesize(c.s, x0, y0, x1, y1);
    }
}

// The drawings worth trying for cell i against the canvas as it stands: its own, the caller's
// and (at small scales) the best the file's terms rank.
std::vector<drawing> drawings_for(cell_search &c, int i, const std::vector<block_at> &blocks, double *gain = nullptr,
                                  std::size_t most = static_cast<std::size_t>(-1))
{
    std::vector<drawing> tried;
    const std::size_t at = static_cast<std::size_t>(i);
    add_drawing(tried, (*c.codes)[at], (*c.colours)[at]);
    const std::vector<cell_candidate> &given = (*c.candidates)[at];
    for (std::size_t k = 0; k < given.size() && k < most; k++)
        add_drawing(tried, given[k].code, given[k].colour);
    if (c.s.screen->scale > 0 && c.s.screen->scale <= rank_max_scale) {
        const int x0 = cell_x(c, i), y0 = cell_y(c, i);
        const double ahead = rank_drawings(c.s, placement_of(c.s, c.placements, blocks, x0, y0), blocks, x0, y0, tried);
        if (gain != nullptr)
            *gain = ahead;
    }
    return tried;
}

// Makes `best` cell i's drawing; whether that changed it.
bool settle_cell(cell_search &c, int i, const drawing &best, const std::vector<block_at> &blocks)
{
    const std::size_t at = static_cast<std::size_t>(i);
    draw_cell(c, i, best.code, best.colour);
    c.decided[at] = ++c.s.clock;
    if (best.code == (*c.codes)[at] && best.colour == (*c.colours)[at])
        return false;
    (*c.codes)[at] = static_cast<unsigned char>(best.code);
    (*c.colours)[at] = static_cast<unsigned char>(best.colour);
    for (const block_at &b : blocks)
        c.s.changed[block_index(c.s, b)] = c.s.clock;
    return true;
}

// Decides cell i against its neighbours as they stand, when one of them changed since it was
// last decided; whether it changed.
// Cell i's verdict on its best drawing, against the rivals the file allows as much (within
// the regime's tie); and how near a rival that misses it by a little comes, for a neighbour
// that is uncertain (see refine_with_jpeg).
void judge(cell_search &c, int i, const std::vector<drawing> &tried, const drawing &best, std::size_t blocks)
{
    const std::size_t at = static_cast<std::size_t>(i);
    (*c.verdicts)[at] = verdict_of(c.s, best, rival_margin(tried, best, tie_of(c.s)), blocks);
    std::vector<std::pair<double, cell_candidate>> near;
    for (const drawing &d : tried)
        if ((d.code != best.code || d.colour != best.colour) && d.mismatch <= best.mismatch + near_mismatch)
            near.push_back({d.mismatch, {d.code, d.colour}});
    std::stable_sort(near.begin(), near.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    c.near[at].clear();
    for (std::size_t k = 0; k < near.size() && k < near_drawings; k++)
        c.near[at].push_back(near[k].second);
}

}  // namespace

// Whether cell i is drawn in a colour about as bright as the background.
bool faint_cell(const cell_search &c, int i)
{
    const std::size_t at = static_cast<std::size_t>(i);
    const canvas_screen &screen = *c.s.screen;
    const int colour = (*c.colours)[at];
    return screen.glyphs->masks[(*c.codes)[at]] != 0 &&
           std::fabs(c.s.colours.exact[colour][0] - c.s.colours.exact[screen.background][0]) < faint_luma;
}

// Whether the cells of `group` could all be drawn otherwise with the file fitting them as
// well: a choice of their near drawings (the first `most` of each) that fits them together.
bool group_has_rival(cell_search &c, const std::vector<int> &group, std::size_t most)
{
    const std::vector<block_at> blocks = group_blocks(c, group);
    std::vector<cell_candidate> now;
    std::vector<std::vector<cell_candidate>> choices;
    for (int i : group) {
        const std::size_t at = static_cast<std::size_t>(i);
        now.push_back({(*c.codes)[at], (*c.colours)[at]});
        choices.emplace_back(c.near[at].begin(), c.near[at].begin() + static_cast<std::ptrdiff_t>(std::min(most, c.near[at].size())));
        if (choices.back().empty())
            return false;  // a cell nothing else comes near: the group cannot all change
    }
    drawing current{now[0].code, now[0].colour};
    measure(c.s, blocks, current);
    // every combination, each cell in one of its near drawings (none as it is: fewer cells
    // changed are judged by smaller groups)
    std::vector<std::size_t> pick(group.size(), 0);
    bool found = false;
    while (!found) {
        for (std::size_t k = 0; k < group.size(); k++)
            draw_cell(c, group[k], choices[k][pick[k]].code, choices[k][pick[k]].colour);
        drawing joint{0, 0};
        measure(c.s, blocks, joint);
        found = joint.mismatch <= current.mismatch + tie_of(c.s);
        std::size_t k = 0;
        while (k < group.size() && ++pick[k] == choices[k].size())
            pick[k++] = 0;
        if (k == group.size())
            break;
    }
    for (std::size_t k = 0; k < group.size(); k++)
        draw_cell(c, group[k], now[k].code, now[k].colour);
    return found;
}

// Two neighbours drawn as glyphs in a colour as bright as the background that the file allows
// blank together, to its very coefficients (the colour block they share cannot tell a dot in
// each from none): both made blank, the likelier, and counted uncertain. Whether they were.
bool blank_pair(cell_search &c, int i, int j)
{
    if (!c.s.exact)
        return false;
    const std::vector<block_at> blocks = group_blocks(c, {i, j});
    drawing now{0, 0}, blank{blank_code_of(*c.s.screen->glyphs), c.s.screen->background};
    measure(c.s, blocks, now);
    if (now.mismatch > exact_tie)
        return false;
    const std::size_t ai = static_cast<std::size_t>(i), aj = static_cast<std::size_t>(j);
    draw_cell(c, i, blank.code, blank.colour);
    draw_cell(c, j, blank.code, blank.colour);
    measure(c.s, blocks, blank);
    if (blank.mismatch > exact_tie) {
        draw_cell(c, i, (*c.codes)[ai], (*c.colours)[ai]);
        draw_cell(c, j, (*c.codes)[aj], (*c.colours)[aj]);
        return false;
    }
    settle_cell(c, i, blank, cell_blocks(c, i));
    settle_cell(c, j, blank, cell_blocks(c, j));
    (*c.verdicts)[ai] = (*c.verdicts)[aj] = cell_verdict::uncertain;
    return true;
}

// Whether a block of cell i changed since the cell was last decided.
bool stale(const cell_search &c, int i, const std::vector<block_at> &blocks)
{
    const long long decided = c.decided[static_cast<std::size_t>(i)];
    return decided < 0 || std::any_of(blocks.begin(), blocks.end(), [&](const block_at &b) {
               return c.s.changed[block_index(c.s, b)] > decided;
           });
}

bool decide_cell(cell_search &c, int i)
{
    const std::vector<block_at> blocks = cell_blocks(c, i);
    if (!stale(c, i, blocks))
        return false;
    // a resampled picture's drawings cost the most to draw: its few likeliest are tried first,
    // and the rest only when none of them fits clearly
    const bool resampled = c.s.screen->scale == 0;
    std::vector<drawing> tried = drawings_for(c, i, blocks, nullptr, resampled ? quick_drawings : static_cast<std::size_t>(-1));
    std::size_t measured = 0;
    const drawing *best = nullptr;
    for (int tier = 0; tier < 2; tier++) {
        for (; measured < tried.size(); measured++) {
            draw_cell(c, i, tried[measured].code, tried[measured].colour);
            measure(c.s, blocks, tried[measured]);
        }
        best = &tried.front();
        for (const drawing &d : tried)
            if (preferred(c.s, d, *best))
                best = &d;
        if (!resampled || tier == 1 || (best->mismatch <= quick_fit && rival_margin(tried, *best, tie_of(c.s)) >= tie_distance))
            break;
        for (const drawing &d : drawings_for(c, i, blocks))
            add_drawing(tried, d.code, d.colour);
    }
    judge(c, i, tried, *best, blocks.size());
    return settle_cell(c, i, *best, blocks);
}

// Cells i and j decided together: two wrong neighbours that share a block can each look right
// to the file while the other stays wrong. Each one's drawings are ranked with the other blank.
bool decide_pair(cell_search &c, int i, int j)
{
    const std::size_t ai = static_cast<std::size_t>(i), aj = static_cast<std::size_t>(j);
    const int blank = blank_code_of(*c.s.screen->glyphs), background = c.s.screen->background;
    const std::vector<block_at> blocks_i = cell_blocks(c, i), blocks_j = cell_blocks(c, j);
    draw_cell(c, j, blank, background);
    const std::vector<drawing> first = drawings_for(c, i, blocks_i);
    draw_cell(c, j, (*c.codes)[aj], (*c.colours)[aj]);
    draw_cell(c, i, blank, background);
    const std::vector<drawing> second = drawings_for(c, j, blocks_j);
    std::vector<block_at> both = blocks_i;
    for (const block_at &b : blocks_j)
        if (std::none_of(both.begin(), both.end(), [&](const block_at &o) { return same_blocks({o}, {b}); }))
            both.push_back(b);
    drawing best_i = first.front(), best_j = second.front(), best;
    bool any = false;
    for (const drawing &a : first)
        for (const drawing &b : second) {
            draw_cell(c, i, a.code, a.colour);
            draw_cell(c, j, b.code, b.colour);
            drawing joint{a.code, a.colour};
            measure(c.s, both, joint);
            if (!any || better(c.s, joint, best)) {
                best = joint;
                best_i = a;
                best_j = b;
                any = true;
            }
        }
    const bool changed_i = settle_cell(c, i, best_i, blocks_i);
    const bool changed_j = settle_cell(c, j, best_j, blocks_j);
    c.decided[ai] = c.decided[aj] = -1;  // each decided again, and judged, on its own
    return changed_i || changed_j;
}

// The cells next to cell i that share a block with it.
std::vector<int> block_neighbours(const cell_search &c, int i)
{
    std::vector<int> found;
    const int rows = c.s.screen->rows, column = i % text_columns, row = i / text_columns;
    const std::vector<block_at> mine = cell_blocks(c, i);
    for (const auto &[dx, dy] : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
        if (column + dx < 0 || column + dx >= text_columns || row + dy < 0 || row + dy >= rows)
            continue;
        const int j = i + dy * text_columns + dx;
        const std::vector<block_at> theirs = cell_blocks(c, j);
        const bool shared = std::any_of(mine.begin(), mine.end(), [&](const block_at &b) {
            return std::any_of(theirs.begin(), theirs.end(), [&](const block_at &o) { return same_blocks({o}, {b}); });
        });
        if (shared)
            found.push_back(j);
    }
    return found;
}

// Cell i against every glyph in every colour: where the file's ranking misleads (a block of
// such contrast that the fast DCT's lanes wrapped holds coefficients nothing near the truth
// ranks near). Whether it changed.
// With `only` 0-15, the glyphs in that colour alone.
bool decide_exhaustively(cell_search &c, int i, int only)
{
    const glyph_set &set = *c.s.screen->glyphs;
    const std::vector<block_at> blocks = cell_blocks(c, i);
    std::vector<drawing> tried;
    add_drawing(tried, (*c.codes)[static_cast<std::size_t>(i)], (*c.colours)[static_cast<std::size_t>(i)]);
    add_drawing(tried, blank_code_of(set), c.s.screen->background);
    for (int code : set.shapes)
        for (int colour = 0; colour < 16; colour++)
            if (colour != c.s.screen->background && (only < 0 || colour == only))
                add_drawing(tried, code, colour);
    for (drawing &d : tried) {
        draw_cell(c, i, d.code, d.colour);
        measure(c.s, blocks, d);
    }
    const drawing *best = &tried.front();
    for (const drawing &d : tried)
        if (preferred(c.s, d, *best))
            best = &d;
    judge(c, i, tried, *best, blocks.size());
    return settle_cell(c, i, *best, blocks);
}

// The misfits joined to cell i through shared blocks, i first, at most cluster_cells of them.
std::vector<int> misfit_cluster(const cell_search &c, int i, std::vector<bool> &taken)
{
    std::vector<int> cluster = {i};
    taken[static_cast<std::size_t>(i)] = true;
    for (std::size_t next = 0; next < cluster.size() && cluster.size() < cluster_cells; next++)
        for (int j : block_neighbours(c, cluster[next]))
            if (!taken[static_cast<std::size_t>(j)] && (*c.verdicts)[static_cast<std::size_t>(j)] != cell_verdict::certain &&
                cluster.size() < cluster_cells) {
                taken[static_cast<std::size_t>(j)] = true;
                cluster.push_back(j);
            }
    return cluster;
}

// A cluster of misfits decided again from blank: neighbours that went wrong together can
// hold each other wrong. Kept when the file fits the cluster's blocks better.
bool restart_cluster(cell_search &c, const std::vector<int> &cluster)
{
    const std::vector<block_at> blocks = group_blocks(c, cluster);
    drawing before{0, 0};
    measure(c.s, blocks, before);
    std::vector<unsigned char> codes, colours;
    const int blank = blank_code_of(*c.s.screen->glyphs), background = c.s.screen->background;
    for (int i : cluster) {
        codes.push_back((*c.codes)[static_cast<std::size_t>(i)]);
        colours.push_back((*c.colours)[static_cast<std::size_t>(i)]);
        draw_cell(c, i, blank, background);
        (*c.codes)[static_cast<std::size_t>(i)] = static_cast<unsigned char>(blank);
        (*c.colours)[static_cast<std::size_t>(i)] = static_cast<unsigned char>(background);
    }
    // the cells the file asks most for first, so that none explains another's pixels
    std::vector<std::pair<double, int>> order;
    for (int i : cluster) {
        double gain = 0;
        drawings_for(c, i, cell_blocks(c, i), &gain);
        order.push_back({-gain, i});
    }
    std::sort(order.begin(), order.end());
    for (int pass = 0; pass < 2; pass++)
        for (const auto &[gain, i] : order) {
            c.decided[static_cast<std::size_t>(i)] = -1;
            decide_cell(c, i);
        }
    drawing after{0, 0};
    measure(c.s, blocks, after);
    const bool kept = better(c.s, after, before);
    for (std::size_t k = 0; k < cluster.size(); k++) {
        const int i = cluster[k];
        if (!kept) {
            (*c.codes)[static_cast<std::size_t>(i)] = codes[k];
            (*c.colours)[static_cast<std::size_t>(i)] = colours[k];
            draw_cell(c, i, codes[k], colours[k]);
        }
        c.decided[static_cast<std::size_t>(i)] = -1;
    }
    for (const block_at &b : blocks)
        c.s.changed[block_index(c.s, b)] = ++c.s.clock;
    return kept;
}

}  // namespace jpeg_match
