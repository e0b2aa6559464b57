// The SEQ line encoder: store rows to the PETSCII bytes that make the C64's screen editor draw
// them. It mirrors the editor's state (reverse flag, text colour, which rows are joined into
// one 80-column logical line) so that a control code is written only when that state changes.
#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"

namespace {

// Process-wide encoder state, kept from one call to the next. The tables grow to the tallest
// call, so a picture of any height stays inside them.
std::vector<int> linelen;   // [k]: length of the logical line beginning at the call's row k
std::vector<int> linelink;  // [k]: 1 when the call's row k continues the logical line above
std::vector<int> crstack;   // deferred line ends, oldest first (line_end_* kinds)
int crstackptr = 0;         // entries of crstack in use

// Kinds of deferred line end.
constexpr int line_end_return = 0;     // 13
constexpr int line_end_return_up = 1;  // 13, 145: from the first row of a joined pair
// line_end_cursor + x: from column x of the first row of a joined pair to the start of its
// second row by cursor keys, where a return would leave the frame (and scroll at the bottom).
constexpr int line_end_cursor = 2;

constexpr int state_none = -1;           // R and C before the call has written anything

struct encoder {
    std::vector<unsigned char> &out;
    int first;
    int end;
    int frame;
    int width;
    seq_look look;          // how the codes look where the stream is shown
    long long previous;     // cells back to the same cell one frame earlier
    bool bottom_cell;       // the call's bottom-right cell needs the no-scroll sequence
    bool at_screen_bottom;  // the call's last row stands on the screen's last row
    int reverse = state_none;
    int colour = state_none;
};

struct cell {
    unsigned char s;       // screen code
    int colour;            // colour index
    unsigned char c;       // PETSCII code printing the glyph
    int rev;               // 1 for reverse video
};

cell read_cell(const encoder &e, long long index)
{
    const unsigned char s = screen[index];
    return {s, colors[index] & 0x0f, seq_print_code(s, e.look), s >> 7};
}

bool unchanged(const encoder &e, long long index)
{
    return e.frame > 0 && screen[index] == screen[index - e.previous] &&
           (colors[index] & 0x0f) == (colors[index - e.previous] & 0x0f);
}

void put(encoder &e, unsigned char byte)
{
    e.out.push_back(byte);
}

void push_line_end(int kind)
{
    if (static_cast<std::size_t>(crstackptr) == crstack.size())
        crstack.push_back(kind);
    else
        crstack[crstackptr] = kind;
    crstackptr++;
}

void write_line_end(encoder &e, int kind)
{
    if (kind == line_end_return) {
        put(e, petscii_return);
    } else if (kind == line_end_return_up) {
        put(e, petscii_return);
        put(e, petscii_cursor_up);
    } else {
        // Right to the end of the row and on, or down a row and left to its first column.
        const int column = kind - line_end_cursor;
        if (e.width - column <= 1 + column) {
            for (int i = column; i < e.width; i++)
                put(e, petscii_cursor_right);
        } else {
            put(e, petscii_cursor_down);
            for (int i = 0; i < column; i++)
                put(e, petscii_cursor_left);
        }
    }
}

void write_line_ends(encoder &e)
{
    for (int i = 0; i < crstackptr; i++)
        write_line_end(e, crstack[i]);
    crstackptr = 0;
}

// Nearly every cell finds no line end pending: that test is the whole cost then.
void flush(encoder &e)
{
    if (crstackptr > 0)
        write_line_ends(e);
}

// All deferred line ends but the newest, which stays pending.
void flush_all_but_last(encoder &e)
{
    if (crstackptr < 2)
        return;
    for (int i = 0; i < crstackptr - 1; i++)
        write_line_end(e, crstack[i]);
    crstack[0] = crstack[crstackptr - 1];
    crstackptr = 1;
}

void set_reverse(encoder &e, int rev)
{
    if (rev == e.reverse)
        return;
    flush(e);
    put(e, rev ? petscii_reverse_on : petscii_reverse_off);
    e.reverse = rev;
}

void set_colour(encoder &e, int colour)
{
    if (colour == e.colour)
        return;
    put(e, colortopetscii[colour]);
    e.colour = colour;
}

// Printing into the last column of a row that begins a one-row logical line makes the editor
// join the next row to it; the row after that then begins a logical line of its own.
void note_last_column_printed(const encoder &e, int k)
{
    if (linelink[k] != 0 || linelen[k] != e.width)
        return;
    linelen[k] = 2 * e.width;
    linelink[k + 1] = 1;
    linelen[k + 1] = e.width;
    linelink[k + 2] = 0;
}

// Attributes for a cell printed inside the last-cell sequences, where the editor would draw
// it with the last cell's reverse and colour. A blank shows no colour.
void set_attributes_for(encoder &e, const cell &n)
{
    set_reverse(e, n.rev);
    if (!seq_blank(n.s, e.look))
        set_colour(e, n.colour);
}

// A quote: the first enters quote mode, the second leaves it, then step back, turn reverse
// off, overwrite the second quote with a space and step back again. The next cell is blanked.
void write_quote_sequence(encoder &e)
{
    for (unsigned char byte : {petscii_quote, petscii_quote, petscii_cursor_left,
                               petscii_reverse_off, petscii_space, petscii_cursor_left})
        put(e, byte);
    e.reverse = 0;
}

// The last cell's code printed one column before the last, which stays blank. A quote is
// printed, deleted again (delete works in quote mode) and printed once more to close it.
void write_early(encoder &e, unsigned char c)
{
    if (c != petscii_quote) {
        put(e, c);
        return;
    }
    put(e, petscii_quote);
    put(e, petscii_delete);
    put(e, petscii_quote);
}

// The last cells of a row ending in quotes of different reverse state or colour, which one
// opening and closing pair cannot print: free the last column, print the run of quotes and the
// last cell one column early, then insert before them and print the cell left of the run.
// False, with nothing written, when the whole row up to the last cell is quotes.
bool write_shifted_tail(encoder &e, long long index)
{
    const cell last = read_cell(e, index);
    const long long row_start = index - (e.width - 1);
    int j = e.width - 2;
    while (j >= 0 && read_cell(e, row_start + j).c == petscii_quote)
        j--;
    if (j < 0)
        return false;
    put(e, petscii_delete);
    for (int column = e.width - 2; column > j; column--)
        put(e, petscii_cursor_left);
    for (int column = j + 1; column < e.width - 1; column++) {
        set_attributes_for(e, read_cell(e, row_start + column));
        write_quote_sequence(e);
    }
    set_attributes_for(e, last);
    write_early(e, last.c);  // the real code: the old cell is gone even when it was unchanged
    for (int column = e.width - 1; column > j; column--)
        put(e, petscii_cursor_left);
    const cell m = read_cell(e, row_start + j);
    set_attributes_for(e, m);
    put(e, petscii_insert);
    put(e, m.c);
    return true;
}

// The last cell of a row without moving the cursor on (below the screen, or into a joined
// row): delete steps back and frees the last column, the cell is printed one column early, and
// an insert pushes it into place. The neighbour the insert overwrote is printed again with its
// own code and attributes. A quote cannot be printed with the cursor staying inside the row
// unless quote mode is on already, so quotes are printed as pairs whose second half closes it.
void write_last_cells(encoder &e, long long index, const cell &last, bool last_unchanged)
{
    flush(e);
    if (e.width >= 3) {
        const cell n = read_cell(e, index - 1);
        const cell m = read_cell(e, index - 2);
        if (n.c == petscii_quote && m.c == petscii_quote &&
            (n.rev != m.rev || n.colour != m.colour) && write_shifted_tail(e, index))
            return;
    }
    put(e, petscii_delete);
    if (last_unchanged) {
        put(e, petscii_cursor_right);  // the delete moved the old cell left; the insert puts it back
    } else {
        write_early(e, last.c);
    }
    put(e, petscii_cursor_left);
    const cell n = read_cell(e, index - 1);
    if (n.c != petscii_quote || e.width < 3) {
        set_attributes_for(e, n);
        put(e, petscii_insert);
        put(e, n.c);
        return;
    }
    // A quote beside the last cell: shift both from one column further left, print an opening
    // and a closing quote there, then print the cell before them again.
    put(e, petscii_cursor_left);
    set_attributes_for(e, n);
    put(e, petscii_insert);
    put(e, petscii_quote);
    put(e, petscii_quote);
    const cell m = read_cell(e, index - 2);
    if (m.c == petscii_quote)
        return;
    put(e, petscii_cursor_left);
    put(e, petscii_cursor_left);
    set_attributes_for(e, m);
    put(e, m.c);
}

bool tail_unchanged(const encoder &e, long long index, int x)
{
    for (int i = x; i < e.width; i++)
        if (!unchanged(e, index + (i - x)))
            return false;
    return true;
}

// Whether a cell of row r shows what the clear left there: a space, in the clear's colour where
// the space shows pixels. Rows that scroll onto the screen take the text colour of the moment.
bool shows_cleared(const encoder &e, long long index, int r)
{
    return screen[index] == space_screen_code &&
           (e.look.space_blank || (r < screen_rows && (colors[index] & 0x0f) == seq_clear_colour));
}

bool tail_blank(const encoder &e, long long index, int r, int x)
{
    for (int i = x; i < e.width; i++)
        if (!shows_cleared(e, index + (i - x), r))
            return false;
    return true;
}

void skip_tail(encoder &e, int r, int k, int x)
{
    const bool last_row = r == e.end - 1;
    if (animframes != 0 && last_row)
        return;
    if (linelen[k] == 2 * e.width) {
        // A return from the pair's first row goes below its second row: below the frame, and
        // off the screen at its bottom.
        if (k == e.end - e.first - 2 && e.at_screen_bottom) {
            push_line_end(line_end_cursor + x);
            return;
        }
        push_line_end(line_end_return_up);
    } else {
        push_line_end(line_end_return);
    }
    e.reverse = 0;
}

void prepare_tables(const encoder &e)
{
    const std::size_t rows = static_cast<std::size_t>(e.end - e.first) + 2;
    if (e.frame == 0) {
        linelen.assign(rows, e.width);
        linelink.assign(rows, 0);
    } else if (linelen.size() < rows) {
        linelen.resize(rows, e.width);
        linelink.resize(rows, 0);
    }
}

}  // namespace

void seq_drop_line_ends()
{
    crstackptr = 0;
}

void seq_defer_return()
{
    push_line_end(line_end_return);
}

int save_seq_lines(std::vector<unsigned char> &out, int first, int end, int frame)
{
    if (inwidth < 1 || end <= first)
        return 0;
    const bool animation = animframes != 0;
    const bool at_bottom = animation ? inheight >= screen_rows
                                     : end == inheight && inheight >= screen_rows;
    // The last-cell sequences need a cell left of the last one.
    encoder e{out, first, end, frame, inwidth, seqlook, static_cast<long long>(inwidth) * inheight,
              (animation || at_bottom) && inwidth >= 2, at_bottom};
    prepare_tables(e);

    bool force_next = false;  // the quote sequence blanked the next cell: print it again
    for (int r = first; r < end; r++) {
        const int k = r - first;
        const bool last_row = r == end - 1;
        // The last cells of the call's last row, and of the row that will stand just above
        // the screen when a tall picture has been drawn, are printed without moving on: a
        // joined row at the top of the screen makes the editor scroll it away with its partner.
        const bool no_join = (e.bottom_cell && last_row) ||
                             (!animation && inheight > screen_rows && inwidth >= 2 &&
                              r == inheight - screen_rows - 1 && linelink[k] == 0);
        bool deferred_quote = false;  // the quote left of the row's last cell waits for it
        const long long row_index = static_cast<long long>(r) * e.width;
        for (int x = 0; x < e.width; x++) {
            const long long index = row_index + x;
            cell now = read_cell(e, index);
            const bool forced = force_next;
            force_next = false;
            const bool same = !forced && unchanged(e, index);
            if (same)
                now.c = petscii_cursor_right;

            if (no_join && x == e.width - 1 &&
                (animation || !shows_cleared(e, index, r) || deferred_quote)) {
                set_reverse(e, now.rev);
                set_colour(e, now.colour);
                write_last_cells(e, index, now, same);
                if (last_row)
                    return 0;
                push_line_end(line_end_return);
                e.reverse = 0;
                break;
            }
            set_reverse(e, now.rev);
            set_colour(e, now.colour);
            if (frame > 0 && !forced && tail_unchanged(e, index, x)) {
                skip_tail(e, r, k, x);
                break;
            }
            if (frame == 0 && !forced && tail_blank(e, index, r, x)) {
                skip_tail(e, r, k, x);
                break;
            }
            if (now.c == petscii_quote) {
                if (no_join && x == e.width - 2) {
                    // Its second quote would land in the last cell: that cell's sequence
                    // prints this one.
                    flush(e);
                    put(e, petscii_cursor_right);
                    deferred_quote = true;
                    continue;
                }
                flush(e);
                write_quote_sequence(e);
                if (x >= e.width - 2)
                    note_last_column_printed(e, k);
                // The space it left shows: in later frames, or in the text colour.
                force_next = frame > 0 || !e.look.space_blank;
                continue;
            }
            flush(e);
            put(e, now.c);
            if (usemci == 1 && (now.c == 92 || now.c == 64))
                put(e, inchar == 1 ? petscii_lower_case : petscii_upper_case);
            if (x == e.width - 1 && !same)
                note_last_column_printed(e, k);
        }
    }
    // A quote in the last column blanked the cell below the picture in its colour: where the
    // space shows, that cell shows the clear's colour again.
    if (force_next && !animation && end == inheight) {
        set_colour(e, seq_clear_colour);
        put(e, petscii_space);
    }
    // A picture taller than the screen scrolls; it shows its last rows only once the cursor
    // has gone down to its last row.
    if (!animation && end == inheight && inheight > screen_rows)
        flush_all_but_last(e);
    return 0;
}
