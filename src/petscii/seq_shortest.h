// What the files of the shortest SEQ encoder (--shortest) share: the model of the C64 screen it
// keeps from frame to frame, the plan of the frame in hand, the states of its search and the
// cells it prints. Only the encoder's own files include it; the rest of glyphor calls the
// seq_shortest_* operations of petscii/petscii.h.
#pragma once

#include <array>
#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"

namespace shortest_seq {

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

// The encoder's model, kept from one frame to the next (seq_shortest_model.cpp).
extern screen_model model;

inline int glyph_key(unsigned char s)
{
    return seq_glyph_key(s, seqlook);
}

inline bool looks_blank(unsigned char s)
{
    return seq_blank(s, seqlook);
}

inline bool is_quote(unsigned char s)
{
    return screentopetscii[s] == petscii_quote;
}

inline bool mci_guard(unsigned char c)
{
    return usemci == 1 && (c == 92 || c == 64);
}

// ---- states of the dynamic programme: reverse flag (unknown, 0, 1) x text colour x quote ----

constexpr int colour_states = petscii_colors + 1;
constexpr int attribute_states = 3 * colour_states;
constexpr int states = 2 * attribute_states;

inline int state_of(int reverse, int colour, int quote = 0)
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

inline constexpr std::array<state_look, states> state_looks = make_state_looks();

inline int reverse_of(int state)
{
    return state_looks[static_cast<std::size_t>(state)].reverse;
}

inline int colour_of(int state)
{
    return state_looks[static_cast<std::size_t>(state)].colour;
}

inline bool quote_of(int state)
{
    return state >= attribute_states;
}

inline int closed(int state)
{
    return state % attribute_states;
}

// ---- the frame: where cells are and where the cursor may go ----

inline int row_of(int position)
{
    return position / screen_columns;
}

inline int column_of(int position)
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

// The frame being encoded, set by seq_shortest_frame.
extern frame_plan plan;

inline bool tail_row(int row)
{
    return row == plan.tail_rows[0] || row == plan.tail_rows[1];
}

// Where a return from this row lands: the start of the next logical line.
inline int next_line_start(int row)
{
    if (!model.continues[static_cast<std::size_t>(row)] &&
        model.continues[static_cast<std::size_t>(row) + 1])
        return row + 2;
    return row + 1;
}

// ---- the cells ----

struct target {
    int position;
    unsigned char s;   // screen code
    int colour;        // colour index
    int tail = 0;      // a tail_kind for the last cells of a tail row, else 0
};

inline target target_at(int position)
{
    if (plan.blank_first_row && row_of(position) == 0)
        return {position, blank_code, seq_clear_colour};
    const long long index = plan.first_cell + position;
    return {position, screen[index], colors[index] & 0x0f};
}

// Whether a cell that shows glyph key `glyph` in `colour` shows something else than screen code
// s in colour `hue`: the colour counts unless it is unknown, which it is only where the glyph is
// blank. Without branches, so that a frame is compared many cells at a time.
inline bool shows_other(unsigned char glyph, signed char colour, unsigned char s, signed char hue,
                        seq_look shown)
{
    return (glyph != seq_glyph_key(s, shown)) | ((colour != hue) & (colour != unknown));
}

inline bool differs(const target &t)
{
    const std::size_t p = static_cast<std::size_t>(t.position);
    return shows_other(model.glyph[p], model.colour[p], t.s, static_cast<signed char>(t.colour), seqlook);
}

// ---- cursor keys and the codes of a cell (seq_shortest_codes.cpp) ----

// Bytes of cursor keys from one position to another, and how: vertically to row `via`, then
// right or left along the rows. A tall picture only goes forward (rows above the screen are
// gone), never down past its lowest row; the screen never below its bottom row.
struct cursor_path {
    int cost = no_path;
    int via = 0;
};

cursor_path move_path(int from, int to);
void put_move(std::vector<unsigned char> &out, int from, int to, const cursor_path &path);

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
gap gap_between(int from, int to, bool all_ways = true);

// Bytes of the reverse and colour codes that make a cell print as it should, and the state
// after printing it (quote mode off: these are control codes).
int attribute_cost(int state, const target &t, int *after);
// Bytes of printing screen code s, with the case code after it that keeps an MCI command
// character from being taken for one.
inline int code_cost(unsigned char s)
{
    return 1 + (mci_guard(seq_print_code(s, seqlook)) ? 1 : 0);
}
// The reverse and colour codes that take the state to this reverse flag and colour.
void put_look(std::vector<unsigned char> &out, int state, int reverse, int colour);
// The codes attribute_cost counts for the cell (no colour for a blank), and the state after.
void put_attributes(std::vector<unsigned char> &out, int *state, const target &t);
void put_code(std::vector<unsigned char> &out, unsigned char s);
// A quote printed where it must not leave quote mode on: printed, taken back, printed again.
void put_closed_code(std::vector<unsigned char> &out, unsigned char s);

// ---- the last cells of the rows where the cursor must not move on (seq_shortest_tails.cpp) ----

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

// The first cell a tail prints.
int tail_start(const target &t);
// The tail a tail row's last cells need, given which of them need printing.
int tail_for(int row, const std::vector<char> &print);
// Bytes of printing the cell from a state with quote mode off, and the state after it.
int print_cost(int state, const target &t, int *after);
// Cursor position after a cell is printed.
int position_after(const target &t);
void put_tail(std::vector<unsigned char> &out, int *state, const target &t);
// The model after the cell is printed: the cells it shows, and the rows it joins.
void show_printed(const target &t);

// ---- the model after printing (seq_shortest_model.cpp) ----

// Whether the model shows blanks from `first` to the end of the logical line holding it. Cells
// glyphor prints blank hold code 32, which is what an insert tests the line's last cell for.
// Where the space shows pixels, deletes and inserts would move them: never so.
bool blank_to_line_end(int first);
void show(int position, unsigned char s, int colour);
// Printing into a row's last column joins the next row to a row that begins a one-row line.
void note_last_column(int row);

// ---- quote mode: closed before a control code, opened on purpose (seq_shortest_quotes.cpp) ----

// The byte that prints the cell in quote mode from the state, or -1 where a control code would
// be needed before it: its own code where the reverse flag fits, else the control code whose
// glyph it is.
int quote_code(int state, const target &t);

// How a state in quote mode, with the cursor at `at`, gets out of it before a control code.
//   quote_delete: a quote and a delete, the cursor where it was;
//   quote_back: a quote and cursor left, where the next cell is printed at once;
//   quote_reprint: a quote and cursor left, then the cell printed again;
//   quote_return: at the end of a frame, a return where it does not scroll (between cells the
//   search takes returns as a way across the gap).
enum closing { stay_open = 0, quote_delete, quote_back, quote_reprint, quote_return, closing_kinds };

constexpr int closing_bytes = 2;  // the quote and the delete or cursor left

// The cursor where quote mode may be closed, and whether a quote and a delete hold there: worked
// out once for all the states that close there, and only where some state is in quote mode
// (`quoted`).
struct closing_at {
    int at;
    bool deletes;
};

closing_at closing_place(int at, bool quoted = true);

// Bytes of closing quote mode at the position, before the cell at `next` (-1 at the end of the
// frame), the state after and where the cursor is then; no_path where it does not hold. States
// with quote mode off stay as they are. Writes the bytes to `out` when it is given.
// quote_reprint walks on over quotes that look different from the state: each is printed by a
// quote, cursor left, its attributes and a quote again, which opens quote mode once more.
int close_quote(int state, closing_at where, int next, closing how, int *after, int *cursor,
                std::vector<unsigned char> *out = nullptr);

constexpr int opening_bytes = 2;    // a quote and a delete
constexpr int inserting_bytes = 2;  // the insert and the control code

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

mode_ways mode_ways_at(const target &t);

// Bytes of going on in quote mode from `from` to the cell at `to` by printing the cells between
// again as they show (cursor keys would print as glyphs); no_path where one of them cannot be,
// or they are not on one row.
int quoted_gap_cost(int state, int from, int to);
void put_quoted_gap(std::vector<unsigned char> &out, int state, int from, int to);

// ---- the search (seq_shortest_search.cpp) and the order of the cells (seq_shortest_order.cpp) ----

// Appends the bytes of the cells printed in the list's order, from the cursor at *cursor, and
// leaves the model and *cursor as they leave the screen; false, with the model as it was, when
// no way was found. `last`: the list ends the frame.
bool encode_list(const std::vector<target> &list, std::vector<unsigned char> &out, int *cursor,
                 bool last = true);

// The cells in the order of a short tour; *sure tells whether the tour's prices put it so far
// below reading order that reading order need not be tried. Cells that follow one another on
// the screen cost nothing between them in any order, so the tour visits each run of them as
// one place, entered at its first cell and left at its last.
std::vector<target> toured(const std::vector<target> &list, bool *sure);

}  // namespace shortest_seq
