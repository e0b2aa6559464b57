// The SEQ reader as the C64 screen editor: streams in, cells, line count and warnings out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/store.h"
#include "petscii/petscii.h"
#include "machine/c64.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/store_test_fixture.h"

namespace {

constexpr std::size_t reset_cells = 10240;      // 256 rows of 40 that every load clears
constexpr unsigned char earlier_screen = 0x55;  // what an earlier load left in the store
constexpr unsigned char earlier_color = 7;

// Position and expected content of one stored character. Row and column count from 0 and give
// index row * 40 + column in the store. A colour of 255 means that no colour code had come before
// the character.
struct cell {
    int row;
    int column;
    int screen_code;
    int color;
};

struct seq_case {
    const char *name;
    bytes stream;
    std::vector<cell> cells;  // every other cell of the first 256 rows stays 32 / 255
    int lines;
    // Code 142 leaves 0 and code 14 leaves 1. As the value starts at 1, a stream without a case
    // switch shows 1 here only if the reader leaves it alone.
    int inchar;               // inchar is 1 before the load
    std::string warnings;     // exact standard error
};

bytes repeat(std::size_t count, std::uint8_t code)
{
    // Parentheses pick the constructor from a count and a value; braces would be taken as a list
    // of two bytes.
    return bytes(count, code);
}

bytes operator+(bytes a, const bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The codes the editor does not model: each is reported with its position and skipped.
const bytes unhandled_codes = {0,   1,   2,   3,   4,   6,   7,   8,   9,   10,  11,  12,
                               15,  16,  19,  20,  21,  22,  23,  24,  25,  26,  27,  128,
                               130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 143, 148};

// The first ten are shown, then one line counts the rest.
std::string unhandled_warnings(const bytes &codes)
{
    std::string text;
    char line[100];
    // Positions count from 1. Index plus one is the position only because the stream holds nothing
    // but unhandled codes, so a handled code added to the list would put the expected text out of
    // step.
    for (std::size_t i = 0; i < codes.size() && i < 10; i++) {
        std::snprintf(line, sizeof line, "t.seq: warn: unhandled petscii code $%02x at position %zu.\n",
                      codes[i], i + 1);
        text += line;
    }
    // The list of 37 codes gives ten single lines and then "27 more". With exactly ten codes the
    // closing line does not appear.
    if (codes.size() > 10) {
        std::snprintf(line, sizeof line, "t.seq: warn: %zu more unhandled petscii codes not shown.\n",
                      codes.size() - 10);
        text += line;
    }
    return text;
}

// Row 0 full of the letter A (screen code 1), in colour 255 as the stream has no colour code.
std::vector<cell> forty_a()
{
    std::vector<cell> cells;
    for (int c = 0; c < screen_columns; c++)
        cells.push_back({0, c, 1, 255});
    return cells;
}

// Each colour code is followed by one letter, and the codes stand in the order of their colour
// index: 144 is 0, 5 is 1, 28 is 2. The A in column n must therefore come out in colour n, so
// reordering the pairs breaks the expectation.
const bytes color_codes = {144, 'A', 5,   'A', 28,  'A', 159, 'A', 156, 'A', 30,  'A',
                           31,  'A', 158, 'A', 129, 'A', 149, 'A', 150, 'A', 151, 'A',
                           152, 'A', 153, 'A', 154, 'A', 155, 'A'};

std::vector<cell> one_a_per_color()
{
    std::vector<cell> cells;
    for (int c = 0; c < 16; c++)
        cells.push_back({0, c, 1, c});
    return cells;
}

// This text has no position and is expected once per file, however many switches follow the
// second.
const std::string two_switches = "t.seq: warn: more than one case switch control char in file\n";
const std::string quote = "t.seq: warn: quote mode not implemented yet.\n";

// The line count is one more than the lowest row the cursor reached, whether or not something was
// stored there. Five cursor-downs, a cursor-left and an A show it: the cursor goes to row 5, back
// to row 4 column 39, stores the A and wraps to row 5 again, so 6 lines are expected. Reverse adds
// 0x80 to the screen code, so a reversed A is 0x81.
const seq_case seq_cases[] = {
    {"EmptyFileIsOneEmptyLine", {}, {}, 1, 1, ""},
    {"FortyCharactersFillRowZeroAndOpenRowOne", repeat(40, 'A'), forty_a(), 2, 1, ""},
    {"TrailingReturnCountsTheEmptyRow", {'A', 13}, {{0, 0, 1, 255}}, 2, 1, ""},
    {"ColourIs255BeforeAnyColourCode", {'A', 28, 'B', 13, 'C'},
     {{0, 0, 1, 255}, {0, 1, 2, 2}, {1, 0, 3, 2}}, 2, 1, ""},
    {"EveryColourCodeSetsItsIndex", color_codes, one_a_per_color(), 1, 1, ""},
    {"ReturnEndsReverse", {18, 'A', 13, 'B'}, {{0, 0, 0x81, 255}, {1, 0, 2, 255}}, 2, 1, ""},
    {"ReverseOffEndsReverse", {18, 'A', 146, 'B'}, {{0, 0, 0x81, 255}, {0, 1, 2, 255}}, 1, 1, ""},
    {"ReverseSurvivesCursorMoves", {18, 17, 29, 157, 29, 145, 17, 'A'}, {{1, 1, 0x81, 255}}, 2, 1, ""},
    {"ShiftedReturnActsAsReturn", {18, 'A', 141, 'B'}, {{0, 0, 0x81, 255}, {1, 0, 2, 255}}, 2, 1, ""},
    {"CursorLeftAtColumnZeroGoesUpARow", repeat(5, 17) + bytes{157, 'A'}, {{4, 39, 1, 255}}, 6, 1, ""},
    {"CursorLeftAtTheOriginStays", {157, 'A'}, {{0, 0, 1, 255}}, 1, 1, ""},
    {"CursorUpAtRowZeroStays", {145, 'A'}, {{0, 0, 1, 255}}, 1, 1, ""},
    {"CursorUpNeverShrinksTheLines", {17, 17, 145, 145, 'A'}, {{0, 0, 1, 255}}, 3, 1, ""},
    {"CursorRightWrapsWithoutStoring", repeat(40, 29) + bytes{'A'}, {{1, 0, 1, 255}}, 2, 1, ""},
    {"CursorDownKeepsTheColumn", {'A', 17, 'B'}, {{0, 0, 1, 255}, {1, 1, 2, 255}}, 2, 1, ""},
    {"ClearAsFirstByteIsQuiet", {147, 'A'}, {{0, 0, 1, 255}}, 1, 1, ""},
    {"ClearAfterReturnWarnsAndDoesNothing", {'A', 13, 147, 'B'}, {{0, 0, 1, 255}, {1, 0, 2, 255}},
     2, 1, "t.seq: warn: clr/home occured at position 3.\n"},
    {"OneCaseSwitchIsQuiet", {142}, {}, 1, 0, ""},
    {"ThreeCaseSwitchesWarnOnceAndTheLastWins", {14, 142, 14}, {}, 1, 1, two_switches},
    {"FourCaseSwitchesStillWarnOnce", {14, 142, 14, 142}, {}, 1, 0, two_switches},
    {"HomeDeleteInsertAreUnhandled", {'A', 19, 20, 148, 'B'}, {{0, 0, 1, 255}, {0, 1, 2, 255}}, 1, 1,
     "t.seq: warn: unhandled petscii code $13 at position 2.\n"
     "t.seq: warn: unhandled petscii code $14 at position 3.\n"
     "t.seq: warn: unhandled petscii code $94 at position 4.\n"},
    {"EveryUnmodelledCodeIsReported", unhandled_codes, {}, 1, 1, unhandled_warnings(unhandled_codes)},
    {"QuoteIsStoredAndWarnsEachTime", {34, 'A', 34}, {{0, 0, 34, 255}, {0, 1, 1, 255}, {0, 2, 34, 255}},
     1, 1, quote + quote},
    {"QuoteModeIsNotEntered", {34, 18, 'A'}, {{0, 0, 34, 255}, {0, 1, 0x81, 255}}, 1, 1, quote},
    {"ShiftedCodesUseTheTable", {96, 160, 192, 224, 255}, {{0, 0, 64, 255}, {0, 1, 96, 255},
     {0, 2, 64, 255}, {0, 3, 96, 255}, {0, 4, 94, 255}}, 1, 1, ""},
};

// GoogleTest finds this function by the parameter's type and uses it to describe a failing case;
// without it the struct would be shown as raw bytes. It has to stay in the namespace of the type.
void PrintTo(const seq_case &c, std::ostream *os)
{
    *os << c.name << " (" << c.stream.size() << " bytes)";
}

// Joins the store set-up with the table, so that each entry runs as a test of its own on a freshly
// prepared store.
class SeqReader : public StoreTest, public ::testing::WithParamInterface<seq_case> {};

TEST_P(SeqReader, CellsLinesAndWarnings)
{
    const seq_case &c = GetParam();
    temp_dir dir;
    write_file(dir.file("t.seq"), c.stream);
    // Both arrays get values that differ from the 32 and 255 of a cleared cell. A cell the load
    // should have cleared but missed then shows up, and so does one it should not have touched.
    std::memset(screen, earlier_screen, store_bytes);
    std::memset(colors, earlier_color, store_bytes);
    inchar = 1;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(load_seq(dir.file("t.seq").c_str()), result_ok);
    // Both captures end before the checks, as GoogleTest prints its failures to standard output
    // and they would otherwise land in the captured text.
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(err, c.warnings);
    EXPECT_EQ(out, "t.seq: loaded " + std::to_string(c.lines) + " lines.\n");
    EXPECT_EQ(inheight, c.lines);
    EXPECT_EQ(inwidth, 40);
    EXPECT_EQ(inchar, c.inchar);

    // Starts as 256 cleared rows, over which the listed cells are laid. A character stored in an
    // unlisted place therefore fails the test just as a missing one does.
    std::vector<unsigned char> want_screen(reset_cells, 32), want_colors(reset_cells, 255);
    for (const cell &k : c.cells) {
        want_screen[k.row * 40 + k.column] = static_cast<unsigned char>(k.screen_code);
        want_colors[k.row * 40 + k.column] = static_cast<unsigned char>(k.color);
    }
    // The whole store is compared, not just the picture: from index 10,240 on, the values of the
    // earlier load must still be there.
    for (std::size_t i = 0; i < store_bytes; i++) {
        const int ws = i < reset_cells ? want_screen[i] : earlier_screen;
        const int wc = i < reset_cells ? want_colors[i] : earlier_color;
        // The wanted values are held as int so that the message prints them as numbers rather than
        // as characters.
        if (screen[i] != ws || colors[i] != wc) {
            ADD_FAILURE() << "first wrong cell: row " << i / 40 << " column " << i % 40 << ": screen "
                          << int(screen[i]) << " colour " << int(colors[i]) << ", want " << ws
                          << " / " << wc;
            // One misplaced cursor step can shift thousands of cells, so only the first difference
            // is reported.
            break;
        }
    }
}

// The entry's name becomes part of the test name, so names in the table must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Streams, SeqReader, ::testing::ValuesIn(seq_cases),
                         [](const ::testing::TestParamInfo<seq_case> &i) { return std::string(i.param.name); });

// Hundreds of thousands of cursor-downs run far below the store: the cursor is followed
// (one byte, one step, so a quadratic reader would crawl here), nothing is stored below the
// last row, and coming back up stores again.
using SeqReaderStore = StoreTest;

TEST_F(SeqReaderStore, StreamBelowTheStoreIsFollowedButNotStored)
{
    constexpr std::size_t downs = 400000;
    const std::size_t last_row = store_bytes / 40 - 1;  // 25,599
    // The downs lead to row 400,000, where the A is dropped but still moves the cursor, so 157 is
    // needed to return to column 0. Then 400,000 - 25,599 = 374,401 cursor-ups reach the last row.
    // B and 39 Cs fill it, the cursor wraps to row 25,600, and D falls just outside the store.
    const bytes stream = repeat(downs, 17) + bytes{'A', 157} + repeat(downs - last_row, 145) +
                         bytes{'B'} + repeat(39, 'C') + bytes{'D'};
    temp_dir dir;
    write_file(dir.file("t.seq"), stream);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(load_seq(dir.file("t.seq").c_str()), result_ok);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "t.seq: loaded 25600 lines.\n");
    // 1,024,040 cells are 25,601 rows of 40, one row more than the store holds. The number does
    // not grow with the depth of row 400,000 that the cursor reached.
    EXPECT_EQ(err, "t.seq: warning: 1024040 cells do not fit in the store, only 1024000 used\n");
    EXPECT_EQ(inheight, 25600);

    // Index of the last row's first cell: 25,599 * 40 = 1,023,960.
    const std::size_t last = last_row * 40;
    EXPECT_EQ(screen[last], 2);   // 'B' on the last row
    EXPECT_EQ(screen[last + 39], 3);
    // 'A' (far below) and 'D' (wrapped below the last row) went nowhere: the rows between
    // the first 256 and the last keep the start-up fill.
    for (std::size_t i = reset_cells; i < last; i++)
        ASSERT_EQ(screen[i], 32) << "cell " << i;
}

TEST(SeqReaderCli, LoadsAndReportsTheBaseName)
{
    temp_dir dir;
    std::filesystem::create_directory(dir.file("art"));
    // The clear code comes first and so gives no warning. The return takes the X to row 1, where
    // reverse makes its code 24 into 0x98.
    write_file(dir.file("art/pic.seq"), {147, 28, 'H', 'I', 13, 18, 'X'});
    const run_result r = run_glyphor_child({"--load-seq", "art/pic.seq", "--save-screen", "s.prg"},
                                           dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "pic.seq: loaded 2 lines.\ns.prg: saved 40x2 screen\n");
    // Two rows of 40 blanks behind a load address of two bytes, so cell 0 is at offset 2 and row 1
    // starts at offset 42. The colour set by code 28 has no place in this file.
    bytes want = make_prg(0x0400, bytes(80, 32));
    want[2] = 8;
    want[3] = 9;
    want[2 + 40] = 0x98;
    EXPECT_EQ(read_file(dir.file("s.prg")), want);
}

TEST(SeqReaderCli, UnreadableInputsCannotBeOpened)
{
    temp_dir dir;
    std::filesystem::create_directory(dir.file("folder"));
    // On Linux a directory can be opened for reading and fails only at the first read. The reader
    // must still report it as a file that could not be opened, and not as a stream that broke off,
    // which ends with status 0.
    const struct {
        const char *path, *reason;
    } inputs[] = {{"no/such.seq", "No such file or directory"}, {"folder", "Is a directory"}};
    for (const auto &input : inputs) {
        SCOPED_TRACE(input.path);
        const run_result r = run_glyphor_child({"--load-seq", input.path}, dir.path);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, std::string("error: could not open '") + input.path + "': " + input.reason + "\n");
        EXPECT_EQ(r.out, "");
    }
}

// The C64 itself as the oracle: each stream printed through CHROUT on a cleared screen leaves
// exactly the screen codes the reader stored, and the colours of every cell that got one.
// The streams stay clear of what the reader leaves out on purpose (clear, home, delete, insert,
// quote mode, scrolling, joined rows revisited with the cursor).
struct machine_case {
    // An entry lists no expected cells, since the emulated machine supplies them.
    const char *name;
    bytes stream;
};

// A picture of eleven lines of up to 79 characters each (so every line fits in one joined
// pair of rows), in random colours and reverse, ended by return or shifted return.
bytes random_picture()
{
    // A fixed seed gives the same picture in each run, so a failure can be repeated.
    std::uint32_t seed = 4;
    // A linear congruential generator modulo 2^32. Its low bits repeat after short periods, so the
    // lowest eight are dropped before the remainder is taken. The result runs from 0 to below - 1,
    // and below must not be 0.
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    bytes stream;
    for (int line = 0; line < 11; line++) {
        // At most 79, as an 80th character would wrap the cursor into a third row. Eleven lines of
        // two rows end at row 22 at the latest, so the picture stays clear of scrolling at 25
        // rows.
        const std::uint32_t length = next(80);
        for (std::uint32_t i = 0; i < length; i++) {
            // One draw in eight is a colour, one in eight switches reverse, and the other six
            // print a character.
            switch (next(8)) {
            case 0: stream.push_back(colortopetscii[next(16)]); break;
            case 1: stream.push_back(next(2) ? petscii_reverse_on : petscii_reverse_off); break;
            default: {
                // Draws from 32 to 127 or 160 to 255, which leaves out the control codes. A quote
                // is drawn again, because it would put the machine in quote mode, where later
                // colour and reverse codes print as glyphs.
                std::uint8_t code;
                do
                    code = static_cast<std::uint8_t>(next(2) ? 32 + next(96) : 160 + next(96));
                while (code == petscii_quote);
                stream.push_back(code);
            }
            }
        }
        // Both codes also end reverse, so each line starts unreversed on either side.
        stream.push_back(next(2) ? petscii_return : petscii_shifted_return);
    }
    return stream;
}

// An entry belongs here only if the reader and the machine should agree on it. The quoted text,
// for example, has only letters between its quotes, which quote mode does not change.
const machine_case machine_cases[] = {
    {"ColourReverseAndBothReturns", {28, 'H', 'I', 13, 18, 'R', 'E', 'V', 141, 'N', 'O', 18, 'X', 146, 'Y'}},
    {"FullRowThenReturn", repeat(40, 'A') + bytes{13, 'B'}},
    {"LongLineThenShiftedReturn", repeat(50, 'A') + bytes{141, 'B'}},
    {"ShiftedReturnEndsReverse", {18, 'A', 141, 'B', 141, 141, 'C'}},
    {"CursorMoves", {17, 17, 29, 29, 'A', 157, 157, 'B', 145, 'C', 17, 17, 17, 'D'}},
    {"CursorLeftAtColumnZeroGoesUpARow", repeat(5, 17) + bytes{157, 'X'}},
    {"CursorUpAndLeftAtTheOriginStay", {145, 157, 'A'}},
    {"CursorRightWrapsToTheNextRow", repeat(40, 29) + bytes{'A'}},
    {"ReverseSurvivesCursorMoves", {18, 17, 29, 'A', 145, ' '}},
    {"EveryColourCode", color_codes},
    {"CaseSwitchesKeepTheScreenCodes", {14, 'A', 'a', 142, 'B', 14, 'b'}},
    {"QuotedText", {34, 'A', 34, 'B'}},
    {"ShiftedCodes", {96, 127, 160, 191, 192, 223, 224, 254, 255}},
    {"RandomPicture", random_picture()},
};

void PrintTo(const machine_case &c, std::ostream *os)
{
    *os << c.name << " (" << c.stream.size() << " bytes)";
}

class SeqReaderMachine : public StoreTest, public ::testing::WithParamInterface<machine_case> {};

TEST_P(SeqReaderMachine, ScreenEqualsWhatTheC64Prints)
{
    const machine_case &c = GetParam();
    std::string why;
    // Without the ROM images there is nothing to compare with, so the test is skipped with the
    // reason given and does not fail.
    if (!c64test::roms_available(&why))
        GTEST_SKIP() << why;
    c64test::Machine machine;
    ASSERT_TRUE(machine.boot());
    ASSERT_TRUE(machine.print(c.stream));

    temp_dir dir;
    write_file(dir.file("t.seq"), c.stream);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(load_seq(dir.file("t.seq").c_str()), result_ok);
    // Called only to end the captures. The text is not compared, since a stream with quotes
    // rightly brings warnings.
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // Scrolling would move the machine's rows up while the reader's stay in place, and no cell
    // would line up after that.
    ASSERT_LT(inheight, screen_rows) << "the stream would scroll the C64's screen";

    for (int row = 0; row < screen_rows; row++) {
        for (int column = 0; column < screen_columns; column++) {
            const std::size_t i = static_cast<std::size_t>(row) * screen_columns + column;
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            ASSERT_EQ(int(screen[i]), int(machine.screen_code(row, column))) << machine.screen_text();
            // 255 marks a cell without a colour: one never printed, or one printed before the
            // first colour code. The machine has some real colour there, so only the screen code
            // can be compared.
            if (colors[i] != 255) {
                ASSERT_EQ(int(colors[i]), int(machine.color(row, column)));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, SeqReaderMachine, ::testing::ValuesIn(machine_cases),
                         [](const ::testing::TestParamInfo<machine_case> &i) { return std::string(i.param.name); });

// Reading a process's own memory at offset 0 fails with EIO: a read error on the first byte.
TEST(SeqReaderCli, ReadErrorEndsTheStreamWithAWarning)
{
    // The path names the memory of whichever process opens it, so the child reads its own. Where
    // it exists the open succeeds and the first read fails, which tells this case from a file that
    // cannot be opened: status 0, a warning, and the one line of an empty stream.
    if (!file_exists("/proc/self/mem"))
        GTEST_SKIP() << "no /proc/self/mem to fail a read with";
    temp_dir dir;
    const run_result r = run_glyphor_child({"--load-seq", "/proc/self/mem"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "mem: warn: read error at position 1 (Input/output error), the rest is not loaded.\n");
    EXPECT_EQ(r.out, "mem: loaded 1 lines.\n");
}

}  // namespace
