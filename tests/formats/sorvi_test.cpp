// Sorvi's raw export: comma-separated rows of 40 values, one text file per buffer.
#include <gtest/gtest.h>

#include <string>

#include "core/store.h"
#include "formats/formats.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/store_test_fixture.h"

namespace {

using Sorvi = StoreTest;

// Writes the text to pic.txt and runs load_sorvi on it with stdout, stderr and the result
// captured. The fixed file name is why expected messages start with "pic.txt:". The target pointer
// selects the buffer that is filled, so one helper serves both screen and colors.
captured load_text(const temp_dir &dir, const std::string &text, unsigned char *target)
{
    const std::string path = dir.file("pic.txt");
    write_text(path, text);
    return capture([&] { return load_sorvi(path.c_str(), target); });
}

// An export row as the editor writes it: a tab, then 40 values each followed by a comma.
std::string export_row(int first)
{
    std::string row = "\t";
    for (int c = 0; c < 40; c++)
        row += std::to_string((first + c) % 256) + ",";
    return row + "\n";
}

TEST_F(Sorvi, LoadsAnEditorExport)
{
    std::string text;
    // Row r starts counting at r * 40 and export_row wraps at 256, so cell i ends up as i % 256.
    // Row 7, for example, starts at 280, which is written as 24.
    for (int r = 0; r < 25; r++)
        text += export_row(r * 40);
    // The width is preset to a wrong value that the load has to replace. The character set and
    // border are preset to values it has to leave alone, since this format holds neither.
    inwidth = 80;
    inchar = 1;
    bordercolor = 5;
    temp_dir dir;
    const captured run = load_text(dir, text, screen);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.out, "pic.txt: 1 frames loaded (width: 40, height: 25).\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(inwidth, 40);
    EXPECT_EQ(inheight, 25);
    EXPECT_EQ(numframes, 1);
    EXPECT_EQ(inchar, 1);
    EXPECT_EQ(bordercolor, 5);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(screen[i], i % 256) << i;
    // The trailing comma of the last row stores one 0 just after the picture.
    EXPECT_EQ(screen[1000], 0);
    // 32 marks a cell that was not written, so the run-on after the last row is exactly one cell
    // long.
    EXPECT_EQ(screen[1001], 32);
    EXPECT_EQ(colors[0], 1) << "the other buffer is not touched";
}

TEST_F(Sorvi, ScreenAndColourFilesAgreeOnTheSize)
{
    temp_dir dir;
    // The two files hold the same number of rows but 40 and 2 values per row. The height therefore
    // has to come from counting rows, not from dividing the number of values by 40.
    ASSERT_EQ(load_text(dir, export_row(0) + export_row(1) + export_row(2), screen).result, 0);
    const int height = inheight;
    ASSERT_EQ(load_text(dir, "\t1,2,\n\t3,4,\n\t5,6,\n", colors).result, 0);
    EXPECT_EQ(inheight, height);
    EXPECT_EQ(inwidth, 40);
    EXPECT_EQ(screen[41], 2);
    // The first colour row gave two values, yet the second row's 3 lies at cell 40: each row
    // starts at its row number times 40.
    EXPECT_EQ(colors[40], 3);
}

struct row_case {
    const char *name;
    std::string text;
    int height;
    bytes cells;  // the first cells of the buffer afterwards (32 where nothing was stored)
};

// Two results need working out. 300 is stored as 300 - 256 = 44. Of 1234 three digits count,
// giving 123; the 4 is swallowed as the field's last character, so the comma after it ends an
// empty field, and 0 is stored before the 5.
const row_case row_cases[] = {
    {"EmptyFileIsOneRow", "", 1, {32, 32}},
    {"FinalLineBreakAddsNoRow", " 1,2\n", 1, {1, 2, 32}},
    {"TextWithoutDigitsAfterTheLastBreakIsARow", " 1,2\n end", 2, {1, 2, 32}},
    {"EmptyFieldsAreZero", " 7,,9,\n", 1, {7, 0, 9, 0, 32}},
    {"HeadingIsSkipped", "Screen codes of the picture:\n 5,6\n", 1, {5, 6, 32}},
    {"CrLfLineEnds", " 1,2\r\n 3\r\n", 2, {1, 2, 32}},
    {"ValuesKeepTheirLowEightBits", " 300,1234,5\n", 1, {44, 123, 0, 5, 32}},
    {"LastRowRunningToTheEndOfTheFile", " 1,2", 1, {1, 2, 32}},
};

class SorviRows : public StoreTest, public testing::WithParamInterface<row_case> {};

TEST_P(SorviRows, ReadsRowsAndCells)
{
    const row_case &c = GetParam();
    temp_dir dir;
    const captured run = load_text(dir, c.text, screen);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "pic.txt: 1 frames loaded (width: 40, height: " + std::to_string(c.height) + ").\n");
    EXPECT_EQ(inheight, c.height);
    // The comparison is as long as the expected list. A list ending in 32 thus also proves that
    // the row stopped there, while cells of a second row, from 40 on, lie outside it.
    EXPECT_EQ(bytes(screen, screen + c.cells.size()), c.cells);
}

INSTANTIATE_TEST_SUITE_P(Sorvi, SorviRows, testing::ValuesIn(row_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The other rows begin with a tab or a space. Here a digit comes first and must not be dropped as
// if it were that leading character: 34 must not turn into 4.
TEST_F(Sorvi, RowStartingWithADigitKeepsIt)
{
    temp_dir dir;
    ASSERT_EQ(load_text(dir, "1,2\n34,5\n", screen).result, 0);
    EXPECT_EQ(screen[0], 1);
    EXPECT_EQ(screen[40], 34);
    EXPECT_EQ(screen[41], 5);
}

TEST_F(Sorvi, LongRowRunsOnAndTheNextRowOverwrites)
{
    // The 42 values 100 to 141 fill cells 0 to 41, two more than a row has. The next row then
    // writes its 7 to cell 40 over the 140.
    std::string long_row = " ";
    for (int c = 0; c < 42; c++)
        long_row += std::to_string(c + 100) + ",";
    temp_dir dir;
    ASSERT_EQ(load_text(dir, long_row + "\n 7\n", screen).result, 0);
    EXPECT_EQ(screen[39], 139);
    EXPECT_EQ(screen[40], 7) << "the next row starts at its own cell";
    EXPECT_EQ(screen[41], 141) << "the run-on value the next row did not reach";
    EXPECT_EQ(inheight, 2);
}

TEST_F(Sorvi, RowsBeyondTheStoreAreNotLoaded)
{
    std::string text;
    // One row more than fits: 25,600 rows of 40 cells fill the store's 1,024,000 cells. The counts
    // in the warning concern the row that was refused, hence 40 cells and 0 used.
    for (int r = 0; r < 25601; r++)
        text += " 9\n";
    temp_dir dir;
    const captured run = load_text(dir, text, screen);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.err, "pic.txt: warning: 40 cells do not fit in the store, only 0 used\n");
    EXPECT_EQ(inheight, 25600);
    EXPECT_EQ(screen[store_bytes - 40], 9);
}

TEST_F(Sorvi, LastRowOfTheStoreRunsOnPastItsEnd)
{
    std::string text;
    // These rows leave exactly 40 cells free for the last one, which brings 45 values. The warning
    // says 41 because it counts up to the first value that has no room.
    for (int r = 0; r < 25599; r++)
        text += " 9\n";
    text += " ";
    for (int c = 0; c < 45; c++)
        text += "8,";
    temp_dir dir;
    const captured run = load_text(dir, text, screen);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.err, "pic.txt: warning: 41 cells do not fit in the store, only 40 used\n");
    EXPECT_EQ(inheight, 25600);
    EXPECT_EQ(screen[store_bytes - 1], 8);
}

}  // namespace
