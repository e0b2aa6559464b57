// The last cells of the rows where printing must not move the cursor on: the bottom row, where
// it would scroll the screen, and the row a tall picture leaves just above the screen, which
// must not be joined to the next. They are printed one column early and pushed into place by
// an insert (the kinds of tail_kind).
#include "petscii/seq_shortest.h"

namespace shortest_seq {

namespace {

bool same_look(const target &a, const target &b)
{
    return (a.s >> 7) == (b.s >> 7) && a.colour == b.colour;
}

// Column of the last cell left of the tail row's last two that is not a quote, or -1.
int run_start(const target &t)
{
    int j = column_of(t.position) - 2;
    while (j >= 0 && is_quote(target_at(t.position - last_column + j).s))
        j--;
    return j;
}

constexpr int tail_extra_bytes = 3;  // 20, 157 and 148 around the two codes

int printed_bytes(unsigned char s)
{
    return is_quote(s) ? 3 : code_cost(s);
}

// Bytes of a tail from the state and the state after it; no_path where it cannot be printed.
int tail_cost(int state, const target &t, int *after)
{
    const target n = target_at(t.position - 1);
    const target m = target_at(t.position - 2);
    if (t.tail == tail_quote_run) {
        const int j = run_start(t);
        if (j < 0)
            return no_path;
        const int row_start = t.position - last_column;
        int cost = 1 + (last_column - 1 - j);  // 20, back to J
        int current = state;
        for (int x = j + 1; x < last_column; x++)
            cost += attribute_cost(current, target_at(row_start + x), &current) + 3;
        cost += attribute_cost(current, t, &current) + printed_bytes(t.s) + (last_column - j);
        const target first = target_at(row_start + j);
        return cost + attribute_cost(current, first, after) + 1 + code_cost(first.s);
    }
    int cost = attribute_cost(state, t, after) + tail_extra_bytes + printed_bytes(t.s);
    if (t.tail != tail_quote_beside)
        return cost + attribute_cost(*after, n, after) + code_cost(n.s);
    cost += 1 + attribute_cost(*after, n, after) + 2;
    if (is_quote(m.s))
        return (m.s >> 7) == (n.s >> 7) && m.colour == n.colour ? cost : no_path;
    return cost + 2 + attribute_cost(*after, m, after) + code_cost(m.s);
}

}  // namespace

int tail_start(const target &t)
{
    if (t.tail == tail_quote_run)
        return t.position - last_column + run_start(t);
    return t.position - (t.tail == tail_quote_beside ? 2 : 1);
}

int position_after(const target &t)
{
    if (t.tail == tail_quote_run)
        return tail_start(t) + 1;
    if (t.tail == tail_quote_beside && !is_quote(target_at(t.position - 2).s))
        return t.position - 1;
    if (t.tail != no_tail)
        return t.position;
    return t.position + 1;
}

int print_cost(int state, const target &t, int *after)
{
    if (t.tail != no_tail)
        return tail_cost(state, t, after);
    const int cost = attribute_cost(state, t, after);
    if (is_quote(t.s))
        *after += attribute_states;
    return cost + code_cost(t.s);
}

void put_tail(std::vector<unsigned char> &out, int *state, const target &t)
{
    if (t.tail == tail_quote_run) {
        const int first = tail_start(t);
        out.push_back(petscii_delete);
        out.insert(out.end(), static_cast<std::size_t>(t.position - 1 - first), petscii_cursor_left);
        for (int p = first + 1; p < t.position; p++) {
            put_attributes(out, state, target_at(p));
            out.insert(out.end(), {petscii_quote, petscii_quote, petscii_cursor_left});
        }
        put_attributes(out, state, t);
        put_closed_code(out, t.s);
        out.insert(out.end(), static_cast<std::size_t>(t.position - first), petscii_cursor_left);
        put_attributes(out, state, target_at(first));
        out.push_back(petscii_insert);
        put_code(out, target_at(first).s);
        return;
    }
    const target n = target_at(t.position - 1);
    const target m = target_at(t.position - 2);
    put_attributes(out, state, t);
    out.push_back(petscii_delete);
    put_closed_code(out, t.s);
    out.push_back(petscii_cursor_left);
    if (t.tail != tail_quote_beside) {
        put_attributes(out, state, n);
        out.push_back(petscii_insert);
        put_code(out, n.s);
        return;
    }
    out.push_back(petscii_cursor_left);
    put_attributes(out, state, n);
    out.push_back(petscii_insert);
    out.push_back(petscii_quote);
    out.push_back(petscii_quote);
    if (is_quote(m.s))
        return;
    out.push_back(petscii_cursor_left);
    out.push_back(petscii_cursor_left);
    put_attributes(out, state, m);
    put_code(out, m.s);
}

void show_printed(const target &t)
{
    show(t.position, t.s, t.colour);
    if (t.tail != no_tail) {
        for (int p = tail_start(t); p < t.position; p++) {
            const target n = target_at(p);
            show(n.position, n.s, n.colour);
        }
        return;
    }
    if (column_of(t.position) == last_column)
        note_last_column(row_of(t.position));
}

int tail_for(int row, const std::vector<char> &print)
{
    const int l = row * screen_columns + last_column;
    const bool n_quote = is_quote(target_at(l - 1).s);
    // A quote printed in either cell left of the last leaves quote mode on before a quote or
    // the last column, where it cannot be closed.
    const bool quote_before = n_quote && (print[static_cast<std::size_t>(l - 1)] ||
                                          (print[static_cast<std::size_t>(l - 2)] &&
                                           is_quote(target_at(l - 2).s)));
    if (!print[static_cast<std::size_t>(l)] && !quote_before)
        return no_tail;
    if (is_quote(target_at(l - 1).s))
        return is_quote(target_at(l - 2).s) && !same_look(target_at(l - 2), target_at(l - 1)) &&
                       run_start(target_at(l)) >= 0
                   ? tail_quote_run
                   : tail_quote_beside;
    return is_quote(target_at(l).s) ? tail_quote_last : tail_plain;
}

}  // namespace shortest_seq
