// Quote mode in the shortest SEQ encoder: printing in it, closing it before a control code, and
// opening quote mode or an insert on purpose where a cell shows the reversed glyph of a
// control code.
#include "petscii/seq_shortest.h"

#include "petscii/seq_modes.h"

namespace shortest_seq {

int quote_code(int state, const target &t)
{
    if (t.tail != no_tail || (!looks_blank(t.s) && colour_of(state) != t.colour))
        return -1;
    const unsigned char c = seq_print_code(t.s, seqlook);
    if (reverse_of(state) == t.s >> 7 && !mci_guard(c))
        return c;
    return quote_mode_code(t.s);
}

namespace {

// Whether a quote and a delete at the position close quote mode without changing what shows:
// the delete pulls the rest of the logical line left, so it has to be blank. Not in the last
// column, where the quote would join the next row or scroll.
bool quote_delete_holds(int at)
{
    return column_of(at) != last_column && row_of(at) <= plan.lowest_row && blank_to_line_end(at);
}

// Whether a quote, cursor left and the cell printed again close quote mode there: the cell
// must take a printed code without scrolling or joining rows differently. A quote there is
// printed alone: it closes quote mode itself, if it looks as the state prints.
bool quote_reprint_holds(int at)
{
    // A cell still to be printed would show its new look before the model knows it.
    if (row_of(at) >= plan.rows || row_of(at) > plan.lowest_row || differs(target_at(at)))
        return false;
    if (column_of(at) == last_column) {
        const int row = row_of(at);
        if (tail_row(row) || (!model.continues[static_cast<std::size_t>(row)] &&
                              !model.continues[static_cast<std::size_t>(row) + 1]))
            return false;
    }
    return true;
}

constexpr int longest_quoted_gap = 8;  // closing and opening again costs less than more

}  // namespace

closing_at closing_place(int at, bool quoted)
{
    return {at, quoted && quote_delete_holds(at)};
}

int close_quote(int state, closing_at where, int next, closing how, int *after, int *cursor,
                std::vector<unsigned char> *out)
{
    const int at = where.at;
    *after = how == stay_open ? state : closed(state);
    *cursor = at;
    if (how == stay_open)
        return 0;
    if (!quote_of(state))
        return no_path;
    if (how == quote_return) {
        const int start = next_line_start(row_of(at));
        if (next >= 0 || start > plan.lowest_row)
            return no_path;
        *after = state_of(0, colour_of(state));
        *cursor = start * screen_columns;
        if (out != nullptr)
            out->push_back(petscii_return);
        return 1;
    }
    if (how == quote_delete || how == quote_back) {
        const bool scrolls = column_of(at) == last_column && tail_row(row_of(at));
        const bool holds = how == quote_delete ? where.deletes : next == at && !scrolls;
        if (!holds)
            return no_path;
        if (out != nullptr)
            out->insert(out->end(), {petscii_quote, how == quote_delete ? petscii_delete
                                                                          : petscii_cursor_left});
        return closing_bytes;
    }
    int cost = 0;
    int open = state;
    for (int p = at;; p++) {
        if (p == next && p > at) {
            // Walked up to the next cell: a quote and cursor left close before it.
            if (column_of(p) == last_column && tail_row(row_of(p)))
                return no_path;
            if (out != nullptr)
                out->insert(out->end(), {petscii_quote, petscii_cursor_left});
            *after = closed(open);
            return cost + closing_bytes;
        }
        if (!quote_reprint_holds(p))
            return no_path;
        const target t = target_at(p);
        *cursor = p + 1;
        if (out != nullptr)
            out->push_back(petscii_quote);
        if (is_quote(t.s) && quote_code(open, t) >= 0) {
            *after = closed(open);
            return cost + 1;
        }
        if (out != nullptr)
            out->push_back(petscii_cursor_left);
        *after = closed(open);
        cost += closing_bytes + attribute_cost(*after, t, after) + code_cost(t.s);
        if (out != nullptr) {
            int written = closed(open);
            put_attributes(*out, &written, t);
            put_code(*out, t.s);
        }
        if (!is_quote(t.s))
            return cost;
        open = *after + attribute_states;
    }
}

mode_ways mode_ways_at(const target &t)
{
    mode_ways ways;
    const bool quoted = quote_mode_code(t.s) >= 0;
    const bool inserted = inserted_code(t.s) >= 0;
    if ((!quoted && !inserted) || t.tail != no_tail || column_of(t.position) == last_column ||
        row_of(t.position) > plan.lowest_row)
        return ways;
    if (!blank_to_line_end(t.position + 1))
        return ways;
    ways.opens_quote_mode = quoted;
    ways.inserts = inserted && model.glyph[static_cast<std::size_t>(t.position)] == blank_code;
    return ways;
}

int quoted_gap_cost(int state, int from, int to)
{
    if (from == to)
        return 0;
    if (to < from || to - from > longest_quoted_gap || row_of(from) != row_of(to))
        return no_path;
    for (int p = from; p < to; p++) {
        const target u = target_at(p);
        if (differs(u) || is_quote(u.s) || quote_code(state, u) < 0)
            return no_path;
    }
    return to - from;
}

void put_quoted_gap(std::vector<unsigned char> &out, int state, int from, int to)
{
    for (int p = from; p < to; p++)
        out.push_back(static_cast<unsigned char>(quote_code(state, target_at(p))));
}

}  // namespace shortest_seq
