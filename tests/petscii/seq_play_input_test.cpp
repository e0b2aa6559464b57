// --play-seq on streams that are no picture, or more than the store holds: one progress line,
// a warning only where whole frames or rows are dropped, and the first ones kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "support/fixtures.h"
#include "support/run.h"

namespace {

constexpr int columns = 40;
constexpr unsigned cpu_seconds = 120;

// Lines of one letter each, the letter running through the alphabet: where a row of a tall
// picture came from shows in it.
bytes numbered_lines(int lines)
{
    bytes stream;
    for (int i = 0; i < lines; i++) {
        stream.push_back(static_cast<unsigned char>('A' + i % 26));
        stream.push_back(13);
    }
    return stream;
}

bytes noise(std::size_t size)
{
    std::mt19937 rng(20);
    bytes stream(size);
    for (unsigned char &b : stream)
        b = static_cast<unsigned char>(rng());
    return stream;
}

// What is wrong with the saved screen codes (after their two-byte load address).
using screen_check = std::function<std::string(const bytes &saved)>;

struct input_case {
    const char *name;
    std::function<bytes()> stream;
    const char *progress;  // after "in.seq: "
    const char *warning;   // the one line that says what was dropped, or nullptr
    screen_check check;
};

const input_case input_cases[] = {
    {"OneHundredMegabytesOfClears", [] { return bytes(100'000'000, 147); },
     "played 67108864 bytes: 1 frames, 1 rows\n",
     "in.seq: warn: more than 64 MiB of stream, the rest is not played.\n",
     [](const bytes &saved) {
         const bool blank = saved.size() == 2 + columns &&
                            std::all_of(saved.begin() + 2, saved.end(), [](unsigned char c) { return c == 32; });
         return blank ? "" : "not one blank row";
     }},
    // Reading stops where the frame past the store's last one would begin.
    {"BinaryNoiseOfMoreFramesThanTheStoreHolds", [] { return noise(1 << 20); },
     "played 178367 bytes: 1024 frames, 25 rows\n",
     "in.seq: warn: the store is full with 1024 frames, the rest from position 178368 is not played.\n"
     "out.scr: warning: 1024 frames loaded, only frame 1 saved (--frame picks another)\n",
     [](const bytes &saved) { return saved.size() == 2 + 25 * columns ? "" : "not frame 0 of 25 rows"; }},
    {"StillTallerThanTheStore", [] { return numbered_lines(30'000); },
     "played 60000 bytes: 1 frames, 25600 rows\n",
     "in.seq: warning: 1200040 cells do not fit in the store, only 1024000 used\n",
     [](const bytes &saved) -> std::string {
         if (saved.size() != 2 + 25'600 * columns)
             return "not 25600 rows";
         for (int row = 0; row < 25'600; row++)
             if (saved[2 + static_cast<std::size_t>(row) * columns] != 1 + row % 26)
                 return "row " + std::to_string(row) + " is not the stream's row " + std::to_string(row);
         return "";
     }},
};

void PrintTo(const input_case &c, std::ostream *os)
{
    *os << c.name;
}

class PlaySeqInput : public testing::TestWithParam<input_case> {};

TEST_P(PlaySeqInput, PlaysInBoundedTime)
{
    const input_case &c = GetParam();
    temp_dir dir;
    write_file(dir.file("in.seq"), c.stream());
    const run_result result =
        run_glyphor_child({"--play-seq", "in.seq", "--save-screen", "out.scr"}, dir.path, 0, cpu_seconds);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1), std::string("in.seq: ") + c.progress);
    EXPECT_EQ(result.err, c.warning != nullptr ? c.warning : "");
    EXPECT_EQ(c.check(read_file(dir.file("out.scr"))), "");
}

INSTANTIATE_TEST_SUITE_P(Streams, PlaySeqInput, testing::ValuesIn(input_cases),
                         [](const testing::TestParamInfo<input_case> &i) { return std::string(i.param.name); });

}  // namespace
