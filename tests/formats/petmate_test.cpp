// Petmate workspaces: JSON files of all screens of an editor project, read and written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/font.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/store_test_fixture.h"
#include "support/test_fonts.h"

namespace {

using Petmate = StoreTest;

// A cell as the editor writes it.
std::string cell(int code, int colour)
{
    // The numbers go into the text as they come, unchecked. Keeping codes within 0-255 and colours
    // within 0-15 is up to the caller, and rows() does it by wrapping both.
    return "{\"code\":" + std::to_string(code) + ",\"color\":" + std::to_string(colour) + "}";
}

// Rows of width x height cells, codes counting up from `first`, colours from `first` too.
std::string rows(int width, int height, int first)
{
    std::string text = "[";
    for (int r = 0; r < height; r++) {
        text += r ? ",[" : "[";
        for (int c = 0; c < width; c++) {
            // The count runs on from row to row, so a cell's place can be told from its code.
            // rows(3, 2, 100) holds codes 100 to 105 with colours 4 to 9, as 100 % 16 is 4.
            const int i = first + r * width + c;
            text += (c ? "," : "") + cell(i % 256, i % 16);
        }
        text += "]";
    }
    return text + "]";
}

// A framebuf entry; `more` adds keys (a leading comma included).
std::string framebuf(int width, int height, int first, const std::string &more = "")
{
    // `more` comes after the fixed keys, so a key in it that is already there stands twice in the
    // object. The tests that pass another charset or backgroundColor this way rely on the loader
    // taking the last value.
    return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
           ",\"backgroundColor\":6,\"borderColor\":14,\"charset\":\"upper\"" + more +
           ",\"framebuf\":" + rows(width, height, first) + "}";
}

// `screens` is the JSON text of the index list, not a list of numbers, so a test can name a
// framebuf twice, in another order or outside the list. `more` adds keys of the workspace itself,
// such as customFonts, with its leading comma.
std::string workspace(const std::string &screens, const std::vector<std::string> &framebufs,
                      const std::string &more = "")
{
    std::string text = "{\"version\":2,\"screens\":" + screens + ",\"framebufs\":[";
    for (std::size_t i = 0; i < framebufs.size(); i++)
        text += (i ? "," : "") + framebufs[i];
    return text + "]" + more + "}";
}

// The file has the same name in each test that comes through here, which is why the expected
// messages start with "art.petmate: ". The messages show the name without the directory, so the
// changing path of the temp_dir does not matter.
captured load(const temp_dir &dir, const std::string &text)
{
    const std::string path = dir.file("art.petmate");
    write_text(path, text);
    return capture([&] { return load_petmate(path.c_str()); });
}

// The run state a load leaves, and the cells of its frames.
struct store_view {
    // charset is 0 for upper case and 1 for lower case. frames is numframes as it stands, so a
    // store holding a still that was not loaded from a workspace has 0 here.
    int width, height, frames, background, border, charset;
    bytes codes;    // every frame, one after another
    bytes colours;
};

store_view view()
{
    // With numframes at 0 this product is 0 and both cell lists come out empty. A test that wants
    // the cells of a still has to set numframes to 1 before it calls this. The cast comes first so
    // that the whole product is worked out as std::size_t.
    const std::size_t cells = static_cast<std::size_t>(inwidth) * inheight * numframes;
    return {inwidth, inheight, numframes, bgcolor, bordercolor, inchar,
            bytes(screen, screen + cells), bytes(colors, colors + cells)};
}

// EXPECT rather than ASSERT, so one run reports each field that differs and not just the first.
void expect_view(const store_view &got, const store_view &want)
{
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.frames, want.frames);
    EXPECT_EQ(got.background, want.background);
    EXPECT_EQ(got.border, want.border);
    EXPECT_EQ(got.charset, want.charset);
    EXPECT_EQ(got.codes, want.codes);
    EXPECT_EQ(got.colours, want.colours);
}

// What rows(width, height, first) holds.
void counted_cells(store_view &v, int cells, int first)
{
    // The cells are appended to what the view already holds, so one call per frame builds the
    // frames in order. The two remainders must stay the same as in rows(), or the expected cells
    // no longer match the written ones.
    for (int i = first; i < first + cells; i++) {
        v.codes.push_back(static_cast<std::uint8_t>(i % 256));
        v.colours.push_back(static_cast<std::uint8_t>(i % 16));
    }
}

std::string pretty(const std::string &one_line)
{
    // Line breaks and indents after every comma and bracket, as a JSON pretty-printer does.
    std::string text;
    // Strings are not told apart from the rest, so a comma or opening bracket inside a string
    // would get a line break too, and that would be broken JSON. The text passed in must have none
    // in its names and values. Between tokens the added white space means nothing to a parser.
    for (const char c : one_line) {
        text += c;
        if (c == ',' || c == '[' || c == '{')
            text += "\n    ";
    }
    return text + "\n";
}

// 25 rows of 40 cells that say nothing, but the first's code (1) and the second's colour (2).
std::string bare_rows()
{
    // The keys are left out on purpose: the loader has to fill in code and colour for the empty
    // cells, and the one key missing from each of the first two.
    std::string text = "[";
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 40; c++) {
            // The first cell of a row opens it, with a comma in front from the second row on. Any
            // other cell is just parted from the one before it.
            text += c == 0 ? (r == 0 ? "[" : ",[") : ",";
            text += r == 0 && c == 0 ? "{\"code\":1}" : r == 0 && c == 1 ? "{\"color\":2}" : "{}";
            if (c == 39)
                text += "]";
        }
    return text + "]";
}

// One workspace that loads, with the exact text expected on both streams. An empty err therefore
// also checks that the load gives no warning.
struct handmade_case {
    const char *name;
    std::string text;
    std::string out;
    std::string err;
    store_view want;
};

// `firsts` has one starting code per frame, and its length should agree with `frames`, since
// nothing here compares the two. An empty list leaves the cells for the caller to fill in, for
// codes and colours that do not count up.
store_view counted(int width, int height, int frames, int background, int border, int charset,
                   const std::vector<int> &firsts)
{
    store_view v{width, height, frames, background, border, charset, {}, {}};
    for (const int first : firsts)
        counted_cells(v, width * height, first);
    return v;
}

std::vector<handmade_case> handmade_cases()
{
    // The screens list turns the order round: screen 1 is framebuf 1, whose codes start at 100,
    // and screen 2 is framebuf 0. The expected frames therefore start at 100 and 0, which would
    // fail if the loader went through framebufs in file order.
    const std::string two = workspace("[1,0]", {framebuf(3, 2, 0), framebuf(3, 2, 100)});
    // What a workspace without these keys stands for: 40x25 cells, background 6, border 14, upper
    // case, and each cell code 32 in colour 14. The cell that gives just its code keeps colour 14,
    // and the one that gives just its colour keeps code 32.
    store_view bare{40, 25, 1, 6, 14, 0, bytes(1000, 32), bytes(1000, 14)};
    bare.codes[0] = 1;
    bare.colours[1] = 2;
    // Colours lose their high bits on loading: background 19 becomes 3, and the cells' 17 and 255
    // become 1 and 15. The border's 4 is in range and stays.
    store_view high = counted(2, 1, 1, 3, 4, 0, {});
    high.codes = {5, 6};
    high.colours = {1, 15};
    // This font has a name but three values for bits where a set takes 2048, so the loader can
    // name it in the warning but not draw with it.
    const std::string fonts =
        ",\"customFonts\":{\"custom_1\":{\"name\":\"Round letters\",\"font\":{\"bits\":[0,1,2],"
        "\"charOrder\":[0,1]}}}";
    // Some cases check where a load ends or how often it warns. Screen 4 of
    // LaterScreenOfAnotherSizeEndsTheLoad has the right size again and is still left out, because
    // nothing after the first misfit is loaded. Where screens 2 and 3 both differ from screen 1,
    // or two screens name the same unusable font, there is one warning, for the first of them.
    return {
        {"VersionTwoInScreensOrder", two, "art.petmate: 2 screens loaded (width: 3, height: 2).\n",
         "", counted(3, 2, 2, 6, 14, 0, {100, 0})},
        {"PrettyPrinted", pretty(two), "art.petmate: 2 screens loaded (width: 3, height: 2).\n", "",
         counted(3, 2, 2, 6, 14, 0, {100, 0})},
        {"VersionOneLowerCase",
         "{\"version\":1,\"screens\":[0],\"framebufs\":[{\"width\":2,\"height\":2,"
         "\"backgroundColor\":0,\"borderColor\":11,\"charset\":\"lower\",\"name\":\"screen_001\","
         "\"framebuf\":" + rows(2, 2, 7) + "}]}",
         "art.petmate: 1 screen loaded (width: 2, height: 2).\n", "",
         counted(2, 2, 1, 0, 11, 1, {7})},
        {"CustomFontWithoutItsBitsDrawnWithTheUpperCaseSet",
         workspace("[0,1]", {framebuf(2, 1, 0, ",\"charset\":\"custom_1\""),
                             framebuf(2, 1, 2, ",\"charset\":\"custom_1\"")},
                   fonts),
         "art.petmate: 2 screens loaded (width: 2, height: 1).\n",
         "art.petmate: warning: screen 1: custom font \"Round letters\" has no bits of 2048 "
         "bytes, drawn with the upper case ROM set\n",
         counted(2, 1, 2, 6, 14, 0, {0, 2})},
        {"UnknownCharsetDrawnWithTheUpperCaseSet",
         workspace("[0]", {framebuf(2, 1, 0, ",\"charset\":\"custom_9\"")}, fonts),
         "art.petmate: 1 screen loaded (width: 2, height: 1).\n",
         "art.petmate: warning: screen 1: unknown charset \"custom_9\", using upper case\n",
         counted(2, 1, 1, 6, 14, 0, {0})},
        {"LaterScreenOfAnotherSizeEndsTheLoad",
         workspace("[0,1,2,3]", {framebuf(4, 2, 0), framebuf(4, 2, 8), framebuf(40, 25, 0),
                                 framebuf(4, 2, 16)}),
         "art.petmate: 2 screens loaded (width: 4, height: 2).\n",
         "art.petmate: warning: screen 3: 40x25, not 4x2 as screen 1; the load stops before it\n",
         counted(4, 2, 2, 6, 14, 0, {0, 8})},
        {"LaterScreenWithOtherColoursOrCharsetWarnsOnce",
         workspace("[0,1,2]", {framebuf(2, 1, 0), framebuf(2, 1, 2, ",\"backgroundColor\":1"),
                               framebuf(2, 1, 4, ",\"charset\":\"lower\"")}),
         "art.petmate: 3 screens loaded (width: 2, height: 1).\n",
         "art.petmate: warning: screen 2 has other colours or charset than screen 1, whose are "
         "used\n",
         counted(2, 1, 3, 6, 14, 0, {0, 2, 4})},
        {"MissingKeysTakeTheDefaults", "{\"framebufs\":[{\"framebuf\":" + bare_rows() + "}]}",
         "art.petmate: 1 screen loaded (width: 40, height: 25).\n", "", bare},
        {"UnknownKeysIgnoredHighColourBitsDropped",
         "{\"version\":2,\"editor\":{\"zoom\":[1,2]},\"screens\":[0],\"framebufs\":[{\"width\":2,"
         "\"height\":1,\"backgroundColor\":19,\"borderColor\":4,\"future\":[[[]]],\"framebuf\":"
         "[[{\"code\":5,\"color\":17,\"note\":{\"a\":1}},{\"code\":6,\"color\":255}]]}]}",
         "art.petmate: 1 screen loaded (width: 2, height: 1).\n",
         "art.petmate: warning: colours above 15, only their low four bits kept\n", high},
    };
}

using PetmateHandmade = StoreParamTest<handmade_case>;

// The result is asserted before the store is compared, because after a refused load the view would
// only add failures that hide the message in err.
TEST_P(PetmateHandmade, LoadsAsTheEditorShowsIt)
{
    const handmade_case &c = GetParam();
    temp_dir dir;
    const captured run = load(dir, c.text);
    ASSERT_EQ(run.result, result_ok) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    expect_view(view(), c.want);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits, as googletest asks of parameter names.
INSTANTIATE_TEST_SUITE_P(Files, PetmateHandmade, testing::ValuesIn(handmade_cases()),
                         [](const testing::TestParamInfo<handmade_case> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// One workspace that must be refused outright. No expected output is kept, as a refusal prints
// nothing to the standard output.
struct bad_case {
    const char *name;
    std::string text;
    std::string err;  // the one line after "art.petmate: "
};

std::vector<bad_case> bad_cases()
{
    // Eleven lists within the workspace object, which is past the ten levels the loader accepts.
    const std::string deep = std::string(11, '[') + std::string(11, ']');
    // A sound framebuf for the cases whose fault lies in the workspace around it, so that no other
    // complaint can come first.
    const std::string fine = framebuf(2, 1, 0);
    // Makes `entry` the one screen of an otherwise sound workspace. With no screen before it to
    // keep, its fault refuses the whole file instead of ending the load with a warning.
    auto first = [&](const std::string &entry) { return workspace("[0]", {entry}); };
    // Bytes are counted from 1, and text that breaks off is reported one past its end: the 27
    // bytes of NotJson give byte 28, the empty file byte 1. Screens count from 1 too, but rows and
    // columns from 0. BeyondTheStore has no rows and BackgroundAsString an empty list of them, yet
    // their messages are about size and colour, so those checks must come before the one on the
    // rows.
    return {
        {"NotJson", "{\"version\":2,\"screens\":[0],", "error: not JSON (error at byte 28)\n"},
        {"EmptyFile", "", "error: not JSON (error at byte 1)\n"},
        {"TrailingGarbage", workspace("[0]", {fine}) + "x",
         "error: not JSON (error at byte " + std::to_string(workspace("[0]", {fine}).size() + 1) +
             ")\n"},
        {"DeepNesting", "{\"framebufs\":" + deep + "}",
         "error: nested more than 10 deep, not a workspace\n"},
        {"NotAnObject", "[1,2]", "error: the workspace is no JSON object\n"},
        {"UnknownVersion", "{\"version\":3,\"framebufs\":[" + fine + "]}",
         "error: the workspace has version 3, glyphor reads versions 1 and 2\n"},
        {"NoFramebufs", "{\"version\":2,\"screens\":[0]}",
         "error: the workspace has no framebufs list\n"},
        {"NoScreens", workspace("[]", {fine}), "error: the workspace holds no screens\n"},
        {"ScreenIndexOutside", workspace("[1]", {fine}),
         "error: screen 1: it names framebuf 1, which is not there\n"},
        {"NegativeScreenIndex", workspace("[-1]", {fine}),
         "error: screen 1: it names framebuf -1, which is not there\n"},
        {"FramebufNotAnObject", workspace("[0]", {"7"}),
         "error: screen 1: its framebuf is 7, not an object\n"},
        {"WidthAsString", first("{\"width\":\"40\",\"height\":25}"),
         "error: screen 1: width \"40\" is not a number of cells\n"},
        {"NegativeHeight", first("{\"width\":40,\"height\":-25}"),
         "error: screen 1: height -25 is not a number of rows\n"},
        {"FractionalWidth", first("{\"width\":40.5,\"height\":25}"),
         "error: screen 1: width 40.5 is not a number of cells\n"},
        {"BeyondTheStore", first("{\"width\":2000,\"height\":1000}"),
         "error: screen 1: 2000x1000 is more cells than the store holds\n"},
        {"NoRows", first("{\"width\":2,\"height\":1}"), "error: screen 1: no framebuf rows\n"},
        {"RowsNotAList", first("{\"width\":2,\"height\":1,\"framebuf\":{}}"),
         "error: screen 1: no framebuf rows\n"},
        // Keys given twice: the last value counts, rows and all.
        {"RowsGivenAgainAsNoList",
         first("{\"width\":1,\"height\":1,\"framebuf\":[[{}]],\"framebuf\":{}}"),
         "error: screen 1: no framebuf rows\n"},
        {"FramebufsGivenAgainWithoutRows",
         "{\"framebufs\":[{\"width\":1,\"height\":1,\"framebuf\":[[{}]]}],"
         "\"framebufs\":[{\"width\":1,\"height\":1}]}",
         "error: screen 1: no framebuf rows\n"},
        {"TooFewRows", first("{\"width\":2,\"height\":2,\"framebuf\":" + rows(2, 1, 0) + "}"),
         "error: screen 1: 1 rows, not 2\n"},
        {"RowShorterThanWidth",
         first("{\"width\":3,\"height\":1,\"framebuf\":" + rows(2, 1, 0) + "}"),
         "error: screen 1: row 0 has 2 cells, not 3\n"},
        {"RowLongerThanWidth",
         first("{\"width\":1,\"height\":1,\"framebuf\":" + rows(2, 1, 0) + "}"),
         "error: screen 1: row 0 has 2 cells, not 1\n"},
        {"RowNotAList", first("{\"width\":1,\"height\":1,\"framebuf\":[5]}"),
         "error: screen 1: row 0 is no list of cells\n"},
        {"CellNotAnObject", first("{\"width\":2,\"height\":1,\"framebuf\":[[{},\"A\"]]}"),
         "error: screen 1: row 0 column 1: \"A\" is not a cell\n"},
        {"CodeAbove255", first("{\"width\":2,\"height\":1,\"framebuf\":[[{},{\"code\":256}]]}"),
         "error: screen 1: row 0 column 1: code 256 is not 0-255\n"},
        {"CodeAsString", first("{\"width\":1,\"height\":1,\"framebuf\":[[{\"code\":\"65\"}]]}"),
         "error: screen 1: row 0 column 0: code \"65\" is not 0-255\n"},
        {"CodeAsTextOfTwoLines",
         first("{\"width\":1,\"height\":1,\"framebuf\":[[{\"code\":\"6\\n5\"}]]}"),
         "error: screen 1: row 0 column 0: code \"6\\n5\" is not 0-255\n"},
        {"NegativeColour", first("{\"width\":1,\"height\":1,\"framebuf\":[[{\"color\":-1}]]}"),
         "error: screen 1: row 0 column 0: color -1 is not 0-255\n"},
        {"ColourAsList", first("{\"width\":1,\"height\":1,\"framebuf\":[[{\"color\":[1]}]]}"),
         "error: screen 1: row 0 column 0: color [...] is not 0-255\n"},
        {"BackgroundAsString", first("{\"backgroundColor\":\"6\",\"framebuf\":[]}"),
         "error: screen 1: backgroundColor \"6\" is not 0-255\n"},
    };
}

using PetmateBad = StoreParamTest<bad_case>;

// One line, nothing loaded: the store and run state stay as they were.
TEST_P(PetmateBad, IsRefusedWithOneLine)
{
    temp_dir dir;
    // These marks go in before the load so that the checks below can tell an untouched store from
    // one that was cleared or partly filled before the fault was found.
    screen[0] = 77;
    colors[0] = 5;
    inwidth = 40;
    inheight = 25;
    const captured run = load(dir, GetParam().text);
    EXPECT_EQ(run.result, result_reported);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "art.petmate: " + GetParam().err);
    EXPECT_EQ(screen[0], 77);
    EXPECT_EQ(colors[0], 5);
    EXPECT_EQ(inwidth, 40);
    EXPECT_EQ(inheight, 25);
    // numframes is not set above, so this counts on the test starting with it at 0, and shows that
    // the refused load did not store a frame count.
    EXPECT_EQ(numframes, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, PetmateBad, testing::ValuesIn(bad_cases()),
                         [](const testing::TestParamInfo<bad_case> &info) {
                             return std::string(info.param.name);
                         });

// A broken screen after sound ones: those before it load, with a warning naming it.
TEST_F(Petmate, LaterBrokenScreenKeepsTheScreensBeforeIt)
{
    temp_dir dir;
    // The first cell is empty and takes the defaults, so the fault is in column 1. The same fault
    // in screen 1 refuses the file, as CodeAbove255 shows.
    const std::string broken = "{\"width\":2,\"height\":1,\"framebuf\":[[{},{\"code\":300}]]}";
    // The fourth entry names the sound framebuf 0 again. It must not load either: the load stops
    // at the broken screen and does not step over it.
    const captured run =
        load(dir, workspace("[0,1,2,0]", {framebuf(2, 1, 0), framebuf(2, 1, 2), broken}));
    ASSERT_EQ(run.result, result_ok);
    EXPECT_EQ(run.out, "art.petmate: 2 screens loaded (width: 2, height: 1).\n");
    EXPECT_EQ(run.err,
              "art.petmate: warning: screen 3: row 0 column 1: code 300 is not 0-255; the load "
              "stops before it\n");
    expect_view(view(), counted(2, 1, 2, 6, 14, 0, {0, 2}));
}

// Screens past the store's 1,024,000 cells are left out with the store's warning.
TEST_F(Petmate, ScreensPastTheStoreAreLeftOut)
{
    // This local hides the function of the same name, whose rows are 40x25. Here there are 512
    // rows of 1000 cells, 512,000 in all, so two screens fill the store to its last cell and a
    // third is entirely too many.
    std::string bare_rows = "[";
    for (int r = 0; r < 512; r++) {
        // The row's first cell is written together with its bracket, so the loop below starts at 1
        // and puts a comma before each further cell.
        bare_rows += r ? ",[{}" : "[{}";
        for (int c = 1; c < 1000; c++)
            bare_rows += ",{}";
        bare_rows += "]";
    }
    bare_rows += "]";
    const std::string big = "{\"width\":1000,\"height\":512,\"framebuf\":" + bare_rows + "}";
    temp_dir dir;
    // One framebuf named three times asks for 1,536,000 cells without writing the long text three
    // times. The result is still ok, since the screens that fit are kept.
    const captured run = load(dir, workspace("[0,0,0]", {big}));
    ASSERT_EQ(run.result, result_ok);
    EXPECT_EQ(run.out, "art.petmate: 2 screens loaded (width: 1000, height: 512).\n");
    EXPECT_EQ(run.err,
              "art.petmate: warning: 1536000 cells do not fit in the store, only 1024000 used\n");
    EXPECT_EQ(numframes, 2);
}

// 200 MB, all a hole: refused after reading no more than the limit.
TEST_F(Petmate, HugeFileIsRefusedBeforeParsing)
{
    temp_dir dir;
    const std::string path = dir.file("art.petmate");
    write_text(path, "{");
    // truncate() lengthens the file to 200,000,000 bytes that read as zeros, well past 32 MiB
    // (33,554,432 bytes), without writing them. The test means nothing if this fails, hence the
    // assert.
    ASSERT_EQ(truncate(path.c_str(), 200'000'000), 0);
    // load_petmate() is called directly because load() would write a text of its own to the file
    // first.
    const captured run = capture([&] { return load_petmate(path.c_str()); });
    EXPECT_EQ(run.result, result_reported);
    EXPECT_EQ(run.err, "art.petmate: error: larger than 32 MiB, too large for a workspace\n");
}

TEST_F(Petmate, MissingFileCannotBeOpened)
{
    // A file that cannot be opened has a result of its own, apart from the result_reported of a
    // file that was read and refused.
    EXPECT_EQ(load_petmate("/nonexistent/art.petmate"), result_cannot_open);
}

}  // namespace

namespace {

// The store before a save. frames of 0 means a still, and the colours may lie above 15 to check
// that the saver cuts them down.
struct round_trip_case {
    const char *name;
    int width, height, frames, charset, background, border;
};

// The store as a saver finds it: frames of every code, colours with high bits set now and then.
void fill_store(const round_trip_case &c)
{
    inwidth = c.width;
    inheight = c.height;
    numframes = c.frames;
    inchar = c.charset;
    bgcolor = c.background;
    bordercolor = c.border;
    // A still has numframes 0 but one frame of cells, so the loop below must count it as one or it
    // would fill nothing.
    const int frames = c.frames > 0 ? c.frames : 1;
    for (int i = 0; i < c.width * c.height * frames; i++) {
        // 7 has no factor in common with 256, so any 256 cells in a row hold each code once, the
        // cast wrapping the sum. Adding the charset shifts the codes between the two cases.
        screen[i] = static_cast<unsigned char>(i * 7 + c.charset);
        // Every fifth colour gets two bits above the low four, which stay as they were: cell 5
        // holds 0xa5 and must be saved as 5.
        colors[i] = static_cast<unsigned char>(i % 16 | (i % 5 == 0 ? 0xa0 : 0));
    }
}

using PetmateRoundTrip = StoreParamTest<round_trip_case>;

TEST_P(PetmateRoundTrip, SavedWorkspaceLoadsBackAsTheStore)
{
    const round_trip_case &c = GetParam();
    fill_store(c);
    // Set just for view(), which would find no cells with numframes at 0. It is put back right
    // after, so that the saver meets the still as a still. The loaded store is then expected to
    // have 1 frame, not 0.
    numframes = c.frames > 0 ? c.frames : 1;  // a still goes out as one screen
    store_view want = view();
    numframes = c.frames;
    // Just the low four bits of a colour reach the file, so the expected view is cut the same way:
    // background 0x2b comes back as 11 and border 0x1f as 15.
    for (std::uint8_t &colour : want.colours)
        colour &= 15;
    want.background &= 15;
    want.border &= 15;
    temp_dir dir;
    const std::string path = dir.file("art.petmate");
    const captured saved = capture([&] { return save_petmate(path.c_str()); });
    ASSERT_EQ(saved.result, result_ok) << saved.err;
    EXPECT_EQ(saved.err, "");
    // A fresh store for the load, so that the cells compared below come from the file and are not
    // the ones the saver read.
    store_release();
    ASSERT_TRUE(store_allocate());
    const captured loaded = capture([&] { return load_petmate(path.c_str()); });
    ASSERT_EQ(loaded.result, result_ok) << loaded.err;
    EXPECT_EQ(loaded.err, "") << "the saver wrote what the loader warns about";
    expect_view(view(), want);
}

// The last case is a still 75 rows high, which has to come back as one screen of 40x75 and not be
// split into three of 25 rows.
const round_trip_case round_trip_cases[] = {
    {"StillUpperCase", 40, 25, 0, 0, 6, 14},
    {"StillLowerCaseNarrow", 12, 10, 0, 1, 0, 2},
    {"AnimationUpperCase", 40, 25, 4, 0, 11, 12},
    {"AnimationLowerCaseColoursAbove15", 40, 25, 3, 1, 0x2b, 0x1f},
    {"TallPictureOfMergedFrames", 40, 75, 0, 1, 15, 0},
};

INSTANTIATE_TEST_SUITE_P(Stores, PetmateRoundTrip, testing::ValuesIn(round_trip_cases),
                         [](const testing::TestParamInfo<round_trip_case> &info) {
                             return std::string(info.param.name);
                         });

// The editor's own layout: version 2, screen indices, one framebuf per frame with its name,
// the charset by name, empty customFonts.
TEST_F(Petmate, SavesTheEditorsLayout)
{
    // The values are width 2, height 1, 2 frames, lower case, background 22 and border 3. The name
    // is not used by fill_store(). Background 22 is written as 6, its low four bits.
    fill_store({"", 2, 1, 2, 1, 22, 3});
    // With these changes the four codes are 0, 255, 15 and 22, the last two from i * 7 + 1. The
    // colours in the store are 0xa0, 1, 0xf7 and 3, written as 0, 1, 7 and 3.
    screen[0] = 0;
    screen[1] = 255;
    colors[2] = 0xf7;
    temp_dir dir;
    const std::string path = dir.file("two.petmate");
    const captured run = capture([&] { return save_petmate(path.c_str()); });
    ASSERT_EQ(run.result, result_ok);
    EXPECT_EQ(run.out, "two.petmate: saved 2 screens of 2x1 (lowercase).\n");
    const bytes written = read_file(path);
    // The whole file is compared as text, so the order of the keys, the lack of spaces and the
    // line break at the end are checked as well.
    EXPECT_EQ(std::string(written.begin(), written.end()),
              "{\"version\":2,\"screens\":[0,1],\"framebufs\":["
              "{\"width\":2,\"height\":1,\"backgroundColor\":6,\"borderColor\":3,"
              "\"charset\":\"lower\",\"name\":\"screen_001\",\"framebuf\":"
              "[[{\"code\":0,\"color\":0},{\"code\":255,\"color\":1}]]},"
              "{\"width\":2,\"height\":1,\"backgroundColor\":6,\"borderColor\":3,"
              "\"charset\":\"lower\",\"name\":\"screen_002\",\"framebuf\":"
              "[[{\"code\":15,\"color\":7},{\"code\":22,\"color\":3}]]}"
              "],\"customFonts\":{}}\n");
}

// Nothing is put in the store here, so the saver finds width and height 0. It has to refuse before
// it creates the file, which the last check looks for.
TEST_F(Petmate, NothingToSaveIsRefused)
{
    temp_dir dir;
    const std::string path = dir.file("none.petmate");
    const captured run = capture([&] { return save_petmate(path.c_str()); });
    EXPECT_EQ(run.result, result_reported);
    EXPECT_EQ(run.err, "none.petmate: error: no picture to save (width 0, height 0)\n");
    EXPECT_FALSE(file_exists(path));
}

}  // namespace

namespace {

using PetmateFont = StoreTest;

// A custom font as the editor keeps it: its bits, and its picker in screen-code order.
std::string custom_font(const std::string &id, const std::string &name, const bytes &bits)
{
    // The result is one member of customFonts, key included, and no object by itself;
    // fonts_member() puts the braces round it. `id` is what a screen's charset has to name.
    // Neither it nor `name` is escaped, so they must hold no quotes or backslashes.
    std::string text = "\"" + id + "\":{\"name\":\"" + name + "\",\"font\":{\"bits\":[";
    for (std::size_t i = 0; i < bits.size(); i++)
        text += (i ? "," : "") + std::to_string(bits[i]);
    text += "],\"charOrder\":[";
    for (int code = 0; code < 256; code++)
        text += (code ? "," : "") + std::to_string(code);
    return text + "]}}";
}

// Starts with a comma because it is handed to workspace() as `more`, behind the framebufs.
std::string fonts_member(const std::vector<std::string> &fonts)
{
    std::string text = ",\"customFonts\":{";
    for (std::size_t i = 0; i < fonts.size(); i++)
        text += (i ? "," : "") + fonts[i];
    return text + "}";
}

// A framebuf of width x height cells in `charset`, codes counting up from 0.
std::string screen_in(int width, int height, const std::string &charset)
{
    // The charset given here follows framebuf()'s own "upper" and counts as the later of the two.
    // Colours and size are the same for any charset, so screens of one size made here differ in
    // their font alone.
    return framebuf(width, height, 0, ",\"charset\":\"" + charset + "\"");
}

// A glyph is 8 bytes, so code 31 is bytes 248 to 255 of the set. The code is not checked and must
// be 0-255 for a set of 2048 bytes.
bytes glyph_at(const unsigned char *set, int code)
{
    return bytes(set + code * 8, set + code * 8 + 8);
}

// The parameter hides the constant of the same name within this function. The font passed in must
// hold at least one whole set.
bytes upper_set_of(const bytes &font_bytes)
{
    return bytes(font_bytes.begin(), font_bytes.begin() + font_set_bytes);
}

const bytes rom_upper(chargen.begin(), chargen.begin() + font_set_bytes);

// Screens in two custom fonts and a ROM set: one font holds the glyphs of all three, every cell
// shows in it the glyph it showed in its screen's font, and screen 1 keeps its codes.
TEST_F(PetmateFont, ScreensInSeveralFontsShowEachInItsOwn)
{
    const bytes flipped = flipped_rom_set();
    const bytes mirrored = upper_set_of(mirrored_rom_font());
    // In the order of the screens, so own[f] is the font that screen f + 1 was drawn in. The
    // expected glyphs are looked up here and not in the font the loader builds.
    const std::vector<const bytes *> own = {&flipped, &mirrored, &rom_upper};
    const int width = 8, height = 4, cells = width * height;
    temp_dir dir;
    // Each screen uses codes 0 to 31 of its font, so there are at most 96 different glyphs and
    // they fit together in one set of 256.
    const captured run = load(dir, workspace("[0,1,2]",
                                             {screen_in(width, height, "custom_1"),
                                              screen_in(width, height, "custom_2"),
                                              screen_in(width, height, "upper")},
                                             fonts_member({custom_font("custom_1", "Flipped", flipped),
                                                           custom_font("custom_2", "Mirrored", mirrored)})));
    ASSERT_EQ(run.result, result_ok) << run.err;
    std::set<bytes> glyphs;
    // Counts the cells of screens 2 and 3 whose glyph is not the one the first font has at the
    // same code. Those cannot keep their code in the joined font; a cell with the same glyph in
    // both can, and is not in the warning's number.
    long long recoded = 0;
    for (int f = 0; f < 3; f++)
        for (int i = 0; i < cells; i++) {
            // The set keeps equal glyphs once, as the joined font does, so a glyph that two fonts
            // share is counted a single time in the message.
            glyphs.insert(glyph_at(own[f]->data(), i));
            recoded += f > 0 && glyph_at(own[f]->data(), i) != glyph_at(flipped.data(), i);
        }
    EXPECT_EQ(run.out, "art.petmate: loaded font: 3 fonts joined into one of " +
                           std::to_string(glyphs.size()) + " glyphs\n" +
                           "art.petmate: 3 screens loaded (width: 8, height: 4).\n");
    EXPECT_EQ(run.err, "art.petmate: warning: " + std::to_string(recoded) +
                           " cells of later screens take other screen codes in it\n");
    EXPECT_EQ(numframes, 3);
    for (int f = 0; f < 3; f++)
        for (int i = 0; i < cells; i++) {
            SCOPED_TRACE("screen " + std::to_string(f + 1) + " cell " + std::to_string(i));
            // Compares the glyph a cell shows and not its code, because the loader is free to
            // choose where in the joined font the glyphs of later screens go. Screen 1 is the
            // exception, and its codes are checked below.
            EXPECT_EQ(glyph_at(font_set(inchar), screen[f * cells + i]), glyph_at(own[f]->data(), i));
            if (f == 0) {
                EXPECT_EQ(screen[i], i);
            }
        }
}

// More glyphs than one font holds: every screen is drawn in screen 1's font, with a warning.
TEST_F(PetmateFont, FontsWithTooManyGlyphsTogetherTakeScreenOnes)
{
    const bytes flipped = flipped_rom_set();
    const bytes mirrored = upper_set_of(mirrored_rom_font());
    temp_dir dir;
    // 16x16 cells use each code from 0 to 255 once, so both fonts are needed whole. Smaller
    // screens might use few enough glyphs to be joined.
    const captured run = load(dir, workspace("[0,1]",
                                             {screen_in(16, 16, "custom_1"), screen_in(16, 16, "custom_2")},
                                             fonts_member({custom_font("custom_1", "Flipped", flipped),
                                                           custom_font("custom_2", "Mirrored", mirrored)})));
    ASSERT_EQ(run.result, result_ok) << run.err;
    EXPECT_EQ(run.err,
              "art.petmate: warning: the screens' 2 fonts have more than 256 glyphs together\n"
              "art.petmate: warning: screen 2 has other colours or charset than screen 1, whose "
              "are used\n");
    // Screen 1's font is in force, and both screens keep the codes they had in the file, since
    // nothing was joined. Screen 2 is thus drawn with glyphs that are not its own, which is what
    // the second warning says.
    EXPECT_TRUE(std::equal(flipped.begin(), flipped.end(), font_set(inchar)));
    for (int i = 0; i < 512; i++)
        ASSERT_EQ(screen[i], i % 256);
}

// A custom font's bits, when they are a font, become the font in force for both cases.
TEST_F(PetmateFont, CustomFontIsTheFontInForce)
{
    const bytes flipped = flipped_rom_set();
    // Each case but the first spoils the bits in one way: one value short, or the full count with
    // a last value that is no byte.
    struct bits_case {
        const char *name;
        bytes bits;
        const char *wrong;  // replaces the last value in the text; nullptr: none
    } cases[] = {
        {"Font", flipped, nullptr},
        {"TooFew", bytes(flipped.begin(), flipped.end() - 1), nullptr},
        {"ValueAbove255", flipped, "256"},
        {"ValueNotANumber", flipped, "\"7\""},
        {"ValueAList", flipped, "[7]"},
    };
    for (const bits_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test, so the font loaded by the sound case would still be in force
        // for the next ones, which expect the ROM's set.
        font_use_rom();
        std::string font_text = custom_font("custom_1", "Flipped", c.bits);
        if (c.wrong != nullptr) {
            // Finds the end of the bits, then the last comma before it, and puts `wrong` between
            // the two. The list still has 2048 entries, so it is the value that gets the font
            // refused and not the count.
            const std::size_t last = font_text.find("],\"charOrder\"");
            const std::size_t comma = font_text.rfind(',', last);
            font_text = font_text.substr(0, comma + 1) + c.wrong + font_text.substr(last);
        }
        temp_dir dir;
        const captured run = load(dir, workspace("[0,1]", {screen_in(4, 2, "custom_1"), screen_in(4, 2, "custom_1")},
                                                 fonts_member({font_text})));
        ASSERT_EQ(run.result, result_ok) << run.err;
        const bool sound = c.wrong == nullptr && c.bits.size() == font_set_bytes;
        if (sound) {
            EXPECT_EQ(run.out, "art.petmate: loaded font: custom font \"Flipped\"\n"
                               "art.petmate: 2 screens loaded (width: 4, height: 2).\n");
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.err, "art.petmate: warning: screen 1: custom font \"Flipped\" has no "
                               "bits of 2048 bytes, drawn with the upper case ROM set\n");
        }
        const bytes &want = sound ? flipped : rom_upper;
        // A sound font of one set serves both cases, so both are compared with it. After a refusal
        // just set 0 is, because `want` is then the ROM's upper case set, which is not what set 1
        // holds.
        for (const int set : {0, 1})
            if (sound || set == 0) {
                EXPECT_TRUE(std::equal(want.begin(), want.end(), font_set(set))) << set;
            }
        EXPECT_EQ(inchar, 0);
        EXPECT_EQ(screen[5], 5);
    }
}

// --save-petmate with a font of its own: a custom font the editor opens (bits of 2,048 bytes, a
// picker of every code once, every screen's charset a font of the workspace), which loads back
// as the same glyphs.
TEST_F(PetmateFont, SavedFontFollowsTheEditorsRulesAndLoadsBack)
{
    // A font with two different sets, and art in the second (charset 1). The saver has to write
    // the set the art is shown in, so taking the first one would fail on the bits below.
    ASSERT_TRUE(use_test_font(mirrored_rom_font()));
    fill_store({"", 6, 3, 2, 1, 0, 5});
    // 6x3 cells in 2 frames make 36. The codes and the set are copied now because the store is
    // released and the font replaced before they are compared.
    const bytes codes(screen, screen + 36);
    const bytes lower_set(font_set(1), font_set(1) + font_set_bytes);
    temp_dir dir;
    const std::string path = dir.file("font.petmate");
    const captured saved = capture([&] { return save_petmate(path.c_str()); });
    ASSERT_EQ(saved.result, result_ok);
    EXPECT_EQ(saved.out, "font.petmate: saved 2 screens of 6x3 (custom font).\n");
    const bytes text = read_file(path);
    const nlohmann::json workspace = nlohmann::json::parse(text.begin(), text.end());
    const nlohmann::json &fonts = workspace.at("customFonts");
    // One font although two sets are in force: just the set that the screens use goes into the
    // workspace.
    ASSERT_EQ(fonts.size(), 1u);
    for (const auto &[id, entry] : fonts.items()) {
        EXPECT_TRUE(entry.at("name").is_string());
        const nlohmann::json &bits = entry.at("font").at("bits");
        ASSERT_EQ(bits.size(), font_set_bytes);
        for (std::size_t i = 0; i < font_set_bytes; i++)
            ASSERT_EQ(bits[i], lower_set[i]) << i;
        // Sorted, the picker must read 0 to 255, which holds only if each code is in it exactly
        // once. The editor's own order is left open.
        std::vector<int> order = entry.at("font").at("charOrder").get<std::vector<int>>();
        std::sort(order.begin(), order.end());
        ASSERT_EQ(order.size(), 256u);
        for (int code = 0; code < 256; code++)
            ASSERT_EQ(order[code], code);
    }
    // A charset that named no font of the workspace would be an unknown one to the loader, which
    // then falls back to upper case with a warning.
    for (const nlohmann::json &screen_entry : workspace.at("framebufs")) {
        const std::string charset = screen_entry.at("charset");
        EXPECT_TRUE(charset == "upper" || charset == "lower" || fonts.contains(charset)) << charset;
    }

    store_release();
    ASSERT_TRUE(store_allocate());
    const captured loaded = capture([&] { return load_petmate(path.c_str()); });
    ASSERT_EQ(loaded.result, result_ok) << loaded.err;
    EXPECT_EQ(loaded.err, "");
    EXPECT_EQ(bytes(screen, screen + 36), codes);
    // Looked up through inchar and not as set 1, because a custom font serves both cases and the
    // load need not leave the lower case set chosen.
    EXPECT_TRUE(std::equal(lower_set.begin(), lower_set.end(), font_set(inchar)));
}

}  // namespace
