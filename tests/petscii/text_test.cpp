// PETSCII as Unicode text: --save-utf8 and --save-ansi write what --load-utf8 reads back into a
// store that draws the same picture; the text itself, line by line; the loader's choices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/font.h"
#include "core/output.h"
#include "core/store.h"
#include "core/palettes.h"
#include "petscii/text.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/store_test_fixture.h"

namespace {

using Text = StoreTest;

std::string text_of(const std::string &path)
{
    const bytes content = read_file(path);
    return std::string(content.begin(), content.end());
}

// Fills frames of width x height cells: every screen code in every colour, from `first` on.
void fill_every_code(int width, int height, int frames, int first)
{
    inwidth = width;
    inheight = height;
    numframes = frames;
    animframes = frames > 1 ? frames : 0;
    for (int i = 0; i < width * height * frames; i++) {
        const int n = first + i;
        screen[i] = static_cast<unsigned char>(n % 256);
        colors[i] = static_cast<unsigned char>(n / 256 % 16);
    }
}

// What the store draws, pixel by pixel, each pixel a colour index.
std::vector<int> drawn_pixels(int frames)
{
    std::vector<int> pixels;
    const unsigned char *glyphs = chargen.data() + (inchar != 0 ? 2048 : 0);
    for (int i = 0; i < inwidth * inheight * frames; i++)
        for (int k = 0; k < 8; k++)
            for (int x = 0; x < 8; x++) {
                const bool lit = glyphs[screen[i] * 8 + k] & (0x80 >> x);
                pixels.push_back(lit ? colors[i] & 15 : bgcolor & 15);
            }
    return pixels;
}

// The cells whose reversed glyph has no character: plain text draws them as the glyph they
// reverse, so the shapes are compared with those.
void unreverse_cells_without_character(int cells)
{
    const char32_t *table = screentounicode[inchar];
    for (int i = 0; i < cells; i++)
        if (screen[i] >= 0x80 && table[screen[i]] == table[screen[i] & 0x7f])
            screen[i] &= 0x7f;
}

struct trip {
    const char *name;
    int set;
    int frames;
    bool ansi;
    const char *palette = "glyphor";  // of the save and the load
};

const trip trips[] = {
    {"UpperCaseText", 0, 1, false},
    {"LowerCaseText", 1, 1, false},
    {"UpperCaseAnsi", 0, 1, true},
    {"LowerCaseAnsi", 1, 1, true},
    {"AnimationText", 1, 3, false},
    {"AnimationAnsi", 0, 3, true},
    {"AnsiInAnotherPalette", 1, 1, true, "colodore"},
};

TEST_F(Text, RoundTripsDrawTheSamePicture)
{
    const int width = 64, height = 64;  // 4,096 cells: every code in every colour
    for (const trip &t : trips) {
        SCOPED_TRACE(t.name);
        temp_dir dir;
        const std::string path = dir.file("art.txt");
        fill_every_code(width, height, t.frames, 0);
        inchar = t.set;
        bgcolor = 6;
        ASSERT_NE(find_palette(t.palette), nullptr);
        paletteindex = static_cast<int>(find_palette(t.palette) - palettes);
        const int cells = width * height * t.frames;
        const auto save = [&] { return t.ansi ? save_ansi(path.c_str()) : save_utf8(path.c_str()); };
        ASSERT_EQ(capture(save).result, result_ok);
        // Plain text has no colours: the load keeps the store's, so the picture comes back in them.
        if (!t.ansi)
            unreverse_cells_without_character(cells);
        const std::vector<int> before = drawn_pixels(t.frames);
        std::fill(screen, screen + cells, 0);
        if (t.ansi) {
            std::fill(colors, colors + cells, 0);
            bgcolor = 0;
        }
        inchar = 1 - t.set;
        const captured load = capture([&] { return load_utf8(path.c_str()); });
        ASSERT_EQ(load.result, result_ok) << load.err;
        EXPECT_EQ(load.err, "");
        EXPECT_EQ(inchar, t.set);
        EXPECT_EQ(inwidth, width);
        EXPECT_EQ(inheight, height);
        EXPECT_EQ(numframes, t.frames);
        EXPECT_TRUE(drawn_pixels(t.frames) == before);
    }
}

TEST_F(Text, PlainTextIsOneLineARowAndAFormFeedLineBetweenFrames)
{
    temp_dir dir;
    const std::string path = dir.file("art.txt");
    inwidth = 3;
    inheight = 2;
    const unsigned char codes[] = {0x01, 0x20, 0xa0,   // A, space, reversed space
                                   0x62, 0xe2, 0x80,   // lower half, its reverse, reversed @
                                   0x41, 0x5f, 0x7f};  // frame 1 row 0
    std::copy(std::begin(codes), std::end(codes), screen);
    animframes = 2;
    ASSERT_EQ(capture([&] { return save_utf8(path.c_str()); }).result, result_ok);
    EXPECT_EQ(text_of(path), "A \u2588\n\u2584\u2580@\n\f\n\u2660\u25e5\u259a\n   \n");
    inchar = 1;
    animframes = 0;
    ASSERT_EQ(capture([&] { return save_utf8(path.c_str()); }).result, result_ok);
    EXPECT_EQ(text_of(path), "a \u2588\n\u2584\u2580@\n");
}

TEST_F(Text, AnsiColoursEachCellAndResetsAtEachLineEnd)
{
    temp_dir dir;
    const std::string path = dir.file("art.ans");
    inwidth = 3;
    inheight = 1;
    bgcolor = 0;       // black
    screen[0] = 0x01;  // A in white
    colors[0] = 1;
    screen[1] = 0x81;  // reversed A in red: black on red
    colors[1] = 2;
    screen[2] = 0x20;  // space: its colour is not shown
    colors[2] = 7;
    paletteindex = 0;
    const unsigned char(*rgb)[3] = palettes[0].rgb;
    const auto sgr = [&](int selector, int index) {
        return std::to_string(selector) + ";2;" + std::to_string(rgb[index][0]) + ";" +
               std::to_string(rgb[index][1]) + ";" + std::to_string(rgb[index][2]);
    };
    ASSERT_EQ(capture([&] { return save_ansi(path.c_str()); }).result, result_ok);
    EXPECT_EQ(text_of(path), "\x1b[" + sgr(38, 1) + ";" + sgr(48, 0) + "mA\x1b[" + sgr(38, 0) +
                                 ";" + sgr(48, 2) + "mA\x1b[" + sgr(48, 0) + "m \x1b[0m\n");

    // The border: four blank cells left and right, four rows above and five below.
    useborder = 1;
    bordercolor = 14;
    ASSERT_EQ(capture([&] { return save_ansi(path.c_str()); }).result, result_ok);
    const std::string text = text_of(path);
    const std::string border_row = "\x1b[" + sgr(48, 14) + "m" + std::string(11, ' ') + "\x1b[0m\n";
    const std::string four_rows = border_row + border_row + border_row + border_row;
    ASSERT_EQ(text.substr(0, four_rows.size()), four_rows);
    EXPECT_EQ(text.substr(text.size() - 5 * border_row.size()), four_rows + border_row);
    const std::string middle = text.substr(4 * border_row.size(),
                                           text.size() - 9 * border_row.size());
    EXPECT_EQ(middle.substr(0, middle.find('A')),
              "\x1b[" + sgr(48, 14) + "m    \x1b[" + sgr(38, 1) + ";" + sgr(48, 0) + "m");
}

// In a font of its own each glyph is written as the ROM glyph equal to it, from either set, and
// else as the nearest by pixels, which one warning counts; glyphs the art does not use do not
// count.
TEST_F(Text, GlyphsOfAFontAreWrittenAsTheirRomGlyphsOrTheNearest)
{
    std::vector<unsigned char> glyphs(chargen.begin(), chargen.begin() + font_set_bytes);
    const auto put = [&](int code, const unsigned char *from) {
        std::copy(from, from + 8, glyphs.begin() + code * 8);
    };
    put(1, &chargen[2 * 8]);            // B where A was
    put(2, &chargen[1 * 8]);            // A with a pixel more
    glyphs[2 * 8 + 7] = 0x01;
    put(3, &chargen[2048 + 1 * 8]);     // the lower case set's a
    put(4, &chargen[0x84 * 8]);         // reversed D
    put(6, &chargen[0x58 * 8]);         // unused: not counted
    ASSERT_TRUE(font_use(glyphs.data(), glyphs.size()));
    inwidth = 5;
    inheight = 1;
    const unsigned char codes[] = {1, 2, 3, 4, 5};
    std::copy(std::begin(codes), std::end(codes), screen);
    colors[3] = 2;
    temp_dir dir;
    const std::string path = dir.file("art.txt");
    const captured plain = capture([&] { return save_utf8(path.c_str()); });
    ASSERT_EQ(plain.result, result_ok);
    EXPECT_EQ(plain.err, "art.txt: warning: 1 glyph of the font is no ROM glyph, written as the "
                         "character of the nearest\n");
    EXPECT_EQ(text_of(path), std::string("BAa") + "D" + "E\n");
    // The reversed D is D in reversed colours in a terminal.
    ASSERT_EQ(capture([&] { return save_ansi(path.c_str()); }).result, result_ok);
    const std::string ansi = text_of(path);
    const std::size_t d = ansi.find('D');
    ASSERT_NE(d, std::string::npos);
    const unsigned char(*rgb)[3] = palettes[paletteindex].rgb;
    const std::string red_background = "48;2;" + std::to_string(rgb[2][0]) + ";" +
                                       std::to_string(rgb[2][1]) + ";" + std::to_string(rgb[2][2]);
    EXPECT_NE(ansi.rfind(red_background, d), std::string::npos) << ansi;

    inwidth = 1;
    screen[0] = 5;
    const captured rom_glyph = capture([&] { return save_utf8(path.c_str()); });
    EXPECT_EQ(rom_glyph.err, "") << "every glyph used is the ROM's";
}

// --load-utf8's choices, each on a small text.
struct load_case {
    const char *name;
    const char *text;
    int set;
    int width, height, frames;
    bytes codes;      // frame 0 on, row by row
    const char *err;  // the warnings, exactly
    bytes colours = {};  // frame 0 on; none: plain text, which keeps the store's colours
};

const load_case load_cases[] = {
    {"LowestCodeOfEachCharacter", "\u2500\u2502\u258e\u2588\u2592 ", 0, 6, 1, 1,
     {0x40, 0x42, 0x65, 0xa0, 0x66, 0x20}, ""},
    {"LowerCaseLettersChooseTheLowerCaseSet", "Ab\u2713", 1, 3, 1, 1, {0x41, 0x02, 0x7a}, ""},
    {"ShortLinesArePaddedWithBlanks", "AB\r\nC\n", 0, 2, 2, 1, {0x01, 0x02, 0x03, 0x20}, ""},
    {"NoFinalLineFeed", "AB\nCD", 0, 2, 2, 1, {0x01, 0x02, 0x03, 0x04}, ""},
    {"FormFeedLinesPartFrames", "A\nB\n\f\nC\n", 0, 1, 2, 2, {0x01, 0x02, 0x03, 0x20}, ""},
    {"CursorHomePartsFramesOfAPlayedAnimation", "\x1b[2J\x1b[HA\n\x1b[HB\n", 0, 1, 1, 2,
     {0x01, 0x02}, ""},
    {"CharactersWithoutAGlyphBecomeBlanksWithOneWarning", "A\u00e9B\u20ac\n\xff", 0, 4, 2, 1,
     {0x01, 0x20, 0x02, 0x20, 0x20, 0x20, 0x20, 0x20},
     "art.txt: warning: 3 characters without a glyph in the uppercase set, loaded as blanks "
     "(the first is U+00E9)\n"},
    {"BlankLinesAreAPictureOfBlanksAsWideAsTheScreen", "\n\n\n", 0, 40, 3, 1, bytes(120, 0x20), ""},
    // Terminal text: 24-bit colours in the semicolon form and both colon forms, the one with
    // the (empty) colour space id as well, on black.
    {"ColourInEveryForm",
     "\x1b[48;2;0;0;0m\x1b[38;2;200;40;40mA\x1b[38:2:200:40:40mB\x1b[38:2::200:40:40mC\x1b[0m\n", 0, 3, 1,
     1, {0x01, 0x02, 0x03}, "", {2, 2, 2}},
    // A sequence a line end cuts short ends before it, and the line ends there.
    {"UnfinishedSequenceLeavesTheLineEnd", "AB\x1b[\nCD", 0, 2, 2, 1, {0x01, 0x02, 0x03, 0x04}, ""},
    {"LoneEscapeLeavesTheLineEnd", "AB\x1b\nCD", 0, 2, 2, 1, {0x01, 0x02, 0x03, 0x04}, ""},
    {"UnfinishedSequenceLeavesTheCharacterWhole", "A\x1b[\u2588\n", 0, 2, 1, 1, {0x01, 0xa0}, ""},
    // Only a cursor home parts frames, in any of its spellings; another position does not.
    {"CursorPositionElsewhereIsNoFrameBreak", "AB\n\x1b[5;7HCD\n", 0, 2, 2, 1,
     {0x01, 0x02, 0x03, 0x04}, ""},
    {"CursorHomeWithItsPositionPartsFrames", "A\n\x1b[1;1HB\n\x1b[;fC\n", 0, 1, 1, 3,
     {0x01, 0x02, 0x03}, ""},
};

void PrintTo(const load_case &c, std::ostream *os)
{
    *os << c.name;
}

class TextLoad : public StoreParamTest<load_case> {};

TEST_P(TextLoad, ReadsTheText)
{
    const load_case &c = GetParam();
    temp_dir dir;
    const std::string path = dir.file("art.txt");
    write_text(path, c.text);
    const captured load = capture([&] { return load_utf8(path.c_str()); });
    ASSERT_EQ(load.result, result_ok) << load.err;
    EXPECT_EQ(load.err, c.err);
    EXPECT_EQ(inchar, c.set);
    EXPECT_EQ(inwidth, c.width);
    EXPECT_EQ(inheight, c.height);
    EXPECT_EQ(numframes, c.frames);
    EXPECT_EQ(bytes(screen, screen + c.codes.size()), c.codes);
    if (c.colours.empty())
        EXPECT_EQ(colors[0], 1);  // plain text keeps the store's colours: white on black at the start
    else
        EXPECT_EQ(bytes(colors, colors + c.colours.size()), c.colours);
    EXPECT_EQ(bgcolor, 0);
}

INSTANTIATE_TEST_SUITE_P(Text, TextLoad, ::testing::ValuesIn(load_cases),
                         [](const ::testing::TestParamInfo<load_case> &i) {
                             return std::string(i.param.name);
                         });

TEST_F(Text, EmptyTextAndEmptyStoreAreRefused)
{
    temp_dir dir;
    const std::string path = dir.file("art.txt");
    write_text(path, "");
    captured run = capture([&] { return load_utf8(path.c_str()); });
    EXPECT_EQ(run.result, result_reported);
    EXPECT_EQ(run.err,
              "art.txt: error: no picture in the text (width 0, height 0), nothing loaded\n");
    run = capture([&] { return save_utf8(path.c_str()); });
    EXPECT_EQ(run.result, result_reported);
    EXPECT_EQ(run.err, "art.txt: error: no picture to save (width 0, height 0)\n");
}

// A text of nothing but line feeds, larger than the store: a picture of blanks as wide as the
// screen, of the whole rows that fit, with one warning, and without holding more than the
// store's worth of rows.
TEST_F(Text, TextLargerThanTheStoreIsCut)
{
    temp_dir dir;
    const std::string path = dir.file("art.txt");
    write_text(path, std::string(store_bytes + 10, '\n'));
    const captured run = capture([&] { return load_utf8(path.c_str()); });
    EXPECT_EQ(run.err, "art.txt: warning: 40960400 cells do not fit in the store, only 1024000 used\n");
    EXPECT_EQ(run.out, "art.txt: loaded 1 frame of 40x25600 (uppercase).\n");
}

// Written to a terminal, an animation plays: the screen cleared once, each frame drawn from the
// top left corner, no form feeds; the same save to a file parts the frames with form feed lines.
TEST_F(Text, AnimationPlaysInATerminal)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    fill_every_code(2, 1, 3, 0x41);
    initdelayms = 0;
    framedelayms = 0;
    ASSERT_EQ(capture([&] { return save_ansi(terminal.c_str()); }).result, result_ok);
    // The terminal hands the bytes on a moment later: read until the last frame's line end came,
    // or nothing more comes for a second.
    std::string shown;
    const std::string last_line_end = "\x1b[0m\r\n";  // the terminal turns \n into \r\n
    char block[4096];
    pollfd wait = {master, POLLIN, 0};
    while (std::count(shown.begin(), shown.end(), '\n') < 3 && poll(&wait, 1, 1000) > 0) {
        const ssize_t got = read(master, block, sizeof block);
        if (got <= 0)
            break;
        shown.append(block, static_cast<std::size_t>(got));
    }
    close(master);
    EXPECT_EQ(shown.size() - shown.rfind(last_line_end), last_line_end.size());
    EXPECT_EQ(shown.rfind("\x1b[2J\x1b[H", 0), 0u) << shown;
    std::size_t homes = 0;
    for (std::size_t at = 0; (at = shown.find("\x1b[H", at)) != std::string::npos; at++)
        homes++;
    EXPECT_EQ(homes, 3u);
    EXPECT_EQ(shown.find('\f'), std::string::npos);

    temp_dir dir;
    const std::string path = dir.file("night.ans");
    ASSERT_EQ(capture([&] { return save_ansi(path.c_str()); }).result, result_ok);
    const std::string text = text_of(path);
    EXPECT_EQ(text.find("\x1b[H"), std::string::npos);
    EXPECT_NE(text.find("\x1b[0m\n\f\n"), std::string::npos);
}

// The README's table of reversed codes that plain text draws unreversed holds exactly those
// codes: the row for both sets and the row of each set.
TEST(TextReadme, TableOfUnreversedCellsIsTrue)
{
    const bytes readme = read_file(source_path("README.md"));
    const std::string text(readme.begin(), readme.end());
    const std::size_t table =
        text.find("| Set | Reversed codes written as the glyph they reverse |");
    ASSERT_NE(table, std::string::npos);
    std::set<int> listed[3];  // both, upper case, lower case
    const char *const rows[] = {"\n| both | ", "\n| upper case | ", "\n| lower case | "};
    const std::regex code("\\$([0-9A-F]{2})(-\\$([0-9A-F]{2}))?");
    for (int r = 0; r < 3; r++) {
        const std::size_t start = text.find(rows[r], table);
        ASSERT_NE(start, std::string::npos) << rows[r];
        const std::string row = text.substr(start + 1, text.find('\n', start + 1) - start - 1);
        for (std::sregex_iterator m(row.begin(), row.end(), code), end; m != end; ++m) {
            const int first = std::stoi((*m)[1], nullptr, 16);
            const int last = (*m)[3].matched ? std::stoi((*m)[3], nullptr, 16) : first;
            for (int c = first; c <= last; c++)
                listed[r].insert(c);
        }
    }
    for (int set = 0; set < 2; set++) {
        SCOPED_TRACE(set == 0 ? "upper case" : "lower case");
        std::set<int> unreversed;
        for (int c = 0x80; c < screen_codes; c++)
            if (screentounicode[set][c] == screentounicode[set][c & 0x7f])
                unreversed.insert(c);
        std::set<int> in_readme = listed[0];
        in_readme.insert(listed[1 + set].begin(), listed[1 + set].end());
        EXPECT_EQ(in_readme, unreversed);
    }
}

}  // namespace
