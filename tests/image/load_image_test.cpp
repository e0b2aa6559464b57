// --load-image: pictures of screens come back as the screens that draw them (every palette,
// border, scale, our own GIFs, JPEGs, the emulator's screenshots), any other picture as its
// best fit, and bad pictures are refused with one line and the store untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/font.h"
#include "core/output.h"
#include "core/palettes.h"
#include "core/store.h"
#include "formats/formats.h"
#include "gif/gif.h"
#include "image/image.h"
#include "image/picture.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/photo.h"
#include "support/png.h"
#include "support/run.h"
#include "support/screen_shot.h"
#include "support/store_test_fixture.h"

namespace {

using LoadImage = StoreTest;

// Every screen code in every colour, shifted by `seed` so that frames differ.
void fill_every_code(std::size_t first, int rows, int seed)
{
    for (int i = 0; i < rows * screen_columns; i++) {
        screen[first + i] = static_cast<unsigned char>(i * 7 + seed);
        colors[first + i] = static_cast<unsigned char>((i / 3 + seed) % 16);
    }
}

// The store's cells before a load, so that a load must write every one it claims.
void scramble_store()
{
    std::memset(screen, 0x55, store_bytes);
    std::memset(colors, 0x0a, store_bytes);
}

// The pixels frame `frame` of the store draws (no border, scale 1).
std::vector<std::uint8_t> drawn_frame(int frame)
{
    return shoot_screen(static_cast<std::size_t>(frame) * inheight * screen_columns, inheight,
                        inchar, bgcolor, -1, 1).indices;
}

int differing_pixels(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (std::size_t i = 0; i < a.size(); i++)
        count += a[i] != b[i];
    return count;
}

captured load(const std::string &path)
{
    return capture([&] { return load_image(path.c_str()); });
}

struct round_trip {
    int palette;
    int rows;
    int charset;
    int border;  // -1 none
    int scale;
    shot_frame frame = emulator_frame;
};

std::string expected_line(const char *name, const round_trip &trip)
{
    return std::string(name) + ": loaded 40x" + std::to_string(trip.rows) + " screen (exact, " +
           palettes[trip.palette].name + " palette, scale " + std::to_string(trip.scale) +
           (trip.border >= 0 ? ", border" : "") + ")\n";
}

std::vector<round_trip> round_trips()
{
    std::vector<round_trip> trips;
    for (int palette = 0; palette < static_cast<int>(palette_count); palette++)
        for (int border : {-1, (palette * 5 + 2) % 16})
            for (int scale = 1; scale <= 3; scale++)
                trips.push_back({palette, 25, (palette + scale) % 2, border, scale});
    for (int rows : {1, 60})
        for (int charset = 0; charset < 2; charset++)
            for (int border : {-1, 9})
                trips.push_back({0, rows, charset, border, 1});
    // Taller than the rows the matching holds at once: read in bands.
    trips.push_back({1, 400, 1, 9, 1});
    trips.push_back({4, 400, 0, -1, 1});
    // Borders of other sizes: even all round, and uneven.
    for (const shot_frame &frame : {shot_frame{24, 24, 24, 24}, shot_frame{40, 20, 24, 51}})
        for (int scale = 1; scale <= 2; scale++)
            trips.push_back({2, 25, scale - 1, 5, scale, frame});
    return trips;
}

TEST_F(LoadImage, PngOfEveryPaletteBorderScaleAndSizeComesBackExactly)
{
    temp_dir dir;
    const std::string path = dir.file("shot.png");
    for (const round_trip &trip : round_trips()) {
        SCOPED_TRACE(std::string(palettes[trip.palette].name) + " rows " + std::to_string(trip.rows) +
                     " set " + std::to_string(trip.charset) + " border " +
                     std::to_string(trip.border) + " scale " + std::to_string(trip.scale) +
                     " border left " + std::to_string(trip.frame.left));
        fill_every_code(0, trip.rows, trip.palette);
        const int background = (trip.palette * 3 + trip.rows) % 16;
        const std::vector<std::uint8_t> expected =
            shoot_screen(0, trip.rows, trip.charset, background, -1, 1).indices;
        write_file(path, png_file(shot_picture(shoot_screen(0, trip.rows, trip.charset, background,
                                                            trip.border, trip.scale, trip.frame),
                                               palettes[trip.palette].rgb),
                                  png_kind::rgb));
        scramble_store();
        bordercolor = 99;
        const captured result = load(path);
        ASSERT_EQ(result.result, result_ok) << result.err;
        EXPECT_EQ(result.out, expected_line("shot.png", trip));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(inwidth, 40);
        ASSERT_EQ(inheight, trip.rows);
        EXPECT_EQ(numframes, 1);
        EXPECT_EQ(bordercolor, trip.border >= 0 ? trip.border : 99);
        EXPECT_EQ(differing_pixels(drawn_frame(0), expected), 0);
    }
}

// A blank cell is code 32 in the colour of the cell to its left (14 at a row's start); a cell
// filled with its colour is 160; of codes that draw alike the lowest wins.
TEST_F(LoadImage, CellsThatDrawAlikeGetTheLowestCodeAndBlanksTheColourOnTheirLeft)
{
    std::memset(screen, 32, 40);
    std::memset(colors, 3, 40);
    screen[1] = 1;    // A in colour 3
    screen[2] = 96;   // a blank glyph of its own: comes back as 32
    screen[4] = 224;  // the filled glyph above 160: comes back as 160
    colors[4] = 7;
    temp_dir dir;
    write_file(dir.file("row.png"), png_file(shot_picture(shoot_screen(0, 1, 0, 6, -1, 1),
                                                          palettes[0].rgb), png_kind::rgb));
    scramble_store();
    ASSERT_EQ(load(dir.file("row.png")).result, result_ok);
    EXPECT_EQ(bgcolor, 6);
    const unsigned char codes[] = {32, 1, 32, 32, 160, 32};
    const unsigned char colours[] = {14, 3, 3, 3, 7, 7};
    for (int c = 0; c < 6; c++) {
        EXPECT_EQ(screen[c], codes[c]) << "cell " << c;
        EXPECT_EQ(colors[c], colours[c]) << "cell " << c;
    }
}

// libpng's other kinds of file: each loads as the same screen.
TEST_F(LoadImage, SixteenBitInterlacedGreyAndAlphaPngsLoad)
{
    fill_every_code(0, 25, 0);
    for (int i = 0; i < 1000; i++)
        colors[i] = (i % 3 == 0) ? 1 : (i % 3 == 1) ? 12 : 15;  // greys only, for the grey file
    const std::vector<std::uint8_t> expected = shoot_screen(0, 25, 1, 0, -1, 1).indices;
    const picture shot = shot_picture(shoot_screen(0, 25, 1, 0, 11, 2), palettes[0].rgb);
    temp_dir dir;
    for (png_kind kind : {png_kind::rgb16_interlaced, png_kind::grey, png_kind::rgba_black_clear}) {
        SCOPED_TRACE(static_cast<int>(kind));
        write_file(dir.file("kind.png"), png_file(shot, kind));
        scramble_store();
        const captured result = load(dir.file("kind.png"));
        ASSERT_EQ(result.result, result_ok) << result.err;
        EXPECT_EQ(result.out, "kind.png: loaded 40x25 screen (exact, glyphor palette, scale 2, border)\n");
        EXPECT_EQ(bgcolor, 0);
        EXPECT_EQ(bordercolor, 11);
        EXPECT_EQ(differing_pixels(drawn_frame(0), expected), 0);
    }
}

// JPEG at quality 90 and scale 2 blurs the glyphs' edges; least error still finds every cell,
// in every palette, and in a CMYK file too.
TEST_F(LoadImage, JpegScreenshotsComeBackExactly)
{
    fill_every_code(0, 25, 3);
    const std::vector<std::uint8_t> expected = shoot_screen(0, 25, 0, 6, -1, 1).indices;
    temp_dir dir;
    for (int palette = 0; palette <= static_cast<int>(palette_count); palette++) {
        const bool cmyk = palette == static_cast<int>(palette_count);  // last: vice as CMYK
        const int drawn = cmyk ? 1 : palette;
        SCOPED_TRACE(std::string(palettes[drawn].name) + (cmyk ? " cmyk" : ""));
        const picture shot = shot_picture(shoot_screen(0, 25, 0, 6, 14, 2), palettes[drawn].rgb);
        write_file(dir.file("shot.jpg"), jpeg_file(shot, cmyk ? 95 : 90, cmyk));
        scramble_store();
        const captured result = load(dir.file("shot.jpg"));
        ASSERT_EQ(result.result, result_ok) << result.err;
        EXPECT_EQ(result.out, std::string("shot.jpg: loaded 40x25 screen (exact, ") +
                                  palettes[drawn].name + " palette, scale 2, border)\n");
        EXPECT_EQ(bordercolor, 14);
        EXPECT_EQ(differing_pixels(drawn_frame(0), expected), 0);
    }
}

// The store's three frames of `rows` rows as an animation in a set, on black; the pixels each
// frame draws.
std::vector<std::vector<std::uint8_t>> animation_of_three(int rows, int set)
{
    inwidth = 40;
    inheight = rows;
    bgcolor = 0;
    inchar = set;
    animframes = 3;
    std::vector<std::vector<std::uint8_t>> expected;
    for (int frame = 0; frame < 3; frame++)
        expected.push_back(drawn_frame(frame));
    return expected;
}

// Three frames of every code in every colour, `rows` rows each, in the store (lower case,
// black background); the pixels each frame draws.
std::vector<std::vector<std::uint8_t>> three_frames(int rows)
{
    for (int frame = 0; frame < 3; frame++)
        fill_every_code(static_cast<std::size_t>(frame) * rows * screen_columns, rows, frame * 11);
    return animation_of_three(rows, 1);
}

// Three frames of the same cells, every 23rd a dot that goes from white to light grey to grey.
std::vector<std::vector<std::uint8_t>> twinkling_frames(int rows)
{
    const std::size_t cells = static_cast<std::size_t>(rows) * screen_columns;
    const int dot_colours[] = {1, 15, 12};
    for (int frame = 0; frame < 3; frame++) {
        fill_every_code(frame * cells, rows, 0);
        for (std::size_t cell = 5; cell < cells; cell += 23) {
            screen[frame * cells + cell] = 46;  // '.'
            colors[frame * cells + cell] = static_cast<unsigned char>(dot_colours[frame]);
        }
    }
    return animation_of_three(rows, 0);
}

void expect_frames(const std::vector<std::vector<std::uint8_t>> &expected)
{
    EXPECT_EQ(numframes, 3);
    for (int frame = 0; frame < 3; frame++)
        EXPECT_EQ(differing_pixels(drawn_frame(frame), expected[static_cast<std::size_t>(frame)]), 0)
            << "frame " << frame;
}

// glyphor's own GIFs: learnt palette, dithering, three frames.
TEST_F(LoadImage, OwnAnimatedGifComesBackFrameByFrame)
{
    const std::vector<std::vector<std::uint8_t>> expected = three_frames(25);
    temp_dir dir;
    const std::string path = dir.file("anim.gif");
    ASSERT_EQ(save_gif_threads(path.c_str(), 0), result_ok);
    scramble_store();
    animframes = 0;
    const captured result = load(path);
    ASSERT_EQ(result.result, result_ok) << result.err;
    EXPECT_EQ(result.out, "anim.gif: loaded 40x25 screen, 3 frames (exact, glyphor palette, scale 1)\n");
    expect_frames(expected);
}

// A screen with a few cells that no glyph draws (a scratch) is still a screen.
TEST_F(LoadImage, ScratchedCellsAreFittedAndCountedInOneWarning)
{
    fill_every_code(0, 25, 5);
    screen_shot shot = shoot_screen(0, 25, 0, 0, -1, 1);
    for (int cell : {0, 41, 999})  // three colours in a cell: a glyph has two
        for (int x = 0; x < 3; x++)
            shot.indices[(cell / 40 * 8 + 2) * 320 + cell % 40 * 8 + x] = static_cast<std::uint8_t>(2 + x);
    temp_dir dir;
    write_file(dir.file("scratch.png"), png_file(shot_picture(shot, palettes[0].rgb), png_kind::rgb));
    const captured result = load(dir.file("scratch.png"));
    ASSERT_EQ(result.result, result_ok);
    EXPECT_EQ(result.out, "scratch.png: loaded 40x25 screen (997 cells exact, 3 uncertain, glyphor palette, scale 1)\n");
    EXPECT_EQ(result.err, "scratch.png: warning: 3 cells uncertain, drawn as their best fit\n");
}

// Fitted in the measured palette, or in the one --palette chose before the load.
TEST_F(LoadImage, OtherPicturesGetTheirBestFitInThePaletteInForce)
{
    picture gradient{64, 48, {}};
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            gradient.rgb.insert(gradient.rgb.end(), {static_cast<unsigned char>(x * 4),
                                                     static_cast<unsigned char>(y * 5), 90});
    temp_dir dir;
    write_file(dir.file("photo.png"), png_file(gradient, png_kind::rgb));
    const struct {
        const char *given, *fitted_in;
    } cases[] = {{nullptr, "colodore"}, {"pepto", "pepto"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fitted_in);
        if (c.given != nullptr) {
            ASSERT_EQ(capture([&] { return set_palette(c.given); }).result, result_ok);
        }
        scramble_store();
        const captured result = load(dir.file("photo.png"));
        ASSERT_EQ(result.result, result_ok) << result.err;
        const std::string head = std::string("photo.png: loaded 40x25 screen (best fit, ") +
                                 c.fitted_in + " palette, error ";
        EXPECT_EQ(result.out.substr(0, head.size()), head);
        EXPECT_EQ(inwidth, 40);
        EXPECT_EQ(inheight, 25);
        EXPECT_EQ(numframes, 1);
        EXPECT_NE(screen[0], 0x55);
    }
}

// --background before the load: the fit is made on that background instead of the best one.
// A picture of one colour is blanks on its own colour, or filled cells on another; both draw
// it exactly, and the tie goes to the lower background when none is held.
TEST_F(LoadImage, HeldBackgroundIsTheBestFitsBackground)
{
    const unsigned char *red = palettes[measured_palette].rgb[2];
    picture flat{64, 40, {}};  // 40 x 25 cells, no blank margin
    for (int i = 0; i < 64 * 40; i++)
        flat.rgb.insert(flat.rgb.end(), red, red + 3);
    temp_dir dir;
    write_file(dir.file("red.png"), png_file(flat, png_kind::rgb));
    const struct {
        int held, background, code;
    } cases[] = {{-1, 0, 160}, {2, 2, 32}, {7, 7, 160}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.held);
        heldbackground = c.held;
        scramble_store();
        ASSERT_EQ(load(dir.file("red.png")).result, result_ok);
        EXPECT_EQ(bgcolor, c.background);
        EXPECT_EQ(screen[0], c.code);
        if (c.code != 32) {
            EXPECT_EQ(colors[0] & 0x0f, 2);
        }
    }
}

// A GIF of whole frames over one table of 256 colours: a 6 x 6 x 6 cube, the rest black.
bytes cube_gif(const std::vector<picture> &frames)
{
    const int width = frames[0].width, height = frames[0].height;
    bytes gif = {'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(width),
                 static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(height),
                 static_cast<std::uint8_t>(height >> 8), 0xf7, 0, 0};
    for (int i = 0; i < 256; i++)
        for (int level : {i / 36, i / 6 % 6, i % 6})
            gif.push_back(static_cast<std::uint8_t>(i < 216 ? level * 51 : 0));
    for (const picture &frame : frames) {
        std::vector<unsigned char> head, indices;
        gif_put_head(head, {10, 0, 0, width, height, gif_do_not_dispose, -1, 8});
        gif.insert(gif.end(), head.begin(), head.end());
        for (std::size_t i = 0; i < frame.rgb.size(); i += 3)
            indices.push_back(static_cast<unsigned char>((frame.rgb[i] * 5 + 127) / 255 * 36 +
                                                         (frame.rgb[i + 1] * 5 + 127) / 255 * 6 +
                                                         (frame.rgb[i + 2] * 5 + 127) / 255));
        const std::vector<unsigned char> codes = lzw_encode(indices.data(), indices.size());
        std::vector<unsigned char> blocks;
        put_sub_blocks(blocks, codes.data(), codes.size());
        gif.insert(gif.end(), blocks.begin(), blocks.end());
    }
    gif.push_back(';');
    return gif;
}

// A video turned into a GIF: frames that differ only in their top left quarter, a checker of
// two colours that would each choose a background of their own. Every cell outside the quarter
// stays the same in every frame; with --fit font, every frame is drawn in the one font made for
// the first, which is the font in force after the load, and a cell's colour may follow those of
// its neighbours up to two cells away.
TEST_F(LoadImage, StillAreasOfAnAnimatedPictureStayTheSameInEveryFrame)
{
    constexpr int quarter_columns = 20, quarter_rows = 9, rows = 18;
    const unsigned char checkers[][2][3] = {{{0, 0, 0}, {255, 255, 255}},
                                            {{0, 0, 255}, {255, 0, 0}},
                                            {{0, 255, 0}, {255, 255, 0}}};
    std::vector<picture> frames;
    for (const auto &checker : checkers) {
        picture frame = photo_like(320, rows * 8);
        for (int y = 0; y < quarter_rows * 8; y++)
            for (int x = 0; x < quarter_columns * 8; x++) {
                const unsigned char *rgb = checker[(x / 2 + y / 2) % 2];
                std::copy(rgb, rgb + 3, frame.rgb.begin() + (y * 320 + x) * 3);
            }
        frames.push_back(frame);
    }
    temp_dir dir;
    write_file(dir.file("video.gif"), cube_gif(frames));
    for (const char *method : {"perceptual", "font"}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(capture([&] { return set_fit(method); }).result, result_ok);
        font_use_rom();
        const captured result = load(dir.file("video.gif"));
        ASSERT_EQ(result.result, result_ok) << result.err;
        ASSERT_EQ(numframes, 3);
        const bool own_font = std::string(method) == "font";
        EXPECT_EQ(fontsize, own_font ? 2048 : 0);
        EXPECT_EQ(result.out.find("font of its own") != std::string::npos, own_font) << result.out;
        const int margin = own_font ? 2 : 0;
        for (int frame = 1; frame < numframes; frame++)
            for (int cell = 0; cell < rows * 40; cell++) {
                if (cell / 40 < quarter_rows + margin && cell % 40 < quarter_columns + margin)
                    continue;
                const std::size_t at = static_cast<std::size_t>(frame) * rows * 40 + cell;
                ASSERT_EQ(screen[at], screen[cell]) << "frame " << frame << " cell " << cell;
                ASSERT_EQ(colors[at] & 15, colors[cell] & 15) << "frame " << frame << " cell " << cell;
            }
    }
}

// Screenshots of glyphor's programs running: the test machine's (committed under docs/, drawn
// in glyphor's palette) and the common emulator's (its own palette, RGBA, next to the ROMs)
// come back as the samples they show, border and background included.
TEST_F(LoadImage, ScreenshotsOfGlyphorsProgramsLoadAsTheirSamples)
{
    struct shot_case {
        std::string file;
        const char *sample;
        bool viewer;  // the viewer shows black border and background
        const char *palette;
    };
    const std::string emulator = std::string(GLYPHOR_ROM_DIR) + "/screenshots/";
    const shot_case cases[] = {
        {source_path("docs/c64-harbour-tovra.png"), "examples/still-upper.c", false, "glyphor"},
        {source_path("docs/c64-welcome-viewer.png"), "examples/still.c", true, "glyphor"},
        {emulator + "harbour-tovra.png", "examples/still-upper.c", false, "vice"},
        {emulator + "welcome-tovra.png", "examples/still.c", false, "vice"},
        {emulator + "welcome-viewer.png", "examples/still.c", true, "vice"},
    };
    for (const shot_case &c : cases) {
        SCOPED_TRACE(c.file);
        if (!file_exists(c.file)) {
            std::printf("%s is not there: not checked\n", c.file.c_str());
            continue;
        }
        ASSERT_EQ(capture([&] { return load_tovra(source_path(c.sample).c_str()); }).result, result_ok);
        const int border = c.viewer ? 0 : bordercolor, background = c.viewer ? 0 : bgcolor;
        const int charset = inchar;
        const std::vector<std::uint8_t> expected = shoot_screen(0, 25, charset, background, -1, 1).indices;
        scramble_store();
        const captured result = load(c.file);
        ASSERT_EQ(result.result, result_ok) << result.err;
        const std::string name = c.file.substr(c.file.rfind('/') + 1);
        EXPECT_EQ(result.out, name + ": loaded 40x25 screen (exact, " + c.palette +
                                  " palette, scale 1, border)\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(bordercolor, border);
        EXPECT_EQ(bgcolor, background);
        EXPECT_EQ(inchar, charset);
        EXPECT_EQ(differing_pixels(drawn_frame(0), expected), 0);
    }
}

// --- resized screenshots ------------------------------------------------------------------

// Screenshots resized by the common tools: Pillow (through the system python3) and
// ImageMagick's convert, each by sampling, bilinear and bicubic.
struct resizer {
    const char *tool;        // "pillow" or "imagemagick"
    const char *filters[3];  // as the tool names them
};
const resizer resizers[] = {
    {"pillow", {"NEAREST", "BILINEAR", "BICUBIC"}},
    {"imagemagick", {"Point", "Triangle", "Catrom"}},
};
const double resize_factors[] = {1.25, 1.5, 2.5, 3.7};

std::string factor_text(double factor)
{
    char text[16];
    std::snprintf(text, sizeof text, "%g", factor);
    return text;
}

// Each picture `in` (a path ending in ".png") resized by each factor with each of the tool's
// filters, into `in` less ".png" + "-" + factor + "-" + filter + ".png"; "" or why not.
std::string resize_pictures(const resizer &tool, const std::string &dir, const std::vector<std::string> &in,
                            const std::vector<double> &factors)
{
    if (std::string(tool.tool) == "pillow") {
        static const char script[] =
            "import sys\n"
            "from PIL import Image\n"
            "for path in sys.argv[3:]:\n"
            "    picture = Image.open(path).convert('RGB')\n"
            "    for factor in sys.argv[1].split(','):\n"
            "        size = (round(picture.width * float(factor)), round(picture.height * float(factor)))\n"
            "        for name in sys.argv[2].split(','):\n"
            "            out = '%s-%s-%s.png' % (path[:-4], factor, name)\n"
            "            picture.resize(size, getattr(Image, name)).save(out)\n";
        std::string factor_list, filter_list;
        for (double factor : factors)
            factor_list += (factor_list.empty() ? "" : ",") + factor_text(factor);
        for (const char *filter : tool.filters)
            filter_list += std::string(filter_list.empty() ? "" : ",") + filter;
        std::vector<std::string> words = {factor_list, filter_list};
        words.insert(words.end(), in.begin(), in.end());
        const run_result run = run_python_child(script, words, dir);
        if (run.err.find("No module named") != std::string::npos || run.status == -1)
            return "python3-pil is not installed";
        return run.status == 0 ? "" : "pillow failed: " + run.err;
    }
#ifdef IMAGEMAGICK_CONVERT
    for (const std::string &path : in) {
        std::vector<std::string> words = {path};
        for (double factor : factors)
            for (const char *filter : tool.filters)
                words.insert(words.end(), {"(", "+clone", "-filter", filter, "-resize",
                                           factor_text(factor * 100) + "%", "-write",
                                           path.substr(0, path.size() - 4) + "-" + factor_text(factor) +
                                               "-" + filter + ".png",
                                           "+delete", ")"});
        words.push_back("null:");
        const run_result run = run_program_child(IMAGEMAGICK_CONVERT, words, dir);
        if (run.status != 0)
            return "convert failed: " + run.err;
    }
    return "";
#else
    (void)dir, (void)in, (void)factors;
    return "imagemagick is not installed";
#endif
}

struct resized_case {
    const resizer *tool;
    bool border;
};

void PrintTo(const resized_case &c, std::ostream *out)
{
    *out << c.tool->tool << (c.border ? " with the border" : " without the border");
}

class ResizedScreenshot : public StoreParamTest<resized_case> {};

// Every code in every colour, in both sets, with the emulator's border (in its palette) or
// none, comes back exactly from every resize: the load names the scale, and warns of nothing.
TEST_P(ResizedScreenshot, ComesBackExactly)
{
    const resized_case &c = GetParam();
    const int rows = 8, background = 6, border = c.border ? 14 : -1, palette = c.border ? 1 : 0;
    temp_dir dir;
    std::vector<std::uint8_t> expected[2];
    std::vector<std::string> shots;
    for (int set = 0; set < 2; set++) {
        fill_every_code(0, rows, set * 5);
        expected[set] = shoot_screen(0, rows, set, background, -1, 1).indices;
        shots.push_back(dir.file("set" + std::to_string(set) + ".png"));
        write_file(shots.back(), png_file(shot_picture(shoot_screen(0, rows, set, background, border, 1),
                                                       palettes[palette].rgb), png_kind::rgb));
    }
    const std::string why = resize_pictures(*c.tool, dir.path, shots, {std::begin(resize_factors), std::end(resize_factors)});
    if (why.find("not installed") != std::string::npos)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    for (int set = 0; set < 2; set++)
        for (double factor : resize_factors)
            for (const char *filter : c.tool->filters) {
                const std::string name = "set" + std::to_string(set) + "-" + factor_text(factor) + "-" + filter + ".png";
                SCOPED_TRACE(name);
                scramble_store();
                const captured result = load(dir.file(name));
                ASSERT_EQ(result.result, result_ok) << result.err;
                EXPECT_EQ(result.out, name + ": loaded 40x8 screen (exact, " + palettes[palette].name +
                                          " palette, scale " + factor_text(factor) +
                                          (c.border ? ", border" : "") + ")\n");
                EXPECT_EQ(result.err, "");
                EXPECT_EQ(inchar, set);
                EXPECT_EQ(bgcolor, background);
                if (c.border) {
                    EXPECT_EQ(bordercolor, border);
                }
                EXPECT_EQ(differing_pixels(drawn_frame(0), expected[set]), 0);
            }
}

INSTANTIATE_TEST_SUITE_P(Resizers, ResizedScreenshot,
                         ::testing::Values(resized_case{&resizers[0], false}, resized_case{&resizers[0], true},
                                           resized_case{&resizers[1], false}, resized_case{&resizers[1], true}),
                         [](const ::testing::TestParamInfo<resized_case> &info) {
                             return std::string(info.param.tool->tool) + (info.param.border ? "Border" : "NoBorder");
                         });

// The later frames of a resized animation are read with the first frame's resampling: frames
// whose every cell changes, sampled; and frames whose cells change by little (a dot from white
// to light grey, softened and dithered), which are read again, not kept as the frame before
// drew them: each frame on a core of its own (from the first frame's cells), and all on one
// (each going on from the frame before).
TEST_F(LoadImage, ResizedAnimatedGifComesBackFrameByFrame)
{
#ifdef IMAGEMAGICK_CONVERT
    const struct {
        const char *filter;
        std::vector<std::vector<std::uint8_t>> (*frames)(int rows);
        int threads;
    } cases[] = {{"Point", three_frames, 0}, {"Catrom", twinkling_frames, 0}, {"Catrom", twinkling_frames, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + ", threads " + std::to_string(c.threads));
        maxthreads = c.threads;  // the store's release puts it back
        const std::vector<std::vector<std::uint8_t>> expected = c.frames(8);
        temp_dir dir;
        ASSERT_EQ(save_gif_threads(dir.file("anim.gif").c_str(), 0), result_ok);
        const run_result run = run_program_child(
            IMAGEMAGICK_CONVERT, {"anim.gif", "-coalesce", "-filter", c.filter, "-resize", "150%", "big.gif"}, dir.path);
        ASSERT_EQ(run.status, 0) << run.err;
        scramble_store();
        animframes = 0;
        const captured result = load(dir.file("big.gif"));
        ASSERT_EQ(result.result, result_ok) << result.err;
        EXPECT_EQ(result.out, "big.gif: loaded 40x8 screen, 3 frames (exact, glyphor palette, scale 1.5)\n");
        EXPECT_EQ(result.err, "");
        expect_frames(expected);
    }
#else
    GTEST_SKIP() << "imagemagick is not installed";
#endif
}

// A thumbnail at half size keeps a quarter of the pixels: what it still tells apart comes
// back, and the warning counts every cell it cannot vouch for.
TEST_F(LoadImage, ThumbnailRecoversWhatStaysDistinguishableAndCountsTheRest)
{
    const int rows = 8;
    fill_every_code(0, rows, 2);
    const std::vector<std::uint8_t> expected = shoot_screen(0, rows, 0, 6, -1, 1).indices;
    temp_dir dir;
    write_file(dir.file("shot.png"), png_file(shot_picture(shoot_screen(0, rows, 0, 6, 14, 1), palettes[0].rgb),
                                              png_kind::rgb));
    const std::string why = resize_pictures(resizers[0], dir.path, {dir.file("shot.png")}, {0.5});
    if (why.find("not installed") != std::string::npos)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    const captured result = load(dir.file("shot-0.5-BILINEAR.png"));
    ASSERT_EQ(result.result, result_ok) << result.err;
    int exact = -1, counted = -1;
    ASSERT_EQ(std::sscanf(result.out.c_str(), "shot-0.5-BILINEAR.png: loaded 40x8 screen (%d cells exact, %d uncertain, "
                                              "glyphor palette, scale 0.5, border)", &exact, &counted), 2)
        << result.out;
    EXPECT_EQ(exact + counted, rows * screen_columns);
    EXPECT_EQ(result.err, "shot-0.5-BILINEAR.png: warning: " + std::to_string(counted) +
                              " cells uncertain, drawn as their best fit\n");
    const std::vector<std::uint8_t> drawn = drawn_frame(0);
    int wrong = 0;
    for (int cell = 0; cell < rows * screen_columns; cell++) {
        bool differs = false;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                const std::size_t at = static_cast<std::size_t>(cell / 40 * 8 + y) * 320 + cell % 40 * 8 + x;
                differs |= drawn[at] != expected[at];
            }
        wrong += differs;
    }
    EXPECT_GT(counted, 0);
    EXPECT_LE(wrong, counted);
    EXPECT_LT(counted, rows * screen_columns / 2);
}

// --- bad pictures -----------------------------------------------------------------------

bytes gif_head(int width, int height, bool table)
{
    bytes gif = {'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(width),
                 static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(height),
                 static_cast<std::uint8_t>(height >> 8),
                 static_cast<std::uint8_t>(table ? 0x81 : 0x00), 0, 0};
    if (table)
        gif.insert(gif.end(), {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0});  // 4 entries
    return gif;
}

// One 1 x 1 frame of colour 0 at the top left: clear, 0, end in 3-bit codes.
void add_gif_frame(bytes &gif)
{
    gif.insert(gif.end(), {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0});
}

bytes small_png()
{
    fill_every_code(0, 1, 0);
    return png_file(shot_picture(shoot_screen(0, 1, 0, 0, -1, 1), palettes[0].rgb), png_kind::rgb);
}

bytes png_claiming(std::uint32_t width, std::uint32_t height)
{
    bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bytes header;
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<std::uint8_t>(value >> shift));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    for (const bytes &chunk : {png_chunk("IHDR", header), png_chunk("IDAT", {0x78, 0x01}), png_chunk("IEND", {})})
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

bytes cut(bytes data, double share)
{
    data.resize(static_cast<std::size_t>(share * data.size()));
    return data;
}

bytes corrupt_png()
{
    bytes png = small_png();
    png[png.size() - 20] ^= 0xff;  // inside the last IDAT: its CRC no longer holds
    return png;
}

// The first Huffman table claims 255 codes of every length.
bytes corrupt_jpeg(bytes jpeg)
{
    for (std::size_t i = 0; i + 21 < jpeg.size(); i++)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc4) {
            std::fill(jpeg.begin() + static_cast<std::ptrdiff_t>(i) + 5,
                      jpeg.begin() + static_cast<std::ptrdiff_t>(i) + 21, 0xff);
            break;
        }
    return jpeg;
}

TEST_F(LoadImage, BadPicturesAreRefusedWithOneLineAndTheStoreUntouched)
{
    fill_every_code(0, 25, 0);
    const picture shot = shot_picture(shoot_screen(0, 25, 0, 0, -1, 2), palettes[0].rgb);
    bytes framed = gif_head(2, 2, false);
    add_gif_frame(framed);
    framed.push_back(';');
    bytes empty_gif = gif_head(4, 4, true);
    empty_gif.push_back(';');
    bytes zero_gif = gif_head(0, 0, true);
    zero_gif.push_back(';');
    bytes huge_gif = gif_head(65535, 65535, true);
    huge_gif.push_back(';');
    bytes bad_codes = gif_head(2, 2, true);  // a frame whose first codes are not yet defined
    bad_codes.insert(bad_codes.end(), {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0xff, 0xff, 0, ';'});
    struct bad_case {
        const char *what;
        bytes content;
        const char *error;
    };
    const bad_case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not a png, gif or jpeg picture"},
        {"empty", {}, "not a png, gif or jpeg picture"},
        {"truncated png", cut(small_png(), 0.6), "damaged or truncated png picture"},
        {"corrupt png", corrupt_png(), "damaged or truncated png picture"},
        {"png header only", cut(small_png(), 0.1), "damaged or truncated png picture"},
        {"png of 100000 x 100000", png_claiming(100000, 100000),
         "100000x100000 pixels are too many (at most 64 megapixels)"},
        {"png of 0 x 5", png_claiming(0, 5), "damaged or truncated png picture"},
        {"truncated jpeg", cut(jpeg_file(shot, 90, false), 0.5), "damaged or truncated jpeg picture"},
        {"jpeg head only", cut(jpeg_file(shot, 90, false), 0.02), "damaged or truncated jpeg picture"},
        {"corrupt jpeg", corrupt_jpeg(jpeg_file(shot, 90, false)), "damaged or truncated jpeg picture"},
        // Valid, but each of its 1 + 3 x 63 x 2 scans is a pass over the whole picture.
        {"jpeg of 379 scans", jpeg_file(shot, 90, false, 2),
         "progressive jpeg picture of more than 100 scans"},
        {"corrupt gif", bad_codes, "damaged or truncated gif picture"},
        {"truncated gif", cut(framed, 0.8), "damaged or truncated gif picture"},
        {"gif without frames", empty_gif, "gif picture has no frames"},
        {"gif of 0 x 0", zero_gif, "picture has no pixels (0x0)"},
        {"gif of 65535 x 65535", huge_gif, "65535x65535 pixels are too many (at most 64 megapixels)"},
        {"gif frame without colours", framed, "gif frame 1 has no colour table"},
    };
    temp_dir dir;
    const std::string path = dir.file("bad");
    inwidth = 40;
    inheight = 25;
    bgcolor = 3;
    bordercolor = 4;
    inchar = 1;
    const bytes cells(screen, screen + store_bytes), colours(colors, colors + store_bytes);
    for (const bad_case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path, c.content);
        const captured result = load(path);
        EXPECT_EQ(result.result, result_reported);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("bad: error: ") + c.error + "\n");
        EXPECT_TRUE(std::equal(cells.begin(), cells.end(), screen));
        EXPECT_TRUE(std::equal(colours.begin(), colours.end(), colors));
        EXPECT_EQ(inwidth + inheight + bgcolor + bordercolor + inchar + numframes, 40 + 25 + 3 + 4 + 1);
    }
}

// More frames than the store holds: the first 1,024 are loaded, with one warning.
TEST_F(LoadImage, GifOfFiveThousandFramesIsCutAtTheStore)
{
    bytes gif = gif_head(320, 200, true);
    for (int frame = 0; frame < 5000; frame++)
        add_gif_frame(gif);
    gif.push_back(';');
    temp_dir dir;
    write_file(dir.file("long.gif"), gif);
    const captured result = load(dir.file("long.gif"));
    ASSERT_EQ(result.result, result_ok);
    EXPECT_EQ(result.out, "long.gif: loaded 40x25 screen, 1024 frames (exact, glyphor palette, scale 1)\n");
    EXPECT_EQ(result.err,
              "long.gif: warn: the store is full with 1024 frames, the rest from frame 1025 is not loaded.\n");
    EXPECT_EQ(numframes, 1024);
}

// Through the driver: the status a refused picture ends the run with.
TEST(LoadImageRun, RefusedPictureEndsTheRunWith255)
{
    temp_dir dir;
    write_text(dir.file("notes.txt"), "not a picture");
    const run_result result = run_glyphor_child({"--load-image", "notes.txt", "--save-screen", "out"}, dir.path);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err, "notes.txt: error: not a png, gif or jpeg picture\n");
    EXPECT_FALSE(file_exists(dir.file("out")));
}

}  // namespace
