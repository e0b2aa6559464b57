// --save-basic on the test machine: LOADed and RUN through the real BASIC and KERNAL, the
// program shows the store's picture (border and background too) and waits for a key, plays an
// animation's frames in order for their delays, and LISTs back to the same tokens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "c64/c64.h"
#include "cli/options.h"
#include "core/store.h"
#include "formats/formats.h"
#include "machine/c64.h"
#include "support/fixtures.h"
#include "support/seq_machine.h"
#include "support/store_picture.h"
#include "support/store_test_fixture.h"
#include "support/test_fonts.h"

namespace {

constexpr uint16_t basic_start = 0x0801;
constexpr long long frames_per_second = 50;  // PAL video frames, one look each

bytes basic_program_of_store()
{
    temp_dir dir;
    const std::string path = dir.file("p.prg");
    testing::internal::CaptureStdout();
    const int result = save_basic(path.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    return read_file(path);
}

std::unique_ptr<c64test::Machine> machine_with(const bytes &prg)
{
    auto machine = std::make_unique<c64test::Machine>();
    if (!machine->boot())
        return nullptr;
    machine->load_prg(prg);
    return machine;
}

// Video frames until frame `frame` of the store stands on the screen, or -1 within `limit`.
long long frames_until_shown(c64test::Machine &machine, int frame, long long limit)
{
    for (long long n = 0; n < limit; n++) {
        if (screen_differences(machine, static_cast<long long>(frame) * inheight, inheight,
                               inchar) == "")
            return n;
        machine.run_frames(1);
    }
    return -1;
}

// The line numbers of a BASIC program in memory order, from the PRG's links.
std::vector<int> line_numbers(const bytes &prg)
{
    std::vector<int> numbers;
    std::size_t at = 2;
    while (at + 4 <= prg.size() && (prg[at] | prg[at + 1]) != 0) {
        numbers.push_back(prg[at + 2] | (prg[at + 3] << 8));
        const unsigned next = prg[at] | (prg[at + 1] << 8);
        at = next - basic_start + 2;
    }
    return numbers;
}

// Bytes of a BASIC program's text in its PRG, up to the end link: a font may follow it.
std::size_t text_bytes(const bytes &prg)
{
    std::size_t at = 2;
    while (at + 2 <= prg.size() && (prg[at] | prg[at + 1]) != 0)
        at = (prg[at] | (prg[at + 1] << 8)) - basic_start + 2;
    return at;
}

struct still_case {
    const char *name;
    const char *example;
    bool shortest;  // the stream of --shortest
    bytes (*font_of)() = nullptr;  // the font in force, made by the test; nullptr: the ROM's
};

void PrintTo(const still_case &c, std::ostream *os)
{
    *os << c.name;
}

const still_case stills[] = {
    {"UpperCase", "examples/still-upper.c", false},
    {"LowerCase", "examples/still.c", false},
    {"UpperCaseShortest", "examples/still-upper.c", true},
    {"LowerCaseShortest", "examples/still.c", true},
    // The program carries the glyphs of the art's set and points the VIC-II at them.
    {"UpperCaseInAFontOfOneSet", "examples/still-upper.c", false, flipped_rom_set},
    {"LowerCaseShortestInAFontOfTwoSets", "examples/still.c", true, mirrored_rom_font},
    // Spaces that show: those of still.c mostly light grey, those of still-upper.c white, as
    // the program's clear leaves them.
    {"LowerCaseWithPatternedSpaces", "examples/still.c", false, patterned_space_font},
    {"UpperCaseShortestWithPatternedSpaces", "examples/still-upper.c", true, patterned_space_font},
};

using BasicStill = MachineStoreTest<still_case>;

TEST_P(BasicStill, ShowsTheStoreAndWaitsForAKey)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(load_tovra(source_path(GetParam().example).c_str()), 0);
    testing::internal::GetCapturedStdout();
    if (GetParam().font_of != nullptr) {
        ASSERT_TRUE(use_test_font(GetParam().font_of()));
    }
    const bytes program = basic_program_of_store();
    if (GetParam().shortest) {
        shortest = true;
        const bytes shorter = basic_program_of_store();
        EXPECT_LT(text_bytes(shorter), text_bytes(program));
    }
    auto machine = machine_with(basic_program_of_store());
    ASSERT_TRUE(machine);
    machine->run_basic_program();
    const long long drawn = frames_until_shown(*machine, 0, 5 * frames_per_second);
    ASSERT_GE(drawn, 0) << screen_differences(*machine, 0, inheight, inchar)
                        << machine->screen_text();
    EXPECT_EQ(machine->border(), bordercolor & 0x0f);
    EXPECT_EQ(machine->background(), bgcolor & 0x0f);
    EXPECT_EQ(picture_difference(store_screen(0, inchar, bgcolor), machine->render()), "");
    // It stays until a key comes, and then the program ends.
    machine->run_frames(2 * frames_per_second);
    EXPECT_EQ(screen_differences(*machine, 0, inheight, inchar), "");
    EXPECT_FALSE(machine->wait_for_input(c64test::cycles_per_frame * 10));
    machine->type(" ");
    EXPECT_TRUE(machine->wait_for_input());
}

INSTANTIATE_TEST_SUITE_P(Basic, BasicStill, testing::ValuesIn(stills),
                         [](const testing::TestParamInfo<still_case> &info) {
                             return std::string(info.param.name);
                         });

class BasicProgram : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        std::string why;
        if (!c64test::roms_available(&why))
            GTEST_SKIP() << why;
    }

    // Three frames of a busy picture; frames 1 and 2 change a few cells each, so that
    // drawing a frame's changes takes a small part of its delay.
    void draw_animation(int charset)
    {
        inwidth = 40;
        inheight = 25;
        numframes = 3;
        animframes = 3;
        inchar = charset;
        bordercolor = 2;
        bgcolor = 11;
        for (int i = 0; i < 1000; i++) {
            screen[i] = static_cast<unsigned char>((i * 13 + i / 40) % 256);
            colors[i] = static_cast<unsigned char>((i / 3) % 16 == 11 ? 1 : (i / 3) % 16);
        }
        for (int f = 1; f < 3; f++)
            for (int i = 0; i < 1000; i++) {
                screen[f * 1000 + i] = screen[(f - 1) * 1000 + i];
                colors[f * 1000 + i] = colors[(f - 1) * 1000 + i];
            }
        for (const int i : {0, 77, 500, 999}) {
            screen[1000 + i] = 0x51;
            colors[1000 + i] = 7;
            screen[2000 + i + 1] = 0xd1;
            colors[2000 + i + 1] = 14;
        }
        screen[2000 + 999] = 0x22;  // a quote in the last cell
    }

    // Ends of rows of draw_animation's frames as spaces, white (as the program's clear leaves
    // them) or grey: in a font whose space shows, each in its colour.
    static void end_rows_in_spaces()
    {
        for (int f = 0; f < 3; f++)
            for (int r = 2; r < 25; r += 5)
                for (int x = 28; x < 40; x++) {
                    screen[f * 1000 + r * 40 + x] = 32;
                    colors[f * 1000 + r * 40 + x] = r % 2 ? 1 : 12;
                }
    }
};

// Each frame, in order and round again, stands for its delay: the delay runs once the frame is
// drawn, so a frame stands from its last cell to the first change of the next.
TEST_F(BasicProgram, AnimationShowsItsFramesInOrderForTheirDelaysAndLoops)
{
    struct pass {
        int charset;
        bool shortest;      // the stream of --shortest
        bool font_of_its_own;  // in a font whose space shows and whose 96 and 224 differ
    };
    for (const pass &p : {pass{0, false, false}, pass{1, true, false}, pass{0, false, true},
                          pass{1, true, true}}) {
        const int charset = p.charset;
        SCOPED_TRACE("character set " + std::to_string(charset) + (p.font_of_its_own ? " in a font" : ""));
        draw_animation(charset);
        shortest = p.shortest;
        if (p.font_of_its_own) {
            ASSERT_TRUE(use_test_font(patterned_space_font()));
            end_rows_in_spaces();
        }
        initdelayms = 600;
        framedelayms = 300;
        auto machine = machine_with(basic_program_of_store());
        ASSERT_TRUE(machine);
        machine->run_basic_program();
        ASSERT_GE(frames_until_shown(*machine, 0, 5 * frames_per_second), 0)
            << screen_differences(*machine, 0, inheight, inchar);
        EXPECT_EQ(machine->border(), 2);
        EXPECT_EQ(machine->background(), 11);
        const int order[] = {0, 1, 2, 0, 1, 2, 0};
        for (std::size_t k = 0; k + 1 < std::size(order); k++) {
            SCOPED_TRACE("showing frame " + std::to_string(order[k]) + ", change " +
                         std::to_string(k));
            const long long wanted = (order[k] == 0 ? initdelayms : framedelayms) * frames_per_second / 1000;
            long long stood = 0;
            while (stood < 3 * wanted &&
                   screen_differences(*machine, order[k] * 25LL, 25, charset) == "") {
                machine->run_frames(1);
                stood++;
            }
            EXPECT_GE(stood, wanted - 1);
            EXPECT_LE(stood, wanted + 2);
            const long long drawn = frames_until_shown(*machine, order[k + 1], frames_per_second);
            ASSERT_GE(drawn, 0) << screen_differences(*machine, order[k + 1] * 25LL, 25, charset);
        }
    }
}

// Every line, LISTed and entered again with RETURN on the listing, gives the same bytes back:
// what LIST shows is the program, every line fits the editor's 80 characters, and no byte
// inside a string literal is carried out or read back as another.
TEST_F(BasicProgram, ListsBackToTheSameTokens)
{
    const auto check = [](const bytes &prg) {
        auto machine = machine_with(prg);
        ASSERT_TRUE(machine);
        const std::vector<int> numbers = line_numbers(prg);
        ASSERT_GT(numbers.size(), 5u);
        for (const int number : numbers) {
            ASSERT_TRUE(machine->type("\x93LIST" + std::to_string(number) + "\r"));
            ASSERT_TRUE(machine->wait_for_input());
            // The listing starts on row 2: RETURN on it enters the line again.
            ASSERT_TRUE(machine->type("\x13\x11\x11\r"));
            ASSERT_TRUE(machine->wait_for_input());
        }
        EXPECT_TRUE(machine->peek_range(basic_start, prg.size() - 2) == bytes(prg.begin() + 2, prg.end()))
            << machine->screen_text();
    };
    draw_animation(0);
    check(basic_program_of_store());
    // Its 96 and 224, glyphs of their own in this font, are printed by the shifted space (160).
    ASSERT_TRUE(use_test_font(patterned_space_font()));
    check(basic_program_of_store());
    store_release();
    ASSERT_TRUE(store_allocate());
    testing::internal::CaptureStdout();
    ASSERT_EQ(load_tovra(source_path("examples/still.c").c_str()), 0);
    testing::internal::GetCapturedStdout();
    check(basic_program_of_store());
}

using BasicSave = StoreTest;

// An animation of 40 x 25 frames that differ in nearly every cell: long programs.
void draw_busy_frames(int frames)
{
    inwidth = 40;
    inheight = 25;
    numframes = animframes = frames;
    for (int i = 0; i < frames * 1000; i++) {
        screen[i] = static_cast<unsigned char>(i * 7 + i / 1000 * 3);
        colors[i] = static_cast<unsigned char>(i / 2 + i / 1000);
    }
}

// BASIC's memory ends at $A000: a longer program could not be LOADed whole, so none is written.
TEST_F(BasicSave, RefusesAProgramTooLargeForBasicMemory)
{
    draw_busy_frames(40);
    temp_dir dir;
    testing::internal::CaptureStderr();
    EXPECT_NE(save_basic(dir.file("big.prg").c_str()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("big.prg: error: a BASIC program of ", 0), 0u) << err;
    EXPECT_NE(err.find("does not fit in the C64's BASIC memory ($0801-$9fff)"), std::string::npos);
    EXPECT_EQ(files_in(dir.path), std::vector<std::string>{});
}

// A font needs a place in the C64's first bank above the program: a program too long for the
// last one shows the art in the ROM set, with one warning, rather than not at all.
TEST_F(BasicSave, ProgramWithoutRoomForTheFontShowsTheRomSet)
{
    draw_busy_frames(12);
    const bytes rom_program = basic_program_of_store();
    ASSERT_GT(rom_program.size(), 0x3000u) << "too short to leave no room";
    ASSERT_TRUE(use_test_font(flipped_rom_set()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(basic_program_of_store(), rom_program);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "p.prg: warning: a BASIC program of " + std::to_string(rom_program.size() - 2) +
                  " bytes leaves no room for the font below $3000: the art is shown in the ROM "
                  "set\n");
}

}  // namespace
