// The parallel GIF export against the reference stages: for pictures and animations of every
// shape the export meets, the file written on 1, 2, 3 and 8 threads is byte for byte the one
// that draw_frame and gif_frame write one frame after another. The same table through the
// --shortest export: the same bytes on every thread count, and every decoder shows exactly the
// drawn frames for exactly their delays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/store.h"
#include "formats/formats.h"
#include "gif/gif.h"
#include "image/image.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/gif_reader.h"
#include "support/store_test_fixture.h"

namespace {

// A store of `frames` frames of `width` x `rows` cells; every cell a different code, colours
// running through `palette_colours` of the 16 in frame 0 and through all 16 later on, so the
// later frames hold colours the learnt palette lacks.
void fill_frames(int width, int rows, int frames, int palette_colours)
{
    inwidth = width;
    inheight = rows;
    for (int f = 0; f < frames; f++)
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < width; c++) {
                const std::size_t cell = (static_cast<std::size_t>(f) * rows + r) * width + c;
                const int colours = f == 0 ? palette_colours : 16;
                screen[cell] = static_cast<unsigned char>((r * width + c + 7 * f) % 256);
                colors[cell] = static_cast<unsigned char>((r + 3 * c + 5 * f) % colours);
            }
    bgcolor = 0;
    animframes = frames > 1 ? frames : 0;
}

// Cells of pseudo-random codes and colours: long LZW strings are rare, so the dictionary
// fills and is cleared within a frame, and the diffusion meets every colour pairing.
void fill_noise(int rows, int frames)
{
    inwidth = 40;
    inheight = rows;
    std::uint32_t state = 12345;
    for (std::size_t cell = 0; cell < static_cast<std::size_t>(40) * rows * frames; cell++) {
        state = state * 1103515245u + 12345u;
        screen[cell] = static_cast<unsigned char>(state >> 16);
        colors[cell] = static_cast<unsigned char>(state >> 8);
    }
    bgcolor = 6;
    animframes = frames > 1 ? frames : 0;
}

// Frames 0 and 1 as fill_frames draws them, then `repeats` copies of frame 1, then frame 0
// again: frames that change nothing, amid ones that change much.
void fill_repeats(int repeats)
{
    fill_frames(40, 25, 2, 16);
    const std::size_t frame_cells = 40 * 25;
    for (int f = 2; f < 2 + repeats; f++) {
        std::memcpy(screen + f * frame_cells, screen + frame_cells, frame_cells);
        std::memcpy(colors + f * frame_cells, colors + frame_cells, frame_cells);
    }
    std::memcpy(screen + (2 + repeats) * frame_cells, screen, frame_cells);
    std::memcpy(colors + (2 + repeats) * frame_cells, colors, frame_cells);
    animframes = 3 + repeats;
}

// Frames that differ from the one before in every pixel of the last cell only: a solid cell
// (code 160) of another colour in each frame.
void fill_corner_changes(int frames)
{
    fill_frames(40, 25, 1, 16);
    const std::size_t frame_cells = 40 * 25;
    for (int f = 0; f < frames; f++) {
        std::memcpy(screen + f * frame_cells, screen, frame_cells);
        std::memcpy(colors + f * frame_cells, colors, frame_cells);
        screen[f * frame_cells + frame_cells - 1] = 160;
        colors[f * frame_cells + frame_cells - 1] = static_cast<unsigned char>(f % 16);
    }
    animframes = frames;
}

// Frames of solid cells (code 160) in one colour, another in each frame: every pixel changes.
void fill_solid_frames(int frames)
{
    inwidth = 40;
    inheight = 25;
    const std::size_t frame_cells = 40 * 25;
    std::memset(screen, 160, frame_cells * frames);
    for (int f = 0; f < frames; f++)
        std::memset(colors + f * frame_cells, f % 16, frame_cells);
    animframes = frames;
}

// Frame 0 mostly solid cells in a few colours, and one checkered cell (code 102) in white on a
// blue background, colours drawn so little that they take the highest entries; frame 1 turns
// the cell cyan. Its image needs only the lowest entries, so its code size is too small for the
// blue pixels between the changed ones: they can only be coded as the transparent index.
void fill_rare_colour_between_changes()
{
    inwidth = 40;
    inheight = 25;
    const std::size_t frame_cells = 40 * 25;
    std::memset(screen, 160, frame_cells);
    std::memset(colors, 2, frame_cells);
    const unsigned char row_colours[] = {3, 4, 5, 7};
    for (int r = 0; r < 4; r++)
        std::memset(colors + (r + 1) * 40, row_colours[r], 40);
    const std::size_t cell = 10 * 40 + 10;
    screen[cell] = 102;
    colors[cell] = 1;
    std::memcpy(screen + frame_cells, screen, frame_cells);
    std::memcpy(colors + frame_cells, colors, frame_cells);
    colors[frame_cells + cell] = 3;
    bgcolor = 6;
    animframes = 2;
}

struct export_case {
    const char *name;
    void (*fill)();
};

const export_case export_cases[] = {
    {"StillPicture", [] { fill_frames(40, 25, 1, 16); }},
    {"StillPictureOfOneColour", [] { fill_frames(40, 25, 1, 1); }},
    {"FramesWithColoursTheFirstLacks", [] { fill_frames(40, 25, 5, 2); }},
    {"SampleAnimation",
     [] {
         const std::string path = source_path("examples/animation.c");
         const captured load = capture([&] { return load_tovra(path.c_str()); });
         ASSERT_EQ(load.result, result_ok);
         animframes = numframes;
     }},
    {"LowerCaseSetAndOddDelays",
     [] {
         fill_frames(40, 25, 3, 6);
         inchar = 1;
         initdelayms = 1999;
         framedelayms = 5;
     }},
    {"NoiseClearsTheDictionary", [] { fill_noise(25, 3); }},
    {"NarrowScreenPadded", [] { fill_frames(30, 10, 4, 8); }},
    {"WideScreenCut", [] { fill_frames(50, 12, 4, 8); }},
    {"OneRowManyFrames", [] { fill_frames(40, 1, 300, 5); }},
    {"TallPicture", [] { fill_noise(64, 2); }},
    {"UnchangedFramesBetweenChanges", [] { fill_repeats(3); }},
    {"UnchangedFramesTooShortToJoin",
     [] {
         fill_repeats(2);
         framedelayms = 10;  // one hundredth: browsers show it longer, and a sum would differ
     }},
    {"OneCornerChanges", [] { fill_corner_changes(4); }},
    {"EveryPixelChanges", [] { fill_solid_frames(17); }},
    {"RareColourBetweenChanges", fill_rare_colour_between_changes},
    {"FramesBeyondTheStoreLeftOut",
     [] {
         fill_frames(10000, 2, 51, 8);  // 51 frames of 20,000 cells fill the store
         animframes = 60;
     }},
    {"BorderScaledInPepto",
     [] {
         fill_frames(40, 25, 3, 16);
         bordercolor = 5;
         ASSERT_EQ(set_border(nullptr), result_ok);
         ASSERT_EQ(set_scale("3"), result_ok);
         ASSERT_EQ(set_palette("pepto"), result_ok);
     }},
};

template <class Row>
std::string case_name(const ::testing::TestParamInfo<Row> &info)
{
    return info.param.name;
}

void PrintTo(const export_case &row, std::ostream *out)
{
    *out << row.name;
}

std::string first_difference(const bytes &expected, const bytes &got)
{
    std::size_t at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at])
        at++;
    if (at == expected.size() && at == got.size())
        return "";
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(got.size()) +
           ", first difference at byte " + std::to_string(at);
}

class GifParallel : public StoreTest, public ::testing::WithParamInterface<export_case> {};

TEST_P(GifParallel, EveryThreadCountWritesTheReferenceBytes)
{
    GetParam().fill();
    const temp_dir reference_dir;
    const std::string reference = reference_dir.file("anim.gif");
    const captured first = capture([&] { return save_gif_threads(reference.c_str(), 0); });
    ASSERT_EQ(first.result, result_ok);
    const bytes expected = read_file(reference);
    for (const int threads : {1, 2, 3, 8, -1}) {
        const char *how = threads < 0 ? "save_gif on every core" : "threads";
        const temp_dir dir;
        const std::string path = dir.file("anim.gif");
        const captured run = capture([&] {
            return threads < 0 ? save_gif(path.c_str()) : save_gif_threads(path.c_str(), threads);
        });
        ASSERT_EQ(run.result, result_ok);
        EXPECT_EQ(run.err, first.err) << "the same warnings, " << threads << " " << how;
        EXPECT_EQ(first_difference(expected, read_file(path)), "") << threads << " " << how;
    }
}

// The frames as the rasteriser draws them, as red, green, blue.
std::vector<bytes> drawn_frames()
{
    const gif_extent extent = gif_export_extent("test.gif");
    const std::size_t pixels = static_cast<std::size_t>(extent.width) * extent.height;
    std::vector<unsigned char> frame(pixels * 4);
    std::vector<bytes> frames;
    for (int f = 0; f < extent.frames; f++) {
        draw_frame(extent, f, frame.data());
        bytes rgb(pixels * 3);
        for (std::size_t i = 0; i < pixels; i++)
            std::memcpy(&rgb[3 * i], &frame[4 * i], 3);
        frames.push_back(rgb);
    }
    return frames;
}

// Each image Pillow shows stands for a run of drawn frames that look the same and whose delays
// add up to the image's own.
void expect_frames_shown(const decoder_report &pillow, const std::vector<bytes> &frames)
{
    std::size_t frame = 0;
    for (std::size_t i = 0; i < pillow.rgb.size(); i++) {
        int delay = 0;
        do {
            ASSERT_LT(frame, frames.size()) << "image " << i << " of " << pillow.rgb.size();
            EXPECT_TRUE(pillow.rgb[i] == frames[frame]) << "image " << i << ", frame " << frame;
            delay += gif_frame_delay(static_cast<int>(frame++));
        } while (delay < pillow.delays[i]);
        EXPECT_EQ(delay, pillow.delays[i]) << "image " << i;
    }
    EXPECT_EQ(frame, frames.size()) << "frames the images stand for";
}

// The frames a file shows when its images' pixels are `indices` (as our reader or giftext
// decoded them): each image composed over the screen before, for the delay it carries.
decoder_report composed(const gif_file &gif, const std::vector<bytes> &indices)
{
    decoder_report shown;
    shown.rgb = composed_screens(gif, indices);
    for (const gif_image &image : gif.images)
        shown.delays.push_back(image.delay);
    return shown;
}

// giftext -r's pixels, all images one after another in the order they are coded, cut into
// the images our reader found, their rows in screen order.
std::vector<bytes> cut_into_images(const gif_file &gif, const bytes &pixels)
{
    std::vector<bytes> images;
    std::size_t at = 0;
    for (const gif_image &image : gif.images) {
        const std::size_t size = static_cast<std::size_t>(image.width) * image.height;
        if (at + size > pixels.size())
            break;
        const bytes coded(pixels.begin() + static_cast<std::ptrdiff_t>(at),
                          pixels.begin() + static_cast<std::ptrdiff_t>(at + size));
        images.push_back(image.packed & 0x40 ? deinterlaced(coded, image.width, image.height)
                                             : coded);
        at += size;
    }
    EXPECT_EQ(at, pixels.size()) << "giftext's pixels against the images' sizes";
    return images;
}

TEST_P(GifParallel, ShortestShowsTheDrawnFramesOnEveryThreadCount)
{
    GetParam().fill();
    shortest = true;
    const temp_dir dir;
    const std::string path = dir.file("short.gif");
    const captured first = capture([&] { return save_gif_threads(path.c_str(), 1); });
    ASSERT_EQ(first.result, result_ok);
    const bytes expected = read_file(path);
    for (const int threads : {2, 3, 8, -1}) {
        const temp_dir other_dir;
        const std::string other = other_dir.file("short.gif");
        const captured run = capture([&] {
            return threads < 0 ? save_gif(other.c_str()) : save_gif_threads(other.c_str(), threads);
        });
        ASSERT_EQ(run.result, result_ok);
        EXPECT_EQ(run.err, first.err) << threads << " threads";
        EXPECT_EQ(first_difference(expected, read_file(other)), "") << threads << " threads";
    }

    const gif_file ours = read_gif(expected);
    ASSERT_EQ(ours.error, "");
    EXPECT_EQ(ours.loop, 0);
    const std::vector<bytes> frames = drawn_frames();
    std::vector<bytes> our_pixels;
    for (const gif_image &image : ours.images)
        our_pixels.push_back(image.indices);
    {
        SCOPED_TRACE("our reader");
        expect_frames_shown(composed(ours, our_pixels), frames);
    }
    const decoder_report pillow = pillow_read(path);
    if (pillow.ran) {
        ASSERT_EQ(pillow.complaint, "");
        EXPECT_EQ(pillow.frames, static_cast<int>(ours.images.size()));
        EXPECT_EQ(pillow.loop, 0);
        SCOPED_TRACE("Pillow");
        expect_frames_shown(pillow, frames);
    }
    const decoder_report giftext = giftext_read(path);
    if (giftext.ran) {
        EXPECT_EQ(giftext.complaint, "");
        EXPECT_EQ(giftext.frames, static_cast<int>(ours.images.size()));
        ASSERT_EQ(giftext.indices.size(), 1u);
        SCOPED_TRACE("giftext");
        expect_frames_shown(composed(ours, cut_into_images(ours, giftext.indices[0])), frames);
    }
    const decoder_report gifsicle = gifsicle_read(path);
    if (gifsicle.ran) {
        EXPECT_EQ(gifsicle.complaint, "");
        EXPECT_EQ(gifsicle.frames, static_cast<int>(ours.images.size()));
    }
}

// The colours the --shortest export counts from the cells are those of the drawn pixels, with
// and without border and scale.
TEST_P(GifParallel, CountedColoursAreThoseDrawn)
{
    GetParam().fill();
    bordercolor = 14;
    for (const int framed : {0, 1}) {
        useborder = framed;
        pixelscale = 1 + 2 * framed;
        const gif_extent extent = gif_export_extent("test.gif");
        std::vector<unsigned char> row(static_cast<std::size_t>(extent.width));
        for (int frame = 0; frame < extent.frames; frame++) {
            unsigned long long drawn[16] = {};
            for (int y = 0; y < extent.height; y++) {
                draw_index_row(extent, frame, y, row.data());
                for (const unsigned char index : row)
                    drawn[index]++;
            }
            unsigned long long counted[16] = {};
            count_frame_colours(extent, frame, counted);
            ASSERT_TRUE(std::equal(drawn, drawn + 16, counted))
                << "frame " << frame << (framed ? " with border and scale 3" : "");
        }
    }
}

// Where the --shortest images lie: each later one on the changed pixels alone, an unchanged
// frame joined to the image before, or a single pixel where the delays cannot be joined.
struct image_place {
    int left, top, width, height, delay;
};
struct places_case {
    const char *name;
    void (*fill)();
    std::vector<image_place> images;
};

const places_case places_cases[] = {
    {"UnchangedFramesJoin", [] { fill_repeats(3); },
     {{0, 0, 320, 200, 200}, {0, 0, 320, 200, 40}, {0, 0, 320, 200, 10}}},
    {"ShortUnchangedFramesStay",
     [] {
         fill_repeats(1);
         framedelayms = 10;
     },
     {{0, 0, 320, 200, 200}, {0, 0, 320, 200, 1}, {0, 0, 1, 1, 1}, {0, 0, 320, 200, 1}}},
    {"CornerCell", [] { fill_corner_changes(3); },
     {{0, 0, 320, 200, 200}, {312, 192, 8, 8, 10}, {312, 192, 8, 8, 10}}},
};

void PrintTo(const places_case &row, std::ostream *out)
{
    *out << row.name;
}

class GifShortestPlaces : public StoreTest, public ::testing::WithParamInterface<places_case> {};

// The store saved with --shortest, as our reader reads the file.
gif_file shortest_gif()
{
    shortest = true;
    const temp_dir dir;
    const std::string path = dir.file("short.gif");
    EXPECT_EQ(capture([&] { return save_gif(path.c_str()); }).result, result_ok);
    return read_gif(read_file(path));
}

TEST_P(GifShortestPlaces, ImagesCoverTheChangesOnly)
{
    GetParam().fill();
    const gif_file gif = shortest_gif();
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.images.size(), GetParam().images.size());
    for (std::size_t i = 0; i < gif.images.size(); i++) {
        const gif_image &got = gif.images[i];
        const image_place &want = GetParam().images[i];
        EXPECT_EQ(got.left, want.left) << "image " << i;
        EXPECT_EQ(got.top, want.top) << "image " << i;
        EXPECT_EQ(got.width, want.width) << "image " << i;
        EXPECT_EQ(got.height, want.height) << "image " << i;
        EXPECT_EQ(got.delay, want.delay) << "image " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Shortest, GifShortestPlaces, ::testing::ValuesIn(places_cases),
                         case_name<places_case>);

// The --shortest colour table: the colours the later frames change to come first, so that an
// image of few colours codes in few bits a code, and a spare entry for a transparent index is
// added only where some frame's changes may draw every colour.
struct table_case {
    const char *name;
    void (*fill)();
    int entries;                 // in the global table
    std::vector<int> code_sizes; // of each image; empty: not checked
};

const table_case table_cases[] = {
    // 16 colours in frame 0; frames 1 and 2 turn the last cell from black to white, then red.
    {"FewColoursChange", [] { fill_corner_changes(3); }, 16, {4, 2, 2}},
    {"EveryColourChanges", [] { fill_frames(40, 25, 3, 16); }, 32, {}},
};

void PrintTo(const table_case &row, std::ostream *out)
{
    *out << row.name;
}

class GifShortestTable : public StoreTest, public ::testing::WithParamInterface<table_case> {};

TEST_P(GifShortestTable, HoldsTheColoursInTheOrderThatCodesShortest)
{
    GetParam().fill();
    const gif_file gif = shortest_gif();
    ASSERT_EQ(gif.error, "");
    EXPECT_EQ(gif.table.size(), 3u * GetParam().entries);
    if (GetParam().code_sizes.empty())
        return;
    ASSERT_EQ(gif.images.size(), GetParam().code_sizes.size());
    for (std::size_t i = 0; i < gif.images.size(); i++)
        EXPECT_EQ(gif.images[i].min_code_size, GetParam().code_sizes[i]) << "image " << i;
}

INSTANTIATE_TEST_SUITE_P(Shortest, GifShortestTable, ::testing::ValuesIn(table_cases),
                         case_name<table_case>);

INSTANTIATE_TEST_SUITE_P(Exports, GifParallel, ::testing::ValuesIn(export_cases),
                         case_name<export_case>);

// --threads caps the threads of the GIF export and the best fit, never raises them.
TEST(GifCores, ThreadsCapTheCoresUsed)
{
    const int cores = gif_cores();
    ASSERT_GE(cores, 1);
    const struct {
        int threads, used;
    } cases[] = {{1, 1}, {cores, cores}, {cores + 5, cores}, {0, cores}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.threads);
        maxthreads = c.threads;
        EXPECT_EQ(gif_cores(), c.used);
    }
    maxthreads = 0;
}

}  // namespace
