// Font files: which sizes --load-font takes and how it refuses the rest, what --save-font
// writes, and the saves that draw every glyph with the font in force from where it was loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/font.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/png_reader.h"
#include "support/run.h"
#include "support/store_test_fixture.h"
#include "support/test_fonts.h"

namespace {

constexpr unsigned saved_load_address = 0x3000;

bytes first_bytes(const bytes &all, std::size_t count)
{
    return bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
}

struct size_case {
    const char *name;
    std::size_t font_size;  // bytes of glyphs in the file
    bool load_address;      // two bytes of a PRG's load address in front
};

const size_case loading_sizes[] = {
    {"OneSet", font_set_bytes, false},
    {"BothSets", font_bytes, false},
    {"OneSetAsPrg", font_set_bytes, true},
    {"BothSetsAsPrg", font_bytes, true},
};

class FontSizes : public testing::TestWithParam<size_case> {};

// The glyphs of the file come back from --save-font behind its load address, whatever address
// the file had.
TEST_P(FontSizes, LoadAndSaveAgain)
{
    const size_case &c = GetParam();
    temp_dir dir;
    const bytes glyphs = first_bytes(mirrored_rom_font(), c.font_size);
    write_file(dir.file("font.bin"), c.load_address ? make_prg(0x2000, glyphs) : glyphs);
    const run_result run =
        run_glyphor_child({"--load-font", "font.bin", "--save-font", "out.prg"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const bool one_set = c.font_size == font_set_bytes;
    EXPECT_EQ(run.out, std::string(one_set ? "font.bin: loaded font: 1 character set, shown for both cases\n"
                                           : "font.bin: loaded font: 2 character sets\n") +
                           (one_set ? "out.prg: saved font: 1 character set at $3000-$37FF\n"
                                    : "out.prg: saved font: 2 character sets at $3000-$3FFF\n"));
    EXPECT_EQ(read_file(dir.file("out.prg")), make_prg(saved_load_address, glyphs));
}

INSTANTIATE_TEST_SUITE_P(Font, FontSizes, testing::ValuesIn(loading_sizes),
                         [](const testing::TestParamInfo<size_case> &i) { return i.param.name; });

class FontFile : public StoreTest {};

// Any other size is no font: one line, and the font in force stays as it was.
TEST_F(FontFile, OtherSizesAreRefusedAndChangeNothing)
{
    temp_dir dir;
    const bytes mirrored = mirrored_rom_font();
    ASSERT_TRUE(font_use(mirrored.data(), mirrored.size()));
    for (const std::size_t size : {0, 1, 2, 2047, 2049, 2051, 3000, 4095, 4097, 4099, 8192}) {
        SCOPED_TRACE(size);
        write_file(dir.file("odd.bin"), bytes(size, 0x55));
        const captured load = capture([&] { return load_font(dir.file("odd.bin").c_str()); });
        EXPECT_EQ(load.result, result_reported);
        EXPECT_EQ(load.out, "");
        EXPECT_EQ(load.err, "odd.bin: error: " + std::to_string(size) +
                                " bytes are no font (2048 for one character set, 4096 for both, "
                                "each with or without a 2-byte load address), nothing loaded\n");
        EXPECT_TRUE(std::equal(font.begin(), font.end(), mirrored.begin()));
        EXPECT_EQ(fontsize, static_cast<int>(font_bytes));
    }
}

// A 2 KB font is both sets: the case switch changes nothing.
TEST_F(FontFile, OneSetServesBothCases)
{
    const bytes one_set = first_bytes(mirrored_rom_font(), font_set_bytes);
    ASSERT_TRUE(font_use(one_set.data(), one_set.size()));
    EXPECT_TRUE(std::equal(one_set.begin(), one_set.end(), font.begin()));
    EXPECT_TRUE(std::equal(one_set.begin(), one_set.end(), font.begin() + font_set_bytes));
}

// With no font loaded, --save-font writes the ROM's two sets, and needs no picture to do it.
TEST(FontSave, WithoutALoadWritesTheRomSets)
{
    temp_dir dir;
    const run_result run = run_glyphor_child({"--save-font", "rom.prg"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir.file("rom.prg")),
              make_prg(saved_load_address, bytes(chargen.begin(), chargen.end())));
}

// Pixels of a PNG as pngtopnm reads them: 3 bytes a pixel, 320 pixels a row.
bytes png_pixels(const std::string &path)
{
    const png_report png = pngtopnm_read(path);
    EXPECT_EQ(png.complaint, "");
    return png.rgb;
}

// The PNG of the same screen is the ROM's PNG mirrored within every 8-pixel cell.
bool mirrored_in_every_cell(const bytes &rom, const bytes &drawn)
{
    if (rom.size() != drawn.size() || rom.empty())
        return false;
    for (std::size_t pixel = 0; pixel < rom.size() / 3; pixel++) {
        const std::size_t x = pixel % 320;
        const std::size_t mirror = pixel - x % 8 + (7 - x % 8);
        if (!std::equal(&rom[3 * mirror], &rom[3 * mirror + 3], &drawn[3 * pixel]))
            return false;
    }
    return true;
}

// A font holds from where it stands: the saves before it draw with the ROM, the saves after it
// with the font, and --upper/--lower pick the set of a 4 KB font as they pick a ROM set.
TEST(FontDrawing, SavesAfterTheLoadDrawWithTheFont)
{
    temp_dir dir;
    if (!pngtopnm_read(source_path("docs/welcome-framed.png")).ran)
        GTEST_SKIP() << "pngtopnm is not installed";
    write_file(dir.file("mirrored.bin"), mirrored_rom_font());
    const std::string still = source_path("examples/still.c");
    const run_result run = run_glyphor_child(
        {"--load-tovra", still, "--save-png", "rom-lower.png", "--upper", "--save-png",
         "rom-upper.png", "--load-font", "mirrored.bin", "--save-png", "font-upper.png",
         "--lower", "--save-png", "font-lower.png"},
        dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(mirrored_in_every_cell(png_pixels(dir.file("rom-upper.png")),
                                       png_pixels(dir.file("font-upper.png"))));
    EXPECT_TRUE(mirrored_in_every_cell(png_pixels(dir.file("rom-lower.png")),
                                       png_pixels(dir.file("font-lower.png"))));
}

// The Art Studio bitmap is drawn from the glyphs too: in a font of solid glyphs every byte of
// the bitmap is set.
TEST(FontDrawing, ArtStudioBitmapIsDrawnFromTheFont)
{
    temp_dir dir;
    write_file(dir.file("solid.bin"), bytes(font_set_bytes, 0xff));
    const run_result run = run_glyphor_child(
        {"--load-font", "solid.bin", "--load-tovra", source_path("examples/still.c"), "--save-ocp",
         "solid.ocp"},
        dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    const bytes ocp = read_file(dir.file("solid.ocp"));
    constexpr std::size_t bitmap_bytes = 8000;
    ASSERT_GE(ocp.size(), 2 + bitmap_bytes);
    EXPECT_TRUE(std::all_of(ocp.begin() + 2, ocp.begin() + 2 + bitmap_bytes,
                            [](std::uint8_t b) { return b == 0xff; }));
}

// The formats that hold no font write what they always wrote and say once each that the art
// is shown in the ROM set there; the others carry the font or draw with it, and say nothing.
// A font that draws the art's set as the ROM does is no font of its own: no warning at all.
TEST(FontSaves, FormatsWithoutAFontWarnOnceTheOthersNever)
{
    const std::vector<std::string> without_font = {
        "--save-tovra", "--save-tovra-prg", "--save-screen", "--save-colors", "--save-seq",
        "--save-dir-raw", "--save-dir-scr", "--save-dir-d64"};
    const std::vector<std::string> with_font = {
        "--save-prg", "--save-seq-prg", "--save-d64", "--save-gif", "--save-png", "--save-ocp",
        "--save-ocp-prg", "--save-asm", "--save-basic", "--save-petmate"};
    temp_dir dir;
    write_file(dir.file("flipped.bin"), flipped_rom_set());
    bytes rom_upper_twice(chargen.begin(), chargen.begin() + font_set_bytes);
    write_file(dir.file("rom-upper.bin"), rom_upper_twice);
    for (const char *font_file : {"flipped.bin", "rom-upper.bin"}) {
        SCOPED_TRACE(font_file);
        std::vector<std::string> words = {"--load-font", font_file, "--load-tovra",
                                          source_path("examples/directory.c")};
        int n = 0;
        for (const auto *saves : {&without_font, &with_font})
            for (const std::string &save : *saves) {
                words.push_back(save);
                words.push_back("out" + std::to_string(n++));
            }
        const run_result run = run_glyphor_child(words, dir.path);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string warning =
            ": warning: the format holds no font: the art is shown in the ROM set there\n";
        std::string expected;
        if (std::string(font_file) == "flipped.bin")
            for (std::size_t i = 0; i < without_font.size(); i++)
                expected += "out" + std::to_string(i) + warning;
        std::string warned;  // the lines of that warning; the others are the formats' own
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);)
            if (line.find(warning.substr(0, warning.size() - 1)) != std::string::npos)
                warned += line + "\n";
        EXPECT_EQ(warned, expected) << run.err;
    }
}

}  // namespace
