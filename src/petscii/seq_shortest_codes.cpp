// The bytes of the shortest SEQ encoder's moves and prints: cursor keys from cell to cell, the
// ways across a gap by returns, and the reverse, colour and character codes of a cell.
#include "petscii/seq_shortest.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace shortest_seq {

cursor_path move_path(int from, int to)
{
    cursor_path best;
    if (from == to) {
        best.cost = 0;
        best.via = row_of(from);
        return best;
    }
    const int from_row = row_of(from);
    const int to_row = row_of(to);
    // Along row via the cursor goes right or left across the row ends: from the row above the
    // target 40 + dc, from its own row |dc|, from the row below 40 - dc.
    const int dc = column_of(to) - column_of(from);
    const std::array<int, 3> sideways = {screen_columns + dc, std::abs(dc), screen_columns - dc};
    for (int k = 0; k < 3; k++) {
        const int via = to_row - 1 + k;
        if (via < 0 || via > plan.lowest_row || (plan.tall && via < from_row))
            continue;
        const int cost = std::abs(via - from_row) + sideways[static_cast<std::size_t>(k)];
        if (cost < best.cost) {
            best.cost = cost;
            best.via = via;
        }
    }
    return best;
}

void put_move(std::vector<unsigned char> &out, int from, int to, const cursor_path &path)
{
    if (path.cost == 0)
        return;
    const int from_row = row_of(from);
    const unsigned char vertical = path.via > from_row ? petscii_cursor_down : petscii_cursor_up;
    out.insert(out.end(), static_cast<std::size_t>(std::abs(path.via - from_row)), vertical);
    const int start = path.via * screen_columns + column_of(from);
    out.insert(out.end(), static_cast<std::size_t>(std::abs(to - start)),
               to > start ? petscii_cursor_right : petscii_cursor_left);
}

gap gap_between(int from, int to, bool all_ways)
{
    gap g;
    g.move = move_path(from, to);
    const int column = column_of(to);
    if (!all_ways && g.move.cost <= std::min(column, screen_columns - column))
        return g;
    // Returns down to the target's row, and past it (cursor up back), where the screen does not
    // scroll.
    int start = next_line_start(row_of(from));
    const int last_start = plan.tall ? row_of(to) : row_of(to) + 2;
    for (int k = 1; (start <= last_start || k == 1) && start <= plan.lowest_row; k++) {
        const cursor_path on = move_path(start * screen_columns, to);
        if (k + on.cost < g.by_return) {
            g.by_return = k + on.cost;
            g.returns = k;
            g.after_returns = start * screen_columns;
            g.on = on;
        }
        start = next_line_start(start);
    }
    return g;
}

int attribute_cost(int state, const target &t, int *after)
{
    const int rev = t.s >> 7;
    const bool blank = looks_blank(t.s);
    int cost = reverse_of(state) != rev ? 1 : 0;
    if (!blank && colour_of(state) != t.colour)
        cost++;
    *after = state_of(rev, blank ? colour_of(state) : t.colour);
    return cost;
}

void put_look(std::vector<unsigned char> &out, int state, int reverse, int colour)
{
    if (reverse_of(state) != reverse)
        out.push_back(reverse ? petscii_reverse_on : petscii_reverse_off);
    if (colour_of(state) != colour)
        out.push_back(colortopetscii[colour]);
}

void put_attributes(std::vector<unsigned char> &out, int *state, const target &t)
{
    const int rev = t.s >> 7;
    const int colour = looks_blank(t.s) ? colour_of(*state) : t.colour;
    put_look(out, *state, rev, colour);
    *state = state_of(rev, colour);
}

void put_code(std::vector<unsigned char> &out, unsigned char s)
{
    const unsigned char c = seq_print_code(s, seqlook);
    out.push_back(c);
    if (mci_guard(c))
        out.push_back(inchar == 1 ? petscii_lower_case : petscii_upper_case);
}

void put_closed_code(std::vector<unsigned char> &out, unsigned char s)
{
    if (!is_quote(s)) {
        put_code(out, s);
        return;
    }
    for (unsigned char byte : {petscii_quote, petscii_delete, petscii_quote})
        out.push_back(byte);
}

}  // namespace shortest_seq
