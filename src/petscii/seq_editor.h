// A model of the C64 screen editor's printing path: what CHROUT does with each byte on the
// 40 x 25 text screen, with its logical lines of one or two rows, quote and insert mode.
// --play-seq runs streams through it; the tests hold it against the real KERNAL.
#pragma once

#include <cstddef>

constexpr int editor_rows = 25;
constexpr int editor_columns = 40;
constexpr int editor_cells = editor_rows * editor_columns;
// Scrolls move the window over these spare rows instead of moving the cells; one spare row
// more lies below the window, so a logical line never runs off the buffer.
constexpr int editor_spare_rows = 512;
constexpr int editor_buffer_rows = editor_rows + editor_spare_rows + 1;

struct screen_editor {
    unsigned char codes[editor_buffer_rows * editor_columns];    // screen memory
    unsigned char colours[editor_buffer_rows * editor_columns];  // colour memory, 0-15
    int top;                           // buffer row that shows as screen row 0
    bool line_start[editor_rows + 1];  // the row begins a logical line; the 26th is always set
    int row;                           // physical cursor row, 0-24
    int column;                        // cursor column in its logical line, 0-79
    int line_row;                      // first row of the cursor's logical line
    int line_end;                      // last column of that line: 39, or 79 for two rows
    bool quote;                        // quote mode
    unsigned char inserts;             // spaces opened by insert still to fill, a byte wide
    bool reverse;
    unsigned char colour;              // text colour
    int charset;                       // 0 upper case/graphics, 1 lower/upper case
    bool case_locked;                  // set by 8, cleared by 9

    // What the player reads.
    bool changed;          // some cell took a new value since the player last cleared this
    int lowest_row;        // lowest row changed or visited since the player last reset it
    bool blank;            // known: every cell a space of colour blank_colour
    unsigned char blank_colour;
    long long scrolled;    // rows that left the top since the player last reset it
    // Rows that leave the top are copied here while scrolled is below kept_rows.
    unsigned char *kept_codes;
    unsigned char *kept_colours;
    long long kept_rows;
};

// The state after power-on and a clear screen: home, light blue, upper case, no modes.
void editor_start(screen_editor &e);

// What CHROUT does with one byte.
void editor_print(screen_editor &e, unsigned char code);

// The same for a run of printable codes other than the quote, as far as it goes without
// leaving the cursor's row or filling an inserted space; returns the bytes printed.
std::size_t editor_print_plain(screen_editor &e, const unsigned char *codes, std::size_t count);

// True when the byte would home the cursor (19) or clear the screen (147) rather than print
// as a reversed glyph in quote or insert mode.
bool editor_homes(const screen_editor &e, unsigned char code);

// The cell at screen row, column (0-24, 0-39).
inline int editor_cell(const screen_editor &e, int row, int column)
{
    return (e.top + row) * editor_columns + column;
}
