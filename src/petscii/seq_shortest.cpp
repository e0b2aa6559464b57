// The shortest SEQ encoder (--shortest): the fewest bytes it can find that make the C64 screen
// editor show the same picture, frame after frame.
//
// What the screen must show: every cell the same glyph, and the same colour wherever the glyph
// has pixels. So a cell needs printing only when what the screen shows there now differs; the
// colour of a plain blank (32 or 96 not reversed) is free, and a cell passed by cursor movement
// keeps what it had whatever the reverse flag and text colour are.
//
// The encoder keeps a model of the C64 screen for the whole stream: the glyph and visible
// colour of every cell, which rows the editor has joined into 80-column logical lines, and the
// reverse flag and text colour the stream has set (unknown at the start of the stream and after
// MCI delay commands). A frame is the list of cells that need printing, taken in reading order;
// a dynamic programme over (reverse flag, text colour) along that list chooses for every cell
// which control codes go before it, and for every gap between two cells the cheaper way across:
//   - cursor movement: down to the row, then right, or one row further down and left back;
//   - returns: each 13 goes to the start of the next logical line (two rows on from the first
//     row of a joined pair) and turns reverse off, then cursor movement as above.
// Printing a cell costs its code, plus 18 or 146 when its reverse state differs from the flag,
// plus a colour code when its glyph has pixels and its colour differs from the text colour, plus
// the case byte after 92 and 64 when MCI commands are on. Ties go to the cursor keys over
// returns, and to fewer returns.
//
// Choices this search leaves out, because they cost at least as much:
//   - printing a blank over a blank: one byte like cursor right, and it needs reverse off;
//   - printing a cell that already shows right: at least the one byte of cursor right (a
//     reprinted last column could join two rows and spare a later return; not sought);
//   - home, cursor up or left back to an earlier cell: the cells are taken in reading order,
//     and every frame starts at home already.
//
// Rules the C64 imposes, each tried on the test machine's real KERNAL:
//   - Printing into the last column of a row that begins a one-row logical line joins the next
//     row to it (the row after that then begins a line of its own); nothing moves on screen.
//   - Anything that would take the cursor below the bottom row scrolls the screen: printing the
//     bottom-right cell, cursor right there, cursor down on the bottom row, and a return from
//     the logical line that ends on the bottom row. None of them is ever written. The
//     bottom-right cell is printed one column early and pushed into place by an insert: cursor
//     there, 20 (delete frees the last column), the cell's code, 157, 148, and the code of the
//     cell to its left printed again, each with its own attributes set before the 20 and 148.
//   - A quote turns quote mode on, and in quote mode control codes print as glyphs. A quote is
//     printed as 34, 34, 157, 146, 32, 157: the second quote ends quote mode and is blanked
//     again, so reverse is off after it and the next cell has to be printed unless it is blank.
//     A quote in the last two columns of the bottom row, or the bottom-right cell beside one,
//     leaves the whole stream to the default encoder.
// A frame ends with its last printed cell: no cursor movement after it, quote and insert mode
// off. The writer falls back to the default encoder for whatever this one does not take
// (pictures not 40 wide or taller than the screen, a still with the clear in its second line),
// and keeps the default stream whenever it is not longer.
#include <array>
#include <cstdint>
#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"

namespace {

constexpr int unknown = -1;
constexpr int cells = screen_columns * screen_rows;
constexpr int bottom_row = screen_rows - 1;
constexpr int last_column = screen_columns - 1;
constexpr int bottom_right = cells - 1;
constexpr int no_path = 1 << 28;
constexpr unsigned char blank_code = 32;
constexpr unsigned char reversed_blank_code = 160;

// The model of the C64 screen, kept from one frame to the next.
struct screen_model {
    std::array<int, cells> glyph;    // glyph key of what each cell shows (see glyph_key)
    std::array<int, cells> colour;   // its colour, unknown where the glyph is blank
    std::array<bool, screen_rows + 2> continues;  // [row]: the row continues the line above
    int reverse = unknown;
    int text_colour = unknown;
};

screen_model model;

// Screen codes with the same glyph in both sets share a key: 96 is a blank like 32, 224 a
// solid cell like 160.
int glyph_key(unsigned char s)
{
    if (s == 96)
        return blank_code;
    if (s == 224)
        return reversed_blank_code;
    return s;
}

bool looks_blank(unsigned char s)
{
    return glyph_key(s) == blank_code;
}

// ---- states of the dynamic programme: reverse flag (unknown, 0, 1) x text colour ----

constexpr int colour_states = petscii_colors + 1;
constexpr int states = 3 * colour_states;

int state_of(int reverse, int colour)
{
    return (reverse + 1) * colour_states + colour + 1;
}

int reverse_of(int state)
{
    return state / colour_states - 1;
}

int colour_of(int state)
{
    return state % colour_states - 1;
}

// The states a cell can be left in are few (one after any cell with pixels), so the search
// keeps the reachable ones as a set of bits and visits only those, lowest first.
using state_set = std::uint64_t;
static_assert(states <= 64, "a state set holds every state");

state_set single_state(int state)
{
    return state_set{1} << state;
}

int lowest_state(state_set set)
{
    return __builtin_ctzll(set);
}

// ---- cursor paths between two cells, as positions row * 40 + column ----

int row_of(int position)
{
    return position / screen_columns;
}

// Where a return from this row lands: the start of the next logical line.
int next_line_start(int row)
{
    if (!model.continues[row] && model.continues[row + 1])
        return row + 2;
    return row + 1;
}

// Cursor keys from one position forward to another: down to the row, then right; or one row
// further down, then left. Never down from the bottom row.
int move_cost(int from, int to, bool *by_left = nullptr)
{
    const int distance = to - from;
    const int rows_down = distance / screen_columns;
    const int rest = distance % screen_columns;
    int best = no_path;
    if (row_of(from) + rows_down <= bottom_row)
        best = rows_down + rest;
    if (rest > 0 && row_of(from) + rows_down + 1 <= bottom_row &&
        rows_down + 1 + screen_columns - rest < best) {
        best = rows_down + 1 + screen_columns - rest;
        if (by_left)
            *by_left = true;
        return best;
    }
    if (by_left)
        *by_left = false;
    return best;
}

void put_move(std::vector<unsigned char> &out, int from, int to)
{
    bool by_left = false;
    if (move_cost(from, to, &by_left) == 0)
        return;
    const int distance = to - from;
    const int rows_down = distance / screen_columns + (by_left ? 1 : 0);
    const int sideways = by_left ? screen_columns - distance % screen_columns
                                 : distance % screen_columns;
    out.insert(out.end(), static_cast<std::size_t>(rows_down), petscii_cursor_down);
    out.insert(out.end(), static_cast<std::size_t>(sideways),
               by_left ? petscii_cursor_left : petscii_cursor_right);
}

struct gap {
    int move = no_path;     // bytes by cursor keys alone
    int by_return = no_path;  // bytes by returns, then cursor keys
    int returns = 0;        // returns of that path
    int after_returns = 0;  // position the returns reach
};

gap gap_between(int from, int to)
{
    gap g;
    g.move = move_cost(from, to);
    int start = next_line_start(row_of(from));
    for (int k = 1; start <= row_of(to); k++) {
        const int cost = k + move_cost(start * screen_columns, to);
        if (cost < g.by_return) {
            g.by_return = cost;
            g.returns = k;
            g.after_returns = start * screen_columns;
        }
        start = next_line_start(start);
    }
    return g;
}

// ---- printing one cell ----

struct target {
    int position;
    unsigned char s;   // screen code
    int colour;        // colour index
};

bool mci_guard(unsigned char c)
{
    return usemci == 1 && (c == 92 || c == 64);
}

// Bytes of the reverse and colour codes that make a cell print as it should, and the state
// after printing it.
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

int code_cost(unsigned char s)
{
    return 1 + (mci_guard(screentopetscii[s]) ? 1 : 0);
}

constexpr int quote_sequence_bytes = 6;
constexpr int last_cell_extra_bytes = 3;  // 20, 157 and 148 around the two codes

// Bytes of printing the cell from the state, and the state after it.
int print_cost(int state, const target &t, const target &left, int *after)
{
    int cost = attribute_cost(state, t, after);
    if (t.position == bottom_right) {
        const int middle = *after;
        return cost + code_cost(t.s) + last_cell_extra_bytes + attribute_cost(middle, left, after) +
               code_cost(left.s);
    }
    if (screentopetscii[t.s] == petscii_quote) {
        *after = state_of(0, t.colour);
        return cost + quote_sequence_bytes;
    }
    return cost + code_cost(t.s);
}

void put_attributes(std::vector<unsigned char> &out, int *state, const target &t)
{
    const int rev = t.s >> 7;
    int after = 0;
    attribute_cost(*state, t, &after);
    if (reverse_of(*state) != rev)
        out.push_back(rev ? petscii_reverse_on : petscii_reverse_off);
    if (colour_of(after) != colour_of(*state))
        out.push_back(colortopetscii[t.colour]);
    *state = after;
}

void put_code(std::vector<unsigned char> &out, unsigned char s)
{
    const unsigned char c = screentopetscii[s];
    out.push_back(c);
    if (mci_guard(c))
        out.push_back(inchar == 1 ? petscii_lower_case : petscii_upper_case);
}

void put_cell(std::vector<unsigned char> &out, int *state, const target &t, const target &left)
{
    put_attributes(out, state, t);
    if (t.position == bottom_right) {
        out.push_back(petscii_delete);
        put_code(out, t.s);
        out.push_back(petscii_cursor_left);
        put_attributes(out, state, left);
        out.push_back(petscii_insert);
        put_code(out, left.s);
        return;
    }
    if (screentopetscii[t.s] == petscii_quote) {
        for (unsigned char byte : {petscii_quote, petscii_quote, petscii_cursor_left,
                                   petscii_reverse_off, petscii_space, petscii_cursor_left})
            out.push_back(byte);
        *state = state_of(0, t.colour);
        return;
    }
    put_code(out, t.s);
}

// ---- the model after printing ----

void show(int position, unsigned char s, int colour)
{
    model.glyph[position] = glyph_key(s);
    model.colour[position] = looks_blank(s) ? unknown : colour;
}

// Printing into a row's last column joins the next row to a row that begins a one-row line.
void note_last_column(int row)
{
    if (row >= bottom_row || model.continues[row] || model.continues[row + 1])
        return;
    model.continues[row + 1] = true;
    model.continues[row + 2] = false;
}

void show_printed(const target &t, const target &left)
{
    show(t.position, t.s, t.colour);
    const int column = t.position % screen_columns;
    if (t.position == bottom_right) {
        show(left.position, left.s, left.colour);
        return;
    }
    if (screentopetscii[t.s] == petscii_quote) {
        if (t.position + 1 < cells)
            show(t.position + 1, blank_code, unknown);
        if (column >= last_column - 1)
            note_last_column(row_of(t.position));
        return;
    }
    if (column == last_column)
        note_last_column(row_of(t.position));
}

target target_at(long long first_cell, int position)
{
    const long long index = first_cell + position;
    return {position, screen[index], colors[index] & 0x0f};
}

bool differs(const target &t)
{
    if (model.glyph[t.position] != glyph_key(t.s))
        return true;
    return !looks_blank(t.s) && model.colour[t.position] != t.colour;
}

// The cells of the frame that need printing, in reading order; false when one of them is a
// case left to the default encoder.
bool cells_to_print(long long first_cell, int rows, std::vector<target> &list)
{
    const int frame_cells = rows * screen_columns;
    bool blanked = false;  // the quote before blanked this cell
    for (int p = 0; p < frame_cells; p++) {
        const target t = target_at(first_cell, p);
        const bool print = differs(t) || (blanked && !looks_blank(t.s));
        blanked = false;
        if (!print)
            continue;
        const bool quote = screentopetscii[t.s] == petscii_quote;
        if (quote && row_of(p) == bottom_row && p % screen_columns >= last_column - 1)
            return false;
        if (p == bottom_right) {
            if (screentopetscii[target_at(first_cell, p - 1).s] == petscii_quote)
                return false;
            // The last-cell sequence prints its left neighbour again.
            if (!list.empty() && list.back().position == p - 1)
                list.pop_back();
        }
        blanked = quote;
        list.push_back(t);
    }
    return true;
}

struct step {
    unsigned char from_state;
    bool by_return;
};

}  // namespace

void seq_shortest_begin()
{
    model.glyph.fill(blank_code);
    model.colour.fill(unknown);
    model.continues.fill(false);
    model.reverse = unknown;
    model.text_colour = unknown;
}

void seq_shortest_forget_state()
{
    model.reverse = unknown;
    model.text_colour = unknown;
}

bool seq_shortest_supported(int rows)
{
    return inwidth == screen_columns && rows >= 0 && rows <= screen_rows;
}

bool seq_shortest_frame(std::vector<unsigned char> &out, int first, int end)
{
    const int rows = end - first;
    if (!seq_shortest_supported(rows))
        return false;
    const long long first_cell = static_cast<long long>(first) * screen_columns;
    std::vector<target> list;
    if (!cells_to_print(first_cell, rows, list))
        return false;
    if (list.empty())
        return true;

    // Forward pass: the cheapest cost of every state after each cell, with the gap paths
    // computed on the logical lines as the cells before have left them.
    const screen_model before = model;
    std::vector<gap> gaps(list.size());
    std::vector<std::array<step, states>> steps(list.size());
    std::array<int, states> cost;
    cost.fill(no_path);
    cost[static_cast<std::size_t>(state_of(model.reverse, model.text_colour))] = 0;
    state_set live = single_state(state_of(model.reverse, model.text_colour));
    int position = 0;
    for (std::size_t j = 0; j < list.size(); j++) {
        const target &t = list[j];
        const target left = t.position > 0 ? target_at(first_cell, t.position - 1) : t;
        gaps[j] = gap_between(position, t.position);
        std::array<int, states> next;
        next.fill(no_path);
        state_set next_live = 0;
        for (state_set rest = live; rest != 0; rest &= rest - 1) {
            const int s = lowest_state(rest);
            for (int way = 0; way < 2; way++) {
                const int path = way == 0 ? gaps[j].move : gaps[j].by_return;
                if (path >= no_path)
                    continue;
                const int entry = way == 0 ? s : state_of(0, colour_of(s));
                int after = 0;
                const int total = cost[static_cast<std::size_t>(s)] + path +
                                  print_cost(entry, t, left, &after);
                if (total < next[static_cast<std::size_t>(after)]) {
                    next[static_cast<std::size_t>(after)] = total;
                    next_live |= single_state(after);
                    steps[j][static_cast<std::size_t>(after)] = {static_cast<unsigned char>(s),
                                                                  way == 1};
                }
            }
        }
        cost = next;
        live = next_live;
        show_printed(t, left);
        position = t.position + 1;
    }

    if (live == 0) {
        model = before;
        return false;
    }
    int best = lowest_state(live);
    for (state_set rest = live; rest != 0; rest &= rest - 1)
        if (cost[static_cast<std::size_t>(lowest_state(rest))] < cost[static_cast<std::size_t>(best)])
            best = lowest_state(rest);
    std::vector<step> chosen(list.size());
    for (std::size_t j = list.size(); j-- > 0;) {
        chosen[j] = steps[j][static_cast<std::size_t>(best)];
        best = steps[j][static_cast<std::size_t>(best)].from_state;
    }

    // Backward pass done: write the bytes along the chosen states.
    int state = state_of(before.reverse, before.text_colour);
    position = 0;
    for (std::size_t j = 0; j < list.size(); j++) {
        const target &t = list[j];
        const target left = t.position > 0 ? target_at(first_cell, t.position - 1) : t;
        if (chosen[j].by_return) {
            out.insert(out.end(), static_cast<std::size_t>(gaps[j].returns), petscii_return);
            put_move(out, gaps[j].after_returns, t.position);
            state = state_of(0, colour_of(state));
        } else {
            put_move(out, position, t.position);
        }
        put_cell(out, &state, t, left);
        position = t.position + 1;
    }
    model.reverse = reverse_of(state);
    model.text_colour = colour_of(state);
    return true;
}
