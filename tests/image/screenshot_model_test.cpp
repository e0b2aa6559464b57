// The model a resized screenshot is read with: a cell's least-squares choice, which passes most
// glyphs over on a bound and keeps what it can from cell to cell, ranks the drawings exactly as
// drawing each one through the resampling and measuring it pixel by pixel does; and the box
// blur a dithered picture is compared in is the mean of each pixel's 3 x 3 neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/palettes.h"
#include "image/screen_match_model.h"

namespace {

using namespace resized_screen;

constexpr int rows = 3;
constexpr double factor = 1.5;

// The picture an estimate makes through the fitter's axes, pixel by pixel; plus a little
// deterministic noise when asked.
picture drawn_picture(const fitter &fit, const std::vector<unsigned char> &image, int width, int height, int noise)
{
    picture p{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
    unsigned seed = 12345;
    for (int py = 0; py < height; py++)
        for (int px = 0; px < width; px++)
            for (int k = 0; k < 3; k++) {
                double value = 0;
                for (int i = 0; i < fit.down.count[py]; i++)
                    for (int j = 0; j < fit.across.count[px]; j++)
                        value += fit.down.weights[fit.down.at[py] + i] * fit.across.weights[fit.across.at[px] + j] *
                                 fit.rgb[image[static_cast<std::size_t>(fit.down.first[py] + i) * fit.shape.width +
                                               fit.across.first[px] + j]][k];
                seed = seed * 1103515245 + 12345;
                const int wobble = noise > 0 ? static_cast<int>(seed >> 16) % (2 * noise + 1) - noise : 0;
                p.rgb[(static_cast<std::size_t>(py) * width + px) * 3 + k] =
                    static_cast<unsigned char>(std::clamp(static_cast<int>(std::lround(value)) + wobble, 0, 255));
            }
    return p;
}

struct drawing {
    double error;
    int code, colour;
};

// Every drawing of the cell (the background alone, then every shape in every other colour),
// each drawn into the estimate and measured over the picture pixels the cell reaches, best
// first.
std::vector<drawing> every_drawing(const fitter &fit, int column, int row, int set, int background)
{
    const geometry &g = fit.shape;
    const glyph_set &glyphs = fit.font->sets[set];
    const int x0 = g.left + column * cell_pixels, y0 = g.top + row * cell_pixels;
    int px_low, px_high, py_low, py_high;
    reach_of(fit.across, x0, cell_pixels, px_low, px_high);
    reach_of(fit.down, y0, cell_pixels, py_low, py_high);
    // each picture pixel as the estimate draws it with the cell in the background, and how much
    // of it the glyph's set pixels weigh
    std::vector<unsigned char> rest = fit.image;
    for (int y = 0; y < cell_pixels; y++)
        for (int x = 0; x < cell_pixels; x++)
            rest[static_cast<std::size_t>(y0 + y) * g.width + x0 + x] = static_cast<unsigned char>(background);
    // per picture pixel of the reach: the estimate there with the cell in the background, and
    // the weight of each of the cell's pixels
    struct reached {
        const unsigned char *pixel;
        double base[3];
        double cell[cell_pixels * cell_pixels];
    };
    std::vector<reached> reach;
    for (int py = py_low; py <= py_high; py++)
        for (int px = px_low; px <= px_high; px++) {
            if (fit.down.count[py] == 0 || fit.across.count[px] == 0)
                continue;
            reached at{pixel_at(*fit.source, px, py), {0, 0, 0}, {}};
            for (int i = 0; i < fit.down.count[py]; i++)
                for (int j = 0; j < fit.across.count[px]; j++) {
                    const int sy = fit.down.first[py] + i, sx = fit.across.first[px] + j;
                    const double w = fit.across.weight(px, sx) * fit.down.weight(py, sy);
                    for (int k = 0; k < 3; k++)
                        at.base[k] += w * fit.rgb[rest[static_cast<std::size_t>(sy) * g.width + sx]][k];
                    if (sx >= x0 && sx < x0 + cell_pixels && sy >= y0 && sy < y0 + cell_pixels)
                        at.cell[(sy - y0) * cell_pixels + sx - x0] += w;
                }
            reach.push_back(at);
        }
    std::vector<drawing> found;
    std::vector<double> glyph(reach.size());
    const auto measure = [&](int code, int colour) {
        double error = 0;
        for (std::size_t i = 0; i < reach.size(); i++)
            for (int k = 0; k < 3; k++) {
                const double model = reach[i].base[k] + glyph[i] * (fit.rgb[colour][k] - fit.rgb[background][k]);
                error += (reach[i].pixel[k] - model) * (reach[i].pixel[k] - model);
            }
        found.push_back({error, code, colour});
    };
    const auto weigh = [&](std::uint64_t mask) {
        for (std::size_t i = 0; i < reach.size(); i++) {
            glyph[i] = 0;
            for (int y = 0; y < cell_pixels; y++)
                for (int x = 0; x < cell_pixels; x++)
                    if ((mask >> (8 * y + 7 - x)) & 1)
                        glyph[i] += reach[i].cell[y * cell_pixels + x];
        }
    };
    weigh(0);
    measure(blank_code_of(glyphs), background);
    for (int code : glyphs.shapes) {
        weigh(glyphs.masks[code]);
        for (int colour = 0; colour < c64_colors; colour++)
            if (colour != background)
                measure(code, colour);
    }
    std::stable_sort(found.begin(), found.end(), [](const drawing &a, const drawing &b) { return a.error < b.error; });
    return found;
}

void expect_near_error(double got, double want, const std::string &what)
{
    EXPECT_NEAR(got, want, 1e-6 * (1 + want)) << what;
}

// A few rows of text (glyphs, blanks, a reversed space), resized by 1.5 and read by several
// resamplings on one fitter (its kept terms must follow the resampling), each cell chosen
// against two backgrounds, plainly and with runners-up.
TEST(ScreenshotModel, ChoiceRanksDrawingsAsDrawingThemDoes)
{
    const geometry shape{text_width, rows * cell_pixels, 0, 0, rows, -1};
    const int width = static_cast<int>(std::lround(shape.width * factor));
    const int height = static_cast<int>(std::lround(shape.height * factor));
    const picture_colours colours = palette_colours(0);
    // the screen: row 0 text, row 1 mostly blank with a few glyphs, row 2 blocks
    const int codes[rows][6] = {{8, 5, 12, 12, 15, 46}, {32, 32, 42, 32, 32, 32}, {160, 98, 233, 32, 81, 102}};
    std::vector<unsigned char> screen(static_cast<std::size_t>(shape.width) * shape.height, 6);
    const screen_font &font = screen_font_in_force();
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < text_columns; c++) {
            const int code = codes[r][c % 6];
            for (int y = 0; y < cell_pixels; y++)
                for (int x = 0; x < cell_pixels; x++)
                    if ((font.sets[0].bytes[code][y] >> (7 - x)) & 1)
                        screen[static_cast<std::size_t>(r * cell_pixels + y) * shape.width + c * cell_pixels + x] =
                            static_cast<unsigned char>(1 + (r + c) % 15);
        }
    const std::vector<unsigned char> flat(screen.size(), 6);
    fitter fit;
    for (int resampling : {bilinear_kernel, resampling_of(2, 1), resampling_of(1, 1, true)}) {
        const picture unseen{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
        make_fitter(fit, unseen, shape, colours, resampling, flat);  // for its axes
        const picture source = drawn_picture(fit, screen, width, height, 3);
        // the estimate: the screen with two cells wrong, so that residuals carry neighbours
        std::vector<unsigned char> estimate = screen;
        for (int x = 0; x < 2 * cell_pixels; x++)
            estimate[static_cast<std::size_t>(cell_pixels + 3) * shape.width + 7 * cell_pixels + x] = 2;
        make_fitter(fit, source, shape, colours, resampling, estimate);
        for (int background : {6, 0})
            for (const auto &[column, row] : {std::pair{0, 0}, {3, 1}, {7, 1}, {8, 1}, {20, 2}, {39, 2}}) {
                const std::vector<drawing> every = every_drawing(fit, column, row, 0, background);
                for (int keep : {0, cell_choice::most_runners}) {
                    const std::string what = "resampling " + std::to_string(resampling) + ", background " +
                                             std::to_string(background) + ", cell " + std::to_string(column) + "," +
                                             std::to_string(row) + ", runners " + std::to_string(keep);
                    cell_residual res;
                    residual_of(fit, column, row, res);
                    const cell_choice choice = choose_cell(fit, res, column, row, 0, background, keep);
                    EXPECT_EQ(choice.code, every[0].code) << what;
                    EXPECT_EQ(choice.colour, every[0].colour) << what;
                    expect_near_error(choice.error, every[0].error, what);
                    expect_near_error(choice.next, every[1].error, what);
                    ASSERT_EQ(choice.runners, keep) << what;
                    for (int i = 0; i < keep; i++) {
                        const auto same = std::find_if(every.begin(), every.end(), [&](const drawing &d) {
                            return d.code == choice.runner_code[i] && d.colour == choice.runner_colour[i];
                        });
                        ASSERT_NE(same, every.end()) << what;
                        expect_near_error(same->error, every[2 + static_cast<std::size_t>(i)].error, what);
                    }
                }
            }
    }
}

// The blur against the mean of the pixels around each one that lie in the picture, rounded
// half up, on sizes that reach every edge and every length of a row's inside.
TEST(ScreenshotModel, BoxBlurIsTheMeanOfTheNeighbours)
{
    for (const auto &[width, height] : {std::pair{1, 1}, {2, 1}, {1, 3}, {3, 2}, {6, 4}, {7, 3}, {17, 5}, {40, 3}}) {
        picture p{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
        for (std::size_t i = 0; i < p.rgb.size(); i++)
            p.rgb[i] = static_cast<unsigned char>((i * 97 + i / 7 * 31) % 256);
        const picture blurred = box_blurred(p);
        ASSERT_EQ(blurred.width, width);
        ASSERT_EQ(blurred.height, height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                for (int k = 0; k < 3; k++) {
                    int sum = 0, n = 0;
                    for (int yy = std::max(0, y - 1); yy <= std::min(height - 1, y + 1); yy++)
                        for (int xx = std::max(0, x - 1); xx <= std::min(width - 1, x + 1); xx++) {
                            sum += p.rgb[(static_cast<std::size_t>(yy) * width + xx) * 3 + k];
                            n++;
                        }
                    ASSERT_EQ(blurred.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + k], (sum + n / 2) / n)
                        << width << "x" << height << " at " << x << "," << y;
                }
    }
}

}  // namespace
