// The --save-prg program run on the test machine: what the C64 shows, frame by frame, is the
// store's picture, window or animation frame, for as long as the viewer's waits say.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "c64/c64.h"
#include "core/store.h"
#include "machine/c64.h"
#include "support/fixtures.h"
#include "support/shown_store.h"
#include "support/store_picture.h"
#include "support/store_test_fixture.h"
#include "support/test_fonts.h"

namespace {

constexpr int still_frame_wait = 6;    // video frames between the windows of a tall picture
constexpr int still_init_wait = 128;   // and on the top window
constexpr int frame_cells = 1000;      // what the viewer shows at a time: 40 x 25
constexpr int row_cells = 40;

// The viewer copies 2,048 bytes for every frame or window it shows, which takes longer than
// one video frame: the frame that passes during the copy is not one of the wait that follows.
constexpr long long show_frames = 1;

struct play_case {
    const char *name;
    int animframes;  // 0: a still picture of `rows` rows
    int rows;
    int inchar;
    int initdelayms;
    int framedelayms;
    int transitions;            // changes of the picture to watch
    std::vector<int> rendered;  // frames or windows whose pictures are compared pixel by pixel
    bytes (*font_of)() = nullptr;  // the font in force, made by the test; nullptr: the ROM's
};

void PrintTo(const play_case &c, std::ostream *os)
{
    *os << c.name;
}

struct held {
    int content;  // animation frame or window (top row)
    long long frames;
};

struct sighting {
    int content;
    long long frame;  // the first look that showed it complete
};

// What the viewer shows and for how long, from its start sequence and cycle: show the first
// frame or window, wait; wait again; then cycles of show the first, wait the initial wait,
// show the others each with the frame wait; a still picture waits once more before a cycle.
std::vector<held> expected_schedule(const play_case &c, int count)
{
    const bool animation = c.animframes != 0;
    // 1 to 256 frames, the count the viewer's one byte holds (0 waiting 256).
    const auto wait_of = [](int delay_ms) { return std::clamp(delay_ms / 20, 1, 256); };
    const long long init_wait = animation ? wait_of(c.initdelayms) : still_init_wait;
    const long long frame_wait = animation ? wait_of(c.framedelayms) : still_frame_wait;

    std::vector<held> schedule;
    const auto show = [&schedule](int content, long long frames) {
        if (!schedule.empty() && schedule.back().content == content)
            schedule.back().frames += frames;
        else
            schedule.push_back({content, frames});
    };
    show(0, show_frames + init_wait);
    show(0, init_wait);
    for (int cycle = 0; cycle <= c.transitions / count + 1; cycle++) {
        show(0, show_frames + init_wait);
        for (int next = 1; next < count; next++)
            show(next, show_frames + frame_wait);
        if (!animation)
            show(count - 1, init_wait);
    }
    return schedule;
}

using ViewerOnC64 = MachineStoreTest<play_case>;

TEST_P(ViewerOnC64, ShowsTheStoreForItsWaits)
{
    const play_case &c = GetParam();
    const int count = c.animframes != 0 ? c.animframes : c.rows - 25 + 1;
    const int step = c.animframes != 0 ? frame_cells : row_cells;
    inwidth = row_cells;
    inheight = c.rows;
    inchar = c.inchar;
    animframes = c.animframes;
    initdelayms = c.initdelayms;
    framedelayms = c.framedelayms;
    if (c.font_of != nullptr) {
        ASSERT_TRUE(use_test_font(c.font_of()));
    }
    draw_distinct_store((c.animframes != 0 ? c.animframes : 1) * c.rows * row_cells);

    temp_dir dir;
    const std::string path = dir.file("viewer.prg");
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_prg(path.c_str()), 0);
    testing::internal::GetCapturedStdout();

    std::vector<shown_screen> candidates;
    for (int k = 0; k < count; k++)
        candidates.push_back(store_window(static_cast<std::size_t>(k) * step));
    const std::vector<held> schedule = expected_schedule(c, count);

    auto machine = std::make_unique<c64test::Machine>();
    ASSERT_TRUE(machine->boot());
    machine->load_prg(read_file(path));
    machine->run_basic_program();

    // One look a frame, always at the same raster line, away from where a show's copy ends.
    ASSERT_TRUE(machine->run_until([](c64test::Machine &m) { return m.raster_line() == 200; },
                                   2 * c64test::cycles_per_frame));
    const std::uint64_t start = machine->cycles();
    // A picture that never changes is watched through the start sequence and two cycles
    // (its schedule is one long entry).
    long long limit = c.transitions == 0 ? schedule[0].frames : 100;
    for (int i = 0; i < c.transitions; i++)
        limit += schedule[i].frames;

    std::vector<sighting> seen;
    int half_shown = 0;  // looks at a picture that was not one of the store's, after the first
    for (long long frame = 0; frame < limit; frame++) {
        const std::uint64_t target = start + static_cast<std::uint64_t>(frame) * c64test::cycles_per_frame;
        machine->run_cycles(target - machine->cycles());
        const int content = shown_window(*machine, candidates);
        half_shown += content < 0 && !seen.empty();
        if (content < 0 || (!seen.empty() && seen.back().content == content))
            continue;
        seen.push_back({content, frame});
        for (const int wanted : c.rendered)
            if (wanted == content) {
                SCOPED_TRACE("showing " + std::to_string(content) + " from frame " +
                             std::to_string(frame));
                EXPECT_EQ(picture_difference(store_screen(static_cast<std::size_t>(content) * step,
                                                          c.inchar, 0),
                                             machine->render()),
                          "");
                EXPECT_EQ(machine->border(), 0);
                EXPECT_EQ(machine->background(), 0);
            }
        if (c.transitions > 0 && static_cast<int>(seen.size()) > c.transitions)
            break;
    }
    ASSERT_GT(seen.size(), 0u) << "the store's picture never appeared:\n" << machine->screen_text();

    // The order of the pictures, and how long each one stood (the last one seen has no end).
    // The first show starts wherever the set-up ends, not on a frame boundary as the later
    // ones do, so the first picture's time is known only to within two frames.
    ASSERT_EQ(static_cast<int>(seen.size()), c.transitions + 1) << machine->screen_text();
    for (int i = 0; i < c.transitions; i++) {
        SCOPED_TRACE("change " + std::to_string(i));
        EXPECT_EQ(seen[i].content, schedule[i].content);
        const long long stood = seen[i + 1].frame - seen[i].frame;
        if (i == 0) {
            EXPECT_LE(stood, schedule[0].frames) << "showing " << seen[0].content;
            EXPECT_GE(stood, schedule[0].frames - 2 * show_frames) << "showing " << seen[0].content;
        } else {
            EXPECT_EQ(stood, schedule[i].frames) << "showing " << seen[i].content;
        }
    }
    EXPECT_EQ(seen[c.transitions].content, schedule[c.transitions].content);
    if (c.transitions == 0) {
        EXPECT_EQ(half_shown, 0) << "the picture did not stand still";
    }
}

const play_case play_cases[] = {
    // 40 x 25 stills: the cycle shows the one window again and again.
    {"StillPicture", 0, 25, 0, 2000, 100, 0, {0}},
    {"StillPictureLowerCase", 0, 25, 1, 2000, 100, 0, {0}},
    // 26 windows, then the top one again and the scroll once more.
    {"TallPictureScrollsAndStartsOver", 0, 50, 0, 2000, 100, 28, {0, 1, 12, 25}},
    // 200 ms = 10 frames, 60 ms = 3 frames.
    {"AnimationWithItsDelays", 3, 25, 0, 200, 60, 7, {0, 1, 2}},
    // 10 ms waits the shortest the viewer can, 1 frame; 6,000 ms the longest, 256 frames.
    {"AnimationDelaysHeldToWhatTheViewerWaits", 3, 25, 1, 6000, 10, 4, {0, 2}},
    {"AnimationOfOneFrame", 1, 25, 0, 200, 60, 0, {0}},
    // Art in a font of its own shows in it, pixel for pixel, and plays as in the ROM's.
    {"StillPictureInAFontOfOneSet", 0, 25, 0, 2000, 100, 0, {0}, flipped_rom_set},
    {"TallPictureLowerCaseInAFontOfTwoSets", 0, 27, 1, 2000, 100, 4, {0, 1, 2}, mirrored_rom_font},
    {"AnimationInAFontOfTwoSets", 3, 25, 0, 200, 60, 4, {0, 1, 2}, mirrored_rom_font},
};

INSTANTIATE_TEST_SUITE_P(Viewer, ViewerOnC64, ::testing::ValuesIn(play_cases),
                         [](const ::testing::TestParamInfo<play_case> &info) {
                             return std::string(info.param.name);
                         });

// A still of fewer than 25 rows: the rows below it show the background alone, not the bytes
// that follow the picture in memory (its colours, a font) as glyphs.
struct short_case {
    const char *name;
    int rows;
    bytes (*font_of)();  // nullptr: the ROM's
};

const short_case short_cases[] = {
    {"TwentyThreeRows", 23, nullptr},
    {"TwentyThreeRowsInAFontOfItsOwn", 23, mirrored_rom_font},
    {"OneRowInAFontOfItsOwn", 1, flipped_rom_set},
};

void PrintTo(const short_case &c, std::ostream *os)
{
    *os << c.name;
}

using ShortStillOnC64 = MachineStoreTest<short_case>;

TEST_P(ShortStillOnC64, ShowsTheBackgroundBelowIt)
{
    const short_case &c = GetParam();
    inwidth = row_cells;
    inheight = c.rows;
    if (c.font_of != nullptr) {
        ASSERT_TRUE(use_test_font(c.font_of()));
    }
    draw_distinct_store(c.rows * row_cells);
    temp_dir dir;
    const std::string path = dir.file("viewer.prg");
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_prg(path.c_str()), 0);
    testing::internal::GetCapturedStdout();

    auto machine = std::make_unique<c64test::Machine>();
    ASSERT_TRUE(machine->boot());
    machine->load_prg(read_file(path));
    machine->run_basic_program();
    machine->run_frames(10);
    EXPECT_EQ(picture_difference(store_picture(0, row_cells, c.rows, inchar, 0), machine->render()),
              "");
}

INSTANTIATE_TEST_SUITE_P(Viewer, ShortStillOnC64, ::testing::ValuesIn(short_cases),
                         [](const ::testing::TestParamInfo<short_case> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
