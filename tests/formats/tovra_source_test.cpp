// Tovra's C-source format: what glyphor writes reads back, and what other programs write
// (other names, line ends, comment placement) reads as the picture it holds.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/store.h"
#include "formats/fields.h"
#include "formats/formats.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/store_test_fixture.h"

namespace {

using TovraSource = StoreTest;

// Writes the text as pic.c, the name in the expected messages, and loads it with the output
// captured. Reading two.c instead needs its own call, as one test below does.
captured load_text(const temp_dir &dir, const std::string &text)
{
    const std::string path = dir.file("pic.c");
    write_text(path, text);
    return capture([&] { return load_tovra(path.c_str()); });
}

// Copies a range of a store buffer into a bytes value, so that a mismatch is reported as a whole
// list instead of one cell.
bytes cells_of(const unsigned char *buffer, std::size_t first, std::size_t count)
{
    return bytes(buffer + first, buffer + first + count);
}

// --- parse_getnumber -------------------------------------------------------------------

struct field_case {
    const char *text;    // the first character, then what the stream holds after it
    int value;
    int returned;        // the last character consumed
    const char *rest;    // what is left unread
};

// The function is handed the first character and reads at most three more, stopping at a comma, a
// line end or the end of the input. A fourth character is consumed but does not count as a digit.
// The returned character tells the caller what ended the field, and a carriage return leaves its
// line feed unread.
const field_case field_cases[] = {
    {",7", 0, ',', "7"},          // an empty field reads nothing more
    {"\n7", 0, '\n', "7"},
    {"12,7", 12, ',', "7"},
    {"1\r\n", 1, '\r', "\n"},
    {"255,7", 255, ',', "7"},     // three digits: the comma is the swallowed fourth character
    {"255\n7", 255, '\n', "7"},
    {"1234,", 123, '4', ","},     // the fourth digit is swallowed, the comma is left
    {" 5,", 5, ',', ""},          // a space adds nothing
    {"-7,", 7, ',', ""},          // nor does a sign
    {"9", 9, EOF, ""},            // the end of the input adds nothing
    {"x", 0, EOF, ""},
};

// Drains the input, which both shows what a field left behind and moves to the end for the check
// that follows. As a template it works for text in memory and text in blocks alike.
template <class Text>
std::string rest_of(Text &in)
{
    std::string rest;
    for (int c = text_get(in); c != EOF; c = text_get(in))
        rest += static_cast<char>(c);
    return rest;
}

// Follows the calling order of parse_getnumber: the caller fetches the first character itself and
// passes it on.
template <class Text>
void expect_field(const field_case &row, Text &in)
{
    // -1 is not a result of any row, so a field of value 0 proves that the function stored it.
    int value = -1;
    const int first = text_get(in);
    EXPECT_EQ(parse_getnumber(&value, in, first), row.returned);
    EXPECT_EQ(value, row.value);
    EXPECT_EQ(rest_of(in), row.rest);
    EXPECT_EQ(text_get(in), EOF) << "the end stays the end";
}

// The same fields read from memory and from a file in blocks of every awkward size: a field,
// its end and the input's end may each fall on a block boundary.
TEST(ParseGetnumber, ReadsAtMostThreeCharacters)
{
    // A block size of 1 puts a boundary after every character. With 3, "255,7" is cut between its
    // last digit and the comma; with 5 the same text ends exactly with its block.
    const std::size_t block_sizes[] = {1, 2, 3, 5, text_block_bytes};
    for (const field_case &row : field_cases) {
        // fmemopen takes a pointer to writable memory, so the literal is copied into a string
        // first.
        std::string text = row.text;
        {
            SCOPED_TRACE(std::string(row.text) + " in memory");
            text_memory in = text_in_memory(reinterpret_cast<const unsigned char *>(text.data()),
                                            text.size());
            expect_field(row, in);
        }
        for (const std::size_t block_bytes : block_sizes) {
            SCOPED_TRACE(std::string(row.text) + " in blocks of " + std::to_string(block_bytes));
            // Each block size needs a new stream, because the previous one has been read to its
            // end.
            std::FILE *stream = fmemopen(text.data(), text.size(), "rb");
            ASSERT_NE(stream, nullptr);
            text_input in = text_in_blocks(stream, block_bytes);
            expect_field(row, in);
            // Running into the end of the file must not be recorded as a read error.
            EXPECT_EQ(in.error, 0);
            std::fclose(stream);
        }
    }
}

// --- round trips -----------------------------------------------------------------------

struct round_trip_case {
    const char *name;
    int width, height, charset, border, background;
};

// The border 300 and background 999 do not fit a byte. They have to survive because this format
// writes them as decimal text, unlike the PRG, which keeps the low eight bits.
const round_trip_case round_trip_cases[] = {
    {"UpperCaseScreen", 40, 25, 0, 14, 6},
    {"LowerCaseWide", 80, 50, 1, 0, 11},
    {"TinyPicture", 3, 2, 1, 15, 0},
    {"BorderBeyondOneByteStays", 40, 25, 0, 300, 999},
};

class TovraRoundTrip : public StoreTest, public testing::WithParamInterface<round_trip_case> {};

TEST_P(TovraRoundTrip, SaveThenLoadGivesTheSamePicture)
{
    const round_trip_case &c = GetParam();
    // One operand is converted first, so the whole product is computed as std::size_t.
    const std::size_t cells = static_cast<std::size_t>(c.width) * c.height;
    bytes codes(cells), colours(cells);
    for (std::size_t i = 0; i < cells; i++) {
        codes[i] = static_cast<std::uint8_t>(i * 37 + 5);
        // Cell 1 gets 0xf7, for example, and is expected back as 7. The mask is applied to the
        // expected colours after the load.
        colours[i] = static_cast<std::uint8_t>(i * 7 + 0xf0);  // the high bits are not saved
    }
    std::copy(codes.begin(), codes.end(), screen);
    std::copy(colours.begin(), colours.end(), colors);
    inwidth = c.width;
    inheight = c.height;
    inchar = c.charset;
    bordercolor = c.border;
    bgcolor = c.background;
    temp_dir dir;
    const std::string path = dir.file("pic.c");
    const captured saved = capture([&] { return save_tovra(path.c_str()); });
    ASSERT_EQ(saved.result, 0);
    // Saving C source prints nothing when it succeeds, whereas the PRG saver reports what it
    // wrote.
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(saved.err, "");

    // New buffers, so the cells compared below can come only from the file.
    store_release();
    ASSERT_TRUE(store_allocate());
    const captured loaded = capture([&] { return load_tovra(path.c_str()); });
    ASSERT_EQ(loaded.result, 0);
    EXPECT_EQ(loaded.err, "");
    EXPECT_EQ(inwidth, c.width);
    EXPECT_EQ(inheight, c.height);
    EXPECT_EQ(inchar, c.charset);
    EXPECT_EQ(bordercolor, c.border);
    EXPECT_EQ(bgcolor, c.background);
    EXPECT_EQ(numframes, 1);
    EXPECT_EQ(cells_of(screen, 0, cells), codes);
    for (std::uint8_t &colour : colours)
        colour &= 0x0f;
    EXPECT_EQ(cells_of(colors, 0, cells), colours);
}

INSTANTIATE_TEST_SUITE_P(Tovra, TovraRoundTrip, testing::ValuesIn(round_trip_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TovraSource, WritesTheEditorsLayout)
{
    inwidth = 3;
    inheight = 2;
    inchar = 1;
    bordercolor = 300;
    bgcolor = 6;
    const bytes codes = {0, 81, 160, 255, 32, 7};
    std::copy(codes.begin(), codes.end(), screen);
    // 0x1e has to appear as 14, since colours are written with their low four bits. The other five
    // cells keep the store's initial 1, which the expected text shows.
    colors[0] = 0x1e;
    temp_dir dir;
    const std::string path = dir.file("out.c");
    ASSERT_EQ(capture([&] { return save_tovra(path.c_str()); }).result, 0);
    const bytes file = read_file(path);
    // The whole file is compared, so spacing, the comma after each last value and the META line's
    // place at the end are all part of the format. The border 300 is written in full.
    EXPECT_EQ(std::string(file.begin(), file.end()),
              "unsigned char frame0000[]={// border,bg,chars,colors\n"
              "300,6,\n"
              "0,81,160,\n"
              "255,32,7,\n"
              "14,1,1,\n"
              "1,1,1,\n"
              "};\n"
              "// META: 3 2 C64 lower\n");
}

// --- files written by other programs ---------------------------------------------------

struct frame_content {
    int border, background;
    bytes codes;    // 4 x 2 cells
    bytes colours;
};

// A file as another program might write it, with the frames it should load as. All cases use 4 x 2
// cells, so the test can work with fixed sizes.
struct foreign_case {
    const char *name;
    const char *text;
    int charset;
    std::vector<frame_content> frames;
};

const frame_content picture_a = {3, 6, {1, 2, 3, 4, 81, 160, 64, 93}, {1, 2, 3, 4, 5, 6, 7, 8}};
const frame_content picture_b = {0, 11, {32, 32, 87, 32, 112, 64, 64, 110}, {9, 9, 1, 9, 14, 14, 14, 14}};

// Variations that must not change the picture. Digits before the opening brace, such as the 2020
// in a heading, are not data. A line break right after a comma adds no empty cell, so rows may be
// broken anywhere. One META line, before or after the data, holds for all frames.
const foreign_case foreign_cases[] = {
    {"LastRowWithoutTrailingComma",
     "unsigned char frame0000[]={// border,bg,chars,colors\n3,6,\n1,2,3,4,\n81,160,64,93,\n"
     "1,2,3,4,\n5,6,7,8\n};\n// META: 4 2 C64 upper\n",
     0, {picture_a}},
    {"NamedArraysWithOneMetaAtTheEnd",
     "const unsigned char title_screen[] = {\n3,6,\n1,2,3,4,\n81,160,64,93,\n1,2,3,4,\n5,6,7,8,\n};\n"
     "\n"
     "const unsigned char end_screen[] = {\n0,11,\n32,32,87,32,\n112,64,64,110,\n9,9,1,9,\n"
     "14,14,14,14\n};\n"
     "// META: 4 2 C64 lower\n",
     1, {picture_a, picture_b}},
    {"CrLfLineEnds",
     "unsigned char frame0000[]={// border,bg,chars,colors\r\n3,6,\r\n1,2,3,4,\r\n81,160,64,93,\r\n"
     "1,2,3,4,\r\n5,6,7,8,\r\n};\r\n// META: 4 2 C64 upper\r\n",
     0, {picture_a}},
    {"HeadingBeforeTheNumbers",
     "// picture for the intro, drawn 2020\n#include <stdint.h>\n\n"
     "uint8_t intro[] = { // border, background, screen codes, colours\n3,6,\n1,2,3,4,\n"
     "81,160,64,93,\n1,2,3,4,\n5,6,7,8,\n};\n// META: 4 2 C64 upper\n",
     0, {picture_a}},
    {"MetaLineBeforeTheData",
     "// META: 4 2 C64 lower\nunsigned char frame0000[]={\n3,6,\n1,2,3,4,\n81,160,64,93,\n"
     "1,2,3,4,\n5,6,7,8,\n};\n",
     1, {picture_a}},
    {"LineBreaksBetweenAnyValues",
     "unsigned char frame0000[]={\n3,\n6,\n1,2,\n3,4,81,\n160,64,93,1,\n\n2,3,4,5,6,7,8,};\n"
     "// META: 4 2 C64 upper",
     0, {picture_a}},
};

class TovraForeign : public StoreTest, public testing::WithParamInterface<foreign_case> {};

TEST_P(TovraForeign, LoadsThePictureItHolds)
{
    const foreign_case &c = GetParam();
    temp_dir dir;
    const captured run = load_text(dir, c.text);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(inwidth, 4);
    EXPECT_EQ(inheight, 2);
    EXPECT_EQ(inchar, c.charset);
    // Stops here on a wrong count, because the loop below would compare cells of frames that were
    // not loaded.
    ASSERT_EQ(numframes, static_cast<int>(c.frames.size()));
    for (std::size_t f = 0; f < c.frames.size(); f++) {
        SCOPED_TRACE(f);
        // Frames lie directly behind one another, 8 cells each: the second one covers cells 8 to
        // 15 in both buffers.
        EXPECT_EQ(cells_of(screen, f * 8, 8), c.frames[f].codes);
        EXPECT_EQ(cells_of(colors, f * 8, 8), c.frames[f].colours);
    }
    // There is one border and one background for the whole store, so the last frame read decides
    // them.
    EXPECT_EQ(bordercolor, c.frames.back().border);
    EXPECT_EQ(bgcolor, c.frames.back().background);
    EXPECT_EQ(screen[c.frames.size() * 8], 32) << "a cell beyond the frames was written";
}

INSTANTIATE_TEST_SUITE_P(Tovra, TovraForeign, testing::ValuesIn(foreign_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TovraSource, PrintsOneLinePerFrameAndATotal)
{
    temp_dir dir;
    const std::string path = dir.file("two.c");
    // Takes the two-frame case by its position, so this index has to follow when the table is
    // reordered.
    write_text(path, std::string(foreign_cases[1].text));
    const captured run = capture([&] { return load_tovra(path.c_str()); });
    // The background is padded to two columns: 6 is printed with a space in front, 11 directly
    // after the colon.
    EXPECT_EQ(run.out,
              "two.c: width: 4 height: 2 type: C64 lower\n"
              "two.c: frame 1: border: 3 background: 6\n"
              "two.c: frame 2: border: 0 background:11\n"
              "two.c: 2 frames loaded.\n");
}

// --- fields ----------------------------------------------------------------------------

struct cells_case {
    const char *why;
    const char *cells;   // the screen-code fields of a 4 x 1 frame, colours all given
    bytes codes;
};

// The values beyond a byte work out as 300 - 256 = 44, 256 - 256 = 0 and 999 - 768 = 231. In
// "12a," the letter takes the place of a third digit and the comma is the fourth character, so the
// next field starts cleanly at 5.
const cells_case cells_cases[] = {
    {"an empty field is 0", "12,,7,9,", {12, 0, 7, 9}},
    {"1234 swallows its 4, the comma after it is an empty field", "1234,5,6,", {123, 0, 5, 6}},
    {"a space before a digit adds nothing", " 5,6,7,8,", {5, 6, 7, 8}},
    {"a cell keeps the low eight bits", "300,256,999,255,", {44, 0, 231, 255}},
    {"a letter adds nothing, the fourth character is swallowed", "12a,5,6,7,", {12, 5, 6, 7}},
    {"a line break ends a field as a comma does", "7\n8\r\n9,10,", {7, 8, 9, 10}},
};

// Each row as the screen codes with more text after them, and as the colours that end the
// file: the reader checks for the end of the text only on its last few characters.
TEST_F(TovraSource, ReadsFieldsAsTheEditorDoes)
{
    const std::string head = "unsigned char f[]={\n1,2,\n";
    for (const cells_case &row : cells_cases) {
        SCOPED_TRACE(row.why);
        temp_dir dir;
        captured run =
            load_text(dir, head + row.cells + "\n1,2,3,4,\n};\n// META: 4 1 C64 upper\n");
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(cells_of(screen, 0, 4), row.codes);
        EXPECT_EQ(cells_of(colors, 0, 4), (bytes{1, 2, 3, 4}));
        // The META line moves to the front here, so that the fields under test are the last
        // characters of the file.
        run = load_text(dir, "// META: 4 1 C64 upper\n" + head + "1,2,3,4,\n" + row.cells);
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(cells_of(screen, 0, 4), (bytes{1, 2, 3, 4}));
        EXPECT_EQ(cells_of(colors, 0, 4), row.codes) << "at the end of the file";
    }
}

TEST_F(TovraSource, FileEndingInsideAFrameReadsTheRestAsZero)
{
    temp_dir dir;
    // The text stops after three of eight codes. The missing codes and all eight colours become 0,
    // not the initial 32 and 1, while cell 8, the first one after the frame, is left alone.
    const captured run = load_text(dir, "// META: 4 2 C64 upper\nunsigned char f[]={\n5,6,\n1,2,3");
    EXPECT_EQ(numframes, 1);
    EXPECT_EQ(cells_of(screen, 0, 8), (bytes{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cells_of(colors, 0, 8), bytes(8, 0));
    EXPECT_EQ(screen[8], 32);
    EXPECT_EQ(bordercolor, 5);
}

// Frames of 2 x 1 cells, 6 numbers each, that hold fewer: what they have is kept and the rest
// is 0, the next frame starts at its own brace, and the file is named once, for its first.
struct short_frame_case {
    const char *why;
    const char *frames;  // after "// META: 2 1 C64 upper\n"
    int count;
    bytes codes;    // both frames' screen codes
    bytes colours;  // both frames' colours
    const char *err;
};

// Six numbers are border, background, two codes and two colours. "1,2, 3," therefore has border 1,
// background 2 and one code, and the rest of that frame is 0. In the case with no numbers, the
// second frame is short as well, with 5 of 6, but the warning still names the first frame only.
const short_frame_case short_frame_cases[] = {
    {"the file ends inside the frame", "{\n1,2,\n3,4,\n5", 1, {3, 4}, {5, 0},
     "pic.c: warning: frame 1 holds 5 of 6 numbers; the rest are 0\n"},
    {"a closing brace ends it, the next frame follows", "{\n1,2,\n3,\n};\n{\n4,5,\n6,7,\n8,9,\n};\n", 2,
     {3, 0, 6, 7}, {0, 0, 8, 9}, "pic.c: warning: frame 1 holds 3 of 6 numbers; the rest are 0\n"},
    {"the next frame's brace ends it", "{\n1,2,\n3,\n{\n4,5,\n6,7,\n8,9,\n};\n", 2, {3, 0, 6, 7},
     {0, 0, 8, 9}, "pic.c: warning: frame 1 holds 3 of 6 numbers; the rest are 0\n"},
    {"a number just before the brace counts", "{\n1,2,\n3,4,\n5};\n", 1, {3, 4}, {5, 0},
     "pic.c: warning: frame 1 holds 5 of 6 numbers; the rest are 0\n"},
    {"a frame of no numbers", "{\n};\n{\n4,5,\n6,7,\n8,\n};\n", 2, {0, 0, 6, 7}, {0, 0, 8, 0},
     "pic.c: warning: frame 1 holds 0 of 6 numbers; the rest are 0\n"},
    {"a whole frame at the very end of the file", "{\n1,2,\n3,4,\n5,6", 1, {3, 4}, {5, 6}, ""},
};

TEST_F(TovraSource, ShortFramesKeepWhatTheyHold)
{
    for (const short_frame_case &c : short_frame_cases) {
        SCOPED_TRACE(c.why);
        // All cases share one store, so the cells of both frames are reset. Otherwise values from
        // the case before could pass for loaded ones.
        std::fill(screen, screen + 4, 32);
        std::fill(colors, colors + 4, 1);
        temp_dir dir;
        const captured run = load_text(dir, std::string("// META: 2 1 C64 upper\n") + c.frames);
        // A short frame is a warning, not a failure: the load still returns 0.
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(numframes, c.count);
        EXPECT_EQ(cells_of(screen, 0, c.codes.size()), c.codes);
        EXPECT_EQ(cells_of(colors, 0, c.colours.size()), c.colours);
    }
}

// --- the META line ---------------------------------------------------------------------

struct meta_case {
    const char *name;
    std::string text;
    int width, height, charset, frames;
    std::string out;   // what the load prints, the file being pic.c
    std::string err;
};

// Border 0, background 0, one code and one colour, four numbers in all. These strings have to stay
// above meta_cases: globals in a file are initialised in the order they are defined, and the table
// is built from them.
const std::string one_cell_frame = "unsigned char f[]={\n0,0,\n7,\n3,\n};\n";
// Longer than the 255 characters the loader keeps of a type, so the expected messages use a
// shortened copy.
const std::string long_type(300, 'x');
const std::string one_frame_loaded = "pic.c: frame 1: border: 0 background: 0\npic.c: 1 frames loaded.\n";
// The one-cell frame read with a larger size holds 4 of the numbers.
std::string four_numbers_of(int cells)
{
    // A frame needs two numbers for border and background and two per cell: 1,000 cells make
    // 2,002.
    return "pic.c: warning: frame 1 holds 4 of " + std::to_string(2 + 2 * cells) +
           " numbers; the rest are 0\n";
}

// An unusable size falls back to 40x25 as a whole, even if one of its numbers was good. The size
// line is printed first and shows what was read: a missing height as 0, a huge number as
// 2147483647. 1000 x 1024 is exactly the store's 1,024,000 cells and still accepted. The type has
// to match exactly, so one trailing space makes it unknown.
const meta_case meta_cases[] = {
    {"NoMetaUsesDefaults", one_cell_frame, 40, 25, 0, 1, one_frame_loaded,
     std::string("pic.c: warn: META comment not found, using defaults\n") + four_numbers_of(1000)},
    {"ColonWithoutNumbersUsesDefaults", one_cell_frame + "// META:  \n", 40, 25, 0, 1, one_frame_loaded,
     std::string("pic.c: warn: META comment not found, using defaults\n") + four_numbers_of(1000)},
    {"WideLowerCase", one_cell_frame + "// META: 80 50 C64 lower\n", 80, 50, 1, 1,
     "pic.c: width: 80 height: 50 type: C64 lower\n" + one_frame_loaded, four_numbers_of(4000)},
    {"TrailingSpaceMakesTheTypeUnknown", one_cell_frame + "// META: 1 1 C64 upper \n", 1, 1, 0, 1,
     "pic.c: width: 1 height: 1 type: C64 upper \npic.c: frame 1: border: 0 background: 0\n"
     "pic.c: 1 frames loaded.\n",
     "pic.c: warn: unknown type 'C64 upper ', using uppercase\n"},
    {"TypeTextRunningToTheEndOfTheFile", one_cell_frame + "// META: 1 1 C64 lower", 1, 1, 1, 1,
     "pic.c: width: 1 height: 1 type: C64 lower\npic.c: frame 1: border: 0 background: 0\n"
     "pic.c: 1 frames loaded.\n", ""},
    {"OverlongTypeTextIsCutToTheBuffer", one_cell_frame + "// META: 1 1 " + long_type + "\n", 1, 1, 0, 1,
     "pic.c: width: 1 height: 1 type: " + long_type.substr(0, 255) + "\n" + one_frame_loaded,
     "pic.c: warn: unknown type '" + long_type.substr(0, 255) + "', using uppercase\n"},
    {"ZeroWidthUsesDefaults", one_cell_frame + "// META: 0 25 C64 upper\n", 40, 25, 0, 1,
     "pic.c: width: 0 height: 25 type: C64 upper\npic.c: frame 1: border: 0 background: 0\n"
     "pic.c: 1 frames loaded.\n",
     std::string("pic.c: warn: META size 0x25 unusable, using 40x25\n") + four_numbers_of(1000)},
    {"NegativeHeightUsesDefaults", one_cell_frame + "// META: 40 -25 C64 upper\n", 40, 25, 0, 1,
     "pic.c: width: 40 height: -25 type: C64 upper\n" + one_frame_loaded,
     std::string("pic.c: warn: META size 40x-25 unusable, using 40x25\n") + four_numbers_of(1000)},
    {"HugeNumberUsesDefaults", one_cell_frame + "// META: 99999999999999 25 C64 upper\n", 40, 25, 0, 1,
     "pic.c: width: 2147483647 height: 25 type: C64 upper\n" + one_frame_loaded,
     std::string("pic.c: warn: META size 2147483647x25 unusable, using 40x25\n") + four_numbers_of(1000)},
    {"FrameLargerThanTheStoreUsesDefaults", one_cell_frame + "// META: 40000 40000 C64 upper\n", 40, 25, 0, 1,
     "pic.c: width: 40000 height: 40000 type: C64 upper\n" + one_frame_loaded,
     std::string("pic.c: warn: META size 40000x40000 unusable, using 40x25\n") + four_numbers_of(1000)},
    {"MissingHeightUsesDefaults", one_cell_frame + "// META: 40 C64 upper\n", 40, 25, 0, 1,
     "pic.c: width: 40 height: 0 type: C64 upper\n" + one_frame_loaded,
     std::string("pic.c: warn: META size 40x0 unusable, using 40x25\n") + four_numbers_of(1000)},
    {"WholeStoreInOneFrameIsAccepted", one_cell_frame + "// META: 1000 1024 C64 upper\n", 1000, 1024, 0, 1,
     "pic.c: width: 1000 height: 1024 type: C64 upper\n" + one_frame_loaded, four_numbers_of(1024000)},
};

class TovraMeta : public StoreTest, public testing::WithParamInterface<meta_case> {};

TEST_P(TovraMeta, SetsSizeAndCharacterSet)
{
    const meta_case &c = GetParam();
    // Starts with lower case, so the cases expecting 0 show that the load sets upper case itself,
    // also when it uses defaults.
    inchar = 1;
    temp_dir dir;
    const captured run = load_text(dir, c.text);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(inwidth, c.width);
    EXPECT_EQ(inheight, c.height);
    EXPECT_EQ(inchar, c.charset);
    EXPECT_EQ(numframes, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Tovra, TovraMeta, testing::ValuesIn(meta_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TovraSource, FramesBeyondTheStoreAreNotLoaded)
{
    // 1,025 frames of 40 x 25: one more than the store holds.
    std::string text = "// META: 40 25 C64 upper\n";
    // 2,000 commas are 2,000 empty fields, the 1,000 codes and 1,000 colours of one frame, all 0.
    // The border is the frame number modulo 16, which lets the test tell which frame came last.
    for (int f = 1; f <= 1025; f++)
        text += "unsigned char f[]={\n" + std::to_string(f % 16) + ",1,\n" + std::string(2000, ',') +
                "\n};\n";
    temp_dir dir;
    const captured run = load_text(dir, text);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(numframes, 1024);
    // Frame 1024 gives 0, whereas the frame that does not fit would have given 1.
    EXPECT_EQ(bordercolor, 1024 % 16) << "the last frame stored gives the border";
    std::size_t brace = 0;
    // Steps from brace to brace and ends just behind that of frame 1025, the position the warning
    // names: where the numbers of the first frame left out begin.
    for (int f = 1; f <= 1025; f++)
        brace = text.find('{', brace) + 1;
    EXPECT_EQ(run.err, "pic.c: warn: the store is full with 1024 frames, the rest from position " +
                           std::to_string(brace) + " is not loaded.\n");
    // The output has a line for each of the 1,024 frames, so it is searched for the lines that
    // matter instead of being compared whole.
    EXPECT_NE(run.out.find("pic.c: frame 1024: "), std::string::npos);
    EXPECT_EQ(run.out.find("pic.c: frame 1025: "), std::string::npos);
    EXPECT_NE(run.out.find("pic.c: 1024 frames loaded.\n"), std::string::npos);
}

// --- the bundled samples --------------------------------------------------------------

TEST(TovraExamples, CommittedFilesMatchTheirDrawings)
{
#ifndef SYSTEM_PYTHON
    // SYSTEM_PYTHON is defined when the tests are built; without it the drawing script cannot be
    // run.
    GTEST_SKIP() << "python3 not installed";
#else
    temp_dir dir;
    // The script draws into the temporary directory, so the bundled files are compared but not
    // overwritten.
    const std::string command = std::string(SYSTEM_PYTHON) + " " +
                                source_path("tools/draw_examples.py") + " " + dir.path;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. It has to be checked for a normal exit
    // before the code is taken out of it.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    for (const char *name : {"animation.c", "still.c", "still-upper.c", "still-upper-screen.txt",
                             "still-upper-colors.txt", "directory.c", "castle.petmate"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_file(dir.file(name)), read_file(source_path(std::string("examples/") + name)))
            << "examples/" << name << " is stale: run tools/draw_examples.py";
    }
#endif
}

struct example_case {
    const char *file;
    int frames, charset, border, background;
};

// These numbers are the content of the sample files. A sample drawn with another border,
// background or frame count needs its row changed too.
const example_case example_cases[] = {
    {"examples/animation.c", 8, 0, 6, 0},
    {"examples/still.c", 1, 1, 14, 6},
    {"examples/still-upper.c", 1, 0, 14, 14},
};

TEST(TovraExamples, LoadThroughTheCommandLineAndConvertCleanly)
{
    for (const example_case &c : example_cases) {
        SCOPED_TRACE(c.file);
        temp_dir dir;
        // The options act in order on one store: pic.c is saved before the PRG is loaded back and
        // again.c after it, so any difference between the two comes from the trip through the PRG.
        // The program runs in the temporary directory, where the relative names end up.
        const run_result run = run_glyphor_child(
            {"--load-tovra", source_path(c.file), "--frame", "1", "--save-tovra-prg", "pic.prg",
             "--save-tovra", "pic.c", "--load-tovra-prg", "pic.prg", "--save-tovra", "again.c"},
            dir.path);
        EXPECT_EQ(run.status, 0);
        // Loading a PRG warns when no size is set. Here the C source has set it already, so
        // nothing may be printed.
        EXPECT_EQ(run.err, "");
        const std::string frames = std::to_string(c.frames) + " frames loaded.\n";
        EXPECT_NE(run.out.find(frames), std::string::npos) << run.out;
        EXPECT_EQ(read_file(dir.file("again.c")), read_file(dir.file("pic.c")))
            << "the PRG keeps what the C source holds";
        const bytes prg = read_file(dir.file("pic.prg"));
        ASSERT_EQ(prg.size(), 2098u);
        // Checks the three patched program bytes directly, because comparing the two C files would
        // miss an error that saver and loader share.
        EXPECT_EQ(prg[20], c.charset ? 0x16 : 0x14);
        EXPECT_EQ(prg[25], c.border);
        EXPECT_EQ(prg[30], c.background);
    }
}

}  // namespace
