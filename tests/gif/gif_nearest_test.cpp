// The nearest-entry map of the parallel GIF export against the exhaustive search that
// dither_frame makes: the same entry for every colour tried, ties to the lowest index.
#include <gtest/gtest.h>

#include <vector>

#include "gif/gif_fast.h"

namespace {

int exhaustive_nearest(const std::vector<unsigned char> &palette, const unsigned char *rgb)
{
    int best = 0;
    int best_sum = 2147483647;
    for (std::size_t i = 0; i < palette.size() / 3; i++) {
        int sum = 0;
        for (int c = 0; c < 3; c++)
            sum += (palette[3 * i + c] - rgb[c]) * (palette[3 * i + c] - rgb[c]);
        if (sum < best_sum) {
            best_sum = sum;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::vector<unsigned char> random_palette(int colours, std::uint32_t seed)
{
    std::vector<unsigned char> palette;
    for (int i = 0; i < 3 * colours; i++) {
        seed = seed * 1103515245u + 12345u;
        palette.push_back(static_cast<unsigned char>(seed >> 16));
    }
    return palette;
}

struct palette_case {
    const char *why;
    std::vector<unsigned char> palette;
    int step;  // colours tried: every step-th value of each channel, both sides of every box
               // edge and 255
};

const palette_case palette_cases[] = {
    // The palette the export learns from the sample animation's first frame: black three
    // times, near-equal pairs, and colours a unit or two off the C64's.
    {"a learnt palette with repeated entries",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 39, 35, 195, 85, 39, 187, 158, 44, 173, 152, 41, 83,
      149, 40, 46, 104, 57, 60, 71, 71, 70, 69, 98, 66, 65, 184, 54, 157, 215, 63, 238, 242, 70,
      238, 242, 71, 214, 246, 86, 145, 254, 131, 165, 197, 161, 173, 174, 174, 173, 174, 174,
      173, 174, 174, 90, 213, 205, 91, 213, 206, 91, 213, 206, 103, 99, 254, 104, 100, 254,
      104, 100, 251, 119, 119, 120, 120, 120, 120, 120, 120, 120, 254, 254, 254, 254, 254, 254},
     7},
    // Equal distances across the edge of a box: 16 lies between 15 and 17, 32 between 30
    // and 34, in the next box from the entry with the lower index.
    {"ties on box edges", {15, 0, 0, 17, 0, 0, 30, 32, 0, 34, 32, 0, 0, 0, 255, 255, 255, 255}, 4},
    // The corner 31, 15, 15 of a box is as far from 16, 0, 0 in it as 46, 30, 30 outside is
    // near: the outside entry's least distance equals the bound and it still wins the tie.
    {"a tie at the bound", {46, 30, 30, 16, 0, 0}, 8},
    {"two entries", {0, 0, 0, 255, 255, 255}, 3},
    {"the grey ramp an untrained palette starts from",
     [] {
         std::vector<unsigned char> ramp;
         for (int i = 0; i < 32; i++)
             ramp.insert(ramp.end(), 3, static_cast<unsigned char>(8 * i));
         return ramp;
     }(),
     7},
    {"255 random entries", random_palette(255, 7), 64},
};

TEST(GifNearestMap, PicksWhatTheExhaustiveSearchPicks)
{
    for (const palette_case &row : palette_cases) {
        SCOPED_TRACE(row.why);
        nearest_map map;
        const int colours = static_cast<int>(row.palette.size() / 3);
        build_nearest_map(map, row.palette.data(), colours);
        std::vector<std::vector<int>> values(3);
        for (int c = 0; c < 3; c++) {
            for (int v = 0; v < 256; v++)
                if (v % row.step == 0 || v % 16 == 0 || v % 16 == 15)
                    values[c].push_back(v);
        }
        int mismatches = 0;
        for (const int r : values[0])
            for (const int g : values[1])
                for (const int b : values[2]) {
                    const unsigned char rgb[3] = {static_cast<unsigned char>(r),
                                                  static_cast<unsigned char>(g),
                                                  static_cast<unsigned char>(b)};
                    if (map_nearest(map, rgb) != exhaustive_nearest(row.palette, rgb) &&
                        mismatches++ < 5)
                        ADD_FAILURE() << "colour " << r << ", " << g << ", " << b;
                }
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
