// --shortest on pictures small enough to find the shortest stream by hand: the exact bytes.
// Whether streams draw right is judged on the test machine (seq_drawing_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"
#include "support/fixtures.h"
#include "support/seq_machine.h"
#include "support/store_test_fixture.h"
#include "support/test_fonts.h"

namespace {

struct cell_at {
    int frame;
    int row;
    int column;
    unsigned char code;
    int colour;
};

struct known_case {
    const char *why;
    int rows;
    int frames;  // 0: a still picture
    std::vector<cell_at> cells;  // on a blank store of colour 1; later frames start as frame 0
    bytes stream;
};

bytes repeated(int count, unsigned char byte)
{
    return bytes(static_cast<std::size_t>(count), byte);
}

bytes joined(std::initializer_list<bytes> parts)
{
    bytes all;
    for (const bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class SeqShortest : public StoreTest {
protected:
    bytes shortest_stream(const known_case &c)
    {
        inwidth = screen_columns;
        inheight = c.rows;
        animframes = c.frames;
        const int frame_cells = c.rows * screen_columns;
        const auto put = [&](const cell_at &cell, int frame) {
            const int index = frame * frame_cells + cell.row * screen_columns + cell.column;
            screen[index] = cell.code;
            colors[index] = static_cast<unsigned char>(cell.colour);
        };
        for (int f = 0; f < (c.frames > 0 ? c.frames : 1); f++)
            for (const cell_at &cell : c.cells)
                if (cell.frame == 0 || cell.frame == f)
                    put(cell, f);
        shortest = true;
        return seq_stream_of_store();
    }
};

TEST_F(SeqShortest, WritesTheStreamFoundByHand)
{
    const known_case cases[] = {
        {"a blank row of another colour between two rows of text: two line moves, no colour",
         3, 0, {{0, 0, 0, 8, 1}, {0, 0, 1, 9, 1}, {0, 1, 0, 32, 2}, {0, 2, 0, 8, 1}, {0, 2, 1, 9, 1}},
         {142, 146, 5, 72, 73, 13, 17, 72, 73}},
        {"a reversed word: the blank inside it passed by cursor right, reverse kept on",
         1, 0, {{0, 0, 0, 0x81, 1}, {0, 0, 1, 0x82, 1}, {0, 0, 3, 0x83, 1}, {0, 0, 4, 0x84, 1}},
         {142, 18, 5, 65, 66, 29, 67, 68}},
        {"a quoted word: quote mode stays on for the letters, the second quote ends it", 1, 0,
         {{0, 0, 0, 34, 1}, {0, 0, 1, 1, 1}, {0, 0, 2, 2, 1}, {0, 0, 3, 34, 1}},
         {142, 146, 5, 34, 65, 66, 34}},
        {"a quote above a letter: the letter first (the return there turns reverse off), then the "
         "quote, whose quote mode a return ends", 2, 0, {{0, 0, 5, 34, 1}, {0, 1, 5, 24, 1}},
         {142, 13, 29, 29, 29, 29, 29, 5, 88, 145, 157, 34, 13}},
        {"reversed letters between plain ones of one colour: quote mode, opened by a quote and a "
         "delete, prints them as their control codes; a return ends it", 1, 0,
         {{0, 0, 0, 1, 1}, {0, 0, 1, 0x82, 1}, {0, 0, 2, 3, 1}, {0, 0, 3, 0x84, 1}, {0, 0, 4, 5, 1},
          {0, 0, 5, 0x86, 1}, {0, 0, 6, 7, 1}, {0, 0, 7, 0x88, 1}, {0, 0, 8, 9, 1}},
         {142, 146, 5, 65, 34, 20, 2, 67, 4, 69, 6, 71, 8, 73, 13}},
        {"one reversed letter between plain ones: an insert and its control code", 1, 0,
         {{0, 0, 0, 1, 1}, {0, 0, 1, 0x82, 1}, {0, 0, 2, 3, 1}}, {142, 146, 5, 65, 148, 2, 67}},
        {"a quote, then a colour code's reversed glyph: printed in the quote mode the quote opens", 1, 0,
         {{0, 0, 0, 34, 1}, {0, 0, 1, 0x9c, 1}}, {142, 146, 5, 34, 28, 13}},
        {"one changed cell mid-screen in frame 1: down past its row, then left, no attributes",
         25, 2, {{0, 0, 0, 8, 1}, {0, 0, 1, 9, 1}, {1, 12, 30, 24, 1}},
         joined({{142, 19, 146, 5, 72, 73, 19}, repeated(13, 17), repeated(10, 157), {88}})},
        {"the bottom-right cell changed in frame 1: printed one column early, then pushed into "
         "place", 25, 2, {{0, 0, 0, 8, 1}, {0, 0, 1, 9, 1}, {0, 24, 39, 25, 1}, {1, 24, 39, 26, 1}},
         joined({{142, 19, 146, 5, 72, 73}, repeated(24, 17), repeated(37, 29),
                 {20, 89, 157, 148, 32, 19}, repeated(24, 17), repeated(39, 29),
                 {20, 90, 157, 148, 32}})},
    };
    for (const known_case &c : cases) {
        SCOPED_TRACE(c.why);
        std::fill(screen, screen + store_bytes, 32);
        std::fill(colors, colors + store_bytes, 1);
        EXPECT_EQ(shortest_stream(c), c.stream);
    }
}

// The proof of a --shortest stream goes by the look of the set the stream is shown in: in a font
// whose space shows a pattern and whose 96 and 224 are glyphs of their own, a space left to a
// white clear where the store holds grey, or a 96 or 224 printed as the space or solid cell it
// shows in the ROM's sets, does not draw the store.
TEST_F(SeqShortest, ProofGoesByTheLookOfTheSetShown)
{
    struct proof_case {
        const char *why;
        unsigned char code;  // of the one cell that is not a white space
        int colour;
        bytes stream;
        bool in_rom;   // drawn in the ROM's sets
        bool in_font;  // drawn in the font
    };
    const proof_case cases[] = {
        {"96 printed as a space", 96, 1, {142, 146, 5, 32}, true, false},
        {"96 printed as itself", 96, 1, {142, 146, 5, 160}, true, true},
        {"224 printed as a reversed space", 224, 1, {142, 18, 5, 32}, true, false},
        {"224 printed as itself", 224, 1, {142, 18, 5, 160}, true, true},
        {"grey space left to the clear", 32, 12, {142}, true, false},
        {"grey space printed", 32, 12, {142, 146, 152, 32}, true, true},
        {"white space left to the clear", 32, 1, {142}, true, true},
    };
    inwidth = screen_columns;
    inheight = 1;
    const seq_look font_look = seq_look_of(patterned_space_font().data());
    for (const proof_case &c : cases) {
        SCOPED_TRACE(c.why);
        screen[5] = c.code;
        colors[5] = static_cast<unsigned char>(c.colour);
        bytes stream = c.stream;
        if (stream.size() > 1)
            stream.insert(stream.begin() + 1, 5, petscii_cursor_right);
        seqlook = seq_rom_look;
        EXPECT_EQ(seq_stream_draws_store(stream, 1), c.in_rom);
        seqlook = font_look;
        EXPECT_EQ(seq_stream_draws_store(stream, 1), c.in_font);
    }
    seqlook = seq_rom_look;
}

}  // namespace
