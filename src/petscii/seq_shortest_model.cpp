// The model of the C64 screen that the shortest SEQ encoder keeps for the whole stream: what
// every cell shows, which rows the editor has joined into logical lines, and the reverse flag
// and text colour the stream has set.
#include "petscii/seq_shortest.h"

#include <algorithm>

namespace shortest_seq {

screen_model model;
frame_plan plan;

namespace {

// Last position of the logical line holding the position.
int line_end(int position)
{
    int row = row_of(position);
    while (row + 1 < model.rows && model.continues[static_cast<std::size_t>(row) + 1])
        row++;
    return row * screen_columns + last_column;
}

}  // namespace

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

void show(int position, unsigned char s, int colour)
{
    model.glyph[static_cast<std::size_t>(position)] = static_cast<unsigned char>(glyph_key(s));
    model.colour[static_cast<std::size_t>(position)] = static_cast<signed char>(looks_blank(s) ? unknown : colour);
}

void note_last_column(int row)
{
    const std::size_t r = static_cast<std::size_t>(row);
    if (row >= plan.lowest_row || model.continues[r] || model.continues[r + 1])
        return;
    model.continues[r + 1] = true;
    model.continues[r + 2] = false;
}

}  // namespace shortest_seq

using namespace shortest_seq;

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
