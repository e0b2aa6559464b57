// The C*Base MCI commands taken out of a stream as the board sends it on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "petscii/mci.h"

namespace {

// One stream fed byte by byte, with the bytes that must come out, in order, and the pauses in
// milliseconds.
struct mci_case {
    const char *name;
    std::string stream;  // '\\' stands for the pound sign, 92
    std::string shown;
    std::vector<int> pauses;
};

// The digits here pause 33 ms per step, so 8 gives 264, but 9 gives 300, not 297. The literals are
// split after \x8e because B would be read as another hex digit.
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
        // Carries a half-read command from one byte to the next, so each case starts with a
        // cleared one.
        mci_reader r = {};
        std::string shown;
        std::vector<int> pauses;
        unsigned char out[mci_shown_max];
        for (char ch : c.stream) {
            int ms;
            const int n = mci_read(r, static_cast<unsigned char>(ch), out, &ms);
            shown.append(out, out + n);
            // \S0 is a pause of 0 ms and must be recorded, so zero can't stand for no pause.
            if (ms != mci_no_pause)
                pauses.push_back(ms);
        }
        // In "A\S" the pound sign and S are held back for a digit that never comes; they come out
        // only here.
        const int n = mci_finish(r, out);
        shown.append(out, out + n);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(pauses, c.pauses);
    }
}

}  // namespace
