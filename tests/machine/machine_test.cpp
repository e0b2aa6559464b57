// The test machine against the C64 itself: booting, BASIC, the screen editor.
#include "machine/c64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/fixtures.h"

namespace {

using c64test::Machine;

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!c64test::roms_available(&why))
            GTEST_SKIP() << why;
        machine = std::make_unique<Machine>();
        ASSERT_TRUE(machine->boot()) << machine->screen_text();
    }
    std::unique_ptr<Machine> machine;
};

TEST_F(MachineTest, BootsToTheReadyPrompt)
{
    const std::string text = machine->screen_text();
    EXPECT_NE(text.find("**** COMMODORE 64 BASIC V2 ****"), std::string::npos) << text;
    EXPECT_NE(text.find("38911 BASIC BYTES FREE"), std::string::npos) << text;
    EXPECT_NE(text.find("READY."), std::string::npos) << text;
}

// 10 PRINT"HELLO", tokenised, with a stale line link that LOAD must mend.
const std::vector<uint8_t> hello_program = {
    0x01, 0x08,                                         // load address $0801
    0x20, 0x08, 0x0a, 0x00,                             // link (should be $080E), line 10
    0x99, 0x22, 'H',  'E',  'L', 'L', 'O', 0x22, 0x00,  // PRINT "HELLO"
    0x00, 0x00,                                         // end of program
};

TEST_F(MachineTest, RunsALoadedBasicProgram)
{
    machine->load_prg(hello_program);
    EXPECT_EQ(machine->ram(0x2d) | machine->ram(0x2e) << 8, 0x0810) << "end of program";
    EXPECT_EQ(machine->ram(0xae) | machine->ram(0xaf) << 8, 0x0810) << "end of LOAD";
    EXPECT_EQ(machine->ram(0x0801) | machine->ram(0x0802) << 8, 0x080e) << "line link";
    machine->run_basic_program();
    ASSERT_TRUE(machine->wait_for_input()) << machine->screen_text();
    const std::string text = machine->screen_text();
    EXPECT_NE(text.find("RUN\nHELLO\n\nREADY.\n"), std::string::npos) << text;
}

TEST_F(MachineTest, ChroutPrintsColouredAndReversedCells)
{
    // HELLO in the power-on light blue, then red, reverse on, A.
    ASSERT_TRUE(machine->print({'H', 'E', 'L', 'L', 'O', 28, 18, 'A'}));
    struct cell {
        uint8_t code;
        uint8_t colour;
    };
    const cell expected[] = {{8, 14}, {5, 14}, {12, 14}, {12, 14}, {15, 14}, {0x81, 2}, {32, 14}};
    for (int column = 0; column < 7; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(machine->screen_code(0, column), expected[column].code) << machine->screen_text();
        if (expected[column].code != 32) {
            EXPECT_EQ(machine->color(0, column), expected[column].colour);
        }
    }
    for (int row = 1; row < 25; ++row)
        EXPECT_EQ(machine->screen_code(row, 0), 32) << "row " << row << " not cleared";
}

TEST_F(MachineTest, PrintingOverTheShownCursorLeavesNoReversedCell)
{
    // The cursor shows as a reversed space below READY.
    ASSERT_TRUE(machine->run_until(
        [](Machine &m) { return m.screen_code(6, 0) == 160 && m.pc() == c64test::kernal_key_wait; },
        2'000'000));
    ASSERT_TRUE(machine->print_raw({17, 'X', 'Y'}));  // cursor down, X, Y
    EXPECT_EQ(machine->screen_code(6, 0), 32) << "the cursor was taken off before it moved";
    EXPECT_EQ(machine->screen_code(7, 0), 24);
    EXPECT_EQ(machine->screen_code(7, 1), 25);
    EXPECT_EQ(machine->screen_code(7, 2), 32) << "no cursor right after printing";
    // From now on the cursor blinks after Y, and nowhere else.
    for (int frame = 0; frame < 100; ++frame) {
        machine->run_frames(1);
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 40; ++column)
                if (!(row == 7 && column == 2)) {
                    ASSERT_LT(machine->screen_code(row, column), 128)
                        << "frame " << frame << ", row " << row << ", column " << column;
                }
    }
}

TEST_F(MachineTest, TypedProgramReadsAHeldSpaceThroughTheKeyboardScan)
{
    ASSERT_TRUE(machine->type("10 GETA$:IFA$=\"\"THEN10\r20 PRINT\"KEY\";ASC(A$)\r"));
    machine->run_basic_program();
    machine->run_frames(10);
    EXPECT_FALSE(machine->wait_for_input(100'000)) << "the program should still wait for a key";
    machine->hold_space(true);
    machine->run_frames(3);
    machine->hold_space(false);
    ASSERT_TRUE(machine->wait_for_input()) << machine->screen_text();
    const std::string text = machine->screen_text();
    EXPECT_NE(text.find("RUN\nKEY 32\n"), std::string::npos) << text;
}

TEST_F(MachineTest, KeyboardMatrixReadsTheSelectedRow)
{
    machine->hold_key(1, 2, true);  // A
    machine->poke(0xdc02, 0xff);
    machine->poke(0xdc03, 0x00);
    machine->poke(0xdc00, static_cast<uint8_t>(~(1 << 1)));
    EXPECT_EQ(machine->peek(0xdc01), static_cast<uint8_t>(~(1 << 2)));
    machine->poke(0xdc00, static_cast<uint8_t>(~(1 << 7)));
    EXPECT_EQ(machine->peek(0xdc01), 0xff);
    machine->hold_key(1, 2, false);
}

TEST_F(MachineTest, KernalInterruptTicksTheJiffyClockEveryTimerAPeriod)
{
    const unsigned before = machine->ram(0xa2);
    // The KERNAL's PAL timer A latch is $4025: one interrupt every 16,422 cycles.
    machine->run_cycles(60 * 16'422);
    EXPECT_EQ((machine->ram(0xa2) - before) & 0xff, 60u);
}

TEST_F(MachineTest, SysRunsMachineCodeAndReturnsToBasic)
{
    // LDA #$01; STA $D020; RTS at $C000
    machine->load_prg({0x00, 0xc0, 0xa9, 0x01, 0x8d, 0x20, 0xd0, 0x60});
    ASSERT_TRUE(machine->type("SYS49152\r"));
    ASSERT_TRUE(machine->wait_for_input());
    EXPECT_EQ(machine->border(), 1);
    EXPECT_NE(machine->screen_text().find("SYS49152\n\nREADY.\n"), std::string::npos);
    machine->poke(0xd020, 0);
    ASSERT_TRUE(machine->call(0xc000));
    EXPECT_EQ(machine->border(), 1);
}

// The picture is checked against the character ROM image itself.
class RenderTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        if (IsSkipped())
            return;
        chargen = read_file(rom_path("chargen.bin"));
        ASSERT_EQ(chargen.size(), 4096u);
    }
    // The 8x8 cell at (row, column) of a picture, as '#' for colour fg, '.' for colour bg and
    // '?' for anything else.
    static std::string cell(const std::vector<uint8_t> &picture, int row, int column, uint8_t fg,
                            uint8_t bg)
    {
        std::string art;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const uint8_t c = picture[(row * 8 + y) * c64test::render_width + column * 8 + x];
                art += c == fg ? '#' : c == bg ? '.' : '?';
            }
            art += '\n';
        }
        return art;
    }
    std::string glyph(int set, int code) const
    {
        std::string art;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                art += (chargen[set * 2048 + code * 8 + y] & (0x80 >> x)) ? '#' : '.';
            art += '\n';
        }
        return art;
    }
    bytes chargen;
};

TEST_F(RenderTest, TextModeDrawsTheBannerWithTheRomFont)
{
    const std::vector<uint8_t> picture = machine->render();
    ASSERT_EQ(picture.size(), 320u * 200u);
    EXPECT_EQ(machine->border(), 14);
    EXPECT_EQ(machine->background(), 6);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 40; ++column) {
            const uint8_t code = machine->screen_code(row, column);
            ASSERT_EQ(cell(picture, row, column, machine->color(row, column), 6), glyph(0, code))
                << "row " << row << ", column " << column << ", screen code " << int(code);
        }
}

TEST_F(RenderTest, LowerCaseSetAfterChr14)
{
    // In the lower/upper case set PETSCII $41-$5A are the small letters, $61-$7A the capitals.
    ASSERT_TRUE(machine->print({14, 'H', 'i'}));
    EXPECT_EQ(machine->screen_text().substr(0, 3), "hI\n");
    const std::vector<uint8_t> picture = machine->render();
    EXPECT_EQ(cell(picture, 0, 0, 14, 6), glyph(1, 8));
    EXPECT_EQ(cell(picture, 0, 1, 14, 6), glyph(1, 73));
}

TEST_F(RenderTest, VicBankAndMatrixFollowDd00AndD018)
{
    // Bank 2 ($8000-$BFFF): matrix at $8400, characters from the ROM at $9000.
    machine->poke(0xdd00, (machine->peek(0xdd00) & 0xfc) | 0x01);
    machine->poke(0xd018, 0x14);
    machine->poke(0x8400, 1);
    machine->poke(0xd800, 7);
    EXPECT_EQ(machine->video_matrix(), 0x8400);
    EXPECT_EQ(machine->screen_code(0, 0), 1);
    EXPECT_EQ(cell(machine->render(), 0, 0, 7, 6), glyph(0, 1));
    // Bank 1 ($4000-$7FFF) has no character ROM: characters from RAM at $5000.
    machine->poke(0xdd00, (machine->peek(0xdd00) & 0xfc) | 0x02);
    machine->poke(0x4400, 3);
    const uint8_t shape[8] = {0xff, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xff};
    for (int y = 0; y < 8; ++y)
        machine->poke(static_cast<uint16_t>(0x5000 + 3 * 8 + y), shape[y]);
    EXPECT_EQ(cell(machine->render(), 0, 0, 7, 6), "########\n#......#\n#......#\n#......#\n"
                                                   "#......#\n#......#\n#......#\n########\n");
}

// The VIC's modes without the ROMs: matrix at $0400, characters or bitmap at $2000 (RAM),
// $D021-$D023 = 6, 2, 3; cell 0 holds screen code `code`, colour `colour` and pattern byte
// `bits` (in character 1 or in the bitmap). The first pixel row of cell 0 is shown as one hex
// digit a pixel.
struct mode_case {
    const char *name;
    uint8_t d011, d016;
    uint8_t code, colour, bits;
    const char *pixels;
};

const mode_case mode_cases[] = {
    {"StandardTextOnesInTheCellColour", 0x1b, 0x08, 0x01, 0x05, 0xa5, "56566565"},
    {"MulticolourTextPairsWhereColourBit3IsSet", 0x1b, 0x18, 0x01, 0x0d, 0xa5, "33332222"},
    {"MulticolourTextHiresWhereColourBit3IsClear", 0x1b, 0x18, 0x01, 0x05, 0xa5, "56566565"},
    {"MulticolourTextPair11TakesColourBits0To2", 0x1b, 0x18, 0x01, 0x0d, 0xc0, "55666666"},
    {"ExtendedColourBackgroundFromCodeBits6And7", 0x5b, 0x08, 0x81, 0x05, 0xa5, "53533535"},
    {"HiresBitmapColoursFromTheMatrixNybbles", 0x3b, 0x08, 0x72, 0x05, 0xa5, "72722727"},
    {"MulticolourBitmapPairs", 0x3b, 0x18, 0x72, 0x05, 0x1b, "66772255"},
    {"InvalidModeIsBlack", 0x7b, 0x08, 0x01, 0x05, 0xa5, "00000000"},
    {"BlankedDisplayShowsTheBorder", 0x0b, 0x08, 0x01, 0x05, 0xa5, "eeeeeeee"},
};

class Modes : public ::testing::TestWithParam<mode_case> {};

TEST_P(Modes, FirstPixelRow)
{
    const mode_case &c = GetParam();
    auto m = std::make_unique<Machine>();  // power-on banking: I/O at $D000, VIC bank 0
    m->poke(0xd020, 0x0e);
    m->poke(0xd021, 6);
    m->poke(0xd022, 2);
    m->poke(0xd023, 3);
    m->poke(0xd011, c.d011);
    m->poke(0xd016, c.d016);
    m->poke(0xd018, 0x18);
    m->poke(0x0400, c.code);
    m->poke(0xd800, c.colour);
    m->poke((c.d011 & 0x20) ? 0x2000 : 0x2008, c.bits);
    const std::vector<uint8_t> picture = m->render();
    std::string row;
    for (int x = 0; x < 8; ++x)
        row += "0123456789abcdef"[picture[x]];
    EXPECT_EQ(row, c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Render, Modes, ::testing::ValuesIn(mode_cases),
                         [](const ::testing::TestParamInfo<mode_case> &i) {
                             return std::string(i.param.name);
                         });

}  // namespace
