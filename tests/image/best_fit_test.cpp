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
#include "support/test_fonts.h"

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

bool glyph_bit(const unsigned char *font, int set, int code, int x, int y)
{
    return font[static_cast<std::size_t>(set * 2048 + code * 8 + y)] >> (7 - x) & 1;
}

// Of the target's font.
bool glyph_pixel(const fit_target &target, int set, int code, int x, int y)
{
    return glyph_bit(target.glyph_font, set, code, x, y);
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
            const int drawn = glyph_pixel(target, set, code, x, y) ? colour : background;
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
                        long long *sums =
                            glyph_pixel(target, set, code, x, y) ? set_pixels : clear_pixels;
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

bool blank_glyph(const fit_target &target, int set, int code)
{
    for (int y = 0; y < cell_side; y++)
        if (target.glyph_font[static_cast<std::size_t>(set * 2048 + code * 8 + y)] != 0)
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
            if (blank_glyph(target, set, code)) {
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

// The colour index of every pixel the screen draws, 320 x 8 rows, in the ROM font or the one
// the fit made.
std::vector<int> drawn_indices(const fitted_screen &screen)
{
    const unsigned char *font = screen.font.empty() ? chargen.data() : screen.font.data();
    std::vector<int> drawn;
    for (int y = 0; y < screen.rows * cell_side; y++)
        for (int x = 0; x < 40 * cell_side; x++) {
            const std::size_t cell = static_cast<std::size_t>(y / cell_side) * 40 + x / cell_side;
            const bool set =
                glyph_bit(font, screen.charset, screen.codes[cell], x % cell_side, y % cell_side);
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
            const fitted_screen screen = best_fit(uniform(320, 16, request.palette[k]), request, 2);
            const std::vector<int> drawn = drawn_indices(screen);
            EXPECT_EQ(std::count(drawn.begin(), drawn.end(), k), static_cast<long>(drawn.size()));
        }
}

struct look_case {
    const char *name;
    picture (*source)();
    double least, most;  // the screen's colourfulness over the picture's; a grey picture's
                         // screen has most 0: its own colourfulness stays under 8
    bool saturated_too;  // also in glyphor's own palette
};

picture muted_gradient()
{
    return gradient({96, 112, 150}, {176, 146, 112});
}

picture grey_gradient()
{
    return gradient({20, 20, 20}, {230, 230, 230});
}

const look_case look_cases[] = {
    {"PhotoLike", [] { return photo_like(320, 200); }, 0.6, 1.6, true},
    // A muted blue fading into a tan: the colours of a hazy sky and sand, nearer greys than
    // any palette colour, must not come back grey. (In glyphor's far more saturated palette
    // they do: the nearest mixes of its colours are lines across the sky.)
    {"MutedGradient", muted_gradient, 0.6, 1.6, false},
    {"GreyGradient", grey_gradient, 0, 0, true},
};

// Each picture in each palette keeps about its colourfulness (a grey one stays grey), and
// draws no letters, digits or punctuation.
TEST(PerceptualFit, KeepsTheColourfulnessAndDrawsNoLetters)
{
    for (const look_case &c : look_cases)
        for (const fit_request &request : perceptual_requests) {
            if (request.palette == cbmcolors && !c.saturated_too)
                continue;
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

// Whether a glyph is a line or a dash: its pixels all lie within three rows or three columns.
bool line_or_dash(const unsigned char *font, int set, int code)
{
    int rows = 0, columns = 0;
    for (int y = 0; y < cell_side; y++)
        for (int x = 0; x < cell_side; x++)
            if (glyph_bit(font, set, code, x, y)) {
                rows |= 1 << y;
                columns |= 1 << x;
            }
    return rows != 0 && (__builtin_popcount(rows) <= 3 || __builtin_popcount(columns) <= 3);
}

// A smooth sky or wall is drawn with flat cells, even mixes and the shapes between them, not
// with lines and dashes across it: in at most 1 % of its cells.
TEST(PerceptualFit, SmoothAreasHaveNoLinesOrDashes)
{
    for (picture (*source)() : {muted_gradient, grey_gradient})
        for (const fit_request &request : perceptual_requests) {
            const fitted_screen screen = best_fit(source(), request, 3);
            const long lines = std::count_if(screen.codes.begin(), screen.codes.end(), [&](int code) {
                return line_or_dash(chargen.data(), screen.charset, code);
            });
            EXPECT_LE(lines, static_cast<long>(screen.codes.size()) / 100)
                << (request.palette == cbmcolors ? "glyphor" : "colodore");
        }
}

// ---- the font in force ---------------------------------------------------------------------

// The ROM mirrored (test support), and with `mark` every glyph's top left pixel set besides,
// so that none is blank.
bytes test_font(bool mark)
{
    bytes font = mirrored_rom_font();
    for (std::size_t glyph = 0; mark && glyph < font.size(); glyph += cell_side)
        font[glyph] |= 0x80;
    return font;
}

// A fit after a font is loaded draws with its glyphs: the exact fit is the exhaustive optimum
// over them, and with no blank glyph at all, the cells beside the picture are still drawn in
// the background colour.
TEST(FitInTheFontInForce, ExactFitIsTheExhaustiveOptimumInThatFont)
{
    for (bool mark : {false, true}) {
        SCOPED_TRACE(mark ? "no blank glyph" : "mirrored");
        const bytes font = test_font(mark);
        fit_request request = exact;
        request.glyph_font = font.data();
        for (const picture &source : {photo_like(320, 16), photo_like(8, 200)}) {
            const fit_target target = scale_for_fit(source, request, 1);
            const fitted_screen screen = best_fit(source, request, 3);
            if (!mark) {
                expect_optimal(target, screen);
                continue;
            }
            // Every cell costs its least, and the cells beside the picture show the background.
            const exhaustive_result best = exhaustive_search(target);
            EXPECT_EQ(screen.error * fit_cost_units,
                      static_cast<double>(best.total(screen.charset, screen.background)));
            for (int r = 0; r < screen.rows; r++)
                for (int c = 0; c < 40; c++)
                    if (c < target.first_column || c >= target.first_column + target.columns) {
                        EXPECT_EQ(screen.colors[static_cast<std::size_t>(r) * 40 + c] & 15,
                                  screen.background);
                    }
        }
    }
}

// The perceptual fit leaves out the ROM's letters, digits and punctuation by their shapes,
// wherever a font puts them: here the checkerboard takes the place of the A, and the A that of
// the checkerboard.
TEST(FitInTheFontInForce, PerceptualFitLeavesOutLetterShapesWhereverTheyAre)
{
    std::vector<unsigned char> font(chargen.begin(), chargen.end());
    for (int y = 0; y < cell_side; y++)
        std::swap(font[static_cast<std::size_t>(1 * cell_side + y)],
                  font[static_cast<std::size_t>(102 * cell_side + y)]);
    picture checker{320, 16, {}};  // the ROM checkerboard in two palette colours
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 320; x++) {
            const unsigned char *rgb = palettes[measured_palette].rgb[glyph_bit(chargen.data(), 0, 102, x % 8, y % 8) ? 7 : 6];
            checker.rgb.insert(checker.rgb.end(), rgb, rgb + 3);
        }
    fit_request request{fit_method::perceptual, palettes[measured_palette].rgb};
    request.glyph_font = font.data();
    const fitted_screen screen = best_fit(checker, request, 2);
    EXPECT_EQ(std::count(screen.codes.begin(), screen.codes.end(), 102), 0);
    EXPECT_GT(std::count(screen.codes.begin(), screen.codes.end(), 1), 0);
}

// ---- --fit font ----------------------------------------------------------------------------

const fit_request font_fit{fit_method::font, palettes[measured_palette].rgb};

// A picture that is a screen in glyphs of no ROM (sixty drawn at random, in colours of the
// palette on a blue background) comes back exactly: the font holds its glyphs.
TEST(FontFit, ScreenInGlyphsOfItsOwnComesBackExactly)
{
    constexpr int rows = 3, glyphs = 60;
    const unsigned char (*palette)[3] = palettes[measured_palette].rgb;
    unsigned seed = 99;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    std::vector<std::array<unsigned char, 8>> drawn(glyphs);
    for (auto &rows_of : drawn)
        for (unsigned char &row : rows_of)
            row = static_cast<unsigned char>(next());
    picture source{320, rows * 8, {}};
    std::vector<int> want;
    std::vector<int> cell_glyph(40 * rows), cell_colour(40 * rows);
    for (int cell = 0; cell < 40 * rows; cell++) {
        cell_glyph[static_cast<std::size_t>(cell)] = static_cast<int>(next() % glyphs);
        cell_colour[static_cast<std::size_t>(cell)] = static_cast<int>(next() % 15) < 6 ? static_cast<int>(next() % 6) : 7 + static_cast<int>(next() % 9);
    }
    for (int y = 0; y < rows * 8; y++)
        for (int x = 0; x < 320; x++) {
            const int cell = y / 8 * 40 + x / 8;
            const auto &rows_of = drawn[static_cast<std::size_t>(cell_glyph[static_cast<std::size_t>(cell)])];
            const int k = rows_of[static_cast<std::size_t>(y % 8)] >> (7 - x % 8) & 1
                              ? cell_colour[static_cast<std::size_t>(cell)]
                              : 6;
            want.push_back(k);
            source.rgb.insert(source.rgb.end(), palette[k], palette[k] + 3);
        }
    const fitted_screen screen = best_fit(source, font_fit, 3);
    ASSERT_EQ(screen.font.size(), 2048u);
    EXPECT_EQ(screen.background, 6);
    EXPECT_EQ(drawn_indices(screen), want);
    EXPECT_EQ(screen.error, 0);
}

// How far a screen is from the picture of the target seen from a distance: the sum of Delta
// E*ab of the averages of every 4 x 4 pixels, in linear light.
double distant_error(const fit_target &target, const fitted_screen &screen)
{
    const std::vector<int> drawn = drawn_indices(screen);
    const int width = 320, block = 4;
    double sum = 0;
    for (int top = 0; top < target.rows * 8; top += block)
        for (int left = 0; left < width; left += block) {
            double want[3] = {0, 0, 0}, got[3] = {0, 0, 0};
            for (int y = top; y < top + block; y++)
                for (int x = left; x < left + block; x++)
                    for (int c = 0; c < 3; c++) {
                        want[c] += target.pixel_linear[static_cast<std::size_t>(y * width + x) * 3 + c] / (block * block);
                        got[c] += target.palette_linear[drawn[static_cast<std::size_t>(y * width + x)]][c] / (block * block);
                    }
            const lab_colour a = lab_of_linear(want), b = lab_of_linear(got);
            sum += std::sqrt((a.l - b.l) * (a.l - b.l) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
        }
    return sum;
}

// On a photo: one set of 2048 bytes whose space stays blank, nearer the photo seen from a
// distance than the fit in the ROM's glyphs; and (on a strip of it) the same font and screen
// from any number of threads.
TEST(FontFit, PhotoIsDrawnNearerInAFontOfItsOwn)
{
    const picture photo = photo_like(320, 64);
    const fitted_screen fitted = best_fit(photo, font_fit, 4);
    ASSERT_EQ(fitted.font.size(), 2048u);
    EXPECT_EQ(fitted.charset, 0);
    EXPECT_EQ(std::vector<unsigned char>(fitted.font.begin() + 32 * 8, fitted.font.begin() + 33 * 8),
              std::vector<unsigned char>(8, 0));
    const fit_request rom{fit_method::perceptual, palettes[measured_palette].rgb};
    const fit_target target = scale_for_fit(photo, rom, 2);
    EXPECT_LT(distant_error(target, fitted), 0.9 * distant_error(target, best_fit(photo, rom, 2)));

    const picture strip = photo_like(320, 16);
    const fitted_screen one = best_fit(strip, font_fit, 1);
    const fitted_screen many = best_fit(strip, font_fit, 7);
    EXPECT_EQ(many.font, one.font);
    EXPECT_EQ(many.codes, one.codes);
    EXPECT_EQ(many.colors, one.colors);
}

// ---- the scaling -------------------------------------------------------------------------

struct geometry_case {
    int width, height;
    int rows, columns, first_column;
};

// Without --crop, as much as the aspect ratio gives; with it, always the whole screen.
TEST(BestFitScale, FillsTheWidthOrTheHeightKeepingTheAspect)
{
    fit_request cropped = exact;
    cropped.crop = true;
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
        const fit_target filled = scale_for_fit(uniform(c.width, c.height, cbmcolors[3]), cropped, 2);
        EXPECT_EQ(filled.rows, 25);
        EXPECT_EQ(filled.columns, 40);
        EXPECT_EQ(filled.first_column, 0);
        EXPECT_EQ(filled.costs.size(), 1000u * 64 * 16);
    }
}

// --crop cuts the longer side evenly: of a picture twice as wide as the screen's aspect, or
// twice as high, blue in the middle and red in the outer parts that are cut off, only the
// blue is shown.
TEST(BestFitScale, CropCutsTheLongerSideEvenly)
{
    fit_request cropped = exact;
    cropped.crop = true;
    const struct {
        int width, height;
    } sizes[] = {{640, 200}, {641, 200}, {320, 400}, {320, 401}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        picture p{size.width, size.height, {}};
        const bool wide = size.width > size.height;
        const int along = wide ? size.width : size.height;
        const int kept = wide ? 320 : 200;  // the screen's share of the longer side
        for (int y = 0; y < size.height; y++)
            for (int x = 0; x < size.width; x++) {
                const int at = wide ? x : y;
                const bool cut = at < (along - kept) / 2 || at >= (along - kept) / 2 + kept;
                const unsigned char *rgb = cbmcolors[cut ? 2 : 6];
                p.rgb.insert(p.rgb.end(), rgb, rgb + 3);
            }
        const std::vector<int> drawn = drawn_indices(best_fit(p, cropped, 2));
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 6), 64000);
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
