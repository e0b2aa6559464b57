// Quote mode and insert mode on the real KERNAL: the rules --shortest prints by. In quote mode,
// and for each space an insert opened, control codes print as reversed glyphs in the text
// colour; what still acts there, what ends each mode, and how insert mode counts down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "petscii/petscii.h"
#include "support/editor_machine.h"
#include "support/seq_machine.h"

namespace {

using stream_bytes = std::vector<unsigned char>;

constexpr unsigned char red = 2;
constexpr unsigned char red_code = 28;

// The reversed glyph of a control code: @, A-Z, [, pound, ], arrows reversed for 0-31, the
// shifted glyphs 64-95 reversed for 128-159.
int reversed_glyph(int code)
{
    return code < 128 ? code + 128 : code + 64;
}

// Codes that act even in quote mode: return, shifted return, delete.
bool acts_in_quote_mode(int code)
{
    return code == petscii_return || code == petscii_shifted_return || code == petscii_delete;
}

// Codes that act even after an insert: return, shifted return, and insert, which opens
// another space.
bool acts_after_insert(int code)
{
    return code == petscii_return || code == petscii_shifted_return || code == petscii_insert;
}

std::vector<int> control_codes()
{
    std::vector<int> codes;
    for (int code = 0; code < 256; code++)
        if ((code & 0x7f) < 32)
            codes.push_back(code);
    return codes;
}

class EditorModes : public MachineTest {
protected:
    // The state after the stream, printed on a cleared screen from the editor's start state.
    kernal_editor printed(const stream_bytes &stream)
    {
        start_machine_editor(*machine);
        EXPECT_TRUE(machine->print_raw(stream));
        return kernal_editor_of(*machine);
    }
};

// How a mode is opened before one code, and what then shows: in quote mode the quote stays in
// column 0 and the glyph lands beside it; an insert opens the space the glyph fills.
struct glyph_mode {
    const char *name;
    unsigned char opener;
    bool (*acts)(int code);
    int glyph_column;
    bool quote_after;
};

const glyph_mode glyph_modes[] = {
    {"quote mode", petscii_quote, acts_in_quote_mode, 1, true},
    {"after an insert", petscii_insert, acts_after_insert, 0, false},
};

// Each control code, with reverse off and on: its reversed glyph in the text colour, the
// cursor one cell on, no insert pending, the reverse flag and text colour as they were.
TEST_F(EditorModes, ControlCodesPrintAsReversedGlyphs)
{
    for (const glyph_mode &mode : glyph_modes) {
        for (int code : control_codes()) {
            if (mode.acts(code))
                continue;
            for (int reverse = 0; reverse < 2; reverse++) {
                SCOPED_TRACE(std::string(mode.name) + ", code " + std::to_string(code) +
                             (reverse ? ", reverse on" : ", reverse off"));
                stream_bytes stream = {red_code, mode.opener, static_cast<unsigned char>(code)};
                if (reverse)
                    stream.insert(stream.begin(), petscii_reverse_on);
                const kernal_editor k = printed(stream);
                EXPECT_EQ(machine->screen_code(0, mode.glyph_column), reversed_glyph(code));
                EXPECT_EQ(machine->color(0, mode.glyph_column), red);
                EXPECT_EQ(machine->screen_code(0, mode.glyph_column + 1), petscii_space);
                EXPECT_EQ(k.row, 0);
                EXPECT_EQ(k.column, mode.glyph_column + 1);
                EXPECT_EQ(k.quote, mode.quote_after);
                EXPECT_EQ(k.inserts, 0);
                EXPECT_EQ(k.reverse, reverse == 1);
                EXPECT_EQ(k.colour, red);
            }
        }
    }
}

struct shown_cell {
    int row;
    int column;
    int code;
};

struct mode_case {
    const char *why;
    stream_bytes stream;
    std::vector<shown_cell> cells;
    int row;
    int column;
    bool quote;
    int inserts;
    bool reverse;
};

TEST_F(EditorModes, WhatEndsEachModeAndHowInsertsCountDown)
{
    const unsigned char q = petscii_quote;
    const unsigned char del = petscii_delete;
    const unsigned char ins = petscii_insert;
    const unsigned char rvs = petscii_reverse_on;
    stream_bytes quote_and_row(editor_columns + 1, 65);
    quote_and_row[0] = q;
    const mode_case cases[] = {
        {"a second quote prints and ends quote mode", {q, 65, q}, {{0, 0, 34}, {0, 1, 1}, {0, 2, 34}},
         0, 3, false, 0, false},
        {"a quote and a delete end quote mode, the quote taken back", {q, 65, q, del},
         {{0, 1, 1}, {0, 2, 32}}, 0, 2, false, 0, false},
        {"a quote and a delete start quote mode where the cursor was", {65, q, del, rvs},
         {{0, 0, 1}, {0, 1, 146}}, 0, 2, true, 0, false},
        {"the delete pulls the rest of the line left", {65, 66, 67, 157, 157, q, del},
         {{0, 0, 1}, {0, 1, 3}, {0, 2, 32}}, 0, 1, true, 0, false},
        {"a return ends quote mode and reverse", {rvs, q, 65, petscii_return}, {{0, 1, 129}}, 1, 0,
         false, 0, false},
        {"a shifted return ends quote mode and reverse", {rvs, q, 65, petscii_shifted_return},
         {{0, 1, 129}}, 1, 0, false, 0, false},
        {"quote mode goes on over the row end, joining the rows", quote_and_row,
         {{0, 0, 34}, {0, 39, 1}, {1, 0, 1}}, 1, 41, true, 0, false},
        {"three inserts: three codes print as glyphs, the fourth acts",
         {ins, ins, ins, rvs, red_code, petscii_cursor_left, rvs},
         {{0, 0, 146}, {0, 1, 156}, {0, 2, 221}, {0, 3, 32}}, 0, 3, false, 0, true},
        {"printable codes use inserts up too", {ins, ins, 65, rvs, rvs}, {{0, 0, 1}, {0, 1, 146}},
         0, 2, false, 0, true},
        {"a return ends insert mode", {ins, ins, petscii_return}, {}, 1, 0, false, 0, false},
        {"a quote between inserts leaves quote mode off", {ins, ins, q, rvs}, {{0, 0, 34}, {0, 1, 146}},
         0, 2, false, 0, false},
        {"a quote that fills the last inserted space leaves quote mode on", {ins, q}, {{0, 0, 34}},
         0, 1, true, 0, false},
        {"an insert shifts the rest of the line right", {65, 66, 157, ins}, {{0, 0, 1}, {0, 1, 32}, {0, 2, 2}},
         0, 1, false, 1, false},
    };
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.why);
        const kernal_editor k = printed(c.stream);
        for (const shown_cell &cell : c.cells)
            EXPECT_EQ(machine->screen_code(cell.row, cell.column), cell.code)
                << "row " << cell.row << " column " << cell.column;
        EXPECT_EQ(k.row, c.row);
        EXPECT_EQ(k.column, c.column);
        EXPECT_EQ(k.quote, c.quote);
        EXPECT_EQ(k.inserts, c.inserts);
        EXPECT_EQ(k.reverse, c.reverse);
    }
}

// An insert on the last cell of a one-row line joins the next row to it, even with the line
// blank: the encoder inserts only before a line's last cell.
TEST_F(EditorModes, AnInsertOnTheLastCellOfALineJoinsTheNextRow)
{
    stream_bytes stream(editor_columns - 1, petscii_cursor_right);
    stream.push_back(petscii_insert);
    const kernal_editor k = printed(stream);
    EXPECT_FALSE(k.line_start[1]);
    EXPECT_EQ(k.inserts, 1);
}

}  // namespace
