// glyphor's own SEQ streams played back with --play-seq: stills (tall ones, with a clear
// first, in either character set) and animations come back as the store they were saved from,
// every cell looking as it did.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "c64/c64.h"
#include "core/store.h"
#include "formats/formats.h"
#include "petscii/petscii.h"
#include "support/fixtures.h"
#include "support/played_store.h"
#include "support/seq_machine.h"
#include "support/seq_pictures.h"
#include "support/store_test_fixture.h"

namespace {

class PlaySeqRoundTrip : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        inwidth = screen_columns;
    }

    // Saves the store as glyphor's SEQ stream, plays it back and tells where the played
    // store looks different.
    std::string round_trip() { return played_back_differences(seq_stream_of_store()); }
};

struct still_case {
    const char *name;
    std::vector<std::string> rows;
};

// The stills whose streams use the encoder's tricks: rows that join, quotes (whose pairs are
// printed and then deleted), the bottom-right cell printed with delete and insert.
const still_case still_cases[] = {
    {"FullRowsJoin", {std::string(40, 'A'), std::string(40, 'B'), "C", std::string(40, 'D')}},
    {"QuotesInTheLastTwoColumns",
     {std::string(38, '-') + "\"", std::string(39, '-') + "\"", std::string(38, '-') + "\"\"", "X"}},
    {"QuoteRowsAndReversedQuotes", {"\"\"\"", "A\"b\"c", std::string(40, '"')}},
    {"FullScreen", std::vector<std::string>(25, std::string(40, 'X'))},
    {"FullScreenOfQuotes", std::vector<std::string>(25, std::string(40, '"'))},
    {"QuoteBesideTheBottomRightCell", [] {
         std::vector<std::string> rows(25);
         rows.back() = std::string(38, 'Z') + "\"Z";
         return rows;
     }()},
};

TEST_F(PlaySeqRoundTrip, CraftedStills)
{
    for (const still_case &c : still_cases)
        for (int charset = 0; charset < 2; charset++)
            for (int clear = 0; clear < 2; clear++) {
                SCOPED_TRACE(std::string(c.name) + " charset " + std::to_string(charset) + " clear " +
                             std::to_string(clear));
                inheight = static_cast<int>(c.rows.size());
                inchar = charset;
                clrbeforeseq = clear;
                draw(c.rows, 7);
                EXPECT_EQ(round_trip(), "");
            }
}

TEST_F(PlaySeqRoundTrip, RandomStillsShortAndTall)
{
    for (unsigned seed = 1; seed <= 150; seed++) {
        std::mt19937 rng(seed);
        inheight = seed % 3 == 0 ? screen_rows + 1 + static_cast<int>(rng() % 60)
                                 : 1 + static_cast<int>(rng() % screen_rows);
        if (seed % 25 == 0)
            inheight = 300;
        inchar = static_cast<int>(rng() % 2);
        clrbeforeseq = seed % 5 == 0 ? 1 : 0;
        random_rows(rng, 0, inheight);
        ASSERT_EQ(round_trip(), "") << "seed " << seed << ", " << inheight << " rows";
    }
}

// Each frame differs from the one before, or its home would not end a frame.
TEST_F(PlaySeqRoundTrip, RandomAnimations)
{
    for (unsigned seed = 1; seed <= 100; seed++) {
        std::mt19937 rng(seed);
        inheight = seed % 2 ? screen_rows : 1 + static_cast<int>(rng() % screen_rows);
        animframes = 2 + static_cast<int>(rng() % 5);
        inchar = static_cast<int>(rng() % 2);
        clrbeforeseq = seed % 5 == 0 ? 1 : 0;
        random_rows(rng, 0, inheight);
        screen[0] = 'X' - '@';
        for (int f = 1; f < animframes; f++) {
            random_changes(rng, f);
            const long long first = static_cast<long long>(f) * inheight * screen_columns;
            const long long before = first - static_cast<long long>(inheight) * screen_columns;
            screen[first] = screen[before] == 1 ? 2 : 1;
        }
        ASSERT_EQ(round_trip(), "") << "seed " << seed << ", " << animframes << " frames of " << inheight << " rows";
    }
}

TEST_F(PlaySeqRoundTrip, BundledSamples)
{
    for (const char *sample : {"examples/still.c", "examples/still-upper.c", "examples/animation.c"}) {
        SCOPED_TRACE(sample);
        testing::internal::CaptureStdout();
        const int loaded = load_tovra(source_path(sample).c_str());
        (void)testing::internal::GetCapturedStdout();
        ASSERT_EQ(loaded, 0);
        animframes = numframes > 1 ? numframes : 0;
        EXPECT_EQ(round_trip(), "");
    }
}

}  // namespace

// With --mci the stream is played as a C*Base board sends it: the commands that a bare C64
// would print as a pound sign and a letter are taken out, and the pauses between the frames
// come back as the animation's delays, as long as the board pauses.
TEST_F(PlaySeqRoundTrip, BoardStreamsComeBackWithTheirPauses)
{
    struct delay_case {
        int initdelay, framedelay;
        int board_initdelay, board_framedelay;
    };
    const delay_case cases[] = {
        {2000, 100, 1998, 99},  // six S9, S6; S3
        {20, 300, 0, 300},      // S0 alone; one S9
        {650, 33, 633, 33},     // two S9, S1; S1
    };
    unsigned seed = 1;
    for (const delay_case &c : cases)
        for (int charset = 0; charset < 2; charset++) {
            SCOPED_TRACE("delays " + std::to_string(c.initdelay) + "/" + std::to_string(c.framedelay) +
                         " charset " + std::to_string(charset));
            std::mt19937 rng(seed++);
            usemci = 1;
            inheight = screen_rows;
            animframes = 3;
            inchar = charset;
            initdelayms = c.initdelay;
            framedelayms = c.framedelay;
            random_rows(rng, 0, inheight);
            for (int f = 1; f < animframes; f++)
                random_changes(rng, f);
            delays played = {};
            EXPECT_EQ(played_back_differences(seq_stream_of_store(), &played), "");
            EXPECT_EQ(played.initdelayms, c.board_initdelay);
            EXPECT_EQ(played.framedelayms, c.board_framedelay);
        }
}
