// The SEQ player program, run on the test machine: LOAD, RUN, watch what it draws.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "core/store.h"
#include "petscii/petscii.h"
#include "programs/seqviewer_image.inc"
#include "support/seq_machine.h"
#include "support/store_picture.h"
#include "support/store_test_fixture.h"
#include "support/test_fonts.h"

namespace {

constexpr uint16_t player_entry = 0x0a00;
constexpr uint16_t player_code_end = 0x0c00;  // the table the code never reads
constexpr uint16_t address_of(std::size_t offset)  // file offset 2 is $0801
{
    return static_cast<uint16_t>(0x0801 + offset - 2);
}
constexpr uint64_t cycle_limit = 400'000'000;

class SeqPlayer : public SeqMachineTest {
protected:
    void SetUp() override
    {
        SeqMachineTest::SetUp();
        inheight = screen_rows;
    }
    // Saves the store with the player, loads it and types RUN; true once the player runs.
    bool start_player()
    {
        temp_dir dir;
        const std::string path = dir.file("player.prg");
        testing::internal::CaptureStdout();
        const int result = save_seq(path.c_str(), 1);
        (void)testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        saved_bytes = read_file(path).size();
        machine->load_prg(read_file(path));
        machine->run_basic_program();
        return machine->run_until(
            [](c64test::Machine &m) { return m.pc() >= player_entry && m.pc() < player_code_end; },
            cycle_limit);
    }
    bool run_to(std::size_t label_offset)
    {
        return machine->run_until_pc(address_of(label_offset), cycle_limit);
    }
    std::string blank_screen_differences()
    {
        return screen_differences(*machine, 0, 0, 0);
    }
    std::size_t saved_bytes = 0;  // of the file start_player saved
};

void random_picture(unsigned seed, long long first_row, int rows)
{
    std::mt19937 rng(seed);
    for (long long i = first_row * screen_columns; i < (first_row + rows) * screen_columns; i++) {
        const unsigned kind = rng() % 8;
        screen[i] = kind < 3 ? 32 : kind == 3 ? 34 : static_cast<unsigned char>(rng() % 256);
        colors[i] = static_cast<unsigned char>(rng() % 16);
    }
}

TEST_F(SeqPlayer, ShowsThePictureAfterTheInitialDelayAndReplaysItOnSpace)
{
    random_picture(7, 0, inheight);
    inchar = 1;
    initdelayms = 1000;  // 50 video frames
    ASSERT_TRUE(start_player());
    machine->run_frames(40);
    EXPECT_EQ(blank_screen_differences(), "") << "still in the initial delay";
    EXPECT_EQ(machine->border(), 0);
    EXPECT_EQ(machine->background(), 0);
    ASSERT_TRUE(run_to(seqviewer_wait_for_space));
    EXPECT_EQ(screen_differences(*machine, 0, inheight, inchar), "");
    // The hollow cursor sprite over the editor's cursor, in the text colour.
    const int column = machine->ram(0xd3) % screen_columns;
    EXPECT_EQ(machine->ram(0x07f8), 0x25);
    EXPECT_EQ(machine->peek(0xd000) | (machine->peek(0xd010) & 1) << 8, (column + 3) * 8);
    EXPECT_EQ(machine->peek(0xd001), machine->ram(0xd6) * 8 + 50);
    EXPECT_EQ(machine->peek(0xd027) & 0x0f, machine->ram(0x0286) & 0x0f);

    machine->hold_space(true);
    machine->run_frames(2);
    machine->hold_space(false);
    machine->run_frames(10);
    EXPECT_NE(machine->pc(), address_of(seqviewer_wait_for_space));
    EXPECT_EQ(blank_screen_differences(), "") << "the replay starts on a cleared screen";
    ASSERT_TRUE(run_to(seqviewer_wait_for_space));
    EXPECT_EQ(screen_differences(*machine, 0, inheight, inchar), "");
}

TEST_F(SeqPlayer, PausesOnEachFrameOfAnAnimation)
{
    animframes = 4;
    random_picture(11, 0, inheight);
    for (int f = 1; f < animframes; f++) {
        for (int i = 0; i < inheight * screen_columns; i++) {
            screen[f * inheight * screen_columns + i] = screen[(f - 1) * inheight * screen_columns + i];
            colors[f * inheight * screen_columns + i] = colors[(f - 1) * inheight * screen_columns + i];
        }
        random_picture(100 + f, f * inheight + f, 3);  // three changed rows
    }
    initdelayms = 100;
    framedelayms = 200;
    ASSERT_TRUE(start_player());
    // The pause after frame f's home code shows frame f - 1; the end shows the last frame.
    ASSERT_TRUE(run_to(seqviewer_home_pause));
    EXPECT_EQ(blank_screen_differences(), "");
    for (int f = 1; f < animframes; f++) {
        SCOPED_TRACE(f);
        machine->run_frames(1);
        ASSERT_TRUE(run_to(seqviewer_home_pause));
        EXPECT_EQ(screen_differences(*machine, (f - 1) * inheight, inheight, inchar), "");
    }
    ASSERT_TRUE(run_to(seqviewer_wait_for_space));
    EXPECT_EQ(screen_differences(*machine, (animframes - 1) * inheight, inheight, inchar), "");
}

}  // namespace

namespace {

struct font_case {
    const char *name;
    bytes (*font_of)();
    int inchar;
    int frames;  // each a new picture: 4 make a stream that runs on behind the font
    bool shortest = false;  // the stream of --shortest, which must be shorter
};

void PrintTo(const font_case &c, std::ostream *os)
{
    *os << c.name;
}

class SeqPlayerFont : public SeqPlayer, public testing::WithParamInterface<font_case> {};

// Art in a font of its own: the player carries the font, and what the C64 shows is the store
// drawn in it, pixel for pixel, whether the stream ends before the font's place or runs on
// behind it, and in a font whose space shows a pattern (row ends of spaces, some in the white
// the player clears to) and whose 96 and 224 are glyphs of their own.
TEST_P(SeqPlayerFont, ShowsTheStreamInTheFontItCarries)
{
    const font_case &c = GetParam();
    ASSERT_TRUE(use_test_font(c.font_of()));
    inchar = c.inchar;
    animframes = c.frames > 1 ? c.frames : 0;
    for (int f = 0; f < c.frames; f++) {
        random_picture(40 + f, f * inheight, inheight);
        for (int r = 0; r < inheight; r += 2)
            for (int x = 30; x < screen_columns; x++) {
                const long long i = (static_cast<long long>(f) * inheight + r) * screen_columns + x;
                screen[i] = x == 30 ? (r % 4 == 0 ? 96 : 224) : 32;
                colors[i] = r % 8 < 4 ? 1 : static_cast<unsigned char>(r % 16);
            }
    }
    initdelayms = 20;
    framedelayms = 20;
    if (c.shortest) {
        const std::size_t default_bytes = player_stream_of_store().size();
        shortest = true;
        EXPECT_LT(player_stream_of_store().size(), default_bytes);
    }
    ASSERT_TRUE(start_player());
    const std::size_t font_end = seqviewer_font_home + font_bytes;
    EXPECT_EQ(saved_bytes > font_end, c.frames > 1) << saved_bytes << " bytes";
    ASSERT_TRUE(run_to(seqviewer_wait_for_space));
    const long long last = static_cast<long long>(c.frames - 1) * inheight * screen_columns;
    EXPECT_EQ(picture_difference(store_screen(static_cast<std::size_t>(last), inchar, 0),
                                 machine->render()),
              "");
}

const font_case font_cases[] = {
    {"StillInAFontOfOneSet", flipped_rom_set, 0, 1},
    {"LongAnimationLowerCaseInAFontOfTwoSets", mirrored_rom_font, 1, 4},
    {"StillWithPatternedSpaces", patterned_space_font, 0, 1},
    {"StillWithPatternedSpacesShortest", patterned_space_font, 1, 1, true},
    {"AnimationWithPatternedSpaces", patterned_space_font, 1, 4},
    {"AnimationWithPatternedSpacesShortest", patterned_space_font, 0, 4, true},
};

INSTANTIATE_TEST_SUITE_P(Fonts, SeqPlayerFont, testing::ValuesIn(font_cases),
                         [](const testing::TestParamInfo<font_case> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
