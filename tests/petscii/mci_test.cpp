// The C*Base MCI commands taken out of a stream as the board sends it on, and both SEQ readers
// given --mci.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store.h"
#include "petscii/mci.h"
#include "petscii/petscii.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/store_test_fixture.h"

namespace {

struct mci_case {
    const char *name;
    std::string stream;  // '\\' stands for the pound sign, 92
    std::string shown;
    std::vector<int> pauses;
};

const mci_case mci_cases[] = {
    {"NormalIsTakenOut", "\\NA", "A", {}},
    {"PausesOfEachDigit", "\\S0\\S1\\S8\\S9", "", {0, 33, 264, 300}},
    {"CaseByteAfterAPauseIsSent", "\\S3\x8e" "B", "\x8e" "B", {99}},
    {"GuardedPoundSignIsSent", "\\\x8e", "\\\x8e", {}},
    {"PoundSignBeforeACommand", "\\\\N", "\\", {}},
    {"PauseWithoutADigitIsSent", "\\SX", "\\SX", {}},
    {"PauseBeforeAPoundSign", "\\S\\S2", "\\S", {66}},
    {"OtherLettersAreSent", "\\X\\n", "\\X\\n", {}},
    {"IncompleteCommandAtTheEnd", "A\\S", "A\\S", {}},
    {"PoundSignAtTheEnd", "\\", "\\", {}},
};

TEST(Mci, BoardTakesOutItsCommands)
{
    for (const mci_case &c : mci_cases) {
        SCOPED_TRACE(c.name);
        mci_reader r = {};
        std::string shown;
        std::vector<int> pauses;
        unsigned char out[mci_shown_max];
        for (char ch : c.stream) {
            int ms;
            const int n = mci_read(r, static_cast<unsigned char>(ch), out, &ms);
            shown.append(out, out + n);
            if (ms != mci_no_pause)
                pauses.push_back(ms);
        }
        const int n = mci_finish(r, out);
        shown.append(out, out + n);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(pauses, c.pauses);
    }
}

// The hint of --play-seq without --mci counts what the board would take out, wherever the
// stream is cut into the pieces it is read in.
TEST(Mci, CountedWhereTheBoardTakesACommandOut)
{
    for (const mci_case &c : mci_cases) {
        SCOPED_TRACE(c.name);
        // Each command the board takes out leaves out two or three bytes of the stream.
        const unsigned long long taken_out =
            c.pauses.size() + (c.stream.size() - c.shown.size() - 3 * c.pauses.size()) / 2;
        const auto *bytes = reinterpret_cast<const unsigned char *>(c.stream.data());
        for (std::size_t cut = 0; cut <= c.stream.size(); cut++) {
            SCOPED_TRACE(cut);
            mci_reader r = {};
            EXPECT_EQ(mci_count(r, bytes, cut) + mci_count(r, bytes + cut, c.stream.size() - cut),
                      taken_out);
        }
    }
}

class MciReaders : public StoreTest {
protected:
    captured read(int (*reader)(const char *), const std::string &stream)
    {
        const std::string path = dir.file("board.seq");
        write_text(path, stream);
        return capture([&] { return reader(path.c_str()); });
    }

    temp_dir dir;
};

TEST_F(MciReaders, LoadSeqLeavesTheCommandsOut)
{
    const std::string stream = "\\N\x8e" "AB\\S5\x8e" "C\\S0\\N";
    for (int mci = 0; mci < 2; mci++) {
        SCOPED_TRACE(mci);
        usemci = mci;
        ASSERT_EQ(read(load_seq, stream).result, 0);
        const std::string shown(screen, screen + (mci ? 3 : 12));
        // Screen codes: the pound sign is 28, letters A-Z 1-26, digits themselves.
        EXPECT_EQ(shown, mci ? "\x01\x02\x03" : "\x1c\x0e\x01\x02\x1c\x13" "5\x03\x1c\x13" "0\x1c");
    }
}

// Each pause counts for the frame on the screen while it lasts: the one being drawn, or after a
// home the one before; the first later frame's pause is the frame delay.
TEST_F(MciReaders, PlaySeqTakesThePausesBetweenFramesAsTheDelays)
{
    usemci = 1;
    const captured run = read(play_seq, "\\N\x93" "A\\S9\x13\\S1" "B\\S3\x13" "C\\S1");
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(numframes, 3);
    EXPECT_EQ(initdelayms, 333);
    EXPECT_EQ(framedelayms, 99);
    EXPECT_EQ(run.err, "board.seq: warn: the frames pause for different times, the later ones all 99 ms\n");
    EXPECT_EQ(screen[0], 1);
    EXPECT_EQ(screen[1000], 2);
    EXPECT_EQ(screen[2000], 3);
}

TEST_F(MciReaders, PausesOfAStillAreNoDelays)
{
    usemci = 1;
    ASSERT_EQ(read(play_seq, "\\S9" "A\\S9\\S0\\N").result, 0);
    EXPECT_EQ(numframes, 1);
    EXPECT_EQ(initdelayms, 2000);
    EXPECT_EQ(framedelayms, 100);
}

}  // namespace
