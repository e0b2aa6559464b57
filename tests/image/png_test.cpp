// PNG pictures and the settings that shape PNG and GIF pictures: what real decoders read back
// from the files, pixel for pixel and colour for colour, against the picture worked out here
// pixel by pixel; the GIF of the same settings; the options' bounds and warnings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/font.h"
#include "core/output.h"
#include "core/palettes.h"
#include "core/store.h"
#include "formats/formats.h"
#include "gif/gif.h"
#include "image/image.h"
#include "support/fixtures.h"
#include "support/gif_reader.h"
#include "support/png_reader.h"
#include "support/run.h"
#include "support/store_test_fixture.h"

namespace {

// The emulator's screenshot margins around the text area.
constexpr int margin_left = 32, margin_top = 35, margin_bottom = 37;

// A store of `frames` frames of width x rows cells: codes and colours differ from cell to cell
// and frame to frame, colour bytes carry high bits that must be ignored.
void fill_store(int width, int rows, int frames)
{
    inwidth = width;
    inheight = rows;
    for (int f = 0; f < frames; f++)
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < width; c++) {
                const std::size_t cell = (static_cast<std::size_t>(f) * rows + r) * width + c;
                screen[cell] = static_cast<unsigned char>((r * 41 + c * 7 + f * 13 + 3) % 256);
                colors[cell] = static_cast<unsigned char>(0xa0 | ((r * 3 + c + f) % 16));
            }
    bgcolor = 0x26;      // blue
    bordercolor = 0xf3;  // cyan
}

struct picture_shape {
    int width = 0, height = 0;
    bytes indices;
};

// The picture frame `frame` must give, worked out pixel by pixel from the store.
picture_shape expected_picture(int frame)
{
    const int left = useborder ? margin_left : 0;
    const int top = useborder ? margin_top : 0;
    const int bottom = useborder ? margin_bottom : 0;
    const int unscaled_width = 320 + 2 * left;
    const int unscaled_height = 8 * inheight + top + bottom;
    picture_shape picture;
    picture.width = unscaled_width * pixelscale;
    picture.height = unscaled_height * pixelscale;
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++) {
            const int tx = x / pixelscale - left;
            const int ty = y / pixelscale - top;
            int index = bordercolor & 15;
            if (tx >= 0 && tx < 320 && ty >= 0 && ty < 8 * inheight) {
                index = bgcolor & 15;
                const int column = tx / 8;
                if (column < inwidth) {
                    const std::size_t cell =
                        (static_cast<std::size_t>(frame) * inheight + ty / 8) * inwidth + column;
                    const unsigned glyph_row = chargen[inchar * 2048 + screen[cell] * 8 + ty % 8];
                    if (glyph_row & (0x80u >> (tx % 8)))
                        index = colors[cell] & 15;
                }
            }
            picture.indices.push_back(static_cast<std::uint8_t>(index));
        }
    return picture;
}

bytes palette_bytes(int palette)
{
    return bytes(&palettes[palette].rgb[0][0], &palettes[palette].rgb[0][0] + 3 * c64_colors);
}

bytes colours_of(const bytes &indices, int palette)
{
    bytes rgb;
    for (const std::uint8_t i : indices)
        rgb.insert(rgb.end(), palettes[palette].rgb[i], palettes[palette].rgb[i] + 3);
    return rgb;
}

// Pillow, pngtopnm and pngcheck, each one that is installed, read `path` as `expected` in the
// palette `palette`.
void expect_decoders_read(const std::string &path, const picture_shape &expected, int palette)
{
    const png_report pillow = pillow_png_read(path);
    if (pillow.ran) {
        ASSERT_EQ(pillow.complaint, "");
        EXPECT_EQ(pillow.mode, "P");
        EXPECT_EQ(pillow.width, expected.width);
        EXPECT_EQ(pillow.height, expected.height);
        EXPECT_TRUE(pillow.indices == expected.indices) << "Pillow's indices";
        ASSERT_GE(pillow.palette.size(), 48u);
        EXPECT_EQ(bytes(pillow.palette.begin(), pillow.palette.begin() + 48), palette_bytes(palette));
        EXPECT_EQ(pillow.software, "glyphor " GLYPHOR_VERSION);
    }
    const png_report pnm = pngtopnm_read(path);
    if (pnm.ran) {
        ASSERT_EQ(pnm.complaint, "");
        EXPECT_EQ(pnm.width, expected.width);
        EXPECT_EQ(pnm.height, expected.height);
        EXPECT_TRUE(pnm.rgb == colours_of(expected.indices, palette)) << "pngtopnm's colours";
    }
    const png_report check = pngcheck_read(path);
    if (check.ran) {
        EXPECT_EQ(check.complaint, "");
        const std::string size = std::to_string(expected.width) + " x " +
                                 std::to_string(expected.height) + " image, 4-bit palette";
        for (const std::string &part :
             {size, std::string("16 palette entries"), std::string("Software"),
              std::string("glyphor " GLYPHOR_VERSION), std::string("No errors detected")})
            EXPECT_NE(check.summary.find(part), std::string::npos) << part << " in\n" << check.summary;
    }
}

struct picture_case {
    const char *name;
    int charset;
    int width;  // cells a row
    int rows;
    const char *palette;
    int border;
    int scale;
};

// Both sets, narrow, full and wide rows, one row to more than a screen, every palette, with
// and without the border, at three scales.
const picture_case picture_cases[] = {
    {"upper_40x25_glyphor_plain_1", 0, 40, 25, "glyphor", 0, 1},
    {"lower_40x25_vice_border_2", 1, 40, 25, "vice", 1, 2},
    {"upper_10x1_pepto_border_3", 0, 10, 1, "pepto", 1, 3},
    {"lower_80x60_colodore_plain_2", 1, 80, 60, "colodore", 0, 2},
    {"upper_80x1_petmate_border_1", 0, 80, 1, "petmate", 1, 1},
    {"lower_10x60_glyphor_border_3", 1, 10, 60, "glyphor", 1, 3},
    {"upper_40x60_vice_plain_3", 0, 40, 60, "vice", 0, 3},
    {"lower_10x25_petmate_plain_1", 1, 10, 25, "petmate", 0, 1},
    {"upper_40x1_colodore_border_2", 0, 40, 1, "colodore", 1, 2},
    {"lower_80x25_pepto_border_1", 1, 80, 25, "pepto", 1, 1},
};

class PngPicture : public testing::TestWithParam<picture_case> {
protected:
    void SetUp() override { ASSERT_TRUE(store_allocate()); }
    void TearDown() override { store_release(); }
};

TEST_P(PngPicture, DecodersReadTheDrawnPicture)
{
    const picture_case &row = GetParam();
    fill_store(row.width, row.rows, 1);
    inchar = row.charset;
    ASSERT_EQ(set_palette(row.palette), result_ok);
    if (row.border) {
        ASSERT_EQ(set_border(nullptr), result_ok);
    }
    ASSERT_EQ(set_scale(std::to_string(row.scale).c_str()), result_ok);
    temp_dir dir;
    const std::string path = dir.file("picture.png");
    testing::internal::CaptureStderr();
    ASSERT_EQ(save_png(path.c_str()), result_ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    expect_decoders_read(path, expected_picture(0), paletteindex);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngPicture, testing::ValuesIn(picture_cases),
                         [](const testing::TestParamInfo<picture_case> &i) {
                             return std::string(i.param.name);
                         });

using PngSave = StoreTest;

// The first frame of the store; which frame comes first there is the driver's choice (--frame),
// and so is the line that says so.
TEST_F(PngSave, AnimationSavesTheFirstFrameOfTheStore)
{
    fill_store(40, 25, 3);
    animframes = 3;
    temp_dir dir;
    const std::string path = dir.file("anim.png");
    testing::internal::CaptureStderr();
    ASSERT_EQ(save_png(path.c_str()), result_ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    expect_decoders_read(path, expected_picture(0), 0);
}

TEST_F(PngSave, NothingToDrawWritesNoFile)
{
    fill_store(40, 25, 1);
    inheight = 0;
    temp_dir dir;
    const std::string path = dir.file("empty.png");
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_png(path.c_str()), result_reported);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "empty.png: error: no picture to save (width 40, height 0)\n");
    EXPECT_FALSE(file_exists(path));
}

TEST_F(PngSave, TallerThanReadersAcceptKeepsTheFirstRows)
{
    // One column of blank rows, far more than 1,000,000 pixel rows: the picture stops at the
    // last whole text row below that height, border included.
    inwidth = 1;
    inheight = 200000;
    std::memset(screen, 32, 200000);
    useborder = 1;
    temp_dir dir;
    const std::string path = dir.file("tall.png");
    testing::internal::CaptureStderr();
    ASSERT_EQ(save_png(path.c_str()), result_ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tall.png: warning: 200000 rows are too tall for a png, only the first 124991 drawn\n");
    const bytes file = read_file(path);
    ASSERT_GT(file.size(), 24u);
    const unsigned height = file[20] << 24 | file[21] << 16 | file[22] << 8 | file[23];
    EXPECT_EQ(height, 124991u * 8 + margin_top + margin_bottom);
}

// The GIF made with the same settings shows the same picture: every pixel within the
// quantiser's unit of its colour, so nearest to the same palette entry. The sample animation's
// frame 0 has 14 colours, a few of them in small areas that a palette learnt from the scaled
// picture missed by up to 113 units.
struct same_picture_case {
    const char *why;
    void (*fill)();
};

const same_picture_case same_picture_cases[] = {
    {"sixteen colours in every cell shape", [] { fill_store(40, 25, 1); }},
    {"the sample animation's first frame",
     [] {
         testing::internal::CaptureStdout();
         ASSERT_EQ(load_tovra(source_path("examples/animation.c").c_str()), result_ok);
         testing::internal::GetCapturedStdout();
     }},
};

TEST_F(PngSave, GifInBorderScaledAndInPeptoIsThePngPicture)
{
    ASSERT_EQ(set_border(nullptr), result_ok);
    ASSERT_EQ(set_scale("2"), result_ok);
    ASSERT_EQ(set_palette("pepto"), result_ok);
    const unsigned char(*pepto)[3] = palettes[paletteindex].rgb;
    for (const same_picture_case &row : same_picture_cases) {
        SCOPED_TRACE(row.why);
        row.fill();
        temp_dir dir;
        ASSERT_EQ(save_png(dir.file("p.png").c_str()), result_ok);
        ASSERT_EQ(save_gif(dir.file("p.gif").c_str()), result_ok);
        const picture_shape expected = expected_picture(0);
        expect_decoders_read(dir.file("p.png"), expected, paletteindex);

        const gif_file gif = read_gif(read_file(dir.file("p.gif")));
        ASSERT_EQ(gif.error, "");
        EXPECT_EQ(gif.width, expected.width);
        EXPECT_EQ(gif.height, expected.height);
        ASSERT_EQ(gif.images.size(), 1u);
        const bytes rgb = image_rgb(gif, 0);
        ASSERT_EQ(rgb.size(), 3 * expected.indices.size());
        int wrong = 0;
        for (std::size_t p = 0; p < expected.indices.size() && wrong < 5; p++) {
            const unsigned char *want = pepto[expected.indices[p]];
            for (int c = 0; c < 3; c++)
                if (std::abs(rgb[3 * p + c] - want[c]) > 1) {
                    ADD_FAILURE() << "pixel " << p % expected.width << ", " << p / expected.width
                                  << " channel " << c << ": " << int(rgb[3 * p + c]) << ", want "
                                  << int(want[c]);
                    wrong++;
                }
        }
    }
}

// The GIF's height bound counts the border and the scale.
struct gif_extent_case {
    const char *why;
    int rows;
    int border;
    int scale;
    int expected_rows, expected_width, expected_height;
    const char *warning;
};

const gif_extent_case gif_extent_cases[] = {
    {"the emulator's screenshot", 25, 1, 1, 25, 384, 272, ""},
    {"the screenshot at the largest scale", 25, 1, 8, 25, 3072, 2176, ""},
    {"taller pictures keep the margins", 60, 1, 2, 60, 768, 1104, ""},
    {"the plain bound", 4095, 0, 1, 4095, 320, 32760, ""},
    {"the border takes rows", 4095, 1, 1, 4086, 384, 32760,
     "x.gif: warning: 4095 rows are too tall for a gif, only the first 4086 drawn\n"},
    {"the scale takes rows", 1000, 1, 8, 502, 3072, 32704,
     "x.gif: warning: 1000 rows are too tall for a gif, only the first 502 drawn\n"},
};

TEST_F(PngSave, GifExtentCountsBorderAndScale)
{
    for (const gif_extent_case &row : gif_extent_cases) {
        SCOPED_TRACE(row.why);
        inwidth = 40;
        inheight = row.rows;
        useborder = row.border;
        pixelscale = row.scale;
        testing::internal::CaptureStderr();
        const gif_extent got = gif_export_extent("x.gif");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.warning);
        EXPECT_EQ(got.rows, row.expected_rows);
        EXPECT_EQ(got.width, row.expected_width);
        EXPECT_EQ(got.height, row.expected_height);
    }
}

struct setting_case {
    const char *why;
    std::vector<std::string> words;  // after a load of the sample, before a PNG save
    int border, scale;
    const char *palette;
    const char *warnings;  // standard error, exact
};

const setting_case setting_cases[] = {
    {"the defaults", {}, 0, 1, "glyphor", ""},
    {"every setting", {"--border", "--scale", "0x8", "--palette", "colodore"}, 1, 8, "colodore", ""},
    {"a scale of 0", {"--scale", "0"}, 0, 1, "glyphor",
     "warning: scale 0 is outside 1-8, using 1\n"},
    {"a scale above 8", {"--scale", "9"}, 0, 8, "glyphor",
     "warning: scale 9 is outside 1-8, using 8\n"},
    {"a negative scale", {"--scale", "-2"}, 0, 1, "glyphor",
     "warning: scale -2 is outside 1-8, using 1\n"},
    {"the last palette given", {"--palette", "vice", "--palette", "petmate"}, 0, 1, "petmate", ""},
};

TEST(PictureSettings, OptionsSetTheLaterPngSaves)
{
    for (const setting_case &row : setting_cases) {
        SCOPED_TRACE(row.why);
        temp_dir dir;
        write_file(dir.file("s.c"), read_file(source_path("examples/still-upper.c")));
        std::vector<std::string> words = {"--load-tovra", "s.c"};
        words.insert(words.end(), row.words.begin(), row.words.end());
        words.insert(words.end(), {"--save-png", "s.png"});
        const run_result run = run_glyphor_child(words, dir.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, row.warnings);
        const png_report pillow = pillow_png_read(dir.file("s.png"));
        if (!pillow.ran)
            continue;
        ASSERT_EQ(pillow.complaint, "");
        EXPECT_EQ(pillow.width, (320 + (row.border ? 64 : 0)) * row.scale);
        EXPECT_EQ(pillow.height, (200 + (row.border ? 72 : 0)) * row.scale);
        const named_palette *palette = find_palette(row.palette);
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(bytes(pillow.palette.begin(), pillow.palette.begin() + 48),
                  palette_bytes(static_cast<int>(palette - palettes)));
    }
}

// The settings shape pictures only: every other saver writes the same bytes with them (the
// colour terminal's text uses the border and palette too).
TEST(PictureSettings, OtherSaversIgnoreThem)
{
    std::vector<std::string> saves;
    for (std::size_t i = 0; i < option_count; i++) {
        const std::string name = option_table[i].name;
        if (name.rfind("--save-", 0) == 0 && name != "--save-png" && name != "--save-gif" &&
            name != "--save-ansi")
            saves.insert(saves.end(), {name, name.substr(7) + ".out"});
    }
    temp_dir plain, shaped;
    for (const temp_dir *dir : {&plain, &shaped}) {
        write_file(dir->file("s.c"), read_file(source_path("examples/directory.c")));
        std::vector<std::string> words = {"--load-tovra", "s.c"};
        if (dir == &shaped)
            words.insert(words.end(), {"--border", "--scale", "3", "--palette", "pepto"});
        words.insert(words.end(), saves.begin(), saves.end());
        const run_result run = run_glyphor_child(words, dir->path);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    for (std::size_t i = 1; i < saves.size(); i += 2) {
        SCOPED_TRACE(saves[i - 1]);
        const bytes written = read_file(plain.file(saves[i]));
        EXPECT_FALSE(written.empty());
        EXPECT_TRUE(written == read_file(shaped.file(saves[i])));
    }
}

}  // namespace
