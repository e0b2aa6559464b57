// The SEQ writer's framing: case byte, clear screen, home codes, MCI commands and delays, and
// the player program in front of the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/font.h"
#include "core/store.h"
#include "petscii/petscii.h"
#include "programs/seqviewer_image.inc"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/seq_machine.h"
#include "support/store_test_fixture.h"
#include "support/test_fonts.h"

namespace {

class SeqWriter : public StoreTest {
protected:
    // The picture is "HI" on the first of two rows. Its expected stream is 146 (reverse off), 5
    // (colour 1), 72 and 73; the blank cells after it add nothing.
    void SetUp() override
    {
        StoreTest::SetUp();
        inwidth = screen_columns;
        inheight = 2;
        screen[0] = 8;  // H
        screen[1] = 9;  // I
    }
    // Returns the bytes of the written file. The message goes to `printed`, which each call
    // overwrites, so a test sees only that of its last save.
    bytes save(int viewer = 0)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(save_seq(dir.file("out").c_str(), viewer), 0);
        printed = testing::internal::GetCapturedStdout();
        return read_file(dir.file("out"));
    }
    // Frame f as a copy of frame 0 with the cell at column `changed` of row 0 set to `code`.
    void animate(int frames, int changed)
    {
        // Offsets are for frames of two rows, so the height must still be 2. The changed cell gets
        // its frame number as screen code: frame 1 shows A, frame 2 shows B. It is set after the
        // copying, which would overwrite it.
        animframes = frames;
        for (int f = 1; f < frames; f++)
            for (int i = 0; i < 2 * screen_columns; i++) {
                screen[f * 2 * screen_columns + i] = screen[i];
                colors[f * 2 * screen_columns + i] = colors[i];
            }
        for (int f = 1; f < frames; f++)
            screen[f * 2 * screen_columns + changed] = static_cast<unsigned char>(f);
    }
    temp_dir dir;
    std::string printed;
};

struct framing_case {
    const char *why;
    int clr;
    int mci;
    int rows;
    bytes stream;
};

TEST_F(SeqWriter, FramesAStillPicture)
{
    // With clear mode 2 the case byte moves behind the clear code, and the return that ends row 0
    // comes after both. A picture of one row has no such return.
    const framing_case cases[] = {
        {"case byte, then the rows", 0, 0, 2, {142, 146, 5, 72, 73}},
        {"clear first", 1, 0, 2, {147, 142, 146, 5, 72, 73}},
        {"clear after row 0, whose line end follows it", 2, 0, 2,
         {146, 5, 72, 73, 147, 142, 13, 146, 5}},
        {"clear after the only row", 2, 0, 1, {146, 5, 72, 73, 147, 142}},
        {"mci: normal output first, no delays", 0, 1, 2, {92, 78, 142, 146, 5, 72, 73}},
    };
    for (const framing_case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each round sets all three values, so no case depends on the one before it.
        clrbeforeseq = c.clr;
        usemci = c.mci;
        inheight = c.rows;
        EXPECT_EQ(save(), c.stream);
    }
    EXPECT_EQ(printed, "out: saving 0 frames as petscii/seq, height: 2 width: 40\n");
}

TEST_F(SeqWriter, LowerCaseSetSwitchesWithByte14)
{
    inchar = 1;
    EXPECT_EQ(save(), (bytes{14, 146, 5, 72, 73}));
}

TEST_F(SeqWriter, AnimationFramesFollowHomeCodes)
{
    animate(3, 2);
    numframes = 3;
    EXPECT_EQ(save(), (bytes{142, 19, 146, 5, 72, 73, 19, 146, 5, 29, 29, 65, 19, 146, 5, 29, 29, 66}));
    EXPECT_EQ(printed, "out: saving 3 frames as petscii/seq animation, height: 2 width: 40\n");
    // In an animation, mode 2 puts the clear code at the very start, before the case byte, and not
    // after the first row.
    clrbeforeseq = 2;
    EXPECT_EQ(save()[0], 147);
    EXPECT_EQ(save()[1], 142);
}

bytes concat(std::initializer_list<bytes> parts)
{
    bytes all;
    for (const bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

bytes repeated(const bytes &part, int times)
{
    bytes all;
    for (int i = 0; i < times; i++)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(SeqWriter, MciDelaysFollowEveryFrame)
{
    const bytes s9 = {92, 83, 57, 142};  // each S command is followed by the case byte
    // Closes each delay, even one too short for any pause, and returns to normal output.
    const bytes s0n = {92, 83, 48, 92, 78};
    struct delay_case {
        int ms;
        bytes delay;
    };
    // A 9 counts as 300 ms and smaller digits as 33 ms steps. 2,000 ms is six 9s with 200 ms left,
    // which makes a 6; 100 ms makes a 3.
    const delay_case cases[] = {
        {2000, concat({s9, s9, s9, s9, s9, s9, {92, 83, 54, 142}, s0n})},
        {100, concat({{92, 83, 51, 142}, s0n})},
        {20, s0n},
        {332, concat({s9, s0n})},  // the remainder of 32 ms is below one step
        {-1, s0n},                 // a negative delay is none, not 4 billion ms
        // Held to 655,350 ms: 2,184 long pauses and 150 ms in 33 ms steps.
        {700000, concat({repeated(s9, 2184), {92, 83, 52, 142}, s0n})},
    };
    for (const delay_case &c : cases) {
        SCOPED_TRACE(c.ms);
        usemci = 1;
        // The first delay follows frame 0, the other follows frame 1. At 20 ms the latter is below
        // one step, so only the closing codes remain.
        initdelayms = c.ms;
        framedelayms = 20;
        animate(2, 2);
        EXPECT_EQ(save(), concat({{92, 78, 142, 19, 146, 5, 72, 73}, c.delay,
                                  {19, 146, 5, 29, 29, 65}, s0n}));
    }
}

TEST_F(SeqWriter, PlayerProgramCarriesTheDelaysAndTheEndAddress)
{
    const bytes stream = save(0);
    const bytes prg = save(1);
    EXPECT_EQ(printed, "out: saving 0 frames as petscii/seq, height: 2 width: 40 (including viewer prg)\n");
    ASSERT_EQ(prg.size(), 1295 + stream.size());
    // The first two bytes of a PRG are its load address and take no memory. From 2,049 ($0801) the
    // end is therefore 2,049 + size - 2, one past the last byte. Five stream bytes give size 1,300
    // and end 3,347 ($0D13), stored low byte first.
    const unsigned end = static_cast<unsigned>(prg.size() + 2047);
    EXPECT_EQ(prg[1293], end & 0xff);
    EXPECT_EQ(prg[1294], end >> 8);
    EXPECT_EQ(bytes(prg.begin() + 1295, prg.end()), stream);
    // The default delays: 100 ms between frames and 2000 ms first, in 20 ms video frames.
    EXPECT_EQ(bytes(prg.begin() + 15, prg.begin() + 19), (bytes{5, 0, 100, 0}));
    // The four delay bytes are copied from the saved file into the image, so the comparison covers
    // all the others.
    bytes image(seqviewer, seqviewer + sizeof seqviewer);
    std::copy(prg.begin() + 15, prg.begin() + 19, image.begin() + 15);
    EXPECT_EQ(bytes(prg.begin(), prg.begin() + 1293), image) << "only the delay fields differ";
    // In video frames of 20 ms, 10 ms is less than one and 6,000 ms is 300, so both limits are
    // met.
    framedelayms = 10;
    initdelayms = 6000;
    const bytes patched = save(1);
    // Held to what the player waits: 1 frame at least, 256 ($0100, whose low byte 0 waits 256).
    EXPECT_EQ(bytes(patched.begin() + 15, patched.begin() + 19), (bytes{1, 0, 0, 1}));
    // Setting the delays in one save must not change what the next save starts from.
    EXPECT_EQ(save(1), patched) << "saving the same store twice";
}

TEST_F(SeqWriter, WarnsWhenThePlayerCannotReadTheWholeStream)
{
    inheight = 25;
    animframes = 60;
    // From one frame to the next each screen code moves on by 25 modulo 128 and each colour by 8
    // modulo 16. No cell can be skipped as unchanged, which makes the stream long.
    for (long long i = 0; i < 60LL * 25 * screen_columns; i++) {
        screen[i] = static_cast<unsigned char>((i * 7919 + i / 1000) & 0x7f);
        colors[i] = static_cast<unsigned char>(i % 16);
    }
    testing::internal::CaptureStderr();
    const bytes prg = save(1);
    const std::string err = testing::internal::GetCapturedStderr();
    // Makes sure that the stream really passes $a000, or the check for the warning would mean
    // nothing.
    ASSERT_GT(prg.size() + 2047, 0xa000u);
    EXPECT_NE(err.find("out: warning: stream of "), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    testing::internal::CaptureStderr();
    (void)save(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a plain SEQ file has no such limit";
}

TEST_F(SeqWriter, AnimationBeyondTheStoreIsCutToWholeFrames)
{
    inheight = 25;
    animframes = 2000;  // the store holds 1,024 frames of 40 x 25
    testing::internal::CaptureStderr();
    const bytes stream = save();
    const std::string err = testing::internal::GetCapturedStderr();
    // One home code stands before each frame, so counting them counts the frames, even where
    // nothing changed.
    EXPECT_EQ(std::count(stream.begin(), stream.end(), 19), 1024);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    // 30,000 rows make 1,200,000 cells, more than the 1,024,000 of the store. Two billion rows
    // make 80 billion cells, more than a 32-bit int can hold.
    for (const int rows : {30000, 2000000000}) {
        SCOPED_TRACE(rows);
        inheight = rows;  // as --lines may set it
        testing::internal::CaptureStderr();
        EXPECT_EQ(save().size(), 1u) << "the case byte: not even one frame fits";
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        animframes = 0;
        testing::internal::CaptureStderr();
        EXPECT_GT(save().size(), 1u) << "the still picture is cut to the store's rows";
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        // The still picture set this to 0, and the next round needs an animation again.
        animframes = 2000;
    }
}

// A board shows the stream in the ROM's sets, so a SEQ file is the same whatever the font; the
// player's stream is made for the font it carries, which here shows 96 and the space's colour.
TEST_F(SeqWriter, StreamForBoardsIsTheSameInAnyFont)
{
    screen[2] = 96;
    for (int x = 3; x < screen_columns; x++)
        colors[x] = 12;  // grey spaces to the row's end
    for (const bool shortest_form : {false, true}) {
        SCOPED_TRACE(shortest_form ? "--shortest" : "default");
        shortest = shortest_form;
        // Each round starts from the ROM font, as the round before ended with the test font.
        font_use_rom();
        const bytes in_rom = save();
        const bytes played_in_rom = player_stream_of_store();
        ASSERT_TRUE(use_test_font(patterned_space_font()));
        testing::internal::CaptureStderr();
        EXPECT_EQ(save(), in_rom);
        (void)testing::internal::GetCapturedStderr();
        // Shows that the font does matter to the player's stream, so the equality above is not
        // just due to a font without effect.
        EXPECT_NE(player_stream_of_store(), played_in_rom);
    }
}

TEST(SeqWriterCli, SavesFromTheCommandLineAndReportsUncreatableFiles)
{
    temp_dir dir;
    bytes picture(1000, 32);
    picture[0] = 1;
    write_file(dir.file("pic.prg"), make_prg(0x0400, picture));
    const run_result ok = run_glyphor_child(
        {"--load-screen", "pic.prg", "--save-seq", "pic.seq", "--save-seq-prg", "pic-prg.prg"}, dir.path);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("pic.seq: saving 0 frames as petscii/seq, height: 25 width: 40\n"),
              std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("pic-prg.prg: saving 0 frames as petscii/seq, height: 25 width: 40 "
                          "(including viewer prg)\n"),
              std::string::npos) << ok.out;
    // Only the A is written; the 999 blanks after it need no bytes.
    EXPECT_EQ(read_file(dir.file("pic.seq")), (bytes{142, 146, 5, 65}));

    const run_result bad =
        run_glyphor_child({"--load-screen", "pic.prg", "--save-seq", "no/such/dir.seq"}, dir.path);
    EXPECT_EQ(bad.status, 255);
    EXPECT_EQ(bad.err, "warn: width not set, using 40\n"
                       "error: could not open 'no/such/dir.seq': No such file or directory\n");
}

}  // namespace
