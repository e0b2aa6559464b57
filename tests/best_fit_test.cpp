// The best fit against references of the test's own: the scaling against a plain area average
// worked out pixel pair by pixel pair, and the search against an exhaustive one that draws
// every code in every colour on every background in both sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "core/font.h"
#include "core/palettes.h"
#include "gif/gif.h"
#include "image/best_fit.h"
#include "support/photo.h"

namespace {

constexpr int cell_side = 8;
constexpr int colours = 16;
const fit_request exact{fit_method::exact, cbmcolors};
const fit_request exact_measured{fit_method::exact, palettes[measured_palette].rgb};

picture uniform(int width, int height, const unsigned char (&rgb)[3])
{
    picture p{width, height, {}};
    for (int i = 0; i < width * height; i++)
        p.rgb.insert(p.rgb.end(), rgb, rgb + 3);
    return p;
}

// ---- the exhaustive search ---------------------------------------------------------------

bool glyph_pixel(int set, int code, int x, int y)
{
    return chargen[static_cast<std::size_t>(set * 2048 + code * 8 + y)] >> (7 - x) & 1;
}

// What drawing `code` in `colour` on `background` costs in cell (row, column) of the target.
long long cell_cost(const fit_target &target, int cell, int set, int code, int colour,
                    int background)
{
    const int width = target.columns * cell_side;
    const int top = cell / target.columns * cell_side, left = cell % target.columns * cell_side;
    long long sum = 0;
    for (int y = 0; y < cell_side; y++)
        for (int x = 0; x < cell_side; x++) {
            const int drawn = glyph_pixel(set, code, x, y) ? colour : background;
            sum += target.costs[((top + y) * width + left + x) * colours + drawn];
        }
    return sum;
}

// least[set][background][cell]: the least cost of the cell over all codes and colours.
struct exhaustive_result {
    std::vector<long long> least[2][colours];
    long long total(int set, int background) const
    {
        long long sum = 0;
        for (long long cost : least[set][background])
            sum += cost;
        return sum;
    }
};

// Every code in every colour on every background. The pixels a code sets cost the same in a
// colour whatever the background, so each is summed once per code and colour.
exhaustive_result exhaustive_search(const fit_target &target)
{
    exhaustive_result result;
    const int cells = target.rows * target.columns;
    const int width = target.columns * cell_side;
    for (int set = 0; set < 2; set++)
        for (int background = 0; background < colours; background++)
            result.least[set][background].assign(static_cast<std::size_t>(cells), LLONG_MAX);
    for (int cell = 0; cell < cells; cell++) {
        const int top = cell / target.columns * cell_side;
        const int left = cell % target.columns * cell_side;
        for (int set = 0; set < 2; set++)
            for (int code = 0; code < 256; code++) {
                long long set_pixels[colours] = {}, clear_pixels[colours] = {};
                for (int y = 0; y < cell_side; y++)
                    for (int x = 0; x < cell_side; x++) {
                        const std::int32_t *cost =
                            &target.costs[((top + y) * width + left + x) * colours];
                        long long *sums = glyph_pixel(set, code, x, y) ? set_pixels : clear_pixels;
                        for (int k = 0; k < colours; k++)
                            sums[k] += cost[k];
                    }
                for (int background = 0; background < colours; background++)
                    for (int colour = 0; colour < colours; colour++) {
                        long long &least = result.least[set][background][cell];
                        least = std::min(least, set_pixels[colour] + clear_pixels[background]);
                    }
            }
    }
    return result;
}

bool blank_glyph(int set, int code)
{
    for (int y = 0; y < cell_side; y++)
        if (chargen[static_cast<std::size_t>(set * 2048 + code * 8 + y)] != 0)
            return false;
    return true;
}

// The screen is the exhaustive optimum: its background and set have the least total (the
// first in set, then background order on ties), every cell inside the picture costs its least,
// the cells beside it are blank, and a blank cell keeps the colour to its left (14 at the
// start of a row).
void expect_optimal(const fit_target &target, const fitted_screen &screen)
{
    const exhaustive_result best = exhaustive_search(target);
    int set = 0, background = 0;
    for (int s = 0; s < 2; s++)
        for (int b = 0; b < colours; b++)
            if (best.total(s, b) < best.total(set, background)) {
                set = s;
                background = b;
            }
    ASSERT_EQ(screen.rows, target.rows);
    ASSERT_EQ(screen.codes.size(), 40u * target.rows);
    ASSERT_EQ(screen.colors.size(), 40u * target.rows);
    EXPECT_EQ(screen.charset, set);
    EXPECT_EQ(screen.background, background);
    EXPECT_EQ(screen.error * fit_cost_units, static_cast<double>(best.total(set, background)));

    for (int r = 0; r < target.rows; r++) {
        int left_colour = 14;
        for (int c = 0; c < 40; c++) {
            SCOPED_TRACE("cell " + std::to_string(r) + "," + std::to_string(c));
            const std::size_t at = static_cast<std::size_t>(r) * 40 + c;
            const int code = screen.codes[at], colour = screen.colors[at];
            const int inside = c - target.first_column;
            if (inside < 0 || inside >= target.columns) {
                EXPECT_EQ(code, 32);
            } else {
                const int cell = r * target.columns + inside;
                EXPECT_EQ(cell_cost(target, cell, set, code, colour, background),
                          best.least[set][background][static_cast<std::size_t>(cell)]);
            }
            if (blank_glyph(set, code)) {
                EXPECT_EQ(colour, left_colour);
            }
            left_colour = colour;
        }
    }
}

// Costs of no picture: pseudo-random, and with many ties when `spread` is small.
fit_target random_target(int rows, int columns, int first_column, int spread, unsigned seed)
{
    fit_target target;
    target.rows = rows;
    target.first_column = first_column;
    target.columns = columns;
    target.costs.resize(static_cast<std::size_t>(rows) * columns * 64 * colours);
    for (auto &cost : target.costs) {
        seed = seed * 1103515245u + 12345u;
        cost = static_cast<std::int32_t>((seed >> 8) % static_cast<unsigned>(spread));
    }
    return target;
}

struct search_case {
    const char *name;
    fit_target (*target)();
};

const search_case search_cases[] = {
    // Costs with no structure find errors in the sums over glyph halves and complements.
    {"RandomCosts", [] { return random_target(2, 3, 5, 1 << 20, 7); }},
    {"ManyTies", [] { return random_target(1, 4, 0, 3, 11); }},
    // A full-width row of a photo, and a tall picture one cell wide with blank sides.
    {"PhotoRows", [] { return scale_for_fit(photo_like(320, 16), exact, 1); }},
    {"TallPictureWithSides", [] { return scale_for_fit(photo_like(8, 200), exact, 1); }},
    // Exactly the palette's colours: the optimum costs nothing, and blank cells abound.
    {"PaletteColour", [] { return scale_for_fit(uniform(320, 8, cbmcolors[7]), exact, 1); }},
};

void PrintTo(const search_case &c, std::ostream *out)
{
    *out << c.name;
}

class BestFitSearch : public testing::TestWithParam<search_case> {};

TEST_P(BestFitSearch, EqualsTheExhaustiveSearch)
{
    const fit_target target = GetParam().target();
    expect_optimal(target, fit_screen(target, 3));
}

INSTANTIATE_TEST_SUITE_P(Targets, BestFitSearch, testing::ValuesIn(search_cases),
                         [](const testing::TestParamInfo<search_case> &info) {
                             return std::string(info.param.name);
                         });

// A photo-like picture of six rows, fitted exactly in glyphor's palette and in the measured
// one: the search on the scaled picture, and the screen is the optimum of the exhaustive search
// whatever the number of threads.
TEST(BestFit, ExactFitIsTheExhaustiveOptimumInEitherPaletteOnAnyNumberOfThreads)
{
    const picture photo = photo_like(640, 96);
    for (const fit_request &request : {exact, exact_measured}) {
        SCOPED_TRACE(request.palette == cbmcolors ? "glyphor" : "colodore");
        const fitted_screen one = best_fit(photo, request, 1);
        expect_optimal(scale_for_fit(photo, request, 1), one);
        for (int threads : {2, 5, 16}) {
            const fitted_screen many = best_fit(photo, request, threads);
            EXPECT_EQ(many.codes, one.codes) << threads;
            EXPECT_EQ(many.colors, one.colors) << threads;
            EXPECT_EQ(many.error, one.error) << threads;
            EXPECT_EQ(scale_for_fit(photo, request, threads).costs,
                      scale_for_fit(photo, request, 1).costs) << threads;
        }
    }
}

// A picture of one palette colour: a blank screen on that colour, whichever ties the search
// meets on the way (code 160 in the colour on an earlier background draws the same pixels).
TEST(BestFit, PictureOfOneColourIsItsBackgroundOrReverseSpaces)
{
    for (int k : {0, 1, 6}) {
        SCOPED_TRACE(k);
        const fitted_screen screen = best_fit(uniform(64, 40, cbmcolors[k]), exact, 2);
        EXPECT_EQ(screen.error, 0);
        EXPECT_EQ(screen.charset, 0);
        EXPECT_EQ(screen.background, 0);
        EXPECT_EQ(screen.codes, std::vector<unsigned char>(screen.codes.size(), k == 0 ? 32 : 160));
    }
}

TEST(BestFit, PictureWithoutPixelsGivesNoRows)
{
    EXPECT_EQ(best_fit(picture{0, 5, {}}, {}, 2).rows, 0);
    EXPECT_EQ(best_fit(picture{5, 0, {}}, {}, 2).rows, 0);
}

// ---- the perceptual fit ------------------------------------------------------------------

// The colour index of every pixel the screen draws, 320 x 8 rows.
std::vector<int> drawn_indices(const fitted_screen &screen)
{
    std::vector<int> drawn;
    for (int y = 0; y < screen.rows * cell_side; y++)
        for (int x = 0; x < 40 * cell_side; x++) {
            const std::size_t cell = static_cast<std::size_t>(y / cell_side) * 40 + x / cell_side;
            const bool set =
                glyph_pixel(screen.charset, screen.codes[cell], x % cell_side, y % cell_side);
            drawn.push_back(set ? screen.colors[cell] & 15 : screen.background);
        }
    return drawn;
}

// Hasler and Suesstrunk's colourfulness of `count` colours, red, green, blue each.
template <typename Colour>
double colourfulness(std::size_t count, const Colour &colour_of)
{
    double sum_rg = 0, sum_yb = 0, square_rg = 0, square_yb = 0;
    for (std::size_t i = 0; i < count; i++) {
        const unsigned char *rgb = colour_of(i);
        const double rg = rgb[0] - rgb[1], yb = 0.5 * (rgb[0] + rgb[1]) - rgb[2];
        sum_rg += rg;
        sum_yb += yb;
        square_rg += rg * rg;
        square_yb += yb * yb;
    }
    const double n = static_cast<double>(count);
    const double mean_rg = sum_rg / n, mean_yb = sum_yb / n;
    const double spread =
        std::sqrt(square_rg / n - mean_rg * mean_rg + square_yb / n - mean_yb * mean_yb);
    return spread + 0.3 * std::hypot(mean_rg, mean_yb);
}

double picture_colourfulness(const picture &p)
{
    return colourfulness(static_cast<std::size_t>(p.width) * p.height,
                         [&](std::size_t i) { return &p.rgb[i * 3]; });
}

double screen_colourfulness(const fitted_screen &screen, const unsigned char (*palette)[3])
{
    const std::vector<int> drawn = drawn_indices(screen);
    return colourfulness(drawn.size(), [&](std::size_t i) { return palette[drawn[i]]; });
}

// From `from` at the left to `to` at the right, with a little grain, as a photo's sky or wall.
picture gradient(const unsigned char (&from)[3], const unsigned char (&to)[3])
{
    picture p{320, 200, {}};
    unsigned seed = 5;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            for (int c = 0; c < 3; c++) {
                seed = seed * 1103515245u + 12345u;
                const int grain = static_cast<int>(seed >> 16) % 9 - 4;
                const int value = from[c] + (to[c] - from[c]) * x / (p.width - 1) + grain;
                p.rgb.push_back(static_cast<unsigned char>(std::clamp(value, 0, 255)));
            }
    return p;
}

const fit_request perceptual_requests[] = {
    {fit_method::perceptual, palettes[measured_palette].rgb},
    {fit_method::perceptual, cbmcolors},
};

// An area of one colour of the palette is drawn in that colour alone, whichever it is.
TEST(PerceptualFit, AreaOfOnePaletteColourComesBackInThatColour)
{
    for (const fit_request &request : perceptual_requests)
        for (int k = 0; k < colours; k++) {
            SCOPED_TRACE(k);
            const fitted_screen screen = best_fit(uniform(64, 40, request.palette[k]), request, 2);
            const std::vector<int> drawn = drawn_indices(screen);
            EXPECT_EQ(std::count(drawn.begin(), drawn.end(), k), static_cast<long>(drawn.size()));
        }
}

struct look_case {
    const char *name;
    picture (*source)();
    double least, most;  // the screen's colourfulness over the picture's; a grey picture's
                         // screen has most 0: its own colourfulness stays under 8
};

const look_case look_cases[] = {
    {"PhotoLike", [] { return photo_like(320, 200); }, 0.6, 1.6},
    // A muted blue fading into a tan: the colours of a hazy sky and sand, nearer greys than
    // any palette colour, must not come back grey.
    {"MutedGradient", [] { return gradient({96, 112, 150}, {176, 146, 112}); }, 0.6, 1.6},
    {"GreyGradient", [] { return gradient({20, 20, 20}, {230, 230, 230}); }, 0, 0},
};

// Each picture in each palette keeps about its colourfulness (a grey one stays grey), and
// draws no letters, digits or punctuation.
TEST(PerceptualFit, KeepsTheColourfulnessAndDrawsNoLetters)
{
    for (const look_case &c : look_cases)
        for (const fit_request &request : perceptual_requests) {
            SCOPED_TRACE(std::string(c.name) +
                         (request.palette == cbmcolors ? " glyphor" : " colodore"));
            const picture source = c.source();
            const fitted_screen screen = best_fit(source, request, 3);
            const double drawn = screen_colourfulness(screen, request.palette);
            if (c.most == 0) {
                EXPECT_LT(drawn, 8);
            } else {
                const double ratio = drawn / picture_colourfulness(source);
                EXPECT_GE(ratio, c.least);
                EXPECT_LE(ratio, c.most);
            }
            const long letters =
                std::count_if(screen.codes.begin(), screen.codes.end(),
                              [](unsigned char code) { return code < 64 && code != 32; });
            EXPECT_LE(letters, static_cast<long>(screen.codes.size()) * 3 / 100);
        }
}

// ---- the scaling -------------------------------------------------------------------------

struct geometry_case {
    int width, height;
    int rows, columns, first_column;
};

TEST(BestFitScale, FillsTheWidthOrTheHeightKeepingTheAspect)
{
    const geometry_case cases[] = {
        {320, 200, 25, 40, 0},   // a C64 screen
        {192, 108, 23, 40, 0},   // 22.5 rows, rounded up
        {1000, 30, 1, 40, 0},    // 1.2 rows
        {1000, 1, 1, 40, 0},     // never fewer than one row
        {328, 200, 24, 40, 0},   // 24.4 rows, rounded down
        {320, 210, 25, 38, 1},   // 26.25 rows: as high as the screen, 38.1 cells wide
        {1000, 1000, 25, 25, 7}, // square
        {8, 200, 25, 1, 19},     // never narrower than one cell
        {1, 100000, 25, 1, 19},
    };
    for (const geometry_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const fit_target target = scale_for_fit(uniform(c.width, c.height, cbmcolors[3]), exact, 2);
        EXPECT_EQ(target.rows, c.rows);
        EXPECT_EQ(target.columns, c.columns);
        EXPECT_EQ(target.first_column, c.first_column);
        EXPECT_EQ(target.costs.size(), static_cast<std::size_t>(c.rows) * c.columns * 64 * 16);
    }
}

double linear_light(unsigned char value)
{
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

struct lab {
    double l, a, b;
};

// CIE L*a*b* with the D65 white point.
lab lab_of(const double (&linear)[3])
{
    const double x = 0.4124564 * linear[0] + 0.3575761 * linear[1] + 0.1804375 * linear[2];
    const double y = 0.2126729 * linear[0] + 0.7151522 * linear[1] + 0.0721750 * linear[2];
    const double z = 0.0193339 * linear[0] + 0.1191920 * linear[1] + 0.9503041 * linear[2];
    const auto f = [](double t) {
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// The share of source pixel j (of `source`) in target pixel i (of `target`) along one axis.
double overlap(int j, int i, int source, int target)
{
    const double scale = static_cast<double>(source) / target;
    const double low = std::max<double>(j, i * scale), high = std::min<double>(j + 1, (i + 1) * scale);
    return high > low ? (high - low) / scale : 0;
}

// Every scaled pixel's cost in every colour is the squared distance between the area average
// of its source pixels in linear light and the colour, in 1/64 units.
TEST(BestFitScale, CostsAreDistancesOfTheLinearAreaAverage)
{
    picture checker{640, 16, {}};  // black and white columns: linear grey 0.5, not sRGB 128
    for (int i = 0; i < 640 * 16; i++)
        for (int c = 0; c < 3; c++)
            checker.rgb.push_back(i % 2 ? 255 : 0);
    const picture pictures[] = {checker, photo_like(48, 30), photo_like(100, 70), photo_like(3, 40)};
    for (const fit_request &request : {exact, exact_measured}) {
        for (const picture &source : pictures) {
            SCOPED_TRACE(std::to_string(source.width) + "x" + std::to_string(source.height));
            lab palette[colours];
            for (int k = 0; k < colours; k++) {
                const double linear[3] = {linear_light(request.palette[k][0]),
                                          linear_light(request.palette[k][1]),
                                          linear_light(request.palette[k][2])};
                palette[k] = lab_of(linear);
            }
            const fit_target target = scale_for_fit(source, request, 2);
            const int width = target.columns * 8, height = target.rows * 8;
            int mismatches = 0;
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width; x++) {
                    double linear[3] = {0, 0, 0};
                    const double sx = static_cast<double>(source.width) / width,
                                 sy = static_cast<double>(source.height) / height;
                    const int left = static_cast<int>(x * sx), right = std::min(source.width - 1, static_cast<int>((x + 1) * sx));
                    const int top = static_cast<int>(y * sy), bottom = std::min(source.height - 1, static_cast<int>((y + 1) * sy));
                    for (int j = top; j <= bottom; j++)
                        for (int i = left; i <= right; i++) {
                            const double share = overlap(i, x, source.width, width) *
                                                 overlap(j, y, source.height, height);
                            for (int c = 0; c < 3 && share > 0; c++)
                                linear[c] += share * linear_light(source.rgb[(j * source.width + i) * 3 + c]);
                        }
                    const lab want = lab_of(linear);
                    for (int k = 0; k < colours; k++) {
                        const double dl = want.l - palette[k].l, da = want.a - palette[k].a,
                                     db = want.b - palette[k].b;
                        const double expected = (dl * dl + da * da + db * db) * fit_cost_units;
                        const double got = target.costs[(static_cast<std::size_t>(y) * width + x) * 16 + k];
                        if (std::fabs(got - expected) > 1 + expected * 1e-6 && mismatches++ < 5)
                            ADD_FAILURE() << "pixel " << x << "," << y << " colour " << k << ": "
                                          << got << " instead of " << expected;
                    }
                }
        }
    }
}

}  // namespace
