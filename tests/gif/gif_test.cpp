// The GIF export as a whole: the file's layout, the rasteriser against the C64's own
// character ROM, the bounds of the export, real decoders on every file, and how close the
// pictures a person sees come to the frames drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/store.h"
#include "formats/formats.h"
#include "gif/gif.h"
#include "support/fixtures.h"
#include "support/gif_reader.h"
#include "support/run.h"
#include "support/store_test_fixture.h"

namespace {

// Cells are 8 pixels wide and the export draws at most 40 columns, so 40 * 8 = 320. The buffer
// sizes and pixel offsets below rely on this width and therefore hold only without border and
// scale.
constexpr int picture_width = 320;

// Every real decoder that is installed reads the file without complaint and sees what our
// own strict reader sees: size, frames, delays, loop count, indices and colours.
void expect_real_decoders_agree(const std::string &path)
{
    // Our reader's result is the yardstick for the others, so a file it rejects ends the check
    // here. A fatal assertion returns from this helper only: the calling test carries on.
    const gif_file ours = read_gif(read_file(path));
    ASSERT_EQ(ours.error, "") << path;
    std::vector<int> delays;
    // giftext hands back the pixels of all images as one run, so ours are joined in file order to
    // compare with it.
    bytes all_indices;
    for (const gif_image &image : ours.images) {
        delays.push_back(image.delay);
        all_indices.insert(all_indices.end(), image.indices.begin(), image.indices.end());
    }
    const int frames = static_cast<int>(ours.images.size());

    const decoder_report pillow = pillow_read(path);
    // A decoder that is not installed reports ran as false and its checks are passed over, so a
    // machine without any of them still checks our own reader's verdict.
    if (pillow.ran) {
        EXPECT_EQ(pillow.complaint, "") << path;
        EXPECT_EQ(pillow.width, ours.width);
        EXPECT_EQ(pillow.height, ours.height);
        EXPECT_EQ(pillow.frames, frames);
        EXPECT_EQ(pillow.loop, ours.loop);
        EXPECT_EQ(pillow.delays, delays);
        // Fatal, because the loop below indexes pillow.rgb by our image count and a shorter list
        // would be read past its end.
        ASSERT_EQ(pillow.rgb.size(), ours.images.size());
        for (std::size_t i = 0; i < ours.images.size(); i++) {
            EXPECT_TRUE(pillow.rgb[i] == image_rgb(ours, i)) << "Pillow's colours, frame " << i;
            // Pillow's list of indices may be shorter than its list of pictures; images without an
            // entry are compared by colour alone.
            if (i < pillow.indices.size()) {
                EXPECT_TRUE(pillow.indices[i] == ours.images[i].indices)
                    << "Pillow's indices, frame " << i;
            }
        }
    }
    const decoder_report giftext = giftext_read(path);
    if (giftext.ran) {
        EXPECT_EQ(giftext.complaint, "") << path;
        EXPECT_EQ(giftext.width, ours.width);
        EXPECT_EQ(giftext.height, ours.height);
        EXPECT_EQ(giftext.frames, frames);
        EXPECT_EQ(giftext.delays, delays);
        ASSERT_EQ(giftext.indices.size(), 1u);
        EXPECT_TRUE(giftext.indices[0] == all_indices) << "giflib's indices";
    }
    const decoder_report gif2rgb = gif2rgb_read(path);
    // gif2rgb yields one picture, compared with the last image. Without the check for images,
    // size() - 1 would wrap around to a huge index.
    if (gif2rgb.ran && !ours.images.empty()) {
        EXPECT_EQ(gif2rgb.complaint, "") << path;
        ASSERT_EQ(gif2rgb.rgb.size(), 1u);
        EXPECT_TRUE(gif2rgb.rgb[0] == image_rgb(ours, ours.images.size() - 1))
            << "gif2rgb's colours of the last image";
    }
}

// A 40-column store of `frames` frames; every cell a different code, colours cycling
// through all 16 and shifting from frame to frame.
void fill_sixteen_colour_frames(int frames, int rows)
{
    inwidth = 40;
    inheight = rows;
    for (int f = 0; f < frames; f++)
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < 40; c++) {
                // Frames lie one after another in the store, each rows * 40 cells. With 25 rows,
                // frame 1, row 2, column 3 is cell (25 + 2) * 40 + 3 = 1083; it gets code (83 + 7)
                // % 256 = 90 and colour (2 + 9 + 1) % 16 = 12.
                const int cell = (f * rows + r) * 40 + c;
                screen[cell] = static_cast<unsigned char>((r * 40 + c + 7 * f) % 256);
                colors[cell] = static_cast<unsigned char>((r + 3 * c + f) % 16);
            }
    bgcolor = 6;
    // The export takes 0 as a still picture of one frame, so a single frame is not announced as an
    // animation.
    animframes = frames > 1 ? frames : 0;
}

// Draws one frame straight from the store, four bytes a pixel, to compare with what a file decodes
// to. It reads the store as it is now, so call it before the cells, colours or settings that were
// saved are changed. Asking for the extent also prints its warning when the store is exceeded.
bytes drawn(int frame)
{
    const gif_extent extent = gif_export_extent("test.gif");
    bytes pixels(static_cast<std::size_t>(extent.rows) * 8 * picture_width * 4);
    draw_frame(extent, frame, pixels.data());
    return pixels;
}

using GifExport = StoreTest;

// Follows the file from front to back at fixed offsets, then repeats the palette learning and the
// diffusion by hand to check that the compressed image holds just those indices.
TEST_F(GifExport, HeaderAndFirstFrameBytesOfA320x200Picture)
{
    fill_sixteen_colour_frames(1, 25);
    temp_dir dir;
    const std::string path = dir.file("still.gif");
    ASSERT_EQ(save_gif(path.c_str()), result_ok);
    const bytes file = read_file(path);
    // The parts up to the image data: 13 bytes of header, 192 of colour table, 19 of looping
    // block, 8 of graphic control, 10 of image descriptor and 1 of code size. So the table starts
    // at 13, the looping block at 205, the graphic control at 224 and the first sub-block at 243.
    // The size check keeps the fixed offsets below inside the file.
    ASSERT_GT(file.size(), 13u + 192 + 19 + 8 + 10 + 1 + 2);

    const bytes head = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x40, 0x01, 0xc8, 0x00, 0xf5, 0x00, 0x00};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));

    unsigned char palette[96];
    const bytes pixels = drawn(0);
    // 320 * 200 = 64000 pixels. Learning again from the same pixels must give the same 32 entries
    // the writer stored, so the learning has to be deterministic.
    learn_palette(pixels.data(), 64000, palette, 32);
    EXPECT_TRUE(std::equal(palette, palette + 96, file.begin() + 13)) << "the learnt entries";
    EXPECT_TRUE(std::all_of(file.begin() + 13 + 96, file.begin() + 13 + 192,
                            [](std::uint8_t b) { return b == 0; }))
        << "entries 32 ... 63";

    const bytes loop = {0x21, 0xff, 0x0b, 0x4e, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50,
                        0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(loop.begin(), loop.end(), file.begin() + 205));
    const bytes frame = {0x21, 0xf9, 0x04, 0x00, 0xc8, 0x00, 0x00, 0x00, 0x2c, 0x00,
                         0x00, 0x00, 0x00, 0x40, 0x01, 0xc8, 0x00, 0x00, 0x08};
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), file.begin() + 224));
    // Offset 243 holds the sub-block's length and 244 its first data byte. With a code size of 8
    // the clear code is 256, nine bits wide; codes are packed from the low bit up, so its low 8
    // bits, all zero, fill that byte.
    EXPECT_NE(file[243], 0x00) << "a first sub-block";
    EXPECT_EQ(file[244], 0x00) << "the low 8 bits of the clear code";
    EXPECT_EQ(file.back(), 0x3b);

    // The LZW round trip: the image decodes to exactly the indices the diffusion chose.
    bytes indices(64000);
    dither_frame(pixels.data(), 320, 200, palette, 32, indices.data());
    const gif_file gif = read_gif(file);
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.images.size(), 1u);
    EXPECT_TRUE(gif.images[0].indices == indices);
    expect_real_decoders_agree(path);
}

// The two settings in milliseconds and the delays the file must carry: the first image takes
// initdelayms, each later one framedelayms.
struct delay_case {
    const char *why;
    int initdelayms;
    int framedelayms;
    int first;   // hundredths of a second
    int later;
};

// Milliseconds are divided by 10 and held to what the file's 16-bit field can store: 1999 gives
// 199, 5 gives 0, 700000 would give 70000 and becomes 65535, and -10 would give -1 and becomes 0.
const delay_case delay_cases[] = {
    {"the defaults", 2000, 100, 200, 10},
    {"rounded toward zero", 1999, 5, 199, 0},
    {"past 16 bits the longest delay, 65,535 hundredths", 700000, 10, 65535, 1},
    {"a negative delay 0", -10, -1, 0, 0},
};

TEST_F(GifExport, AnimationFramesCarryTheirDelaysAndOneLoopBlock)
{
    temp_dir dir;
    for (const delay_case &row : delay_cases) {
        SCOPED_TRACE(row.why);
        // Filling sets the cells, size and frame count but not the delays, so those are set
        // afterwards for each row.
        fill_sixteen_colour_frames(3, 25);
        initdelayms = row.initdelayms;
        framedelayms = row.framedelayms;
        const std::string path = dir.file("anim.gif");
        ASSERT_EQ(save_gif(path.c_str()), result_ok);
        const gif_file gif = read_gif(read_file(path));
        ASSERT_EQ(gif.error, "");
        ASSERT_EQ(gif.images.size(), 3u);
        EXPECT_EQ(gif.images[0].delay, row.first);
        EXPECT_EQ(gif.images[1].delay, row.later);
        EXPECT_EQ(gif.images[2].delay, row.later);
        EXPECT_EQ(gif.loop_blocks, 1);
        EXPECT_EQ(gif.loop_position, 0) << "the looping block comes before the first image";
        EXPECT_EQ(gif.loop, 0);
        for (const gif_image &image : gif.images) {
            EXPECT_EQ(image.width, 320);
            EXPECT_EQ(image.height, 200);
            EXPECT_EQ(image.packed, 0x00) << "no local colour table";
            // Only the last sub-block may be shorter than 255 bytes, hence the end one short of
            // the list. The step back needs at least one sub-block in the image.
            EXPECT_TRUE(std::all_of(image.sub_blocks.begin(), image.sub_blocks.end() - 1,
                                    [](std::size_t n) { return n == 255; }));
        }
        expect_real_decoders_agree(path);
    }
}

TEST_F(GifExport, FramesLoadedButNotMergedGiveOneImage)
{
    fill_sixteen_colour_frames(3, 25);
    // The store holds three frames, but the export counts by animframes. Left at 0, it makes the
    // save a still picture of frame 0 with the first frame's delay, 2000 ms or 200 hundredths.
    numframes = 3;
    animframes = 0;
    temp_dir dir;
    ASSERT_EQ(save_gif(dir.file("still.gif").c_str()), result_ok);
    const gif_file gif = read_gif(read_file(dir.file("still.gif")));
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.images.size(), 1u);
    EXPECT_EQ(gif.images[0].delay, 200);
    EXPECT_EQ(gif.loop, 0) << "a still picture carries the looping block too";
}

// Frames of the writer alone, each pixel from `colour_of(p)`.
template <typename F>
bytes rgba_frame(int width, int height, F colour_of)
{
    // The buffer starts as zeros and three bytes are copied for each pixel, so the fourth stays 0.
    // colour_of has to return exactly three bytes: more would run into the next pixel, and past
    // the end at the last one.
    bytes pixels(4 * static_cast<std::size_t>(width) * height);
    for (std::size_t p = 0; p < pixels.size() / 4; p++) {
        const bytes rgb = colour_of(p);
        std::copy(rgb.begin(), rgb.end(), pixels.begin() + 4 * p);
    }
    return pixels;
}

// For a colour count asked of the writer: the packed byte and table size the file must show, and
// the number of entries in use. The count is held to 2 ... 255, so 1 becomes 2 and 300 becomes
// 255.
struct colour_count_case {
    int asked;
    int packed;
    std::size_t table_bytes;
    int searched;
};

// The table has the smallest power of two above the count in use: 3 colours get 4 entries, but 4
// get 8 and 32 get 64. The low three bits n of the packed byte stand for 2 to the power n + 1
// entries: 0xf2 gives 8 entries, 24 bytes, and 0xf5 gives 64, 192 bytes.
const colour_count_case colour_count_cases[] = {
    {1, 0xf1, 12, 2},     {2, 0xf1, 12, 2},     {3, 0xf1, 12, 3},     {4, 0xf2, 24, 4},
    {31, 0xf4, 96, 31},   {32, 0xf5, 192, 32},  {128, 0xf7, 768, 128}, {255, 0xf7, 768, 255},
    {300, 0xf7, 768, 255},
};

TEST(GifWriter, ColourCountIsClampedAndSizesTheTable)
{
    temp_dir dir;
    // The colours repeat after 768 pixels and are all different within that run, so even the
    // largest palette of 255 has fewer entries than the picture has colours.
    const bytes pixels = rgba_frame(64, 48, [](std::size_t p) {
        return bytes{static_cast<std::uint8_t>(p * 5), static_cast<std::uint8_t>(p / 3),
                     static_cast<std::uint8_t>(p * 11)};
    });
    for (const colour_count_case &row : colour_count_cases) {
        SCOPED_TRACE("colour count " + std::to_string(row.asked));
        const std::string path = dir.file("count.gif");
        GifWriter writer = gif_start(path.c_str(), 64, 48, 0, row.asked);
        EXPECT_EQ(writer.colorcount, row.searched);
        gif_frame(writer, pixels.data(), 7);
        ASSERT_EQ(gif_end(writer), result_ok);
        const gif_file gif = read_gif(read_file(path));
        ASSERT_EQ(gif.error, "");
        EXPECT_EQ(gif.packed, row.packed);
        // Fatal, because the next check steps 3 * searched bytes into the table, which must be
        // there.
        ASSERT_EQ(gif.table.size(), row.table_bytes);
        // Entries past the count in use only pad the table to a power of two; they must be zero,
        // and no pixel may point at them.
        EXPECT_TRUE(std::all_of(gif.table.begin() + 3 * row.searched, gif.table.end(),
                                [](std::uint8_t b) { return b == 0; }));
        // at() throws when the file has no image, which fails the test instead of reading an
        // element that is not there.
        const bytes &indices = gif.images.at(0).indices;
        EXPECT_LT(*std::max_element(indices.begin(), indices.end()), row.searched);
        expect_real_decoders_agree(path);
    }
}

TEST(GifWriter, NegativeLoopCountWritesNoLoopingBlock)
{
    temp_dir dir;
    const std::string path = dir.file("once.gif");
    const bytes pixels = rgba_frame(8, 8, [](std::size_t p) { return bytes{0, 0, static_cast<std::uint8_t>(p % 2 ? 255 : 0)}; });
    GifWriter writer = gif_start(path.c_str(), 8, 8, -1, 4);
    gif_frame(writer, pixels.data(), 0);
    // The second frame makes this an animation, so the missing block comes from the count of -1
    // and not from there being a single image.
    gif_frame(writer, pixels.data(), 0);
    ASSERT_EQ(gif_end(writer), result_ok);
    const gif_file gif = read_gif(read_file(path));
    ASSERT_EQ(gif.error, "");
    EXPECT_EQ(gif.loop_blocks, 0);
    EXPECT_EQ(gif.images.size(), 2u);
}

TEST(GifWriter, SingleColourFrameMapsToOneExactEntry)
{
    temp_dir dir;
    const bytes red = {150, 40, 46};
    const bytes pixels = rgba_frame(320, 16, [&red](std::size_t) { return red; });
    const std::string path = dir.file("red.gif");
    GifWriter writer = gif_start(path.c_str(), 320, 16, 0, 32);
    gif_frame(writer, pixels.data(), 100);
    ASSERT_EQ(gif_end(writer), result_ok);
    const gif_file gif = read_gif(read_file(path));
    ASSERT_EQ(gif.error, "");
    const bytes &indices = gif.images.at(0).indices;
    // An entry that matches the colour exactly leaves no error to pass on, so each pixel meets the
    // same value and picks the same entry. An entry off by even one unit would feed an error into
    // the following pixels.
    EXPECT_TRUE(std::all_of(indices.begin(), indices.end(),
                            [&](std::uint8_t i) { return i == indices[0]; }))
        << "nothing was diffused";
    EXPECT_EQ(bytes(gif.table.begin() + 3 * indices[0], gif.table.begin() + 3 * indices[0] + 3), red);
    expect_real_decoders_agree(path);
}

TEST(GifWriter, DiffusionSpreadsTheErrorInStorageOrder)
{
    // Two entries, black and white; mid grey is drawn as an even mix, a row's error carrying
    // over into the next row's first pixel.
    const unsigned char palette[] = {0, 0, 0, 255, 255, 255};
    // The frame is 7 pixels wide, so errors cross a row's end often: 39 times in 40 rows.
    const int width = 7;
    const int height = 40;
    const bytes pixels = rgba_frame(width, height, [](std::size_t) { return bytes{128, 128, 128}; });
    bytes indices(width * height);
    dither_frame(pixels.data(), width, height, palette, 2, indices.data());
    const int white = static_cast<int>(std::count(indices.begin(), indices.end(), 1));
    // Diffusion keeps the average brightness: of 280 pixels at 128 out of 255, 280 * 128 / 255 =
    // 140 should be white, give or take 2. Dropping the error at each row's end would shift that
    // count.
    EXPECT_NEAR(white, width * height * 128 / 255, 2);
    EXPECT_EQ(indices[0], 1) << "128 is nearer white";
    EXPECT_EQ(indices[1], 0) << "128 + (128 - 255) * 7 / 16 = 73 is nearer black";
}

TEST(GifWriter, UncreatableFileLeavesAWriterWithoutFile)
{
    testing::internal::CaptureStdout();
    GifWriter writer = gif_start("/no/such/dir/x.gif", 8, 8, 0, 32);
    const bytes pixels(8 * 8 * 4, 0);
    // The writer is used as if it had opened: the frame must be passed over without being counted,
    // and gif_end still has to be called, since its return value is how the caller learns of the
    // failure.
    gif_frame(writer, pixels.data(), 0);
    const int result = gif_end(writer);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the driver says why, on standard error";
    EXPECT_EQ(writer.file.stream, nullptr);
    EXPECT_EQ(writer.framesdone, 0);
    EXPECT_EQ(result, result_cannot_open);
}

// The rasteriser against the C64's character ROM: every screen code of both sets, every
// pixel of the glyph in the cell's colour or the background.
TEST_F(GifExport, CellsAreDrawnFromTheCharacterRom)
{
    const std::string rom_file = rom_path("chargen.bin");
    if (rom_file.empty())
        GTEST_SKIP() << "no chargen.bin in " GLYPHOR_ROM_DIR;
    const bytes rom = read_file(rom_file);
    // Two sets of 256 glyphs of 8 bytes each make 4096 bytes.
    ASSERT_EQ(rom.size(), 4096u);
    inwidth = 40;
    inheight = 7;  // 280 cells: all 256 codes and then some
    for (int cell = 0; cell < 280; cell++) {
        screen[cell] = static_cast<unsigned char>(cell % 256);
        // The low four bits run through 1 ... 15 and never reach 0, the background's colour here,
        // so a set pixel can always be told from an unset one.
        colors[cell] = static_cast<unsigned char>(0xf0 | (1 + cell % 15));  // high bits ignored
    }
    bgcolor = 0x10;  // black; the high bits are ignored here too
    for (const int set : {0, 1}) {
        SCOPED_TRACE("character set " + std::to_string(set));
        inchar = set;
        const bytes pixels = drawn(0);
        int wrong = 0;
        // Stops a broken rasteriser from flooding the log. The limit is looked at between cells,
        // so the cell that reaches it is still compared to its end.
        for (int cell = 0; cell < 280 && wrong < 5; cell++) {
            const int r = cell / 40;
            const int c = cell % 40;
            const unsigned char *fg = cbmcolors[1 + cell % 15];
            for (int j = 0; j < 8; j++)
                for (int k = 0; k < 8; k++) {
                    // A glyph is 8 bytes, one a row, with the leftmost pixel in the top bit. Code
                    // 2 of set 1, row 3, is byte 2048 + 16 + 3 = 2067.
                    const bool set_bit = rom[set * 2048 + (cell % 256) * 8 + j] & (0x80 >> k);
                    const unsigned char *want = set_bit ? fg : cbmcolors[0];
                    // From cell to byte offset: cell 45 is row 1, column 5, so its pixel at j = 2,
                    // k = 3 lies at (10 * 320 + 43) * 4 = 12972.
                    const std::size_t at = (static_cast<std::size_t>(8 * r + j) * 320 + 8 * c + k) * 4;
                    const bytes got(pixels.begin() + at, pixels.begin() + at + 4);
                    if (got != bytes{want[0], want[1], want[2], 0}) {
                        ADD_FAILURE() << "screen code " << cell % 256 << " row " << j << " pixel " << k;
                        wrong++;
                    }
                }
        }
    }
}

TEST_F(GifExport, FramesAreReadWithTheStoreLayout)
{
    // Three frames of 3 rows by 60 cells: reverse spaces (solid cells) whose colour tells the
    // frame, row and column; only the first 40 columns are drawn.
    inwidth = 60;
    inheight = 3;
    animframes = 3;
    // Chosen so that a wrong stride shows: reading rows 40 cells apart instead of 60 would find
    // colour 40 % 16 = 8 at the start of row 1, where 3 is expected.
    const auto colour_at = [](int f, int r, int c) { return (f * 5 + r * 3 + c) % 16; };
    for (int f = 0; f < 3; f++)
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 60; c++) {
                screen[(f * 3 + r) * 60 + c] = 160;
                colors[(f * 3 + r) * 60 + c] = static_cast<unsigned char>(colour_at(f, r, c));
            }
    const gif_extent extent = gif_export_extent("wide.gif");
    EXPECT_EQ(extent.columns, 40);
    EXPECT_EQ(extent.rows, 3);
    EXPECT_EQ(extent.frames, 3);
    for (int f = 0; f < 3; f++) {
        const bytes pixels = drawn(f);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 40; c++) {
                // One pixel inside each cell is enough, since solid cells have the same colour
                // throughout.
                const std::size_t at = (static_cast<std::size_t>(8 * r + 5) * 320 + 8 * c + 3) * 4;
                const unsigned char *want = cbmcolors[colour_at(f, r, c)];
                ASSERT_EQ(bytes(pixels.begin() + at, pixels.begin() + at + 3),
                          bytes(want, want + 3))
                    << "frame " << f << " row " << r << " column " << c;
            }
    }
}

TEST_F(GifExport, NarrowScreensArePaddedWithBackground)
{
    inwidth = 20;
    inheight = 2;
    // 20 columns by 2 rows are 40 cells. No colours are written: the test counts on the fixture
    // leaving colour 1 in them.
    std::memset(screen, 160, 40);  // solid cells, white
    bgcolor = 2;
    const gif_extent extent = gif_export_extent("narrow.gif");
    EXPECT_EQ(extent.columns, 20);
    const bytes pixels = drawn(0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 320; x++) {
            // The 20 columns end at pixel 160; from there to 320 the picture must be filled with
            // the background, colour 2.
            const unsigned char *want = cbmcolors[x < 160 ? 1 : 2];
            const std::size_t at = (static_cast<std::size_t>(y) * 320 + x) * 4;
            ASSERT_EQ(bytes(pixels.begin() + at, pixels.begin() + at + 4),
                      bytes({want[0], want[1], want[2], 0}))
                << "pixel " << x << ", " << y;
        }
}

// expected lists columns, rows and frames in that order. The extent's other members are not
// compared, so a row may leave them out.
struct extent_case {
    const char *why;
    int inwidth;
    int inheight;
    int animframes;
    gif_extent expected;
    const char *warning;  // standard error, exact
};

// The store holds 1,024,000 cells, and only whole frames are used, or whole rows when not even
// frame 0 fits. Frames of 1000 cells: 1024 fit. Rows of 100,000 cells: 10 fit, so 1,000,000 cells
// are used and the animation shrinks to one frame. A row of 2,000,000 does not fit at all, which
// leaves no rows and no frames.
const extent_case extent_cases[] = {
    {"a still picture", 40, 25, 0, {40, 25, 1}, ""},
    {"an animation", 40, 25, 3, {40, 25, 3}, ""},
    {"frames beyond the store are not drawn", 40, 25, 2000, {40, 25, 1024},
     "x.gif: warning: 2000000 cells do not fit in the store, only 1024000 used\n"},
    {"nothing loaded", 0, 0, 0, {0, 0, 0}, ""},
    {"no rows", 40, 0, 0, {0, 0, 0}, ""},
    {"no columns", 0, 25, 0, {0, 0, 0}, ""},
    {"taller than a gif holds: the first 4,095 rows", 40, 5000, 0, {40, 4095, 1},
     "x.gif: warning: 5000 rows are too tall for a gif, only the first 4095 drawn\n"},
    {"a row wider than the store", 2000000, 1, 0, {40, 0, 0},
     "x.gif: warning: 2000000 cells do not fit in the store, only 0 used\n"},
    {"frame 0 larger than the store: the rows that fit", 100000, 20, 3, {40, 10, 1},
     "x.gif: warning: 2000000 cells do not fit in the store, only 1000000 used\n"},
};

TEST_F(GifExport, ExtentStaysInsideTheStoreAndTheFormat)
{
    for (const extent_case &row : extent_cases) {
        SCOPED_TRACE(row.why);
        inwidth = row.inwidth;
        inheight = row.inheight;
        animframes = row.animframes;
        // Captured anew for each row, so an empty warning in the table means that the call printed
        // nothing.
        testing::internal::CaptureStderr();
        const gif_extent got = gif_export_extent("x.gif");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.warning);
        EXPECT_EQ(got.columns, row.expected.columns);
        EXPECT_EQ(got.rows, row.expected.rows);
        EXPECT_EQ(got.frames, row.expected.frames);
    }
}

TEST_F(GifExport, LastFramesOfAFullStoreAreDrawnFromInsideIt)
{
    // 1,024 frames fill the store exactly; under the sanitizers a read past it would stop here.
    fill_sixteen_colour_frames(1, 25);
    // Only frame 0 was filled; the other frames are whatever the store holds, as the pixels are
    // not compared.
    animframes = 1024;
    const gif_extent extent = gif_export_extent("full.gif");
    ASSERT_EQ(extent.frames, 1024);
    bytes pixels(64000 * 4);
    // Frame 1023 covers cells 1,023,000 ... 1,023,999, the last ones there are.
    draw_frame(extent, 1023, pixels.data());
}

// What a person sees: every decoded frame against the frame the rasteriser drew.
struct picture_error {
    // Each channel is kept apart, so that an error in one of them is not thinned out by the other
    // two.
    double mean[3] = {0, 0, 0};
    int max[3] = {0, 0, 0};
};

picture_error compare(const bytes &rgb, const bytes &rgba)
{
    picture_error error;
    const std::size_t count = rgba.size() / 4;
    EXPECT_EQ(rgb.size(), 3 * count);
    // The second condition keeps the loop inside a decoded picture that came out too short. The
    // mismatch has been reported by then, and the means are still divided by the full pixel count.
    for (std::size_t p = 0; p < count && 3 * p + 2 < rgb.size(); p++)
        for (int c = 0; c < 3; c++) {
            const int d = std::abs(rgb[3 * p + c] - rgba[4 * p + c]);
            error.mean[c] += d;
            error.max[c] = std::max(error.max[c], d);
        }
    for (double &m : error.mean)
        m /= static_cast<double>(count);
    return error;
}

void report_and_bound(const char *what, const gif_file &gif, int frames, double mean_bound,
                      int max_bound)
{
    // Fatal, because the loop asks for each image by number.
    ASSERT_EQ(gif.images.size(), static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; f++) {
        // Compares image f on its own with frame f, without composing it over earlier ones. That
        // works because each image of these exports covers the whole picture, and because the
        // store still holds what was saved.
        const picture_error e = compare(image_rgb(gif, f), drawn(f));
        std::printf("%s, frame %d: mean error r %.4f g %.4f b %.4f, max r %d g %d b %d\n", what, f,
                    e.mean[0], e.mean[1], e.mean[2], e.max[0], e.max[1], e.max[2]);
        for (int c = 0; c < 3; c++) {
            EXPECT_LE(e.mean[c], mean_bound) << what << " frame " << f << " channel " << c;
            EXPECT_LE(e.max[c], max_bound) << what << " frame " << f << " channel " << c;
        }
    }
}

TEST_F(GifExport, DecodedStillPictureLooksLikeTheDrawnOne)
{
    testing::internal::CaptureStdout();
    // Loading without a width set prints a warning on standard error besides its message on
    // standard output; both are swallowed here to keep the test's own output readable.
    testing::internal::CaptureStderr();
    ASSERT_EQ(load_screen(source_path("examples/frame.scr").c_str()), result_ok);
    ASSERT_EQ(load_colors(source_path("examples/frame.col").c_str()), result_ok);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    temp_dir dir;
    const std::string path = dir.file("sample.gif");
    ASSERT_EQ(save_gif(path.c_str()), result_ok);
    const gif_file gif = read_gif(read_file(path));
    ASSERT_EQ(gif.error, "");
    // Observed: means of 0.0005 ... 0.002 per channel, no pixel off by more than 1.
    report_and_bound("sample still", gif, 1, 0.01, 1);
    expect_real_decoders_agree(path);
}

TEST_F(GifExport, DecodedSixteenColourAnimationLooksLikeTheDrawnOne)
{
    fill_sixteen_colour_frames(4, 25);
    temp_dir dir;
    const std::string path = dir.file("sixteen.gif");
    ASSERT_EQ(save_gif(path.c_str()), result_ok);
    const gif_file gif = read_gif(read_file(path));
    ASSERT_EQ(gif.error, "");
    // Observed: means of 0.15 ... 0.22 per channel, no pixel off by more than 1: the palette
    // misses some colours by a unit, and the diffusion never tips a pixel to a farther entry.
    report_and_bound("16-colour animation", gif, 4, 0.25, 1);
    expect_real_decoders_agree(path);
}

TEST_F(GifExport, DecodedSampleAnimationLooksLikeTheDrawnOne)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(load_tovra(source_path("examples/animation.c").c_str()), result_ok);
    testing::internal::GetCapturedStdout();
    // Loading sets numframes, while the export goes by animframes. Without this line the file
    // would hold one image instead of the eight expected below.
    animframes = numframes;
    temp_dir dir;
    const std::string path = dir.file("animation.gif");
    ASSERT_EQ(save_gif(path.c_str()), result_ok);
    const gif_file gif = read_gif(read_file(path));
    ASSERT_EQ(gif.error, "");
    // Observed: means of 0.012 ... 0.133 per channel, no pixel off by more than 1.
    report_and_bound("sample animation", gif, 8, 0.25, 1);
    expect_real_decoders_agree(path);
}

// How far the average colour of each 8 x 8 cell, and of the whole frame, is from the drawn
// one: what the eye sees of a dithered picture from a little way off.
struct average_error {
    // cell_mean averages the size of each cell's error, whereas whole keeps the sign, so cells
    // that are too bright offset cells that are too dark. Its size therefore cannot exceed
    // cell_mean's, apart from rounding.
    double cell_mean[3] = {0, 0, 0};
    double whole[3] = {0, 0, 0};
};

average_error averages(const bytes &rgb, const bytes &rgba, int rows)
{
    average_error error;
    const int cells = 40 * rows;
    for (int cell = 0; cell < cells; cell++)
        for (int c = 0; c < 3; c++) {
            // Summed with its sign over the 64 pixels: two dithered pixels off by +120 and -120
            // cancel out, as they do for the eye, where a pixel by pixel measure would count 120
            // for both.
            double difference = 0;
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) {
                    const std::size_t p =
                        static_cast<std::size_t>(cell / 40 * 8 + y) * 320 + cell % 40 * 8 + x;
                    difference += rgb[3 * p + c] - rgba[4 * p + c];
                }
            // The absolute value is taken after the cell has been summed up; taking it for each
            // pixel would undo the cancelling.
            error.cell_mean[c] += std::abs(difference) / 64 / cells;
            error.whole[c] += difference / 64 / cells;
        }
    return error;
}

TEST_F(GifExport, ColoursMissingFromTheFirstFrameAreDiffused)
{
    // Frame 0 in colours 0 ... 7 only, frame 1 in 8 ... 15: frame 1 is drawn with a palette
    // learnt without its colours, its pixels mixed from the entries there are.
    fill_sixteen_colour_frames(2, 25);
    // The first 1000 cells are frame 0, the next 1000 frame 1. Colour 13 becomes 5 in frame 0 and
    // stays 13 in frame 1, so the two frames share no colour.
    for (std::size_t cell = 0; cell < 2000; cell++)
        colors[cell] = static_cast<unsigned char>(colors[cell] % 8 + (cell < 1000 ? 0 : 8));
    temp_dir dir;
    const std::string path = dir.file("missing.gif");
    ASSERT_EQ(save_gif(path.c_str()), result_ok);
    const gif_file gif = read_gif(read_file(path));
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.images.size(), 2u);
    // Observed, pixel by pixel: means of 20.6 ... 28.9 per channel, maxima of 120 ... 178;
    // cell averages off by 4.2 ... 9.1 on the mean; the whole frame's average by 1.9 at most.
    report_and_bound("colours missing from frame 0, frame 1 included", gif, 2, 30, 180);
    // Only frame 1 is averaged, the one whose colours the palette lacks.
    const average_error e = averages(image_rgb(gif, 1), drawn(1), 25);
    std::printf("colours missing from frame 0, frame 1: cell averages off by r %.2f g %.2f b %.2f, "
                "whole frame by r %.2f g %.2f b %.2f\n",
                e.cell_mean[0], e.cell_mean[1], e.cell_mean[2], e.whole[0], e.whole[1], e.whole[2]);
    for (int c = 0; c < 3; c++) {
        EXPECT_LE(e.cell_mean[c], 10) << "channel " << c;
        // whole carries a sign, so without the absolute value a picture that came out much too
        // dark would pass.
        EXPECT_LE(std::abs(e.whole[c]), 2.5) << "channel " << c;
    }
    expect_real_decoders_agree(path);
}

struct cli_gif_case {
    const char *name;
    std::vector<std::string> words;
    int status;
    const char *stdout_text;  // exact
    const char *stderr_text;  // exact
    const char *must_exist;   // a GIF the run leaves behind, or nullptr
    const char *must_not_exist;
};

const cli_gif_case cli_gif_cases[] = {
    {"NextWordIsTheFileNameWhateverItLooksLike",
     {"--load-screen", "s.prg", "--save-gif", "--mci"}, 0, "loaded 40x25 screen\n",
     "warn: width not set, using 40\n", "--mci", nullptr},
    {"UncreatableFileFails", {"--load-screen", "s.prg", "--save-gif", "no/such/x.gif"}, 255,
     "loaded 40x25 screen\n",
     "warn: width not set, using 40\nerror: could not open 'no/such/x.gif': No such file or directory\n",
     nullptr, nullptr},
    {"FullDiskIsAWriteError", {"--load-screen", "s.prg", "--save-gif", "/dev/full"}, 255,
     "loaded 40x25 screen\n",
     "warn: width not set, using 40\nerror: could not write '/dev/full': No space left on device\n",
     nullptr, nullptr},
    {"NothingLoadedIsRefused", {"--save-gif", "empty.gif"}, 255, "",
     "empty.gif: error: no picture to save (width 0, height 0)\n", nullptr, "empty.gif"},
    {"NoRowsIsRefused", {"--load-screen", "s.prg", "--lines", "0", "--save-gif", "empty.gif"}, 255,
     "loaded 40x25 screen\n",
     "warn: width not set, using 40\nempty.gif: error: no picture to save (width 40, height 0)\n",
     nullptr, "empty.gif"},
};

class GifCli : public ::testing::TestWithParam<cli_gif_case> {};

TEST_P(GifCli, StatusMessagesAndFile)
{
    const cli_gif_case &row = GetParam();
    temp_dir dir;
    // 1000 codes at the assumed width of 40 give the 25 rows that the expected messages name.
    bytes codes(1000);
    for (std::size_t i = 0; i < codes.size(); i++)
        codes[i] = static_cast<std::uint8_t>(i % 256);
    write_file(dir.file("s.prg"), make_prg(0x0400, codes));
    // The child runs inside the scratch folder, so the relative names in the table, --mci among
    // them, are files there and go away with it.
    const run_result run = run_glyphor_child(row.words, dir.path);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.stdout_text);
    EXPECT_EQ(run.err, row.stderr_text);
    if (row.must_exist != nullptr) {
        const std::string path = dir.file(row.must_exist);
        // Fatal, so that a missing file is reported as such and not as a decoding error.
        ASSERT_TRUE(file_exists(path));
        expect_real_decoders_agree(path);
    }
    if (row.must_not_exist != nullptr) {
        EXPECT_FALSE(file_exists(dir.file(row.must_not_exist)));
    }
}

INSTANTIATE_TEST_SUITE_P(Gif, GifCli, ::testing::ValuesIn(cli_gif_cases),
                         [](const ::testing::TestParamInfo<cli_gif_case> &i) {
                             // The name becomes part of the test's name, so each row needs a
                             // different one, made of letters, digits and underscores.
                             return std::string(i.param.name);
                         });

}  // namespace
