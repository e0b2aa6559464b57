#include "petscii/seq_editor.h"

#include <cstddef>
#include <cstring>

#include "petscii/petscii.h"

namespace {

constexpr int last_row = editor_rows - 1;
constexpr int row_end = editor_columns - 1;           // last column of a one-row line
constexpr int long_line_end = 2 * editor_columns - 1;  // last column of a two-row line
constexpr unsigned char space_code = 32;
constexpr unsigned char reverse_bit = 0x80;
constexpr unsigned char start_colour = 14;  // light blue
constexpr unsigned char case_lock = 8;
constexpr unsigned char case_unlock = 9;

// Colour index of each colour control code, or -1: looked up, since every code a stream sends
// that does nothing else is asked about.
struct colour_codes {
    signed char index[256];
};

colour_codes make_colour_codes()
{
    colour_codes c{};
    for (signed char &index : c.index)
        index = -1;
    for (int i = 0; i < petscii_colors; i++)
        c.index[colortopetscii[i]] = static_cast<signed char>(i);
    return c;
}

// colortopetscii is constant-initialised, so it is filled before this table is made.
const colour_codes colour_of_code = make_colour_codes();

unsigned char *line_codes(screen_editor &e)
{
    return &e.codes[editor_cell(e, e.line_row, 0)];
}

unsigned char *line_colours(screen_editor &e)
{
    return &e.colours[editor_cell(e, e.line_row, 0)];
}

void visit(screen_editor &e, int row)
{
    if (row > e.lowest_row)
        e.lowest_row = row;
}

// Writes a cell of the cursor's logical line, noting whether the screen changed.
void put(screen_editor &e, int column, unsigned char code, unsigned char colour)
{
    const int cell = editor_cell(e, e.line_row, column);
    if (e.codes[cell] == code && e.colours[cell] == colour)
        return;
    e.codes[cell] = code;
    e.colours[cell] = colour;
    e.changed = true;
    e.blank = false;
    visit(e, e.line_row + column / editor_columns);
}

// Whether every visible cell is a space of the given colour; remembers a blank screen found.
bool screen_blank_in(screen_editor &e, unsigned char colour)
{
    if (!e.blank) {
        const unsigned char *codes = &e.codes[editor_cell(e, 0, 0)];
        const unsigned char *colours = &e.colours[editor_cell(e, 0, 0)];
        for (int i = 0; i < editor_cells; i++)
            if (codes[i] != space_code || colours[i] != colours[0])
                return false;
        e.blank = true;
        e.blank_colour = colours[0];
    }
    return e.blank_colour == colour;
}

void clear_row(screen_editor &e, int row)
{
    std::memset(&e.codes[editor_cell(e, row, 0)], space_code, editor_columns);
    std::memset(&e.colours[editor_cell(e, row, 0)], e.colour, editor_columns);
}

// Finds the logical line of the cursor's row. column is taken as a column of that row and
// becomes a column of the line.
void locate(screen_editor &e)
{
    int start = e.row;
    while (start > 0 && !e.line_start[start]) {
        e.column += editor_columns;
        start--;
    }
    e.line_row = start;
    e.line_end = row_end;
    for (int r = start + 1; !e.line_start[r]; r++)
        e.line_end += editor_columns;
}

// One row up, the top row to the kept rows; again while the top row continues a line, so a
// joined top line leaves whole. Returns the rows scrolled.
int scroll_up(screen_editor &e)
{
    const bool unchanged = screen_blank_in(e, e.colour);
    int rows = 0;
    do {
        if (e.kept_codes != nullptr && e.scrolled < e.kept_rows) {
            std::memcpy(&e.kept_codes[e.scrolled * editor_columns], &e.codes[editor_cell(e, 0, 0)], editor_columns);
            std::memcpy(&e.kept_colours[e.scrolled * editor_columns], &e.colours[editor_cell(e, 0, 0)], editor_columns);
        }
        e.scrolled++;
        if (!unchanged) {
            if (e.top == editor_spare_rows) {
                std::memmove(e.codes, &e.codes[editor_cell(e, 1, 0)], (editor_rows - 1) * editor_columns);
                std::memmove(e.colours, &e.colours[editor_cell(e, 1, 0)], (editor_rows - 1) * editor_columns);
                e.top = 0;
            } else {
                e.top++;
            }
            clear_row(e, last_row);
        }
        std::memmove(e.line_start, e.line_start + 1, last_row);
        e.line_start[last_row] = true;
        rows++;
    } while (!e.line_start[0]);
    if (!unchanged) {
        e.changed = true;
        e.blank = false;
    }
    visit(e, last_row);
    return rows;
}

// To the first row of the next logical line, scrolling at the bottom.
void next_line(screen_editor &e)
{
    int r = e.row;
    do {
        r++;
        if (r == editor_rows)
            r -= scroll_up(e);
    } while (!e.line_start[r]);
    e.row = r;
    visit(e, r);
    locate(e);
}

// The cursor's one-row line gets the row below it as its second row: the rows below move
// down (the bottom row drops off), or at the bottom the screen scrolls up.
void open_line(screen_editor &e)
{
    int below = e.line_row + 1;
    if (below == editor_rows) {
        const int rows = scroll_up(e);
        e.row -= rows;
        e.line_row -= rows;
        below -= rows;
    } else {
        const int moved = (last_row - below) * editor_columns;
        if (moved > 0 || e.codes[editor_cell(e, below, 0)] != space_code) {
            std::memmove(&e.codes[editor_cell(e, below + 1, 0)], &e.codes[editor_cell(e, below, 0)], moved);
            std::memmove(&e.colours[editor_cell(e, below + 1, 0)], &e.colours[editor_cell(e, below, 0)], moved);
        }
        std::memmove(e.line_start + below + 1, e.line_start + below, last_row - below);
        e.changed = true;
        e.blank = false;
        visit(e, last_row);
    }
    clear_row(e, below);
    e.line_start[below] = false;
    e.line_end = long_line_end;
}

// The cursor moves on after a printed cell; past the end of a one-row line the row below
// joins it.
void advance(screen_editor &e)
{
    if ((e.column == row_end || e.column == long_line_end) && e.row < editor_rows)
        e.row++;
    e.column++;
    if (e.column <= e.line_end)
        return;
    if (e.line_end == long_line_end) {
        e.row--;
        next_line(e);
        e.column = 0;
        return;
    }
    if (e.row == editor_rows)
        e.row -= scroll_up(e);
    e.line_start[e.row] = false;
    e.line_start[e.row + 1] = true;
    e.line_end += editor_columns;
    e.line_row = e.row;
    while (e.line_row > 0 && !e.line_start[e.line_row])
        e.line_row--;
    visit(e, e.row);
}

void print_cell(screen_editor &e, unsigned char code)
{
    if (e.inserts > 0)
        e.inserts--;
    put(e, e.column, code, e.colour);
    advance(e);
}

// A control code in quote or insert mode shows as its reversed glyph.
void print_control(screen_editor &e, unsigned char code)
{
    print_cell(e, petsciitoscreen[code]);
}

// To the end of the previous logical line; false at the top-left corner.
bool back_line(screen_editor &e)
{
    if (e.row == 0)
        return false;
    e.row--;
    e.column = 0;
    locate(e);
    e.column = e.line_end;
    return true;
}

void cursor_left(screen_editor &e)
{
    if (e.column == 0) {
        (void)back_line(e);
        return;
    }
    if (e.column == editor_columns)
        e.row--;
    e.column--;
}

void cursor_right(screen_editor &e)
{
    const int old = e.column;
    if ((old == row_end || old == long_line_end) && e.row < editor_rows)
        e.row++;
    e.column++;
    if (old < e.line_end)
        return;
    e.row--;
    next_line(e);
    e.column = 0;
}

void cursor_down(screen_editor &e)
{
    if (e.column + editor_columns <= e.line_end) {
        e.column += editor_columns;
        e.row++;
        visit(e, e.row);
        return;
    }
    e.column %= editor_columns;
    next_line(e);
}

void cursor_up(screen_editor &e)
{
    if (e.row == 0)
        return;
    e.row--;
    if (e.column >= editor_columns) {
        e.column -= editor_columns;
        return;
    }
    locate(e);
}

// Delete: the rest of the logical line moves one cell left over the cell before the cursor.
void delete_left(screen_editor &e)
{
    if (e.column == 0) {
        if (back_line(e))
            put(e, e.line_end, space_code, e.colour);
        return;
    }
    if (e.column == editor_columns)
        e.row--;
    e.column--;
    unsigned char *codes = line_codes(e);
    unsigned char *colours = line_colours(e);
    for (int x = e.column; x < e.line_end; x++)
        put(e, x, codes[x + 1], colours[x + 1]);
    put(e, e.line_end, space_code, e.colour);
}

// Insert: the rest of the logical line moves one cell right and a space opens at the cursor.
// A full line of one row first gets a second row; a full line of two rows stays as it is.
void insert_space(screen_editor &e)
{
    if (line_codes(e)[e.line_end] != space_code || e.column == e.line_end) {
        if (e.line_end == long_line_end)
            return;
        open_line(e);
    }
    unsigned char *codes = line_codes(e);
    unsigned char *colours = line_colours(e);
    for (int x = e.line_end; x > e.column; x--)
        put(e, x, codes[x - 1], colours[x - 1]);
    put(e, e.column, space_code, e.colour);
    e.inserts++;
}

void home(screen_editor &e)
{
    e.row = 0;
    e.column = 0;
    locate(e);
}

void clear_screen(screen_editor &e)
{
    if (!screen_blank_in(e, e.colour)) {
        for (int r = 0; r < editor_rows; r++)
            clear_row(e, r);
        e.changed = true;
        e.blank = true;
        e.blank_colour = e.colour;
        visit(e, last_row);
    }
    for (bool &start : e.line_start)
        start = true;
    home(e);
}

void end_line(screen_editor &e)
{
    e.quote = false;
    e.inserts = 0;
    e.reverse = false;
    next_line(e);
    e.column = 0;
}

// Colour and case codes; the other codes do nothing.
void set_mode(screen_editor &e, unsigned char code)
{
    const signed char colour = colour_of_code.index[code];
    if (colour >= 0)
        e.colour = static_cast<unsigned char>(colour);
    else if (code == petscii_lower_case)
        e.charset = 1;
    else if (code == petscii_upper_case)
        e.charset = 0;
    else if (code == case_lock)
        e.case_locked = true;
    else if (code == case_unlock)
        e.case_locked = false;
}

void print_unshifted_control(screen_editor &e, unsigned char code)
{
    if (e.inserts > 0) {
        print_control(e, code);
        return;
    }
    if (code == petscii_delete) {
        delete_left(e);
        return;
    }
    if (e.quote) {
        print_control(e, code);
        return;
    }
    switch (code) {
    case petscii_reverse_on:
        e.reverse = true;
        break;
    case petscii_home:
        home(e);
        break;
    case petscii_cursor_right:
        cursor_right(e);
        break;
    case petscii_cursor_down:
        cursor_down(e);
        break;
    default:
        set_mode(e, code);
        break;
    }
}

void print_shifted_control(screen_editor &e, unsigned char code)
{
    if (e.quote) {
        print_control(e, code);
        return;
    }
    if (code == petscii_insert) {
        insert_space(e);
        return;
    }
    if (e.inserts > 0) {
        print_control(e, code);
        return;
    }
    switch (code) {
    case petscii_cursor_up:
        cursor_up(e);
        break;
    case petscii_reverse_off:
        e.reverse = false;
        break;
    case petscii_cursor_left:
        cursor_left(e);
        break;
    case petscii_clear:
        clear_screen(e);
        break;
    default:
        set_mode(e, code);
        break;
    }
}

bool printable(unsigned char code)
{
    return (code & 0x7f) >= petscii_space;
}

}  // namespace

void editor_start(screen_editor &e)
{
    // The state after the two buffers zeroed, the buffers filled once each.
    static_assert(offsetof(screen_editor, top) == sizeof e.codes + sizeof e.colours);
    std::memset(&e.top, 0, sizeof e - offsetof(screen_editor, top));
    e.colour = start_colour;
    e.blank_colour = start_colour;
    std::memset(e.codes, space_code, sizeof e.codes);
    std::memset(e.colours, start_colour, sizeof e.colours);
    e.blank = true;
    clear_screen(e);
    e.changed = false;
}

std::size_t editor_print_plain(screen_editor &e, const unsigned char *codes, std::size_t count)
{
    if (e.inserts > 0)
        return 0;
    // Up to the last cell of the row: from there on the cursor's move is advance()'s.
    const int stop = e.column - e.column % editor_columns + row_end;
    const unsigned char reverse = e.reverse ? reverse_bit : 0;
    unsigned char *line = line_codes(e);
    unsigned char *colours = line_colours(e);
    bool changed = false;
    std::size_t i = 0;
    for (; i < count && e.column < stop; i++) {
        const unsigned char code = codes[i];
        if (!printable(code) || code == petscii_quote)
            break;
        const unsigned char glyph = petsciitoscreen[code] | reverse;
        if (line[e.column] != glyph || colours[e.column] != e.colour) {
            line[e.column] = glyph;
            colours[e.column] = e.colour;
            changed = true;
        }
        e.column++;
    }
    if (changed) {
        e.changed = true;
        e.blank = false;
        visit(e, e.row);
    }
    return i;
}

bool editor_homes(const screen_editor &e, unsigned char code)
{
    if (code == petscii_home)
        return e.inserts == 0 && !e.quote;
    return code == petscii_clear && e.inserts == 0 && !e.quote;
}

void editor_print(screen_editor &e, unsigned char code)
{
    if (code == petscii_return || code == petscii_shifted_return) {
        end_line(e);
        return;
    }
    if (printable(code)) {
        if (code == petscii_quote)
            e.quote = !e.quote;
        const unsigned char glyph = petsciitoscreen[code];
        print_cell(e, e.reverse ? glyph | reverse_bit : glyph);
    } else if (code < 128) {
        print_unshifted_control(e, code);
    } else {
        print_shifted_control(e, code);
    }
    if (e.inserts > 0)
        e.quote = false;
}
