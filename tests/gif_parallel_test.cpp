// The parallel GIF export against the reference stages: for pictures and animations of every
// shape the export meets, the file written on 1, 2, 3 and 8 threads is byte for byte the one
// that draw_frame and gif_frame write one frame after another.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/store.h"
#include "formats/formats.h"
#include "gif/gif.h"
#include "image/image.h"
#include "support/capture.h"
#include "support/fixtures.h"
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

INSTANTIATE_TEST_SUITE_P(Exports, GifParallel, ::testing::ValuesIn(export_cases),
                         [](const ::testing::TestParamInfo<export_case> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
