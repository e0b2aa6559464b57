// Screenshots as the web passes them on come back as the screens they show: JPEG at everyday
// qualities (libjpeg's own and ImageMagick's), resized and saved again as JPEG or as a dithered
// GIF, a 2x screenshot shrunk; where a cell cannot be told, the load line counts it, and a
// picture that looks like a screenshot but cannot be read says what it found. A representative
// table; the full sweep is bench/screenshot_web_bench.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/palettes.h"
#include "core/store.h"
#include "formats/formats.h"
#include "image/image.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/screen_shot.h"
#include "support/store_test_fixture.h"
#include "support/web_copies.h"

namespace {

// How a screen came out of a load, against the cells it was drawn from.
struct outcome {
    captured result;
    int wrong = -1;      // cells that do not draw as the original's
    int exact = -1;      // as the load line counts them, when it counts
    int uncertain = 0;
};

// The pixels of the store's frame 0 (no border, scale 1), cell by cell.
std::vector<std::uint8_t> drawn_pixels()
{
    return shoot_screen(0, inheight, inchar, bgcolor, -1, 1).indices;
}

int wrong_cells(const std::vector<std::uint8_t> &expected, const std::vector<std::uint8_t> &drawn)
{
    if (expected.size() != drawn.size())
        return -1;
    const int rows = static_cast<int>(expected.size() / (320 * 8));
    int wrong = 0;
    for (int cell = 0; cell < rows * screen_columns; cell++) {
        bool differs = false;
        for (int y = 0; y < 8 && !differs; y++)
            for (int x = 0; x < 8; x++) {
                const std::size_t at = static_cast<std::size_t>(cell / 40 * 8 + y) * 320 + cell % 40 * 8 + x;
                differs |= expected[at] != drawn[at];
            }
        wrong += differs;
    }
    return wrong;
}

outcome load_and_compare(const std::string &path, const std::vector<std::uint8_t> &expected)
{
    outcome got;
    std::memset(screen, 0x55, store_bytes);
    got.result = capture([&] { return load_image(path.c_str()); });
    if (got.result.result != result_ok)
        return got;
    got.wrong = wrong_cells(expected, drawn_pixels());
    const std::size_t open = got.result.out.find(" (");
    if (open != std::string::npos &&
        std::sscanf(got.result.out.c_str() + open, " (%d cells exact, %d uncertain", &got.exact, &got.uncertain) != 2)
        got.exact = -1;
    return got;
}

// A sample loaded into the store: its cells, set and background; the pixels it draws.
std::vector<std::uint8_t> load_sample(const char *sample)
{
    EXPECT_EQ(capture([&] { return load_tovra(source_path(sample).c_str()); }).result, result_ok);
    return drawn_pixels();
}

// Every code in every colour, 25 rows: the hardest screen, no two neighbours alike.
std::vector<std::uint8_t> every_code(int charset, int background)
{
    inwidth = 40;
    inheight = 25;
    inchar = charset;
    bgcolor = background;
    bordercolor = (background + 7) % 16;
    for (int i = 0; i < 1000; i++) {
        screen[i] = static_cast<unsigned char>(i * 7 + 3);
        colors[i] = static_cast<unsigned char>((i / 3) % 16 == background ? (background + 1) % 16 : (i / 3) % 16);
    }
    return drawn_pixels();
}

std::string palette_line(int palette, const std::string &scale, bool border)
{
    return std::string(palettes[palette].name) + " palette, scale " + scale + (border ? ", border" : "");
}

void write_shot(const std::string &path, int palette, bool border, int scale)
{
    write_file(path, png_file(shot_picture(shoot_screen(0, inheight, inchar, bgcolor, border ? bordercolor : -1, scale),
                                           palettes[palette].rgb),
                              png_kind::rgb));
}

using ScreenshotWeb = StoreTest;

// At 2x and more every cell comes back from everyday qualities; at 1x from 75 up, and at 50
// and 60 all but a few, which the load line counts (glyphs as bright as the background show
// only in the subsampled colour there; in the muted palettes even at 75 a few blank cells
// quantise as a faint dot would, and are counted though they come back right).
TEST_F(ScreenshotWeb, JpegAtEverydayQualitiesComesBack)
{
    struct jpeg_case {
        const char *art;    // a sample, or "codes" for every code in every colour
        int palette;
        bool border;
        int scale;
        int quality;
        bool imagemagick;   // its fast DCT, else libjpeg's accurate one
        int counted;        // at most so many cells counted uncertain, every wrong one among
                            // them; 0: exact, the line says so
        int wrong;          // and at most so many wrong
    };
    const jpeg_case cases[] = {
        {"examples/still.c", 1, true, 1, 75, true, 0, 0},
        {"examples/still.c", 3, false, 1, 85, false, 0, 0},
        {"examples/still-upper.c", 0, true, 1, 75, false, 0, 0},
        {"examples/still.c", 1, true, 1, 50, true, 10, 10},
        {"examples/still-upper.c", 0, false, 1, 60, true, 10, 10},
        // pepto's and petmate's muted colours: many pairs about as bright, told apart by chroma
        // alone; a grey dot on light blue may quantise to the very coefficients of the blank
        // cell, a notch to those of the solid block, a dot in each of two neighbours to those
        // of both blank, which stay as they are (and counted)
        {"examples/still.c", 2, false, 1, 60, true, 100, 0},
        {"examples/still.c", 2, true, 1, 50, true, 100, 0},
        {"examples/still-upper.c", 2, true, 1, 75, true, 10, 0},
        {"examples/still-upper.c", 2, false, 1, 60, true, 100, 0},
        {"examples/still-upper.c", 4, false, 1, 50, false, 100, 0},
        {"codes", 4, true, 2, 50, false, 0, 0},
        {"examples/still.c", 4, false, 2, 60, true, 0, 0},
        {"examples/still-upper.c", 1, true, 2, 85, false, 0, 0},
    };
    temp_dir dir;
    for (const jpeg_case &c : cases) {
        SCOPED_TRACE(std::string(c.art) + " " + palettes[c.palette].name + " scale " + std::to_string(c.scale) +
                     " quality " + std::to_string(c.quality) + (c.imagemagick ? " imagemagick" : " libjpeg"));
        const std::vector<std::uint8_t> expected = std::string(c.art) == "codes" ? every_code(1, 6) : load_sample(c.art);
        const std::string png = dir.file("shot.png"), jpeg = dir.file("shot.jpg");
        write_shot(png, c.palette, c.border, c.scale);
        if (c.imagemagick) {
            const std::string why = pass_on(dir.path, "shot.png", {{web_step::jpeg, "imagemagick", "", 1, c.quality}}, "shot.jpg");
            if (why.find("not installed") != std::string::npos)
                GTEST_SKIP() << why;
            ASSERT_EQ(why, "");
        } else {
            picture shot = shot_picture(shoot_screen(0, inheight, inchar, bgcolor, c.border ? bordercolor : -1, c.scale),
                                        palettes[c.palette].rgb);
            write_file(jpeg, jpeg_file(shot, c.quality, false));
        }
        const int charset = inchar, background = bgcolor;
        const outcome got = load_and_compare(jpeg, expected);
        ASSERT_EQ(got.result.result, result_ok) << got.result.err;
        EXPECT_EQ(inchar, charset);
        EXPECT_EQ(bgcolor, background);
        if (c.counted == 0) {
            EXPECT_EQ(got.result.out, "shot.jpg: loaded 40x25 screen (exact, " +
                                          palette_line(c.palette, std::to_string(c.scale), c.border) + ")\n");
            EXPECT_EQ(got.wrong, 0);
        } else {
            EXPECT_LE(got.uncertain, c.counted) << got.result.out;
            EXPECT_LE(got.wrong, std::min(got.uncertain, c.wrong)) << got.result.out;
        }
    }
}

// Resized by a factor (bilinear, bicubic, Lanczos) and saved as JPEG; resized and saved as a
// GIF by ImageMagick, dithered to its 256 colours; a 2x screenshot shrunk to 75 % and 90 %:
// every cell back, the factor named.
TEST_F(ScreenshotWeb, ResizedAndSavedAgainComesBack)
{
    struct resized_case {
        const char *art;
        int palette;
        bool border;
        int scale;                    // of the screenshot before it was passed on
        std::vector<web_step> steps;
        const char *factor;           // as the load line names it
    };
    const resized_case cases[] = {
        {"examples/still.c", 1, true, 1, {{web_step::resize, "pillow", "BILINEAR", 1.25}, {web_step::jpeg, "pillow", "", 1, 75}}, "1.25"},
        {"examples/still-upper.c", 0, false, 1, {{web_step::resize, "imagemagick", "Catrom", 1.37}, {web_step::jpeg, "imagemagick", "", 1, 85}}, "1.37"},
        {"examples/still.c", 3, false, 1, {{web_step::resize, "pillow", "LANCZOS", 2.5}, {web_step::jpeg, "pillow", "", 1, 90}}, "2.5"},
        {"examples/still.c", 0, true, 1, {{web_step::resize, "imagemagick", "Catrom", 1.25}, {web_step::gif, "imagemagick"}}, "1.25"},
        {"examples/still-upper.c", 1, false, 1, {{web_step::resize, "imagemagick", "Triangle", 1.5}, {web_step::gif, "imagemagick"}}, "1.5"},
        {"examples/still.c", 1, true, 2, {{web_step::resize, "imagemagick", "Triangle", 0.75}}, "1.5"},
        {"examples/still-upper.c", 4, false, 2, {{web_step::resize, "pillow", "LANCZOS", 0.9}}, "1.8"},
    };
    temp_dir dir;
    for (const resized_case &c : cases) {
        SCOPED_TRACE(std::string(c.art) + " " + palettes[c.palette].name + " to " + c.factor + " by " + c.steps[0].tool +
                     " " + c.steps[0].filter);
        const std::vector<std::uint8_t> expected = load_sample(c.art);
        write_shot(dir.file("shot.png"), c.palette, c.border, c.scale);
        const std::string why = pass_on(dir.path, "shot.png", c.steps, "passed");
        if (why.find("not installed") != std::string::npos)
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        const int charset = inchar, background = bgcolor;
        const outcome got = load_and_compare(dir.file("passed"), expected);
        ASSERT_EQ(got.result.result, result_ok) << got.result.err;
        EXPECT_EQ(got.result.out, "passed: loaded 40x25 screen (exact, " + palette_line(c.palette, c.factor, c.border) + ")\n");
        EXPECT_EQ(got.result.err, "");
        EXPECT_EQ(inchar, charset);
        EXPECT_EQ(bgcolor, background);
        EXPECT_EQ(got.wrong, 0);
    }
}

// The common emulator's own screenshots (its palette, RGBA) passed on the same ways come back
// as the samples they show.
TEST_F(ScreenshotWeb, EmulatorScreenshotsPassedOnComeBack)
{
    struct emulator_case {
        const char *file, *sample;
        bool viewer;  // the viewer shows black border and background
        std::vector<web_step> steps;
        const char *factor;
    };
    const emulator_case cases[] = {
        {"welcome-tovra.png", "examples/still.c", false, {{web_step::jpeg, "imagemagick", "", 1, 75}}, "1"},
        {"harbour-tovra.png", "examples/still-upper.c", false,
         {{web_step::resize, "imagemagick", "Catrom", 1.5}, {web_step::jpeg, "imagemagick", "", 1, 85}}, "1.5"},
        {"welcome-viewer.png", "examples/still.c", true, {{web_step::resize, "imagemagick", "Triangle", 1.25}, {web_step::gif, "imagemagick"}}, "1.25"},
    };
    temp_dir dir;
    for (const emulator_case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string shot = std::string(GLYPHOR_ROM_DIR) + "/screenshots/" + c.file;
        if (!file_exists(shot)) {
            std::printf("%s is not there: not checked\n", shot.c_str());
            continue;
        }
        std::vector<std::uint8_t> expected = load_sample(c.sample);
        if (c.viewer) {
            bgcolor = 0;
            expected = drawn_pixels();
        }
        const int background = bgcolor;
        write_file(dir.file("shot.png"), read_file(shot));
        const std::string why = pass_on(dir.path, "shot.png", c.steps, "passed");
        if (why.find("not installed") != std::string::npos)
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        const outcome got = load_and_compare(dir.file("passed"), expected);
        ASSERT_EQ(got.result.result, result_ok) << got.result.err;
        EXPECT_EQ(got.result.out, std::string("passed: loaded 40x25 screen (exact, ") + palette_line(1, c.factor, true) + ")\n");
        EXPECT_EQ(bgcolor, background);
        EXPECT_EQ(got.wrong, 0);
    }
}

// A thumbnail too small to read looks like a screenshot all the same: the load says what it
// found before it fits the picture.
TEST_F(ScreenshotWeb, PictureThatLooksLikeAScreenshotButCannotBeReadSaysWhatItFound)
{
    every_code(0, 0);
    temp_dir dir;
    write_shot(dir.file("shot.png"), 1, true, 1);
    const std::string why = pass_on(dir.path, "shot.png", {{web_step::resize, "pillow", "LANCZOS", 0.26}}, "thumb.png");
    if (why.find("not installed") != std::string::npos)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    const captured result = capture([&] { return load_image(dir.file("thumb.png").c_str()); });
    ASSERT_EQ(result.result, result_ok);
    EXPECT_EQ(result.err, "thumb.png: warning: looks like a screenshot (vice palette, scale 0.26, border), but too few "
                          "of its cells fit: best fit instead\n");
    EXPECT_EQ(result.out.substr(0, result.out.find('(')), "thumb.png: loaded 40x25 screen ");
    EXPECT_NE(result.out.find("(best fit, "), std::string::npos);
}

}  // namespace
