// Screenshots of art in a font of its own: with the font loaded first they come back as ROM
// screenshots do (a PNG, a JPEG); without it, a clean screenshot no ROM set draws gives its
// font, which becomes the font in force, and drawing the store again gives its pixels.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/font.h"
#include "core/output.h"
#include "core/palettes.h"
#include "core/store.h"
#include "formats/formats.h"
#include "image/image.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/screen_shot.h"
#include "support/store_test_fixture.h"
#include "support/web_copies.h"

namespace {

unsigned char mirrored(unsigned char row)
{
    unsigned char out = 0;
    for (int bit = 0; bit < 8; bit++)
        out |= static_cast<unsigned char>(((row >> bit) & 1) << (7 - bit));
    return out;
}

// Both ROM sets with their letters (codes 1-26) drawn mirrored.
std::array<unsigned char, font_bytes> mirrored_letters()
{
    std::array<unsigned char, font_bytes> made = chargen;
    for (int set = 0; set < 2; set++)
        for (int code = 1; code <= 26; code++)
            for (int y = 0; y < 8; y++)
                made[static_cast<std::size_t>(set * 2048 + code * 8 + y)] = mirrored(chargen[static_cast<std::size_t>(set * 2048 + code * 8 + y)]);
    return made;
}

using ScreenshotFont = StoreTest;

// The welcome screen drawn in the font as a screenshot: its pixels, the picture of it.
struct drawn_in_font {
    std::vector<std::uint8_t> pixels;  // of the text, scale 1
    picture shot;
};

drawn_in_font welcome_in(const std::array<unsigned char, font_bytes> &glyphs, int scale)
{
    EXPECT_EQ(capture([] { return load_tovra(source_path("examples/still.c").c_str()); }).result, result_ok);
    EXPECT_TRUE(font_use(glyphs.data(), glyphs.size()));
    drawn_in_font made;
    made.pixels = shoot_screen(0, 25, inchar, bgcolor, -1, 1).indices;
    made.shot = shot_picture(shoot_screen(0, 25, inchar, bgcolor, bordercolor, scale), palettes[1].rgb);
    return made;
}

std::vector<std::uint8_t> drawn_store()
{
    return shoot_screen(0, inheight, inchar, bgcolor, -1, 1).indices;
}

TEST_F(ScreenshotFont, WithTheFontLoadedAPngAndAJpegComeBackExactly)
{
    const drawn_in_font welcome = welcome_in(mirrored_letters(), 2);
    temp_dir dir;
    const struct {
        const char *name;
        bytes file;
    } files[] = {{"shot.png", png_file(welcome.shot, png_kind::rgb)}, {"shot.jpg", jpeg_file(welcome.shot, 75, false)}};
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        write_file(dir.file(f.name), f.file);
        const captured result = capture([&] { return load_image(dir.file(f.name).c_str()); });
        ASSERT_EQ(result.result, result_ok) << result.err;
        EXPECT_EQ(result.out, std::string(f.name) + ": loaded 40x25 screen (exact, vice palette, scale 2, border)\n");
        EXPECT_EQ(drawn_store(), welcome.pixels);
        EXPECT_EQ(fontsize, static_cast<int>(font_bytes));  // the loaded font stays in force
    }
}

// Resized and passed on (a bilinear PNG, a dithered ImageMagick GIF), the screen in the font
// comes back with the font loaded. Without it no ROM set draws the mirrored letters: the load
// says what it found and fits the picture, rather than call ROM look-alikes exact.
TEST_F(ScreenshotFont, ResizedComesBackWithTheFontAndIsNoScreenWithout)
{
    const std::array<unsigned char, font_bytes> glyphs = mirrored_letters();
    const drawn_in_font welcome = welcome_in(glyphs, 1);
    temp_dir dir;
    write_file(dir.file("shot.png"), png_file(welcome.shot, png_kind::rgb));
    const struct {
        const char *name;
        std::vector<web_step> steps;
        const char *scale;
    } copies[] = {
        {"resized.png", {{web_step::resize, "imagemagick", "Triangle", 1.5}}, "1.5"},
        {"resized.gif", {{web_step::resize, "imagemagick", "Catrom", 1.25}, {web_step::gif, "imagemagick"}}, "1.25"},
    };
    for (const auto &c : copies) {
        SCOPED_TRACE(c.name);
        const std::string why = pass_on(dir.path, "shot.png", c.steps, c.name);
        if (why.find("not installed") != std::string::npos)
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        const std::string found = std::string("vice palette, scale ") + c.scale + ", border";
        ASSERT_TRUE(font_use(glyphs.data(), glyphs.size()));
        const captured with = capture([&] { return load_image(dir.file(c.name).c_str()); });
        ASSERT_EQ(with.result, result_ok) << with.err;
        EXPECT_EQ(with.out, std::string(c.name) + ": loaded 40x25 screen (exact, " + found + ")\n");
        EXPECT_EQ(drawn_store(), welcome.pixels);
        font_use_rom();
        const captured without = capture([&] { return load_image(dir.file(c.name).c_str()); });
        ASSERT_EQ(without.result, result_ok) << without.err;
        EXPECT_NE(without.out.find("(best fit, "), std::string::npos) << without.out;
        EXPECT_EQ(without.err, std::string(c.name) + ": warning: looks like a screenshot (" + found +
                                   "), but too few of its cells fit: best fit instead\n");
    }
}

// Without the font: 17 of the mirrored letters the welcome screen uses are glyphs of their own
// (mirrored A, H, I, M, O, T, U, V, W, X, Y are themselves); they take codes the screen does
// not use, the rest keep theirs.
TEST_F(ScreenshotFont, WithoutTheFontItsOwnGlyphsAreRead)
{
    const drawn_in_font welcome = welcome_in(mirrored_letters(), 1);
    font_use_rom();
    temp_dir dir;
    write_file(dir.file("shot.png"), png_file(welcome.shot, png_kind::rgb));
    const captured result = capture([&] { return load_image(dir.file("shot.png").c_str()); });
    ASSERT_EQ(result.result, result_ok) << result.err;
    EXPECT_EQ(result.out,
              "shot.png: loaded 40x25 screen (exact, custom font, 17 glyphs not in the ROM set, vice palette, scale 1, border)\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(fontsize, static_cast<int>(font_set_bytes));
    EXPECT_EQ(drawn_store(), welcome.pixels);
    for (int cell = 0; cell < 1000; cell++) {
        if (screen[cell] == 32 || screen[cell] == 160) {  // blanks and blocks are the ROM's
            EXPECT_TRUE(std::equal(font.begin() + screen[cell] * 8, font.begin() + screen[cell] * 8 + 8,
                                   chargen.begin() + inchar * 2048 + screen[cell] * 8))
                << "cell " << cell;
        }
    }
}

// Through the driver: the font read with the picture is the one --save-font writes.
TEST(ScreenshotFontRun, TheFontReadIsTheOneSaved)
{
    temp_dir dir;
    ASSERT_TRUE(store_allocate());
    const drawn_in_font welcome = welcome_in(mirrored_letters(), 1);
    store_release();
    write_file(dir.file("shot.png"), png_file(welcome.shot, png_kind::rgb));
    const run_result run = run_glyphor_child({"--load-image", "shot.png", "--save-font", "font.prg", "--save-png",
                                              "again.png", "--border", "--palette", "vice", "--save-png", "framed.png"},
                                             dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir.file("font.prg")).size(), 2u + font_set_bytes);
    temp_dir other;
    write_file(other.file("shot.png"), read_file(dir.file("framed.png")));
    const run_result again = run_glyphor_child({"--load-font", dir.file("font.prg"), "--load-image", "shot.png"}, other.path);
    EXPECT_EQ(again.out.substr(again.out.find("shot.png")),
              "shot.png: loaded 40x25 screen (exact, vice palette, scale 1, border)\n");
}

// Two fonts' worth of glyphs (the top half of the screen in one, the bottom in another): more
// than 256 of them make no text screen, and the ROM stays in force.
TEST_F(ScreenshotFont, MoreThan256GlyphsAreNoTextScreen)
{
    std::array<unsigned char, font_bytes> first{}, second{};
    for (std::size_t i = 0; i < first.size(); i++) {
        first[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
        second[i] = static_cast<unsigned char>((i * 2246822519u) >> 11);
    }
    for (int cell = 0; cell < 1000; cell++) {
        screen[cell] = static_cast<unsigned char>(cell);
        colors[cell] = 1;
    }
    ASSERT_TRUE(font_use(first.data(), first.size()));
    screen_shot shot = shoot_screen(0, 13, 0, 0, -1, 1);
    ASSERT_TRUE(font_use(second.data(), second.size()));
    const screen_shot rest = shoot_screen(13 * 40, 12, 0, 0, -1, 1);
    shot.indices.insert(shot.indices.end(), rest.indices.begin(), rest.indices.end());
    shot.height += rest.height;
    font_use_rom();
    temp_dir dir;
    write_file(dir.file("noise.png"), png_file(shot_picture(shot, palettes[0].rgb), png_kind::rgb));
    const captured result = capture([&] { return load_image(dir.file("noise.png").c_str()); });
    ASSERT_EQ(result.result, result_ok);
    EXPECT_NE(result.out.find("(best fit, "), std::string::npos) << result.out;
    EXPECT_EQ(fontsize, 0);
}

}  // namespace
