// The palette quantiser: its training schedule against the worked values for a 320 x 200
// frame, its sampling, and what it learns from frames whose colours are known.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gif/gif.h"
#include "support/fixtures.h"

namespace {

// One expected state of the schedule: what `rate`, `radius` and `size` must be once `phase` calls
// of next_phase have been made.
struct phase_row {
    int phase;
    int rate;
    int radius;
    int size;
};

// The values after `phase` decays, for 32 colours.
const phase_row phase_rows[] = {
    {0, 1024, 256, 4}, {1, 990, 248, 3},  {9, 759, 192, 3},  {10, 734, 186, 2},
    {22, 493, 129, 2}, {23, 477, 125, 0}, {99, 51, 29, 0},
};

// Rounding is pinned down exactly. The first decay takes a thirtieth of each value, rounded down:
// 1024 - 34 = 990 and 256 - 8 = 248. The size is radius / 64 rounded down, with 1 turned into 0:
// 129 gives 2, but 125 gives 0.
TEST(Quantiser, PhasesDecayAsTheWorkedTableGives)
{
    learning_phase phase = first_phase(32);
    int done = 0;
    for (const phase_row &row : phase_rows) {
        SCOPED_TRACE("phase " + std::to_string(row.phase));
        // `done` carries over from row to row, so the decays accumulate and the rows must stand in
        // ascending order of phase. From row 10 to row 22, for example, twelve more decays are
        // applied.
        for (; done < row.phase; done++)
            phase = next_phase(phase);
        EXPECT_EQ(phase.rate, row.rate);
        EXPECT_EQ(phase.radius, row.radius);
        EXPECT_EQ(phase.size, row.size);
    }
}

// The weight falls with the square of the distance: rate * 256 * (size² - m²) / size². With rate
// 1024 and size 4, distance 1 gives 1024 * 240 = 245760 and distance 3 gives 1024 * 112 = 114688.
TEST(Quantiser, FirstNeighbourWeightsForThirtyTwoColours)
{
    const learning_phase phase = first_phase(32);
    const int weights[] = {262144, 245760, 196608, 114688};
    for (int m = 0; m < 4; m++)
        EXPECT_EQ(neighbour_weight(phase, m), weights[m]) << "distance " << m;
}

TEST(Quantiser, NeighbourhoodStartsEmptyBelowSixteenColours)
{
    EXPECT_EQ(first_phase(2).size, 0);
    EXPECT_EQ(first_phase(15).size, 0);  // radius 64: a size of 1 counts as none
    EXPECT_EQ(first_phase(16).size, 2);
    // 255 / 8 is rounded down to 31 here.
    EXPECT_EQ(first_phase(255).size, 31);
}

struct sampling_row {
    std::size_t pixels;
    std::size_t step;
    std::size_t phase_length;
    const char *why;
};

// The phase length is a hundredth of the pixels, rounded down but at least 1, whatever the step:
// 199 gives 1 and 244961 gives 2449.
const sampling_row sampling_rows[] = {
    {1, 1, 1, "one pixel"},
    {199, 1, 1, "below 200 pixels a phase is one sample"},
    {200, 1, 2, "200 pixels: phases of two"},
    {487, 1, 4, "at most 487 pixels: no prime is smaller than the frame"},
    {488, 487, 4, "487 is the only prime below the frame"},
    {492, 487, 4, "491 passes, but 487 is tested after it"},
    {500, 487, 5, "499, 491 and 487 pass: the last tested wins"},
    {504, 503, 5, "503 is tested last"},
    {1006, 487, 10, "4 x 1006 is a multiple of 503, so 503 fails"},
    {64000, 503, 640, "the usual 320 x 200 frame"},
    {487 * 503, 491, 2449, "487 and 503 divide the frame: 491 is the last that passes"},
};

TEST(Quantiser, SamplingStepAndPhaseLength)
{
    for (const sampling_row &row : sampling_rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(sampling_step(row.pixels), row.step);
        EXPECT_EQ(phase_length(row.pixels), row.phase_length);
    }
}

// Builds four bytes per pixel, in runs of 97 pixels per colour that start over after the last:
// with two colours, pixels 0 to 96 take the first, 97 to 193 the second. `colours` must not be
// empty, as its size is the divisor.
bytes frame_of(std::size_t count, const std::vector<bytes> &colours)
{
    bytes pixels(4 * count);
    for (std::size_t p = 0; p < count; p++) {
        const bytes &c = colours[(p / 97) % colours.size()];
        pixels[4 * p] = c[0];
        pixels[4 * p + 1] = c[1];
        pixels[4 * p + 2] = c[2];
        pixels[4 * p + 3] = 0xee;  // never read
    }
    return pixels;
}

// The largest channel difference between `colour` and the entry nearest by that measure. Entry
// (10, 20, 30) against (12, 20, 25) differs by 2, 0 and 5, so it counts as 5.
int channel_miss(const unsigned char *palette, int entries, const bytes &colour)
{
    // One above the greatest possible difference, so any entry replaces it.
    int best = 256;
    for (int i = 0; i < entries; i++) {
        int worst = 0;
        for (int c = 0; c < 3; c++)
            worst = std::max(worst, std::abs(palette[3 * i + c] - colour[c]));
        best = std::min(best, worst);
    }
    return best;
}

TEST(Quantiser, SingleColourIsLearntExactly)
{
    const std::vector<bytes> colours[] = {{{150, 40, 46}}, {{0, 0, 0}}, {{255, 255, 255}},
                                          {{91, 214, 206}}};
    for (const std::vector<bytes> &colour : colours) {
        SCOPED_TRACE(std::to_string(colour[0][0]) + "," + std::to_string(colour[0][1]));
        const bytes pixels = frame_of(64000, colour);
        unsigned char palette[768] = {};
        learn_palette(pixels.data(), 64000, palette, 32);
        EXPECT_EQ(channel_miss(palette, 32, colour[0]), 0);
        // Entries take three bytes, so learning 32 may fill bytes 0 to 95 only; the rest must keep
        // their zeros.
        for (int i = 32 * 3; i < 768; i++)
            ASSERT_EQ(palette[i], 0) << "byte " << i << " is beyond the entries learnt";
    }
}

TEST(Quantiser, NeuronsFarFromEveryColourKeepTheirGreyRamp)
{
    // A black frame: the winners are neuron 0 and, held back by their bias, its neighbours;
    // the neighbourhood (4 neurons at most) never reaches the neurons from 5 on.
    const bytes pixels = frame_of(64000, {{0, 0, 0}});
    unsigned char palette[96] = {};
    learn_palette(pixels.data(), 64000, palette, 32);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(channel_miss(palette + 3 * i, 1, {0, 0, 0}), 0) << "entry " << i;
    // Passing one entry at a time ties each grey to its position: entry 5 must be 40 and entry 31
    // must be 248, which still fits a byte.
    for (int i = 5; i < 32; i++) {
        const std::uint8_t grey = static_cast<std::uint8_t>(8 * i);
        EXPECT_EQ(channel_miss(palette + 3 * i, 1, {grey, grey, grey}), 0) << "entry " << i;
    }
}

TEST(Quantiser, SixteenColoursAreAllFoundClosely)
{
    // Stripes of 97 pixels in all 16 C64 colours.
    std::vector<bytes> colours;
    for (const auto &rgb : cbmcolors)
        colours.push_back({rgb[0], rgb[1], rgb[2]});
    // 64000 pixels make about 660 stripes, so each colour comes round some 41 times.
    const bytes pixels = frame_of(64000, colours);
    unsigned char palette[96] = {};
    learn_palette(pixels.data(), 64000, palette, 32);
    // Late in training a neuron stops a little short of its colour: a unit at most here.
    for (std::size_t i = 0; i < colours.size(); i++)
        EXPECT_LE(channel_miss(palette, 32, colours[i]), 1) << "colour " << i;
}

}  // namespace
