// The frame operations on the store itself.
#include <gtest/gtest.h>

#include "cli/options.h"
#include "support/store_test_fixture.h"

namespace {

using FrameOps = StoreTest;

// Fills the global frame store with recognisable frames, runs the frame operations on it as the
// command line would, and checks the counters, the cells and the printed message. A frame is 40 *
// 25 = 1000 cells; each screen cell holds its frame's number counted from 1, and the colours
// repeat every 16 cells, so copies can be traced to their source. The operations pass their
// results on through numframes, animframes and inheight, which makes the order of calls matter.
void fill_frames(int frames)
{
    inwidth = 40;
    inheight = 25;
    numframes = frames;
    for (int i = 0; i < frames * 1000; i++) {
        screen[i] = static_cast<unsigned char>(i / 1000 + 1);
        colors[i] = static_cast<unsigned char>(i % 16);
    }
}

// The argument counts added copies, so 3 frames become 3 * (2 + 1) = 9. Cell 7500, for example,
// must equal cell 1500 in the second source frame.
TEST_F(FrameOps, MergeLoopsAppendsCopiesInOrder)
{
    fill_frames(3);
    testing::internal::CaptureStdout();
    ASSERT_EQ(merge_loops("2"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "mergeloops: 2 loops 9 frames\n");
    EXPECT_EQ(numframes, 9);
    EXPECT_EQ(animframes, 9);
    for (int i = 3000; i < 9000; i++) {
        ASSERT_EQ(screen[i], screen[i % 3000]) << i;
        ASSERT_EQ(colors[i], colors[i % 3000]) << i;
    }
    // The first cell past the ninth frame still holds 32, so nothing was written beyond the
    // copies.
    EXPECT_EQ(screen[9000], 32);
}

TEST_F(FrameOps, MergeLoopsZeroMarksAnimation)
{
    fill_frames(2);
    testing::internal::CaptureStdout();
    ASSERT_EQ(merge_loops("0"), 0);
    // Reading the capture also ends it; the text itself is not of interest here.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(numframes, 2);
    EXPECT_EQ(animframes, 2);
}

// The 5001 frames asked for are cut to 1024. That is a warning on standard error, not a failure:
// the result is still 0, and the message repeats the loops requested beside the frames kept.
TEST_F(FrameOps, MergeLoopsStopsAtTheStoreWithWholeFrames)
{
    fill_frames(1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(merge_loops("5000"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "mergeloops: 5000 loops 1024 frames\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("do not fit in the store"), std::string::npos);
    EXPECT_EQ(numframes, 1024);
    EXPECT_EQ(screen[store_bytes - 1], screen[999]);
}

// Plain arithmetic would give 3 * (-5 + 1) = -12 frames; the count has to end at 0.
TEST_F(FrameOps, MergeLoopsNegativeNeverGivesNegativeFrames)
{
    fill_frames(3);
    testing::internal::CaptureStdout();
    ASSERT_EQ(merge_loops("-5"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(numframes, 0);
    EXPECT_EQ(animframes, 0);
}

TEST_F(FrameOps, MergeFramesMakesOneTallPicture)
{
    fill_frames(4);
    testing::internal::CaptureStdout();
    ASSERT_EQ(merge_frames(nullptr), 0);
    // After the merge numframes is 0, so this call leaves animframes at 0 and prints nothing, as
    // the captured text shows.
    ASSERT_EQ(merge_anim(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "mergeframes: merge 4 frames, new height: 100 width: 40\n");
    EXPECT_EQ(inheight, 100);
    EXPECT_EQ(numframes, 0);
    EXPECT_EQ(animframes, 0);
}

// #13: an animation mark set before the merge must not survive it.
TEST_F(FrameOps, MergeFramesAfterAnimationMarkLeavesAStill)
{
    fill_frames(4);
    testing::internal::CaptureStdout();
    ASSERT_EQ(merge_loops("1"), 0);
    ASSERT_EQ(merge_frames(nullptr), 0);
    testing::internal::GetCapturedStdout();
    // One added loop makes 8 frames of the 4, and 8 * 25 rows give 200.
    EXPECT_EQ(inheight, 200);
    EXPECT_EQ(animframes, 0);
}

TEST_F(FrameOps, MergeAnimCopiesTheFrameCount)
{
    fill_frames(5);
    testing::internal::CaptureStdout();
    ASSERT_EQ(merge_anim(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "mergeanim: 5 frames for animation, height: 25 width: 40\n");
    EXPECT_EQ(animframes, 5);
}

// A leading zero means octal, so "010" is 8, and text without digits is accepted as 0. The flag
// setters ignore their argument and can be given null.
TEST_F(FrameOps, SettingsTakeNumbersAndFlags)
{
    ASSERT_EQ(set_initdelay("010"), 0);
    ASSERT_EQ(set_framedelay("abc"), 0);
    ASSERT_EQ(set_lower(nullptr), 0);
    ASSERT_EQ(set_clr2(nullptr), 0);
    ASSERT_EQ(set_clr(nullptr), 0);
    ASSERT_EQ(set_mci(nullptr), 0);
    EXPECT_EQ(initdelayms, 8);
    EXPECT_EQ(framedelayms, 0);
    EXPECT_EQ(inchar, 1);
    EXPECT_EQ(clrbeforeseq, 1);
    EXPECT_EQ(usemci, 1);
    ASSERT_EQ(set_upper(nullptr), 0);
    EXPECT_EQ(inchar, 0);
}

}  // namespace
