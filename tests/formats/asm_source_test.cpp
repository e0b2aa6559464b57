// --save-asm: every dialect's source, assembled by its own assembler, gives the bytes that
// --save-screen and --save-colors write for each frame, and its constants and labels hold
// what the store says. KickAssembler, which Debian does not carry, is held to lines written
// from its manual.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/store_test_fixture.h"
#include "support/test_fonts.h"

namespace {

constexpr unsigned origin = 0x3000;  // where each wrapper puts the included source

// How one assembler is asked to assemble the included source, followed by its constants
// and the addresses of its labels, to a plain binary at `origin`.
struct assembler_case {
    const char *name;
    const char *program;  // nullptr when it is not installed
    const char *wrapper_start;
    const char *include;  // the include directive, before the quoted file name
    const char *data;
    const char *word;
    std::vector<std::vector<std::string>> commands;  // run in order in the test's folder
};

std::vector<assembler_case> assemblers()
{
    std::vector<assembler_case> cases;
#ifdef TASS_EXECUTABLE
    cases.push_back({"64tass", TASS_EXECUTABLE, "* = $3000\n", ".include", ".byte", ".word",
                     {{TASS_EXECUTABLE, "-Wall", "--nostart", "-o", "out.bin", "wrap.asm"}}});
#endif
#ifdef ACME_EXECUTABLE
    cases.push_back({"acme", ACME_EXECUTABLE, "* = $3000\n", "!source", "!byte", "!word",
                     {{ACME_EXECUTABLE, "-f", "plain", "-o", "out.bin", "wrap.asm"}}});
#endif
#if defined(CA65_EXECUTABLE) && defined(LD65_EXECUTABLE)
    cases.push_back({"ca65", CA65_EXECUTABLE, "", ".include", ".byte", ".word",
                     {{CA65_EXECUTABLE, "-o", "wrap.o", "wrap.asm"},
                      {LD65_EXECUTABLE, "-t", "none", "-S", "$3000", "-o", "out.bin", "wrap.o"}}});
#endif
#ifdef DASM_EXECUTABLE
    cases.push_back({"dasm", DASM_EXECUTABLE, "\tprocessor 6502\n\torg $3000\n", "\tinclude",
                     "\tdc.b", "\tdc.w", {{DASM_EXECUTABLE, "wrap.asm", "-f3", "-oout.bin"}}});
#endif
    return cases;
}

struct picture_case {
    const char *name;
    const char *example;  // a Tovra file to load, or nullptr for a drawn picture
    int frames;           // 0: a still picture
    int inchar;
    int width = 40;       // of a drawn picture
    int height = 25;
    bytes (*font_of)() = nullptr;  // the font in force, made by the test; nullptr: the ROM's
};

void PrintTo(const picture_case &c, std::ostream *os)
{
    *os << c.name;
}

const picture_case pictures[] = {
    {"StillUpperCase", "examples/still-upper.c", 0, 0},
    {"StillLowerCase", "examples/still.c", 0, 1},
    {"AnimationUpperCase", nullptr, 3, 0},
    {"AnimationLowerCase", nullptr, 3, 1},
    // Rows longer than the 126 values dasm takes on one line.
    {"WideRowsGoOnOverSeveralLines", nullptr, 0, 0, 130, 3},
    // The glyphs of the art's set first, under the label font, and charset from where it lies.
    {"StillInAFontOfOneSet", "examples/still-upper.c", 0, 0, 40, 25, flipped_rom_set},
    {"AnimationLowerCaseInAFontOfTwoSets", nullptr, 3, 1, 40, 25, mirrored_rom_font},
};

// Frames that differ in every cell, colour bytes with their high bits set.
void draw_frames(const picture_case &c)
{
    inwidth = c.width;
    inheight = c.height;
    numframes = c.frames;
    const int cells = c.width * c.height;
    for (int i = 0; i < (c.frames == 0 ? 1 : c.frames) * cells; i++) {
        screen[i] = static_cast<unsigned char>(i * 7 + i / cells);
        colors[i] = static_cast<unsigned char>(0xf0 | ((i / 3 + i / cells) & 0x0f));
    }
    bordercolor = 0x13;  // only the low four bits are a colour
    bgcolor = 6;
}

class AssembledSource : public StoreParamTest<picture_case> {};

TEST_P(AssembledSource, GivesTheRawFilesOfEveryFrameAndTheStoresSettings)
{
    const picture_case &c = GetParam();
    temp_dir dir;
    testing::internal::CaptureStdout();
    if (c.example != nullptr) {
        ASSERT_EQ(load_tovra(source_path(c.example).c_str()), 0);
    } else {
        draw_frames(c);
        if (c.frames > 0) {
            ASSERT_EQ(merge_anim(nullptr), 0);
        }
    }
    inchar = c.inchar;
    if (c.font_of != nullptr) {
        ASSERT_TRUE(use_test_font(c.font_of()));
    }
    const int frames = c.frames == 0 ? 1 : c.frames;
    // Each dialect's source twice, the second with a prefix: both go into one program.
    std::vector<std::string> sources;
    for (std::size_t i = 0; assembler_name(i) != nullptr; i++) {
        ASSERT_EQ(set_assembler(assembler_name(i)), 0);
        for (const char *prefix : {"", "second_"}) {
            ASSERT_EQ(set_asmprefix(prefix), 0);
            sources.push_back(dir.file(std::string(prefix) + assembler_name(i) + ".asm"));
            ASSERT_EQ(save_asm(sources.back().c_str()), 0);
        }
    }
    ASSERT_EQ(set_asmprefix(""), 0);
    // What --save-screen and --save-colors write for all frames at once: one tall picture.
    const unsigned cells = static_cast<unsigned>(inwidth * inheight);
    ASSERT_EQ(merge_frames(nullptr), 0);
    ASSERT_EQ(save_screen(dir.file("all.scr").c_str()), 0);
    ASSERT_EQ(save_colors(dir.file("all.col").c_str()), 0);
    testing::internal::GetCapturedStdout();
    const bytes all_screen = read_file(dir.file("all.scr"));
    const bytes all_colors = read_file(dir.file("all.col"));
    ASSERT_EQ(all_screen.size(), 2u + frames * cells);

    // One source at `font_base`: the glyphs of a font of its own, each frame's blocks, then for an
    // animation its table: the blocks' addresses and the delays (2000 ms after frame 0, 100
    // after the others), low bytes, then high bytes.
    const std::size_t font_size = c.font_of != nullptr ? font_set_bytes : 0;
    const auto source_bytes = [&](unsigned font_base) {
        const unsigned base = font_base + static_cast<unsigned>(font_size);
        bytes out(font_set(inchar), font_set(inchar) + font_size);
        for (int f = 0; f < frames; f++) {
            const auto from = 2 + static_cast<std::ptrdiff_t>(f) * cells;
            out.insert(out.end(), all_screen.begin() + from, all_screen.begin() + from + cells);
            out.insert(out.end(), all_colors.begin() + from, all_colors.begin() + from + cells);
        }
        if (c.frames == 0)
            return out;
        for (int list = 0; list < 4; list++)
            for (int high = 0; high < 2; high++)
                for (int f = 0; f < frames; f++) {
                    const unsigned ms = f == 0 ? 2000 : 100;
                    const unsigned value = list == 0   ? base + 2 * cells * f
                                           : list == 1 ? base + 2 * cells * f + cells
                                           : list == 2 ? ms
                                                       : ms / 20;
                    out.push_back(static_cast<unsigned char>(value >> (8 * high)));
                }
        return out;
    };
    bytes expected = source_bytes(origin);
    const unsigned second_base = origin + static_cast<unsigned>(expected.size());
    const bytes second = source_bytes(second_base);
    expected.insert(expected.end(), second.begin(), second.end());
    for (const unsigned base : {origin, second_base}) {
        // $D018 with the screen at $0400, and the glyphs of the ROM or of the font at its label.
        const unsigned char charset = c.font_of != nullptr ? 0x10 | ((base >> 10) & 0x0e)
                                      : c.inchar == 1      ? 0x17
                                                           : 0x15;
        expected.insert(expected.end(), {static_cast<unsigned char>(bordercolor & 0x0f),
                                         static_cast<unsigned char>(bgcolor & 0x0f), charset,
                                         static_cast<unsigned char>(c.width),
                                         static_cast<unsigned char>(c.height),
                                         static_cast<unsigned char>(frames)});
    }
    std::string labels;
    for (const char *prefix : {"", "second_"}) {
        const unsigned font_base = prefix[0] == '\0' ? origin : second_base;
        if (font_size > 0) {
            labels += std::string(labels.empty() ? " " : ", ") + prefix + "font";
            expected.insert(expected.end(), {static_cast<unsigned char>(font_base & 0xff),
                                             static_cast<unsigned char>(font_base >> 8)});
        }
        for (int f = 0; f < frames; f++) {
            for (const char *kind : {"screen_", "colors_"}) {
                labels += std::string(labels.empty() ? " " : ", ") + prefix + kind + std::to_string(f);
                const unsigned base = font_base + static_cast<unsigned>(font_size);
                const unsigned address = base + 2 * cells * f + (kind[0] == 's' ? 0 : cells);
                expected.insert(expected.end(), {static_cast<unsigned char>(address & 0xff),
                                                 static_cast<unsigned char>(address >> 8)});
            }
        }
    }

    const std::vector<assembler_case> cases = assemblers();
    if (cases.empty())
        GTEST_SKIP() << "no assembler installed (64tass, acme, cc65, dasm)";
    for (const assembler_case &a : cases) {
        SCOPED_TRACE(a.name);
        temp_dir work;
        std::size_t i = 0;
        while (assembler_name(i) != nullptr && std::string(assembler_name(i)) != a.name)
            i++;
        write_file(work.file("picture.asm"), read_file(sources[2 * i]));
        write_file(work.file("second.asm"), read_file(sources[2 * i + 1]));
        std::string wrapper = std::string(a.wrapper_start) + a.include + " \"picture.asm\"\n" +
                              a.include + " \"second.asm\"\n";
        for (const char *prefix : {"", "second_"}) {
            const std::string p = prefix;
            wrapper += std::string(a.data) + " " + p + "border_color, " + p + "background_color, " +
                       p + "charset, " + p + "picture_width, " + p + "picture_height, " + p +
                       "frame_count\n";
        }
        write_text(work.file("wrap.asm"), wrapper + a.word + labels + "\n");
        for (const std::vector<std::string> &command : a.commands) {
            const run_result run = run_program_child(
                command[0], std::vector<std::string>(command.begin() + 1, command.end()), work.path);
            ASSERT_EQ(run.status, 0) << run.out << run.err;
        }
        EXPECT_TRUE(read_file(work.file("out.bin")) == expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Asm, AssembledSource, testing::ValuesIn(pictures),
                         [](const testing::TestParamInfo<picture_case> &info) {
                             return std::string(info.param.name);
                         });

using AsmSource = StoreTest;

// KickAssembler: its manual writes constants as ".const name = value", labels with a colon,
// data as ".byte" and comments after "//". The prefix goes before every name, and the delays
// of the table are those of the store.
TEST_F(AsmSource, KickAssemblerLinesAreThoseOfItsManual)
{
    inwidth = 2;
    inheight = 2;
    numframes = 2;
    animframes = 2;
    inchar = 1;
    bordercolor = 14;
    bgcolor = 6;
    initdelayms = 300;
    framedelayms = 5000;
    ASSERT_EQ(set_asmprefix("k2_"), 0);
    const unsigned char codes[] = {1, 2, 0x20, 0xa0, 3, 4, 5, 6};
    const unsigned char colours[] = {1, 0x12, 3, 4, 5, 6, 7, 0xff};
    for (int i = 0; i < 8; i++) {
        screen[i] = codes[i];
        colors[i] = colours[i];
    }
    temp_dir dir;
    ASSERT_EQ(set_assembler("kickass"), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_asm(dir.file("p.asm").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "p.asm: saved 2 frames of 2x2 as kickass source\n");
    const std::vector<std::string> lines = {
        "// 2x2 cells, 2 frames, lower/upper case set; written by glyphor for kickass",
        "// k2_screen_<n>: screen codes of frame n, k2_colors_<n>: its colour memory, one line a row",
        "",
        ".const k2_border_color     = $0e  // $d020",
        ".const k2_background_color = $06  // $d021",
        ".const k2_charset          = $17  // $d018 with the screen at $0400: lower/upper case",
        ".const k2_picture_width    = 2    // cells a row",
        ".const k2_picture_height   = 2    // rows a frame",
        ".const k2_frame_count      = 2",
        "",
        "k2_screen_0:",
        "\t.byte $01,$02",
        "\t.byte $20,$a0",
        "k2_colors_0:",
        "\t.byte $01,$12",
        "\t.byte $03,$04",
        "",
        "k2_screen_1:",
        "\t.byte $03,$04",
        "\t.byte $05,$06",
        "k2_colors_1:",
        "\t.byte $05,$06",
        "\t.byte $07,$ff",
        "",
        "// k2_frame_screen_lo, _hi: the address of frame n's screen codes, low and high byte",
        "// k2_frame_colors_lo, _hi: the address of its colours, low and high byte",
        "// k2_frame_delay_ms_lo, _hi: how long it shows, in ms, low and high byte",
        "// k2_frame_delay_pal_lo, _hi: the same in PAL video frames of 20 ms, low and high byte",
        "k2_frame_screen_lo:",
        "\t.byte <k2_screen_0,<k2_screen_1",
        "k2_frame_screen_hi:",
        "\t.byte >k2_screen_0,>k2_screen_1",
        "k2_frame_colors_lo:",
        "\t.byte <k2_colors_0,<k2_colors_1",
        "k2_frame_colors_hi:",
        "\t.byte >k2_colors_0,>k2_colors_1",
        "k2_frame_delay_ms_lo:",
        "\t.byte $2c,$88",  // 300 and 5000 ms
        "k2_frame_delay_ms_hi:",
        "\t.byte $01,$13",
        "k2_frame_delay_pal_lo:",
        "\t.byte $0f,$fa",  // 15 and 250 video frames
        "k2_frame_delay_pal_hi:",
        "\t.byte $00,$00",
    };
    std::string expected;
    for (const std::string &line : lines)
        expected += line + "\n";
    const bytes written = read_file(dir.file("p.asm"));
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
}

// A prefix must make a label in every dialect: letters, digits and _, from a letter, as long
// as fits; anything else is refused with one line and keeps the prefix before it.
TEST_F(AsmSource, PrefixIsALabelStartOrRefused)
{
    ASSERT_EQ(set_asmprefix("Pic_2"), 0);
    // The word is shown as the unknown-option line shows words: a byte that is no UTF-8 escaped.
    const std::pair<const char *, const char *> refused[] = {
        {"2pic", "2pic"}, {"_pic", "_pic"}, {"pic-1", "pic-1"}, {"pic.", "pic."}, {"p\xe9", "p\\xe9"},
        {"abcdefghijklmnopqrstuvwxyz0123456", "abcdefghijklmnopqrstuvwxyz0123456"}};
    for (const auto &[bad, shown] : refused) {
        SCOPED_TRACE(bad);
        testing::internal::CaptureStderr();
        EXPECT_EQ(set_asmprefix(bad), result_reported);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("error: --asmprefix takes up to 32 letters, digits and _ from a letter, not '") +
                      shown + "'\n");
        EXPECT_STREQ(asmprefix, "Pic_2");
    }
    ASSERT_EQ(set_asmprefix("abcdefghijklmnopqrstuvwxyz012345"), 0);  // 32
    ASSERT_EQ(set_asmprefix(""), 0);
    EXPECT_STREQ(asmprefix, "");
}

}  // namespace
