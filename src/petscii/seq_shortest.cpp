// The shortest SEQ encoder (--shortest): the fewest bytes it can find that make the C64 screen
// editor show the same picture, frame after frame.
//
// What the screen must show: every cell the same glyph, and the same colour wherever the glyph
// has pixels. So a cell needs printing only when what the screen shows there now differs; the
// colour of a blank is free, and a cell passed by cursor movement keeps what it had whatever the
// reverse flag and text colour are. Which codes are blanks and which show the same glyph is the
// look of the set the stream is shown in (seqlook): in the ROM's sets 32 and 96 not reversed
// are blanks, 96 shows as 32 and 224 as 160; a font of the art's own may have none of that, and
// then a clear leaves its space's pattern in the clear's colour.
//
// The encoder keeps a model of the C64 screen for the whole stream: the glyph and visible
// colour of every cell, which rows the editor has joined into 80-column logical lines, and the
// reverse flag and text colour the stream has set (unknown at the start of the stream and after
// MCI delay commands). A frame is the list of cells that need printing, in a short tour
// (seq_tour.cpp) where that comes out shorter than reading order. A dynamic programme over
// (reverse flag, text colour, quote mode) along that list chooses for every cell which control
// codes go before it, and for every gap between two cells the cheaper way across: cursor keys,
// or returns (each goes to the start of the next logical line and turns reverse off) and then
// cursor keys.
//
// Quotes. A quote turns quote mode on; in quote mode printable codes print as ever, a second
// quote prints and turns it off again, and control codes print as their reversed glyphs
// (seq_modes.h). So after a quote the cells that follow at once are printed in quote mode where
// they have its colour, and its reverse state or a control code's glyph; cells between them
// that already show right are printed again as they show, since cursor keys would print as
// glyphs too. Quote mode is closed where the stream next needs a control code, by the cheapest
// that holds there: a quote and a delete (the delete takes the quote back, which leaves the rest
// of the logical line as it was only when that rest is blank); a quote and cursor left, then the
// cell printed again; a return.
//
// Quote mode and inserts on purpose. Where a cell shows the reversed glyph of a control code,
// the search may open quote mode before it by a quote and a delete, or print it into the space
// an insert opens (one insert, one code: the next printed code is the insert's), each where
// the rest of the logical line is blank so that nothing moves.
//
// Rules the C64 imposes, each tried on the test machine's real KERNAL:
//   - Printing into the last column of a row that begins a one-row logical line joins the next
//     row to it (the row after that then begins a line of its own); nothing moves on screen.
//   - Anything that would take the cursor below the bottom row scrolls the screen: printing the
//     bottom-right cell, cursor right there, cursor down on the bottom row, and a return from
//     the logical line that ends on the bottom row. A frame never scrolls. The last cells of
//     the bottom row are printed one column early and pushed into place by an insert (see
//     tail_kind), with the cursor left inside the row.
//   - In quote mode and for each inserted space, control codes print as reversed glyphs in the
//     text colour whatever the reverse flag; return ends both modes, delete still acts in quote
//     mode and insert after an insert.
//   - A picture taller than the screen scrolls: its rows are printed top to bottom, the screen
//     scrolls as the cursor goes down past the bottom row, and the stream ends with the cursor
//     on the last row. The scroll takes a joined pair at the top away as one, so the row that
//     stands just above the screen at the end must never be joined to the next: its last cells
//     get the same treatment as the bottom row's.
// A frame ends with its last printed cell (a tall picture on its last row): no cursor movement
// after it, quote and insert mode off. The writer checks every stream on the model of the
// screen editor (seq_editor.cpp) and keeps the default stream whenever it is not longer.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"
#include "petscii/seq_modes.h"
#include "petscii/seq_tour.h"

namespace {

constexpr int unknown = -1;
constexpr int no_path = 1 << 28;
constexpr int last_column = screen_columns - 1;
constexpr unsigned char blank_code = space_screen_code;
// The colour of a cell that shows pixels in a colour the stream does not know (rows that
// scroll onto the screen take the text colour of the moment): no cell is ever printed in it.
constexpr signed char colour_not_known = petscii_colors;

// The model of the C64 screen, kept from one frame to the next, in picture rows: for a picture
// taller than the screen row r is the picture's row r wherever the screen has scrolled to.
struct screen_model {
    int rows = screen_rows;          // rows modelled: the screen, or the tall picture
    std::vector<unsigned char> glyph;  // glyph key of what each cell shows (see glyph_key)
    std::vector<signed char> colour;   // its colour, unknown where the glyph is blank, and only there
    std::vector<char> continues;       // [row]: the row continues the logical line above
    int reverse = unknown;
    int text_colour = unknown;
};

screen_model model;

int glyph_key(unsigned char s)
{
    return seq_glyph_key(s, seqlook);
}

bool looks_blank(unsigned char s)
{
    return seq_blank(s, seqlook);
}

bool is_quote(unsigned char s)
{
    return screentopetscii[s] == petscii_quote;
}

bool mci_guard(unsigned char c)
{
    return usemci == 1 && (c == 92 || c == 64);
}

// ---- states of the dynamic programme: reverse flag (unknown, 0, 1) x text colour x quote ----

constexpr int colour_states = petscii_colors + 1;
constexpr int attribute_states = 3 * colour_states;
constexpr int states = 2 * attribute_states;

int state_of(int reverse, int colour, int quote = 0)
{
    return quote * attribute_states + (reverse + 1) * colour_states + colour + 1;
}

// The reverse flag and text colour of every state, looked up: the search asks for them often.
struct state_look {
    signed char reverse;
    signed char colour;
};

constexpr std::array<state_look, states> make_state_looks()
{
    std::array<state_look, states> looks{};
    for (int s = 0; s < states; s++)
        looks[static_cast<std::size_t>(s)] = {static_cast<signed char>(s % attribute_states / colour_states - 1),
                                              static_cast<signed char>(s % colour_states - 1)};
    return looks;
}

constexpr std::array<state_look, states> state_looks = make_state_looks();

int reverse_of(int state)
{
    return state_looks[static_cast<std::size_t>(state)].reverse;
}

int colour_of(int state)
{
    return state_looks[static_cast<std::size_t>(state)].colour;
}

bool quote_of(int state)
{
    return state >= attribute_states;
}

int closed(int state)
{
    return state % attribute_states;
}

// ---- the frame: where cells are and where the cursor may go ----

int row_of(int position)
{
    return position / screen_columns;
}

int column_of(int position)
{
    return position % screen_columns;
}

struct frame_plan {
    long long first_cell;   // store index of the frame's top-left cell
    int rows;               // rows of the frame
    bool blank_first_row;   // the first row is shown blank (the rows after a --clr2 clear)
    bool tall;              // taller than the screen: scrolls, cursor keys forward only
    int lowest_row;         // the cursor never goes below it
    std::array<int, 2> tail_rows;  // rows whose last cells are printed without moving on
};

frame_plan plan;

bool tail_row(int row)
{
    return row == plan.tail_rows[0] || row == plan.tail_rows[1];
}

// Where a return from this row lands: the start of the next logical line.
int next_line_start(int row)
{
    if (!model.continues[static_cast<std::size_t>(row)] &&
        model.continues[static_cast<std::size_t>(row) + 1])
        return row + 2;
    return row + 1;
}

// ---- cursor keys ----

// Bytes of cursor keys from one position to another, and how: vertically to row `via`, then
// right or left along the rows. A tall picture only goes forward (rows above the screen are
// gone), never down past its lowest row; the screen never below its bottom row.
struct cursor_path {
    int cost = no_path;
    int via = 0;
};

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

struct gap {
    cursor_path move;         // by cursor keys alone
    int by_return = no_path;  // bytes by returns, then cursor keys
    int returns = 0;          // returns of that path
    int after_returns = 0;    // position the returns reach
    cursor_path on;           // the cursor keys from there
};

// The ways across; with `all_ways` false the way by returns is left out (no_path) where it
// cannot be cheaper: it saves at most the one reverse-off code, and costs at least a return
// and the cursor keys from column 0, which are min(column, 40 - column) at the fewest.
gap gap_between(int from, int to, bool all_ways = true)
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

// ---- the cells ----

struct target {
    int position;
    unsigned char s;   // screen code
    int colour;        // colour index
    int tail = 0;      // a tail_kind for the last cells of a tail row, else 0
};

target target_at(int position)
{
    if (plan.blank_first_row && row_of(position) == 0)
        return {position, blank_code, seq_clear_colour};
    const long long index = plan.first_cell + position;
    return {position, screen[index], colors[index] & 0x0f};
}

// Whether a cell that shows glyph key `glyph` in `colour` shows something else than screen code
// s in colour `hue`: the colour counts unless it is unknown, which it is only where the glyph is
// blank. Without branches, so that a frame is compared many cells at a time.
bool shows_other(unsigned char glyph, signed char colour, unsigned char s, signed char hue,
                 seq_look shown)
{
    return (glyph != seq_glyph_key(s, shown)) | ((colour != hue) & (colour != unknown));
}

bool differs(const target &t)
{
    const std::size_t p = static_cast<std::size_t>(t.position);
    return shows_other(model.glyph[p], model.colour[p], t.s, static_cast<signed char>(t.colour), seqlook);
}

// Bytes of the reverse and colour codes that make a cell print as it should, and the state
// after printing it (quote mode off: these are control codes).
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
    return 1 + (mci_guard(seq_print_code(s, seqlook)) ? 1 : 0);
}

// The last cells of a tail row, with the cursor on its last column L. N is the cell left of
// it, M the one left of that.
//   plain: L printed one column early and pushed into place: attributes of L, 20 (frees the
//          last column), L, 157, attributes of N, 148, N printed again.
//   quote_last: the same with L a quote, printed as 34, 20, 34 so that quote mode ends.
//   quote_beside: N a quote, which the insert cannot be followed by: L printed early as above,
//          two columns back, attributes of N, 148 before M, two quotes (the second ends quote
//          mode), then M printed again unless it is a quote of the same look.
//   quote_run: N and M quotes that look different, which one pair cannot print: the last column
//          freed, the run of quotes from the last cell J before it that is not a quote printed
//          one column early (each as two quotes and cursor left, so the next one overwrites the
//          second), L after them, back to J, attributes of J, 148 and J printed again.
enum tail_kind { no_tail = 0, tail_plain, tail_quote_last, tail_quote_beside, tail_quote_run };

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

// The first cell a tail prints.
int tail_start(const target &t)
{
    if (t.tail == tail_quote_run)
        return t.position - last_column + run_start(t);
    return t.position - (t.tail == tail_quote_beside ? 2 : 1);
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

// Cursor position after a cell is printed.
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

// Bytes of printing the cell from a state with quote mode off, and the state after it.
int print_cost(int state, const target &t, int *after)
{
    if (t.tail != no_tail)
        return tail_cost(state, t, after);
    const int cost = attribute_cost(state, t, after);
    if (is_quote(t.s))
        *after += attribute_states;
    return cost + code_cost(t.s);
}

// The reverse and colour codes that take the state to this reverse flag and colour.
void put_look(std::vector<unsigned char> &out, int state, int reverse, int colour)
{
    if (reverse_of(state) != reverse)
        out.push_back(reverse ? petscii_reverse_on : petscii_reverse_off);
    if (colour_of(state) != colour)
        out.push_back(colortopetscii[colour]);
}

// The codes attribute_cost counts for the cell (no colour for a blank), and the state after.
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

// A quote printed where it must not leave quote mode on: printed, taken back, printed again.
void put_closed_code(std::vector<unsigned char> &out, unsigned char s)
{
    if (!is_quote(s)) {
        put_code(out, s);
        return;
    }
    for (unsigned char byte : {petscii_quote, petscii_delete, petscii_quote})
        out.push_back(byte);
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

// The byte that prints the cell in quote mode from the state, or -1 where a control code would
// be needed before it: its own code where the reverse flag fits, else the control code whose
// glyph it is.
int quote_code(int state, const target &t)
{
    if (t.tail != no_tail || (!looks_blank(t.s) && colour_of(state) != t.colour))
        return -1;
    const unsigned char c = seq_print_code(t.s, seqlook);
    if (reverse_of(state) == t.s >> 7 && !mci_guard(c))
        return c;
    return quote_mode_code(t.s);
}

// Last position of the logical line holding the position.
int line_end(int position)
{
    int row = row_of(position);
    while (row + 1 < model.rows && model.continues[static_cast<std::size_t>(row) + 1])
        row++;
    return row * screen_columns + last_column;
}

// Whether the model shows blanks from `first` to the end of the logical line holding it. Cells
// glyphor prints blank hold code 32, which is what an insert tests the line's last cell for.
// Where the space shows pixels, deletes and inserts would move them: never so.
bool blank_to_line_end(int first)
{
    if (!seqlook.space_blank)
        return false;
    const int end = line_end(first);
    for (int p = first; p <= end; p++)
        if (model.glyph[static_cast<std::size_t>(p)] != blank_code)
            return false;
    return true;
}

// ---- closing quote mode ----

// How a state in quote mode, with the cursor at `at`, gets out of it before a control code.
//   quote_delete: a quote and a delete, the cursor where it was;
//   quote_back: a quote and cursor left, where the next cell is printed at once;
//   quote_reprint: a quote and cursor left, then the cell printed again;
//   quote_return: at the end of a frame, a return where it does not scroll (between cells the
//   search takes returns as a way across the gap).
enum closing { stay_open = 0, quote_delete, quote_back, quote_reprint, quote_return, closing_kinds };

constexpr int closing_bytes = 2;  // the quote and the delete or cursor left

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

// The cursor where quote mode may be closed, and whether a quote and a delete hold there: worked
// out once for all the states that close there, and only where some state is in quote mode
// (`quoted`).
struct closing_at {
    int at;
    bool deletes;
};

closing_at closing_place(int at, bool quoted = true)
{
    return {at, quoted && quote_delete_holds(at)};
}

// Bytes of closing quote mode at the position, before the cell at `next` (-1 at the end of the
// frame), the state after and where the cursor is then; no_path where it does not hold. States
// with quote mode off stay as they are. Writes the bytes to `out` when it is given.
// quote_reprint walks on over quotes that look different from the state: each is printed by a
// quote, cursor left, its attributes and a quote again, which opens quote mode once more.
int close_quote(int state, closing_at where, int next, closing how, int *after, int *cursor,
                std::vector<unsigned char> *out = nullptr)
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

// ---- the model after printing ----

void show(int position, unsigned char s, int colour)
{
    model.glyph[static_cast<std::size_t>(position)] = static_cast<unsigned char>(glyph_key(s));
    model.colour[static_cast<std::size_t>(position)] = static_cast<signed char>(looks_blank(s) ? unknown : colour);
}

// Printing into a row's last column joins the next row to a row that begins a one-row line.
void note_last_column(int row)
{
    const std::size_t r = static_cast<std::size_t>(row);
    if (row >= plan.lowest_row || model.continues[r] || model.continues[r + 1])
        return;
    model.continues[r + 1] = true;
    model.continues[r + 2] = false;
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

// The tail a tail row's last cells need, given which of them need printing.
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

// The cells of the frame that need printing, in reading order, tails in place of the last cells
// of tail rows.
std::vector<target> cells_to_print()
{
    const int frame_cells = plan.rows * screen_columns;
    std::vector<char> print(static_cast<std::size_t>(frame_cells));
    // As differs(target_at(p)), with everything it reads held here, where the stores to
    // `print` cannot make the compiler fetch it again.
    const unsigned char *codes = &screen[plan.first_cell];
    const unsigned char *hues = &colors[plan.first_cell];
    const unsigned char *glyphs = model.glyph.data();
    const signed char *colours = model.colour.data();
    char *marks = print.data();
    const seq_look shown = seqlook;
    const int blank_cells = plan.blank_first_row ? screen_columns : 0;
    for (int p = 0; p < blank_cells; p++)
        marks[p] = shows_other(glyphs[p], colours[p], blank_code, seq_clear_colour, shown);
    for (int p = blank_cells; p < frame_cells; p++)
        marks[p] = shows_other(glyphs[p], colours[p], codes[p], static_cast<signed char>(hues[p] & 0x0f), shown);
    std::vector<target> list;
    list.reserve(static_cast<std::size_t>(frame_cells));
    for (int row = 0; row < plan.rows; row++) {
        const int row_start = row * screen_columns;
        const int tail = tail_row(row) ? tail_for(row, print) : no_tail;
        const int plain_end = row_start + (tail != no_tail ? last_column : screen_columns);
        // Each position written where the next marked one goes, counted only when marked: no
        // branch to guess wrong where marks are many and scattered.
        std::array<int, screen_columns> marked;
        int count = 0;
        for (int p = row_start; p < plain_end; p++) {
            marked[static_cast<std::size_t>(count)] = p;
            count += marks[p];
        }
        for (int k = 0; k < count; k++)
            list.push_back(target_at(marked[static_cast<std::size_t>(k)]));
        if (tail != no_tail) {
            target t = target_at(plain_end);
            t.tail = tail;
            while (!list.empty() && list.back().position >= tail_start(t))
                list.pop_back();
            list.push_back(t);
        }
    }
    return list;
}

// ---- quote mode and insert mode, opened on purpose ----

constexpr int opening_bytes = 2;    // a quote and a delete
constexpr int inserting_bytes = 2;  // the insert and the control code
constexpr int longest_quoted_gap = 8;  // closing and opening again costs less than more

// Where the cell may be printed with its reversed glyph by opening a mode on purpose, on the
// model as the cells before it leave it.
//   opens_quote_mode: a quote and a delete open quote mode with the cursor where it was; the
//     delete pulls the rest of the logical line left, so the cells after it must be blank. Not
//     in the last column, where the quote would join the next row or scroll.
//   inserts: an insert opens a space for it; it pushes the rest of the line right, so that must
//     be blank from the cell on, and not end at the cell, where the insert would join a row.
struct mode_ways {
    bool opens_quote_mode = false;
    bool inserts = false;
};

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

// Bytes of going on in quote mode from `from` to the cell at `to` by printing the cells between
// again as they show (cursor keys would print as glyphs); no_path where one of them cannot be,
// or they are not on one row.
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

// ---- the search ----

// How a cell is printed from a state with quote mode off: with its reverse and colour codes
// as ever (or quote mode on, where it is on); after a quote and a delete that open quote mode
// where they stand; into the space an insert opens.
enum print_kind : unsigned char { print_as_ever = 0, print_opening_quote_mode, print_inserted };

struct step {
    unsigned char from_state;
    unsigned char how;        // closing
    bool by_return;
    print_kind kind;
};

// The cheapest cost of each state that has one: bit s % 64 of live[s / 64] marks state s.
struct state_costs {
    std::array<int, states> cost;
    std::array<std::uint64_t, 2> live{};
};
static_assert(states <= 128);

bool has(const state_costs &c, int s)
{
    return (c.live[static_cast<std::size_t>(s / 64)] >> (s % 64)) & 1;
}

// Lowers the cost of state s to `value`; false when it already costs no more.
bool lower(state_costs &c, int s, int value)
{
    if (has(c, s) && c.cost[static_cast<std::size_t>(s)] <= value)
        return false;
    c.cost[static_cast<std::size_t>(s)] = value;
    c.live[static_cast<std::size_t>(s / 64)] |= std::uint64_t{1} << (s % 64);
    return true;
}

// Whether some state with a cost has quote mode on: closing it may move the cursor on.
bool in_quote_mode(const state_costs &c)
{
    // The states with quote mode on are the upper half, from attribute_states on.
    static_assert(attribute_states < 64 && states > 64);
    return (c.live[0] >> attribute_states) != 0 || c.live[1] != 0;
}

// Calls f(s) for every state with a cost, in order.
template <typename F>
void each_state(const state_costs &c, F f)
{
    for (std::size_t word = 0; word < c.live.size(); word++)
        for (std::uint64_t bits = c.live[word]; bits != 0; bits &= bits - 1)
            f(static_cast<int>(word * 64) + __builtin_ctzll(bits));
}

// The gaps to a cell from where the cell before left the cursor, and from the cell after that
// (where closing quote mode may leave it).
using gaps_to = std::array<gap, 2>;

gap gap_from(const gaps_to &gaps, int at, int from, int to)
{
    return from == at ? gaps[0] : from == at + 1 ? gaps[1] : gap_between(from, to);
}

struct search {
    // [j][state]: how the cheapest way to the state after cell j came; set where reached
    // (left unset elsewhere: a frame of many cells would spend its time clearing it).
    std::unique_ptr<std::array<step, states>[]> steps;
    std::size_t step_cells = 0;          // cells `steps` has room for
    std::vector<gaps_to> gaps;           // [j]: the gaps to cell j, kept for writing the bytes
    std::array<state_costs, 2> costs;    // [j % 2] before cell j, the other after it
};

// Kept from one frame to the next, so that each frame does not take fresh memory for it.
search search_space;

// Lowers the cost of the state after cell j, noting how it came.
void offer(search &run, std::size_t j, state_costs &next, int after, int total, const step &how)
{
    if (lower(next, after, total))
        run.steps[j][static_cast<std::size_t>(after)] = how;
}

// One transition: from state s, costing `so_far`, with the cursor at `at`, closed as `how`,
// across the gap to t.
void relax(search &run, std::size_t j, int s, int so_far, closing_at where, closing how, const target &t,
           const mode_ways &modes, state_costs &next)
{
    const int at = where.at;
    int open = s;
    int from = at;
    const int close = how == stay_open ? 0 : close_quote(s, where, t.position, how, &open, &from);
    if (close >= no_path)
        return;
    const gap g = gap_from(run.gaps[j], at, from, t.position);
    const unsigned char state = static_cast<unsigned char>(s);
    const unsigned char closing_used = static_cast<unsigned char>(how);
    for (int way = 0; way < 2; way++) {
        int path = way == 0 ? g.move.cost : g.by_return;
        const int entry = way == 0 ? open : state_of(0, colour_of(open));
        const step came = {state, closing_used, way == 1, print_as_ever};
        if (quote_of(entry)) {
            // Quote mode still on: the cells up to t printed as they show, or a return.
            if (quote_code(entry, t) < 0)
                continue;
            if (way == 0)
                path = quoted_gap_cost(entry, from, t.position);
            if (path < no_path)
                offer(run, j, next, is_quote(t.s) ? closed(entry) : entry, so_far + close + path + 1, came);
            continue;
        }
        if (path >= no_path)
            continue;
        const int before = so_far + close + path;
        int after = 0;
        const int cost = print_cost(entry, t, &after);
        if (cost < no_path)
            offer(run, j, next, after, before + cost, came);
        const int recolour = colour_of(entry) != t.colour ? 1 : 0;
        // Quote mode opened with reverse off, where it prints both the cells not reversed and the
        // reversed glyphs; with reverse on it prints nothing that reverse on alone does not.
        if (modes.opens_quote_mode)
            offer(run, j, next, state_of(0, t.colour, 1),
                  before + (reverse_of(entry) != 0 ? 1 : 0) + recolour + opening_bytes + 1,
                  {state, closing_used, way == 1, print_opening_quote_mode});
        if (modes.inserts)
            offer(run, j, next, state_of(reverse_of(entry), t.colour), before + recolour + inserting_bytes,
                  {state, closing_used, way == 1, print_inserted});
    }
}

// Bytes to end the frame (or, `last` false, a part of it) from a state: quote mode closed,
// and a tall picture's cursor taken down to its last row. Sets *how to the closing used.
int ending_cost(int state, int at, bool last, closing *how)
{
    int best = no_path;
    const closing_at where = closing_place(at, quote_of(state));
    for (int h = 0; h < closing_kinds; h++) {
        int after = 0;
        int from = at;
        const int close = close_quote(state, where, -1, static_cast<closing>(h), &after, &from);
        if (close >= no_path || quote_of(after))
            continue;
        const int down = plan.tall && last ? plan.lowest_row - row_of(from) : 0;
        if (close + down < best) {
            best = close + down;
            *how = static_cast<closing>(h);
        }
    }
    return best;
}

// Appends the bytes of the cells printed in the list's order, from the cursor at *cursor, and
// leaves the model and *cursor as they leave the screen; false, with the model as it was, when
// no way was found. `last`: the list ends the frame.
bool encode_list(const std::vector<target> &list, std::vector<unsigned char> &out, int *cursor,
                 bool last = true)
{
    // Forward pass: the cheapest cost of every state after each cell, with the gap paths
    // computed on the logical lines as the cells before have left them.
    screen_model before = model;
    search &run = search_space;
    if (run.step_cells < list.size()) {
        run.steps.reset(new std::array<step, states>[list.size()]);
        run.step_cells = list.size();
    }
    if (run.gaps.size() < list.size())
        run.gaps.resize(list.size());
    run.costs[0].live = {};
    lower(run.costs[0], state_of(model.reverse, model.text_colour), 0);
    int at = *cursor;
    for (std::size_t j = 0; j < list.size(); j++) {
        const target &t = list[j];
        const state_costs &now = run.costs[j % 2];
        state_costs &next = run.costs[(j + 1) % 2];
        next.live = {};
        // With quote mode on a return may be the only way on.
        const bool quoted = in_quote_mode(now);
        // Only a closing of quote mode leaves the cursor one cell on.
        run.gaps[j][0] = gap_between(at, t.position, quoted);
        if (quoted)
            run.gaps[j][1] = gap_between(at + 1, t.position);
        const mode_ways modes = mode_ways_at(t);
        const closing_at where = closing_place(at, quoted);
        each_state(now, [&](int s) {
            // A return between cells is a way across the gap, not a closing.
            const int closings = quote_of(s) ? quote_return : 1;
            for (int how = 0; how < closings; how++)
                relax(run, j, s, now.cost[static_cast<std::size_t>(s)], where, static_cast<closing>(how), t,
                      modes, next);
        });
        show_printed(t);
        at = position_after(t);
    }

    int best = -1;
    int best_cost = no_path;
    closing best_how = stay_open;
    const state_costs &final_costs = run.costs[list.size() % 2];
    each_state(final_costs, [&](int s) {
        closing how = stay_open;
        const int total = final_costs.cost[static_cast<std::size_t>(s)] + ending_cost(s, at, last, &how);
        if (total < best_cost) {
            best_cost = total;
            best = s;
            best_how = how;
        }
    });
    if (best < 0) {
        model = std::move(before);
        return false;
    }
    std::vector<step> chosen(list.size());
    std::vector<int> chosen_after(list.size());
    for (std::size_t j = list.size(); j-- > 0;) {
        chosen[j] = run.steps[j][static_cast<std::size_t>(best)];
        chosen_after[j] = best;
        best = chosen[j].from_state;
    }

    // Backward pass done: write the bytes along the chosen states. Only the closings of quote
    // mode ask the model, as the cells before leave it: it is brought up to there from the model
    // as it was where one comes, and is the forward pass's at the end.
    int state = state_of(before.reverse, before.text_colour);
    screen_model searched = std::move(model);
    model = std::move(before);
    std::size_t shown = 0;  // cells of the list the model shows printed
    const auto show_up_to = [&](std::size_t end) {
        for (; shown < end; shown++)
            show_printed(list[shown]);
    };
    at = *cursor;
    for (std::size_t j = 0; j < list.size(); j++) {
        const target &t = list[j];
        const closing how = static_cast<closing>(chosen[j].how);
        int from = at;
        if (how != stay_open) {
            show_up_to(j);
            close_quote(state, closing_place(at), t.position, how, &state, &from, &out);
        }
        const gap g = gap_from(run.gaps[j], at, from, t.position);
        if (chosen[j].by_return) {
            out.insert(out.end(), static_cast<std::size_t>(g.returns), petscii_return);
            put_move(out, g.after_returns, t.position, g.on);
            state = state_of(0, colour_of(state));
        } else if (quote_of(state)) {
            put_quoted_gap(out, state, from, t.position);
        } else {
            put_move(out, from, t.position, g.move);
        }
        const int after = chosen_after[j];
        if (quote_of(state)) {
            out.push_back(static_cast<unsigned char>(quote_code(state, t)));
            if (is_quote(t.s))
                state = closed(state);
        } else if (chosen[j].kind == print_opening_quote_mode) {
            put_look(out, state, reverse_of(after), t.colour);
            out.insert(out.end(), {petscii_quote, petscii_delete});
            out.push_back(static_cast<unsigned char>(quote_code(after, t)));
            state = after;
        } else if (chosen[j].kind == print_inserted) {
            put_look(out, state, reverse_of(state), t.colour);
            out.push_back(petscii_insert);
            out.push_back(static_cast<unsigned char>(inserted_code(t.s)));
            state = after;
        } else if (t.tail != no_tail) {
            put_tail(out, &state, t);
        } else {
            put_attributes(out, &state, t);
            put_code(out, t.s);
            if (is_quote(t.s))
                state += attribute_states;
        }
        at = position_after(t);
    }
    int from = at;
    if (best_how != stay_open) {
        show_up_to(list.size());
        close_quote(state, closing_place(at), -1, best_how, &state, &from, &out);
    }
    model = std::move(searched);
    if (plan.tall && last) {
        out.insert(out.end(), static_cast<std::size_t>(plan.lowest_row - row_of(from)),
                   petscii_cursor_down);
    }
    *cursor = from;
    model.reverse = reverse_of(state);
    model.text_colour = colour_of(state);
    return true;
}

// ---- the order of a frame's cells ----

// The cells of a list as the tour prices them, one array for each property.
struct tour_cells {
    std::vector<int> position;
    std::vector<int> row;
    std::vector<int> column;
    std::vector<int> reverse;
    std::vector<int> colour;  // -2 where the cell is blank: any text colour prints it
    std::vector<int> up;      // 0 where cursor keys may pass the row above, else no_path
    std::vector<int> down;    // the same for the row below
};

tour_cells cells_of(const std::vector<target> &list)
{
    const std::size_t n = list.size();
    tour_cells c{std::vector<int>(n), std::vector<int>(n), std::vector<int>(n), std::vector<int>(n),
                 std::vector<int>(n), std::vector<int>(n), std::vector<int>(n)};
    for (std::size_t j = 0; j < n; j++) {
        const target &t = list[j];
        const int row = row_of(t.position);
        c.position[j] = t.position;
        c.row[j] = row;
        c.column[j] = column_of(t.position);
        c.reverse[j] = t.s >> 7;
        c.colour[j] = looks_blank(t.s) ? -2 : t.colour;
        c.up[j] = row > 0 ? 0 : no_path;
        c.down[j] = row < plan.lowest_row ? 0 : no_path;
    }
    return c;
}

// The ways by returns to the cells: returns to the start of the cell's row or of the one above
// or below, then cursor keys on rightwards, or from the start of the row below leftwards across
// the row end. Each return lands on the next line start, so the returns from a row to a line
// start below cost the line starts between them: counted here from the top of the screen, and
// the line starts down to the row returned from taken off in price_row. Which of the three rows
// the returns may land on depends on how far below the row returned from the cell is.
struct return_ways {
    std::vector<int> starts_to;    // [row]: line starts from the top row to this one
    std::vector<int> any;          // [j]: landing on the row above the cell's, its own or below
    std::vector<int> own_or_below; // landing on the cell's row or the one below
    std::vector<int> below;        // landing on the row below the cell's
};

return_ways ways_by_return(const tour_cells &c)
{
    const int rows = plan.lowest_row + 1;
    const std::size_t n = c.position.size();
    return_ways w{std::vector<int>(static_cast<std::size_t>(rows)), std::vector<int>(n), std::vector<int>(n),
                  std::vector<int>(n)};
    for (int r = 0, count = 0; r < rows; r++) {
        count += model.continues[static_cast<std::size_t>(r)] ? 0 : 1;
        w.starts_to[static_cast<std::size_t>(r)] = count;
    }
    for (std::size_t j = 0; j < n; j++) {
        const int row = c.row[j];
        const int column = c.column[j];
        // Landing on row `row + d`: the line starts to it, then the cursor keys.
        std::array<int, 3> landing{};
        for (int d = -1; d <= 1; d++) {
            const int at = row + d;
            int &cost = landing[static_cast<std::size_t>(d + 1)];
            cost = no_path;
            if (at < 0 || at >= rows || model.continues[static_cast<std::size_t>(at)])
                continue;
            cost = std::abs(d) + column;
            if (row < plan.lowest_row)
                cost = std::min(cost, std::abs(1 - d) + screen_columns - column);
            cost += w.starts_to[static_cast<std::size_t>(at)];
        }
        w.below[j] = landing[2];
        w.own_or_below[j] = std::min(landing[1], landing[2]);
        w.any[j] = std::min(landing[0], w.own_or_below[j]);
    }
    return w;
}

// Where the cursor leaves a cell (or the start) and the look it leaves behind, as the tour
// prices the way on from there.
struct tour_exit {
    int position;
    int reverse;
    int colour;   // unknown after a blank
    bool quote;   // quote mode is on after it
};

// What the search will roughly pay from an exit to each cell: the way across (cursor keys as
// move_cost counts them: to the row, or to the row above or below it and on across the row
// ends; or returns first), the reverse and colour codes of a change of look, and closing
// quote mode.
void price_row(const tour_exit &from, const return_ways &ways, const tour_cells &c, int *prices)
{
    const int r1 = row_of(from.position);
    const int c1 = column_of(from.position);
    const int returned_from = std::min(r1, plan.lowest_row);
    const int passed = ways.starts_to[static_cast<std::size_t>(returned_from)];
    const int *any = ways.any.data();
    const int *own_or_below = ways.own_or_below.data();
    const int *below = ways.below.data();
    const int *row = c.row.data();
    const int *column = c.column.data();
    const int *up = c.up.data();
    const int *down = c.down.data();
    const int *reverse = c.reverse.data();
    const int *colour = c.colour.data();
    const int *position = c.position.data();
    const int quote = from.quote ? closing_bytes : 0;
    // Held here: the stores to prices cannot make the compiler fetch them again.
    const int from_position = from.position;
    const int from_reverse = from.reverse;
    const int from_colour = from.colour;
    const int n = static_cast<int>(c.position.size());
    for (int j = 0; j < n; j++) {
        const int r2 = row[j];
        const int c2 = column[j];
        int way = std::abs(r2 - r1) + std::abs(c2 - c1);
        way = std::min(way, std::abs(r2 - 1 - r1) + screen_columns + c2 - c1 + up[j]);
        way = std::min(way, std::abs(r2 + 1 - r1) + screen_columns - c2 + c1 + down[j]);
        // The one of the three that the rows allow, picked without a branch (the others made
        // dearer than any way), so that many cells are priced at a time.
        const int rows_down = r2 - returned_from;
        const int by_return = std::min(std::min(below[j] + no_path * (rows_down != 0),
                                                own_or_below[j] + no_path * (rows_down != 1)),
                                       any[j] + no_path * (rows_down < 2));
        way = std::min(way, by_return - passed);
        const int look = (from_reverse != reverse[j] ? 1 : 0) +
                         (colour[j] >= 0 && colour[j] != from_colour ? 1 : 0);
        prices[j] = way + look + (from_position != position[j] ? quote : 0);
    }
}

constexpr std::size_t searched_cells = 4096;  // a tall picture is searched this many cells at a time
constexpr std::size_t toured_cells = 200;     // frames of more cells to print are not toured
constexpr long long sure_saving = 8;  // the tour priced this much below reading order is kept alone

// Whether cell b follows cell a on the screen, so that printing a leaves the cursor on b.
bool follows(const target &a, const target &b)
{
    return a.tail == no_tail && b.tail == no_tail && b.position == a.position + 1;
}

// The cells in the order of a short tour; *sure tells whether the tour's prices put it so far
// below reading order that reading order need not be tried. Cells that follow one another on
// the screen cost nothing between them in any order, so the tour visits each run of them as
// one place, entered at its first cell and left at its last.
std::vector<target> toured(const std::vector<target> &list, bool *sure)
{
    std::vector<std::size_t> run_start;  // index in the list of each run's first cell
    std::vector<target> firsts;
    for (std::size_t k = 0; k < list.size(); k++)
        if (k == 0 || !follows(list[k - 1], list[k])) {
            run_start.push_back(k);
            firsts.push_back(list[k]);
        }
    run_start.push_back(list.size());
    const int n = static_cast<int>(firsts.size());
    const tour_cells cells = cells_of(firsts);
    const return_ways ways = ways_by_return(cells);
    tour_problem p;
    p.count = n;
    p.start.resize(static_cast<std::size_t>(n));
    p.cost.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    price_row({0, model.reverse, model.text_colour, false}, ways, cells, p.start.data());
    for (int i = 0; i < n; i++) {
        const target &from = list[run_start[static_cast<std::size_t>(i) + 1] - 1];
        const tour_exit exit{position_after(from), from.s >> 7, looks_blank(from.s) ? unknown : from.colour,
                             from.tail == no_tail && is_quote(from.s)};
        int *prices = &p.cost[static_cast<std::size_t>(i) * static_cast<std::size_t>(n)];
        price_row(exit, ways, cells, prices);
        prices[i] = no_path;
    }
    const std::vector<int> tour = short_tour(p);
    std::vector<int> reading(tour.size());
    for (std::size_t k = 0; k < reading.size(); k++)
        reading[k] = static_cast<int>(k);
    // A tour that is reading order needs no second encoding either.
    *sure = tour == reading || tour_cost(p, tour) + sure_saving <= tour_cost(p, reading);
    std::vector<target> order;
    order.reserve(list.size());
    for (int k : tour) {
        const std::size_t run = static_cast<std::size_t>(k);
        order.insert(order.end(), list.begin() + static_cast<long>(run_start[run]),
                     list.begin() + static_cast<long>(run_start[run + 1]));
    }
    return order;
}

}  // namespace

void seq_shortest_begin(int rows)
{
    model.rows = rows > screen_rows ? rows : screen_rows;
    const std::size_t cells = static_cast<std::size_t>(model.rows + 1) * screen_columns;
    model.glyph.assign(cells, blank_code);
    model.colour.assign(cells, unknown);
    if (!seqlook.space_blank) {
        // The space's pattern: in the clear's colour on the screen, in the text colour of the
        // moment on the rows a tall picture scrolls in.
        const std::size_t on_screen = static_cast<std::size_t>(screen_rows) * screen_columns;
        std::fill(model.colour.begin(), model.colour.begin() + static_cast<long>(on_screen), seq_clear_colour);
        std::fill(model.colour.begin() + static_cast<long>(on_screen), model.colour.end(), colour_not_known);
    }
    model.continues.assign(static_cast<std::size_t>(model.rows) + 3, false);
    model.reverse = unknown;
    model.text_colour = unknown;
}

void seq_shortest_clear()
{
    const int reverse = model.reverse;
    const int text_colour = seqlook.space_blank ? model.text_colour : seq_clear_colour;
    seq_shortest_begin(model.rows);
    model.reverse = reverse;
    model.text_colour = text_colour;
}

void seq_shortest_forget_state()
{
    model.reverse = unknown;
    model.text_colour = unknown;
}

bool seq_shortest_supported(int rows, bool animation)
{
    return inwidth == screen_columns && rows >= 0 && (!animation || rows <= screen_rows);
}

bool seq_shortest_frame(std::vector<unsigned char> &out, int first, int end, bool blank_first_row)
{
    plan.first_cell = static_cast<long long>(first) * screen_columns;
    plan.rows = end - first;
    plan.blank_first_row = blank_first_row;
    plan.tall = plan.rows > screen_rows;
    plan.lowest_row = model.rows - 1;
    plan.tail_rows = {plan.rows == model.rows ? model.rows - 1 : -1,
                      plan.tall ? plan.rows - screen_rows - 1 : -1};
    const std::vector<target> list = cells_to_print();
    if (list.empty() && !plan.tall)
        return true;
    int cursor = 0;
    if (plan.tall) {
        // In parts, so that the search's table stays small for pictures of thousands of rows.
        for (std::size_t first = 0; first == 0 || first < list.size(); first += searched_cells) {
            const std::size_t end = std::min(list.size(), first + searched_cells);
            const std::vector<target> part(list.begin() + static_cast<long>(first),
                                           list.begin() + static_cast<long>(end));
            if (!encode_list(part, out, &cursor, end == list.size()))
                return false;
        }
        return true;
    }
    // Frames that change most of the screen are printed in reading order, which is then as good
    // as a tour and far quicker to find.
    if (list.size() < 2 || list.size() > toured_cells)
        return encode_list(list, out, &cursor);
    // The tour is a good order but no proven one: unless its prices put it well below reading
    // order, reading order is encoded too and kept where it is not longer.
    bool sure = false;
    const std::vector<target> in_tour_order = toured(list, &sure);
    if (sure)
        return encode_list(in_tour_order, out, &cursor) || encode_list(list, out, &cursor);
    const screen_model before = model;
    std::vector<unsigned char> in_reading_order;
    const bool read = encode_list(list, in_reading_order, &cursor);
    screen_model after_reading = model;
    model = before;
    std::vector<unsigned char> in_tour;
    cursor = 0;
    if (!encode_list(in_tour_order, in_tour, &cursor) || (read && in_reading_order.size() <= in_tour.size())) {
        model = std::move(after_reading);
        out.insert(out.end(), in_reading_order.begin(), in_reading_order.end());
        return read;
    }
    out.insert(out.end(), in_tour.begin(), in_tour.end());
    return true;
}
