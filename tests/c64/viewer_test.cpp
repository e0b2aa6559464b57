// The --save-prg file: the viewer program with its parameter bytes, the colour address, then
// the screen and colour blocks straight from the store (a short still padded to a screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "c64/c64.h"
#include "programs/viewer_image.inc"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/store_test_fixture.h"

namespace {

using ViewerFile = StoreTest;

// Puts the low byte first, as the 6502 stores addresses: the bytes F6 0E give 0x0ef6. The shift
// binds tighter than the or, so only the second byte moves up. Indexing is unchecked, so callers
// assert the file size before they read a field.
unsigned le16(const bytes &file, std::size_t offset)
{
    return file[offset] | file[offset + 1] << 8;
}

// A recognisable store: cell i holds screen code i mod 251 and colour byte i mod 256.
void fill_store()
{
    // Screen codes and colour bytes agree up to cell 250 and part at 251, where one restarts at 0
    // and the other goes on. Neither pattern repeats per 1,000-cell frame: cell 1000 holds 247 and
    // 232, so a wrong frame start or swapped blocks show up.
    for (std::size_t i = 0; i < store_bytes; i++) {
        screen[i] = static_cast<unsigned char>(i % 251);
        colors[i] = static_cast<unsigned char>(i % 256);
    }
}

// The fields up to framedelayms are copied into the program's globals before the save; those from
// size on are what the file must then hold. The size counts the whole file, so 2783 is 783 bytes
// ahead of the data plus two blocks of 1,000.
struct header_case {
    const char *why;
    int animframes, inwidth, inheight, inchar, initdelayms, framedelayms;
    std::size_t size;
    unsigned mode, frame_delay, init_delay, color_address;
};

// Delays are expected in video frames of 20 ms, rounded down and held to 1 to 256: 2999 ms gives
// 149, 19 ms gives 1, and 5140 ms would be 257 but gives 256. A still has mode 1 and both delays
// 0, whatever the settings; one frame or more has mode 0.
const header_case header_cases[] = {
    {"still 40x25", 0, 40, 25, 0, 2000, 100, 2783, 1, 0, 0, 0x0ef6},
    {"still, lower case set", 0, 40, 25, 1, 2000, 100, 2783, 1, 0, 0, 0x0ef6},
    {"still ignores the delays", 0, 40, 25, 0, 6000, 30, 2783, 1, 0, 0, 0x0ef6},
    {"three frames, default delays", 3, 40, 25, 0, 2000, 100, 6783, 0, 5, 100, 0x16c6},
    {"delays truncate to video frames", 1, 40, 25, 0, 2999, 30, 2783, 0, 1, 149, 0x0ef6},
    {"a delay below 20 ms waits the shortest, 1 frame", 1, 40, 25, 0, 19, 10, 2783, 0, 1, 1, 0x0ef6},
    {"negative delays wait the shortest", 1, 40, 25, 0, -40, -20, 2783, 0, 1, 1, 0x0ef6},
    {"past 256 frames the longest, 256 ($0100, read as 0)", 1, 40, 25, 0, 700000, 5140, 2783, 0,
     0x100, 0x100, 0x0ef6},
    {"50-row still picture", 0, 40, 50, 0, 2000, 100, 4783, 1, 0, 0, 0x12de},
    // The viewer shows 1,000 cells at a time: fewer are followed by blanks, black on black.
    {"a still of fewer cells is padded to a screen", 0, 7, 3, 0, 2000, 100, 2783, 1, 0, 0, 0x0ef6},
    {"a still of 23 rows is padded to a screen", 0, 40, 23, 0, 2000, 100, 2783, 1, 0, 0, 0x0ef6},
    {"nothing loaded", 0, 0, 0, 0, 2000, 100, 783, 1, 0, 0, 0x0b0e},
};

TEST_F(ViewerFile, HeaderFieldsAndBlocks)
{
    fill_store();
    temp_dir dir;
    for (const header_case &row : header_cases) {
        SCOPED_TRACE(row.why);
        animframes = row.animframes;
        inwidth = row.inwidth;
        inheight = row.inheight;
        inchar = row.inchar;
        initdelayms = row.initdelayms;
        framedelayms = row.framedelayms;
        // The cases share one path, so a save after a longer one must also cut the old file: the
        // 6783 bytes of the three-frame case are followed by a case of 2783.
        const std::string path = dir.file("v.prg");
        testing::internal::CaptureStdout();
        ASSERT_EQ(save_prg(path.c_str()), 0);
        testing::internal::GetCapturedStdout();
        const bytes file = read_file(path);
        // Stops the test on a wrong size, since the reads below index the file without a check.
        ASSERT_EQ(file.size(), row.size);

        EXPECT_EQ(file[viewer_mode], row.mode);
        EXPECT_EQ(file[viewer_charset], row.inchar);
        EXPECT_EQ(le16(file, viewer_frame_delay), row.frame_delay);
        EXPECT_EQ(le16(file, viewer_init_delay), row.init_delay);
        // The address moves with the block size: 0x0b0e plus 1,000 cells is 0x0ef6, plus 3,000 it
        // is 0x16c6.
        EXPECT_EQ(le16(file, viewer_color_address), row.color_address);
        // Everything else of the program is the image as assembled.
        for (std::size_t i = 0; i < std::size(viewer); i++) {
            // The range covers both two-byte delays, offsets 22 to 25. The colour address is not
            // exempted, so this loop holds only while the image array ends before that field.
            const bool patched = i == viewer_mode || i == viewer_charset ||
                                 (i >= viewer_frame_delay && i < viewer_init_delay + 2);
            if (!patched) {
                ASSERT_EQ(file[i], viewer[i]) << "offset " << i;
            }
        }

        // With nothing loaded this is 0 and the cell loop does not run. A 7x3 still has a block of
        // 1,000 but only 21 stored cells; from cell 21 on the file must hold 32 on the screen and
        // 0 in the colours.
        const std::size_t block = (row.size - 783) / 2;
        // A still has animframes 0 yet counts as one picture, hence the lower bound of 1.
        const std::size_t stored = static_cast<std::size_t>(row.inwidth * row.inheight) *
                                   static_cast<std::size_t>(std::max(row.animframes, 1));
        for (std::size_t i = 0; i < block; i++) {
            ASSERT_EQ(file[783 + i], i < stored ? screen[i] : 32) << "screen cell " << i;
            ASSERT_EQ(file[783 + block + i], i < stored ? colors[i] : 0) << "colour cell " << i;
        }
        // The colour address is where the colour block lands on the C64.
        EXPECT_EQ(row.color_address, 0x0801 + 783 + block - 2);
    }
}

TEST(ViewerImage, BasicLineParametersAndTag)
{
    // The digits 2304 are $0900. Loaded at $0801 behind a two-byte load address, that is file
    // offset 2304 - 2049 + 2 = 257, where the run of zeros checked below ends.
    const bytes basic = {0x01, 0x08, 0x0c, 0x08, 0x00, 0x00, 0x9e, ' ', '2', '3', '0', '4', 0, 0, 0, 0};
    EXPECT_EQ(bytes(viewer, viewer + basic.size()), basic);
    EXPECT_EQ(viewer_mode, 16u);
    EXPECT_EQ(viewer_charset, 17u);
    EXPECT_EQ(viewer_frame_delay, 22u);
    EXPECT_EQ(viewer_init_delay, 24u);
    for (std::size_t i = 18; i < 257; i++)
        ASSERT_EQ(viewer[i], 0) << "offset " << i;
    // Offset 768 is the last byte before the tag, which fills 769 to 780 as screen codes, not
    // ASCII.
    EXPECT_EQ(viewer[257 + 511], 0xea) << "the bytes after the code are $EA";
    EXPECT_EQ(bytes(viewer + 769, viewer + 781), screen_from_art({"GLYPHOR-DATA"}));
}

TEST_F(ViewerFile, AnimationPrintsEveryFrameScreensFirst)
{
    inwidth = 40;
    inheight = 25;
    animframes = 3;
    temp_dir dir;
    const std::string path = dir.file("anim.prg");
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_prg(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "anim.prg: frame 0: saved 40x25 screen\n"
              "anim.prg: frame 1: saved 40x25 screen\n"
              "anim.prg: frame 2: saved 40x25 screen\n"
              "anim.prg: frame 0: saved 40x25 colors\n"
              "anim.prg: frame 1: saved 40x25 colors\n"
              "anim.prg: frame 2: saved 40x25 colors\n");
    // The save must leave the picture's size and frame count as it found them, so that a later
    // save sees the same animation.
    EXPECT_EQ(inwidth, 40);
    EXPECT_EQ(inheight, 25);
    EXPECT_EQ(animframes, 3);
}

// Data the viewer would have to read from $A000 on is hidden by BASIC ROM there: warned about,
// and written all the same.
TEST_F(ViewerFile, WarnsWhenDataReachesBasicRom)
{
    // The case names give the last byte of the colour block: 19 frames are two blocks of 19,000
    // bytes from $0B0E, so they end at $9F7D. The rows step by a single frame or a single picture
    // row across the limit.
    struct limit_case {
        const char *why;
        int animframes, inheight;
        bool warns;
    } cases[] = {
        {"19 frames end at $9F7D", 19, 25, false},
        {"20 frames end at $A74D", 20, 25, true},
        {"476 rows end at $9FCD", 0, 476, false},
        {"477 rows end at $A01D", 0, 477, true},
    };
    temp_dir dir;
    const std::string path = dir.file("big.prg");
    for (const limit_case &row : cases) {
        SCOPED_TRACE(row.why);
        inwidth = 40;
        inheight = row.inheight;
        animframes = row.animframes;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_EQ(save_prg(path.c_str()), 0);
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // The 40LL makes the product long long, which the %llX below relies on for its argument's
        // width.
        const long long block = 40LL * row.inheight * (row.animframes ? row.animframes : 1);
        EXPECT_EQ(read_file(path).size(), static_cast<std::size_t>(783 + 2 * block));
        if (!row.warns) {
            EXPECT_EQ(err, "");
            continue;
        }
        char expected[128];
        std::snprintf(expected, sizeof expected,
                      "big.prg: warning: data runs up to $%04llX, the viewer reads only below $A000\n",
                      0x0b0e + 2 * block - 1);
        EXPECT_EQ(err, expected);
    }
}

// More frames than the store holds: only the whole frames inside it are written.
TEST_F(ViewerFile, FramesBeyondTheStoreAreNotRead)
{
    fill_store();
    inwidth = 40;
    inheight = 25;
    // 1,030 frames of 1,000 cells are six more than the 1,024,000 cells of the store hold, so the
    // last one written is frame 1023.
    animframes = 1030;
    temp_dir dir;
    const std::string path = dir.file("long.prg");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(save_prg(path.c_str()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("long.prg: warning: 1030000 cells do not fit in the store, only 1024000 used\n"),
              std::string::npos);
    EXPECT_NE(err.find("the viewer reads only below $A000"), std::string::npos);
    EXPECT_NE(out.find("frame 1023: saved 40x25 colors\n"), std::string::npos);
    EXPECT_EQ(out.find("frame 1024:"), std::string::npos);
    const bytes file = read_file(path);
    ASSERT_EQ(file.size(), 783 + 2 * store_bytes);
    // The field has 16 bits, so the address wraps: 2830 + 1024000 leaves 43790, or $AB0E.
    EXPECT_EQ(le16(file, viewer_color_address), (0x0b0e + store_bytes) % 65536);
    EXPECT_EQ(file.back(), colors[store_bytes - 1]);
}

// A still larger than the store is written as far as its whole rows lie in it; an animation of
// such frames has no frame to write.
TEST_F(ViewerFile, FrameLargerThanTheStoreWritesTheRowsThatFit)
{
    // The cell count of 10,000,000,000 does not fit 32 bits, so it must be computed wider. Ten
    // rows of 100,000 fit the store; an eleventh would pass 1,024,000.
    inwidth = 100000;
    inheight = 100000;
    temp_dir dir;
    const std::string path = dir.file("huge.prg");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(save_prg(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "huge.prg: saved 100000x10 screen\nhuge.prg: saved 100000x10 colors\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "huge.prg: warning: 10000000000 cells do not fit in the store, only 1000000 used\n"),
              std::string::npos);
    EXPECT_EQ(read_file(path).size(), 783u + 2 * 1000000);
    // No whole frame fits now, so the same path shrinks to the 783 bytes ahead of the data, and
    // the save still returns 0.
    animframes = 2;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(save_prg(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(path).size(), 783u);
}

TEST(ViewerCli, StillPictureMessagesAndOpenFailure)
{
    temp_dir dir;
    write_file(dir.file("s.prg"), make_prg(0x0400, bytes(1000, 0x51)));
    write_file(dir.file("c.prg"), make_prg(0xd800, bytes(1000, 0x02)));
    // The message is searched for rather than compared whole, as the loads before the save may
    // warn on standard error too.
    const run_result saved = run_glyphor_child(
        {"--load-screen", "s.prg", "--load-colors", "c.prg", "--save-prg", "no/such/v.prg"}, dir.path);
    EXPECT_EQ(saved.status, 255);
    EXPECT_NE(saved.err.find("error: could not open 'no/such/v.prg': No such file or directory\n"), std::string::npos);

    const run_result run = run_glyphor_child(
        {"--load-screen", "s.prg", "--load-colors", "c.prg", "--save-prg", "v.prg"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("v.prg: saved 40x25 screen\nv.prg: saved 40x25 colors\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(read_file(dir.file("v.prg")).size(), 2783u);
}

}  // namespace
