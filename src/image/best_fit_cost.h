// What drawing a pixel in one of the 16 colours costs, for each fitting method.
#pragma once

#include <cstdint>

#include "core/palettes.h"

struct lab_colour {
    double l, a, b;
};

// The ways of weighing a pixel drawn in a colour other than its own, under the names --fit
// knows them by.
enum class fit_method {
    perceptual,  // CIEDE2000 per pixel and each cell's average colour, graphic characters only
    exact,       // the squared CIE76 distance per pixel, every character
    font,        // as perceptual, with a font of 256 glyphs made for the picture
};

struct named_fit_method {
    const char *name;
    fit_method method;
};

// Entry 0 is the default.
extern const named_fit_method fit_methods[];
extern const int fit_method_count;

// CIE L*a*b* of a linear sRGB colour (0 ... 1 each). The white point is the matrix's white
// (the sum of each row), so that sRGB white is exactly L* 100, a* 0, b* 0.
lab_colour lab_of_linear(const double (&rgb)[3]);

// The CIEDE2000 colour difference of two colours.
double ciede2000(const lab_colour &x, const lab_colour &y);

// Costs are distances times fit_cost_units, rounded to whole numbers once, so that sums are
// exact and the same whatever the order they are added in.
constexpr int fit_cost_units = 64;

// The 16 costs of drawing a pixel of colour `pixel` in each of the colours `palette`.
void pixel_costs(fit_method method, const lab_colour &pixel, const lab_colour *palette,
                 std::int32_t *costs);
