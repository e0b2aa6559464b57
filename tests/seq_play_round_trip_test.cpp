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
#include "support/seq_machine.h"
#include "support/seq_pictures.h"
#include "support/store_test_fixture.h"

namespace {

constexpr unsigned char blank_code = 32;

struct cell {
    unsigned char code;
    unsigned char colour;
};

// Whether two cells look alike in character set `charset`: the same glyph, and the same colour
// wherever the glyph has a foreground pixel.
bool looks_alike(cell a, cell b, int charset)
{
    const unsigned char *glyph_a = &chargen[static_cast<std::size_t>(charset * 2048 + a.code * 8)];
    const unsigned char *glyph_b = &chargen[static_cast<std::size_t>(charset * 2048 + b.code * 8)];
    if (!std::equal(glyph_a, glyph_a + 8, glyph_b))
        return false;
    const bool has_pixels = std::any_of(glyph_a, glyph_a + 8, [](unsigned char bits) { return bits != 0; });
    return !has_pixels || (a.colour & 0x0f) == (b.colour & 0x0f);
}

std::string cell_text(cell c)
{
    return "code " + std::to_string(c.code) + " colour " + std::to_string(c.colour);
}

class PlaySeqRoundTrip : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        inwidth = screen_columns;
    }

    // Saves the store (inheight rows, animframes frames or a still) as glyphor's SEQ stream,
    // plays the stream back and tells where the played store looks different. Rows the
    // stream never reached count as blank on either side.
    std::string round_trip()
    {
        const int frames = animframes > 0 ? animframes : 1;
        const int rows = inheight;
        const int charset = inchar;
        std::vector<cell> saved(static_cast<std::size_t>(frames) * rows * screen_columns);
        for (std::size_t i = 0; i < saved.size(); i++)
            saved[i] = {screen[i], colors[i]};

        temp_dir dir;
        const std::string path = dir.file("round.seq");
        write_file(path, seq_stream_of_store());
        testing::internal::CaptureStdout();
        const int result = play_seq(path.c_str());
        (void)testing::internal::GetCapturedStdout();
        if (result != 0)
            return "play_seq failed";
        if (inchar != charset)
            return "played in character set " + std::to_string(inchar);
        if (numframes != frames)
            return "played " + std::to_string(numframes) + " frames of " + std::to_string(frames);
        const int played_rows = inheight;
        const int compared = frames > 1 ? screen_rows : std::max(rows, played_rows);
        for (int f = 0; f < frames; f++)
            for (int r = 0; r < compared; r++)
                for (int x = 0; x < screen_columns; x++) {
                    const cell blank = {blank_code, 0};
                    const cell want = r < rows ? saved[(static_cast<std::size_t>(f) * rows + r) * screen_columns + x] : blank;
                    const std::size_t at = (static_cast<std::size_t>(f) * played_rows + r) * screen_columns + x;
                    const cell got = r < played_rows ? cell{screen[at], colors[at]} : blank;
                    if (!looks_alike(want, got, charset))
                        return "frame " + std::to_string(f) + " row " + std::to_string(r) + " column " +
                               std::to_string(x) + ": saved " + cell_text(want) + ", played " + cell_text(got);
                }
        return "";
    }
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
