// Tovra's PRG format: the display program in front, then 1,000 screen codes and 1,000 colours.
#include <gtest/gtest.h>

#include <string>

#include "core/store.h"
#include "formats/formats.h"
#include "machine/c64.h"
#include "programs/tovra_viewer_image.inc"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/store_test_fixture.h"

namespace {

using TovraPrg = StoreTest;

// The display program as the editor writes it, before the three bytes per picture are set.
const bytes editor_program = {
    /*  0 */ 0x01, 0x08, 0x0B, 0x08, 0xEF, 0x00, 0x9E, 0x32, 0x30, 0x36, 0x31, 0x00, 0x00, 0x00, 0xA9, 0x0B,
    /* 16 */ 0x8D, 0x11, 0xD0, 0xA9, 0x14, 0x8D, 0x18, 0xD0, 0xA9, 0x0C, 0x8D, 0x20, 0xD0, 0xA9, 0x0C, 0x8D,
    /* 32 */ 0x21, 0xD0, 0xA2, 0x00, 0xA0, 0xFA, 0xBD, 0x61, 0x08, 0x9D, 0x00, 0x04, 0xBD, 0x5B, 0x09, 0x9D,
    /* 48 */ 0xFA, 0x04, 0xBD, 0x55, 0x0A, 0x9D, 0xF4, 0x05, 0xBD, 0x4F, 0x0B, 0x9D, 0xEE, 0x06, 0xBD, 0x49,
    /* 64 */ 0x0C, 0x9D, 0x00, 0xD8, 0xBD, 0x43, 0x0D, 0x9D, 0xFA, 0xD8, 0xBD, 0x3D, 0x0E, 0x9D, 0xF4, 0xD9,
    /* 80 */ 0xBD, 0x37, 0x0F, 0x9D, 0xEE, 0xDA, 0xE8, 0x88, 0xD0, 0xCC, 0xA9, 0x1B, 0x8D, 0x11, 0xD0, 0x4C,
    /* 96 */ 0x5E, 0x08,
};

// A plain TEST is enough, as no store is involved. The included array has to equal editor_program
// byte for byte, and its three offsets have to be the ones editor_file patches, because the other
// tests look at bytes 20, 25 and 30 directly.
TEST(TovraViewer, IsTheEditorsDisplayProgram)
{
    EXPECT_EQ(bytes(std::begin(tovra_viewer), std::end(tovra_viewer)), editor_program);
    EXPECT_EQ(tovra_viewer_charset, 20u);
    EXPECT_EQ(tovra_viewer_border, 25u);
    EXPECT_EQ(tovra_viewer_background, 30u);
}

// A file as the editor writes it: screen codes 0, 1, 2 ... and colours counting down.
bytes editor_file(unsigned char charset, unsigned char border, unsigned char background)
{
    // The layout the tests index into: 98 program bytes, screen codes from 98, colours from 1098,
    // 2,098 bytes in total. The codes start at 0 and the colours at 255, so swapped or shifted
    // blocks show up.
    bytes file = editor_program;
    file[20] = charset;
    file[25] = border;
    file[30] = background;
    for (int i = 0; i < 1000; i++)
        file.push_back(static_cast<std::uint8_t>(i));
    for (int i = 0; i < 1000; i++)
        file.push_back(static_cast<std::uint8_t>(255 - i % 256));
    return file;
}

// Writes the bytes as pic.prg, the name in the expected messages, and loads them with the output
// captured. Size variables set before the call influence the result, since the loader falls back
// to its own size when they are not set.
captured load_bytes(const temp_dir &dir, const bytes &content)
{
    const std::string path = dir.file("pic.prg");
    write_file(path, content);
    return capture([&] { return load_tovra_prg(path.c_str()); });
}

TEST_F(TovraPrg, LoadsAnEditorFileWithNothingSet)
{
    temp_dir dir;
    // The background 0xf6 has to come back whole: the loader does not cut it to the four bits the
    // machine shows.
    const bytes file = editor_file(0x16, 2, 0xf6);
    const captured run = load_bytes(dir, file);
    ASSERT_EQ(run.result, 0);
    // With no size set, the width becomes 40 and the height follows from the file: (2098 - 98) /
    // 80 = 25, at one code and one colour byte per cell.
    EXPECT_EQ(run.err, "pic.prg: warning: width not set, using 40\n"
                       "pic.prg: warning: height not set, using 25\n");
    EXPECT_EQ(run.out, "pic.prg: loaded 40x25 screen+colors\n");
    EXPECT_EQ(inwidth, 40);
    EXPECT_EQ(inheight, 25);
    EXPECT_EQ(inchar, 1);
    EXPECT_EQ(bordercolor, 2);
    EXPECT_EQ(bgcolor, 0xf6);
    EXPECT_EQ(numframes, 0);
    EXPECT_EQ(bytes(screen, screen + 1000), bytes(file.begin() + 98, file.begin() + 1098));
    EXPECT_EQ(bytes(colors, colors + 1000), bytes(file.begin() + 1098, file.end()));
}

TEST_F(TovraPrg, CharacterSetByteDecidesTheCase)
{
    const struct {
        unsigned char byte;
        int charset;
    } rows[] = {{0x14, 0}, {0x15, 0}, {0x16, 1}, {0x17, 1}, {0x1e, 0}, {0x00, 0}, {0x96, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.byte);
        temp_dir dir;
        // Starts from the opposite character set, so a load that leaves inchar alone fails for
        // every row.
        inchar = 1 - row.charset;
        ASSERT_EQ(load_bytes(dir, editor_file(row.byte, 0, 0)).result, 0);
        EXPECT_EQ(inchar, row.charset);
    }
}

TEST_F(TovraPrg, SaveLoadSaveIsByteIdentical)
{
    for (int i = 0; i < 1000; i++) {
        screen[i] = static_cast<unsigned char>(i * 13);
        colors[i] = static_cast<unsigned char>(i * 7);  // high bits travel unchanged
    }
    inwidth = 40;
    inheight = 25;
    inchar = 1;
    bordercolor = 0x10e;  // only the low eight bits fit the program
    bgcolor = 6;
    temp_dir dir;
    const std::string first = dir.file("first.prg"), second = dir.file("second.prg");
    const captured saved = capture([&] { return save_tovra_prg(first.c_str()); });
    ASSERT_EQ(saved.result, 0);
    EXPECT_EQ(saved.err, "");
    EXPECT_EQ(saved.out, "first.prg: saved 40x25 colors+screen with displayer (lowercase).\n");
    const bytes written = read_file(first);
    ASSERT_EQ(written.size(), 2098u);
    EXPECT_EQ(written[20], 0x16);
    // 0x10e has lost its ninth bit and is stored as 0x0e.
    EXPECT_EQ(written[25], 0x0e);
    EXPECT_EQ(written[30], 6);

    // Fresh buffers make sure the second file is built from what was loaded, not from cells left
    // over from the first save. The size is then set again so the load does not have to derive it.
    store_release();
    ASSERT_TRUE(store_allocate());
    inwidth = 40;
    inheight = 25;
    ASSERT_EQ(capture([&] { return load_tovra_prg(first.c_str()); }).result, 0);
    ASSERT_EQ(capture([&] { return save_tovra_prg(second.c_str()); }).result, 0);
    EXPECT_EQ(read_file(second), written);
}

TEST_F(TovraPrg, SavingForcesTheScreenSizeForTheOptionsAfter)
{
    // Twice the size in each direction. The saver warns, goes on with 40x25 and leaves that size
    // in the globals, where later options find it.
    inwidth = 80;
    inheight = 50;
    for (int i = 0; i < 4000; i++)
        screen[i] = static_cast<unsigned char>(i);
    temp_dir dir;
    const std::string path = dir.file("wide.prg");
    const captured run = capture([&] { return save_tovra_prg(path.c_str()); });
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.err, "wide.prg: warning: width set to 80, using 40\n"
                       "wide.prg: warning: height set to 50, using 25\n");
    EXPECT_EQ(run.out, "wide.prg: saved 40x25 colors+screen with displayer (uppercase).\n");
    EXPECT_EQ(inwidth, 40);
    EXPECT_EQ(inheight, 25);
    const bytes file = read_file(path);
    ASSERT_EQ(file.size(), 2098u);
    // The file takes the first 1,000 cells in store order; it does not cut a window out of the
    // picture. With a width of 80, the file's second row is the right half of the picture's first
    // row.
    EXPECT_EQ(bytes(file.begin() + 98, file.begin() + 1098), bytes(screen, screen + 1000));
    // No colours were set in this test, so the block holds the store's initial 1.
    EXPECT_EQ(bytes(file.begin() + 1098, file.end()), bytes(1000, 1));
}

TEST_F(TovraPrg, TallerHeightReadsTheColoursAsScreenRows)
{
    // A height that is set is believed: 40 * 50 = 2,000 codes use up all the data behind the
    // program. Nothing is left for the colours, which keep their initial 1, and no warning is
    // given.
    inwidth = 40;
    inheight = 50;
    temp_dir dir;
    const bytes file = editor_file(0x14, 0, 0);
    const captured run = load_bytes(dir, file);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "pic.prg: loaded 40x50 screen+colors\n");
    EXPECT_EQ(bytes(screen, screen + 2000), bytes(file.begin() + 98, file.end()));
    EXPECT_EQ(bytes(colors, colors + 2000), bytes(2000, 1));
}

struct short_case {
    const char *name;
    std::size_t size;   // bytes of an editor file kept
    int preset_height;  // inheight before the load
    int height;         // after it
    const char *err;
};

// The height is the number of whole 80-byte rows after the 98 program bytes: 150 gives 52 / 80 = 0
// and 178 gives 80 / 80 = 1. Below 98 bytes the file is refused and the height stays as it was, 7
// in the second case. A negative height such as -3 counts as not set.
const short_case short_cases[] = {
    {"NoDisplayProgramIsRefused", 60, 0, 0,
     "pic.prg: warning: 60 bytes are too short for a Tovra PRG, nothing loaded\n"},
    {"EmptyFileIsRefused", 0, 7, 7,
     "pic.prg: warning: 0 bytes are too short for a Tovra PRG, nothing loaded\n"},
    {"ProgramOnlyGivesHeightZero", 98, 0, 0,
     "pic.prg: warning: width not set, using 40\npic.prg: warning: height not set, using 0\n"},
    {"LessThanOneRowGivesHeightZero", 150, -3, 0,
     "pic.prg: warning: width not set, using 40\npic.prg: warning: height not set, using 0\n"},
    {"OneRowOfEach", 178, 0, 1,
     "pic.prg: warning: width not set, using 40\npic.prg: warning: height not set, using 1\n"},
};

class TovraPrgShort : public StoreTest, public testing::WithParamInterface<short_case> {};

TEST_P(TovraPrgShort, NeverLeavesANegativeHeight)
{
    const short_case &c = GetParam();
    inheight = c.preset_height;
    temp_dir dir;
    bytes file = editor_file(0x16, 3, 4);
    // Cutting the complete file keeps the program bytes in front, so cases differ in length alone.
    file.resize(c.size);
    const captured run = load_bytes(dir, file);
    // A refused file still gives 0; the warning is the sole sign that nothing was loaded.
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(inheight, c.height);
    EXPECT_GE(inheight * inwidth, 0);
}

INSTANTIATE_TEST_SUITE_P(Tovra, TovraPrgShort, testing::ValuesIn(short_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TovraPrg, SizeBeyondTheStoreReadsOnlyWhatFits)
{
    inwidth = 40;
    // 40 * 100,000 asks for 4,000,000 cells, and the load is cut to the 1,024,000 of the store.
    // The 2,000 bytes that exist all go to the screen.
    inheight = 100000;
    temp_dir dir;
    const bytes file = editor_file(0x14, 0, 0);
    const captured run = load_bytes(dir, file);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.err, "pic.prg: warning: 4000000 cells do not fit in the store, only 1024000 used\n");
    EXPECT_EQ(bytes(screen, screen + 2000), bytes(file.begin() + 98, file.end()));
    EXPECT_EQ(colors[0], 1) << "the colour block lies beyond the end of the file";
}

// The strongest check of the writer: the real C64 runs the file and shows the store.
TEST_F(TovraPrg, RunsOnTheC64AndShowsThePicture)
{
    std::string why;
    if (!c64test::roms_available(&why))
        GTEST_SKIP() << why;
    for (int i = 0; i < 1000; i++) {
        screen[i] = static_cast<unsigned char>(i * 29 + 3);
        // Values above 15 are wanted here: colour memory holds four bits per cell, which is why
        // the comparison below masks the store's value.
        colors[i] = static_cast<unsigned char>(i / 40 + i);
    }
    inwidth = 40;
    inheight = 25;
    inchar = 1;
    bordercolor = 2;
    bgcolor = 0x16;  // the VIC uses the low four bits
    temp_dir dir;
    const std::string path = dir.file("show.prg");
    ASSERT_EQ(capture([&] { return save_tovra_prg(path.c_str()); }).result, 0);

    c64test::Machine machine;
    ASSERT_TRUE(machine.boot());
    machine.load_prg(read_file(path));
    machine.run_basic_program();
    // The registers and the screen are read only once the program has reached this address. The
    // limit ends the test if it never gets there, and the machine's screen text then helps to see
    // why.
    ASSERT_TRUE(machine.run_until_pc(0x085e, 20'000'000)) << machine.screen_text();
    EXPECT_EQ(machine.peek(0xd018) & 0xfe, 0x16) << "lower/upper case set (bit 0 reads as 1)";
    EXPECT_EQ(machine.peek(0xd011) & 0x10, 0x10) << "display on";
    EXPECT_EQ(machine.border(), 2);
    EXPECT_EQ(machine.background(), 6);
    for (int row = 0; row < 25; row++)
        for (int column = 0; column < 40; column++) {
            const int i = row * 40 + column;
            // Compares the machine's memory with the store cell by cell, so a failure names the
            // row and column.
            ASSERT_EQ(machine.screen_code(row, column), screen[i]) << row << "," << column;
            ASSERT_EQ(machine.color(row, column), colors[i] & 0x0f) << row << "," << column;
        }
}

}  // namespace
