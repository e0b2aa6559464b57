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
//
// This file plans each frame: which cells need printing, in which order, searched in how many
// parts. The parts it uses share petscii/seq_shortest.h: the screen model
// (seq_shortest_model.cpp), the bytes of cursor keys and of a cell's codes
// (seq_shortest_codes.cpp), the tail rows (seq_shortest_tails.cpp), quote mode
// (seq_shortest_quotes.cpp), the search (seq_shortest_search.cpp) and the tour of the cells
// (seq_shortest_order.cpp).
#include "petscii/seq_shortest.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"

using namespace shortest_seq;

namespace {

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

constexpr std::size_t searched_cells = 4096;  // a tall picture is searched this many cells at a time
constexpr std::size_t toured_cells = 200;     // frames of more cells to print are not toured

}  // namespace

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
