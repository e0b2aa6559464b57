// The line encoder's bytes for the documented pictures and frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"
#include "support/fixtures.h"
#include "support/store_test_fixture.h"

namespace {

using byte_list = std::vector<unsigned char>;

// Each test draws pictures into the shared store, sets the globals that describe them (inheight,
// animframes, inchar, usemci), and compares what save_seq_lines appends with an exact PETSCII
// list. Row numbers count through the whole store, so frame f starts at row f * inheight. Most
// expected lists open with 146, 5, reverse off and white, because draw leaves its cells in colour
// 1.
class SeqEncoder : public StoreTest {
protected:
    // Rows of 40 cells from drawn text (padded with spaces), colour 1, from store row `first`.
    void draw(const std::vector<std::string> &rows, int first = 0)
    {
        std::vector<std::string> padded;
        for (std::string row : rows) {
            // Pads short rows, but would also cut a row longer than 40 characters.
            row.resize(screen_columns, ' ');
            padded.push_back(row);
        }
        const bytes codes = screen_from_art(padded);
        for (std::size_t i = 0; i < codes.size(); i++) {
            screen[first * screen_columns + i] = codes[i];
            colors[first * screen_columns + i] = 1;
        }
    }
    byte_list encode(int first, int end, int frame)
    {
        byte_list out;
        // Line ends still pending from an earlier call would otherwise come out at the start of
        // this one.
        seq_drop_line_ends();
        EXPECT_EQ(save_seq_lines(out, first, end, frame), 0);
        return out;
    }
    void SetUp() override
    {
        StoreTest::SetUp();
        inwidth = screen_columns;
    }
};

// Fits only characters whose PETSCII code equals their char value, such as capitals, digits and
// spaces. The store holds screen codes instead: A is 1 there and 65 in the stream.
byte_list text(const std::string &petscii)
{
    return byte_list(petscii.begin(), petscii.end());
}

byte_list join(std::initializer_list<byte_list> parts)
{
    byte_list all;
    for (const byte_list &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(SeqEncoder, BlankTailsAndBlankLastRowsCostNothing)
{
    inheight = 2;
    draw({"HI", ""});
    EXPECT_EQ(encode(0, 2, 0), (byte_list{146, 5, 72, 73}));
}

TEST_F(SeqEncoder, FullRowJoinsTheNextAndItsLineEndComesBeforeTheNextCharacter)
{
    inheight = 3;
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;";
    draw({full, "XY", "Z"});
    // The 40th character already wraps the cursor to the next row, so a 13 there would skip a row.
    // Only XY, which ends early, needs one.
    EXPECT_EQ(encode(0, 3, 0), join({{146, 5}, text(full), text("XY"), {13}, text("Z")}));
}

TEST_F(SeqEncoder, QuoteInColumn38JoinsTheRowsAndItsBlankTailReturnsAndGoesUp)
{
    inheight = 2;
    draw({"A" + std::string(37, ' ') + "\"", "B"});
    // The second 34 ends quote mode but lands in column 39 and wraps. 157 steps back, 32 blanks it
    // and wraps again, and 157 returns to the joined line. 13 then leaves that whole two-row line,
    // landing one row too low, and 145 goes up to B's row.
    EXPECT_EQ(encode(0, 2, 0), join({{146, 5}, text("A" + std::string(37, ' ')),
                                     {34, 34, 157, 146, 32, 157, 13, 145}, text("B")}));
}

TEST_F(SeqEncoder, ReverseAndColourCodesOnlyWhereTheyChange)
{
    inheight = 1;
    draw({"AB"});
    screen[1] |= 0x80;
    colors[1] = 0x72;  // only the low four bits count: red
    // The blank tail after the reversed cell still sets its reverse state and colour first.
    EXPECT_EQ(encode(0, 1, 0), (byte_list{146, 5, 65, 18, 28, 66, 146, 5}));
}

TEST_F(SeqEncoder, ColourOfABlankRowIsWrittenAndReversedSpacesAreNotBlank)
{
    inheight = 3;
    draw({"A", "", "A"});
    colors[screen_columns] = 2;
    screen[2 * screen_columns + 1] = 160;
    // A colour code may come before the line ends still pending.
    EXPECT_EQ(encode(0, 3, 0), (byte_list{146, 5, 65, 28, 5, 13, 13, 65, 18, 32, 146}));
}

TEST_F(SeqEncoder, Codes96And224PrintAsSpacesButAreNotBlankTails)
{
    inheight = 1;
    draw({"A"});
    screen[1] = 96;
    screen[2] = 224;
    EXPECT_EQ(encode(0, 1, 0), (byte_list{146, 5, 65, 32, 18, 32, 146}));
}

TEST_F(SeqEncoder, MciGuardsThePoundAndTheAtSign)
{
    inheight = 1;
    draw({"@"});
    screen[1] = 28;
    usemci = 1;
    // The pound, screen code 28, is sent as 92 between two character set codes. They repeat the
    // set chosen by inchar, 142 for 0 and 14 for 1, so the picture keeps its look.
    EXPECT_EQ(encode(0, 1, 0), (byte_list{146, 5, 64, 142, 92, 142}));
    inchar = 1;
    EXPECT_EQ(encode(0, 1, 0), (byte_list{146, 5, 64, 14, 92, 14}));
}

TEST_F(SeqEncoder, LaterFrameWritesOnlyTheChangedCell)
{
    inheight = 2;
    animframes = 2;
    draw({"HELLO", "WORLD"});
    draw({"HEXLO", "WORLD"}, 2);
    (void)encode(0, 2, 0);
    // Two cursor rights skip the unchanged H and E, then 88 prints the X. Nothing follows for the
    // rest of the frame.
    EXPECT_EQ(encode(2, 4, 1), (byte_list{146, 5, 29, 29, 88}));
}

TEST_F(SeqEncoder, UnchangedRowStillSetsTheReverseStateOfItsFirstCell)
{
    inheight = 2;
    animframes = 2;
    draw({"AB", "CD"});
    screen[screen_columns] |= 0x80;
    draw({"AX", "CD"}, 2);
    screen[3 * screen_columns] |= 0x80;
    (void)encode(0, 2, 0);
    // Row 0 changes in column 1; row 1, the frame's last row, is unchanged and pushes nothing.
    EXPECT_EQ(encode(2, 4, 1), (byte_list{146, 5, 29, 88, 13, 18}));
}

TEST_F(SeqEncoder, BottomRightCellOfAFrameNeverScrolls)
{
    inheight = 1;
    animframes = 1;
    // A goes to column 38 and 20 deletes it, B takes its place, 157 steps back onto B, 148 shifts
    // B to column 39, and A fills the gap. Nothing is ever printed in column 39, which would wrap
    // and scroll.
    draw({std::string(38, ' ') + "AB"});
    // The cell is printed one column early and pushed into place by an insert.
    EXPECT_EQ(encode(0, 1, 0), join({{146, 5}, text(std::string(38, ' ') + "A"),
                                     {20, 66, 157, 148, 65}}));
    // A blank corner takes the same route, with 32 in place of B.
    draw({std::string(38, ' ') + "A"});
    EXPECT_EQ(encode(0, 1, 0), join({{146, 5}, text(std::string(38, ' ') + "A"),
                                     {20, 32, 157, 148, 65}}));
}

TEST_F(SeqEncoder, PendingLineEndsWaitForTheNextCall)
{
    inheight = 3;
    draw({"A", "B", ""});
    byte_list out;
    seq_drop_line_ends();
    (void)save_seq_lines(out, 0, 1, 0);
    // Marks the border between the two calls: the 13 that ends A's row must appear after it.
    out.push_back(0);
    (void)save_seq_lines(out, 1, 3, 0);
    EXPECT_EQ(out, (byte_list{146, 5, 65, 0, 13, 146, 5, 66}));
}

TEST_F(SeqEncoder, FramesTallerThan255RowsStayInsideTheTables)
{
    inheight = 300;
    animframes = 2;
    for (int r = 0; r < 2 * inheight; r++)
        draw({std::string(40, r % 2 ? 'A' : '"')}, r);
    const byte_list frame0 = encode(0, inheight, 0);
    EXPECT_GT(frame0.size(), 300u * 40u);
    // Screen code 2 is B, 66 in the stream. As 300 is even, both frames otherwise have the same
    // rows, so this cell is the only change.
    screen[inheight * screen_columns + 5] = 2;
    const byte_list frame1 = encode(inheight, 2 * inheight, 1);
    EXPECT_EQ(frame1, (byte_list{146, 5, 29, 29, 29, 29, 29, 66}));
}

TEST_F(SeqEncoder, NarrowPicturesStayInsideTheStore)
{
    // Quotes and blanks everywhere, so every last-cell path looks at its neighbours.
    for (long long i = 0; i < 1000; i++)
        screen[i] = i % 3 ? 34 : 32;
    // At most 3 * 30 * 3 = 270 cells are encoded, well within the 1000 filled above. The exact
    // bytes are left open here.
    for (int width = 1; width <= 3; width++) {
        SCOPED_TRACE(width);
        inwidth = width;
        inheight = 30;
        for (const int frames : {0, 3}) {
            animframes = frames;
            for (int f = 0; f < (frames ? frames : 1); f++)
                EXPECT_FALSE(encode(f * inheight, (f + 1) * inheight, f).empty());
        }
    }
}

}  // namespace
