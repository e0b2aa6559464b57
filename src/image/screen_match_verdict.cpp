// The verdicts on a resized screenshot's cell: its error as the estimate draws it (the
// overshoot a sharp kernel clips allowed for), whether it fits, and whether its best drawing
// stands clear of the next.
#include <algorithm>
#include <cmath>

#include "image/screen_match_model.h"

namespace resized_screen {

namespace {

constexpr double noisy_excess = 3;          // see fits()
constexpr double distinct_margin = 48;      // squared error between the best and the next
                                            // drawing of a cell that tells them apart

// The squared error of the cell as the estimate draws it, over the picture pixels it reaches,
// with every value of the model limited to 0-255 as the resamplers store them: a sharp
// kernel overshoots at hard edges, and what it lost there is no error of the cell.
double clamped_error(const fitter &fit, int column, int row, bool across_first)
{
    const geometry &g = fit.shape;
    const axis_map &ax = fit.across, &ay = fit.down;
    int px_low, px_high, py_low, py_high;
    reach_of(ax, g.left + column * cell_pixels, cell_pixels, px_low, px_high);
    reach_of(ay, g.top + row * cell_pixels, cell_pixels, py_low, py_high);
    // the first pass over every source line the second reads
    const axis_map &one = across_first ? ax : ay, &two = across_first ? ay : ax;
    const int low_one = across_first ? px_low : py_low, high_one = across_first ? px_high : py_high;
    const int low_two = across_first ? py_low : px_low, high_two = across_first ? py_high : px_high;
    int line_low = across_first ? g.height : g.width, line_high = -1;
    for (int q = low_two; q <= high_two; q++)
        if (two.count[q] > 0) {
            line_low = std::min(line_low, two.first[q]);
            line_high = std::max(line_high, two.first[q] + two.count[q] - 1);
        }
    if (line_high < 0)
        return 0;
    const int span = high_one - low_one + 1;
    std::vector<double> pass(static_cast<std::size_t>(line_high - line_low + 1) * span * 3, 0.0);
    for (int line = line_low; line <= line_high; line++)
        for (int q = low_one; q <= high_one; q++) {
            double *out = &pass[(static_cast<std::size_t>(line - line_low) * span + q - low_one) * 3];
            for (int i = 0; i < one.count[q]; i++) {
                const int along = one.first[q] + i;
                const int x = across_first ? along : line, y = across_first ? line : along;
                const double *c = fit.rgb[fit.image[static_cast<std::size_t>(y) * g.width + x]];
                for (int k = 0; k < 3; k++)
                    out[k] += one.weights[one.at[q] + i] * c[k];
            }
            for (int k = 0; k < 3; k++)
                out[k] = std::clamp(std::round(out[k]), 0.0, 255.0);
        }
    double error = 0;
    for (int py = py_low; py <= py_high; py++)
        for (int px = px_low; px <= px_high; px++) {
            if (ay.count[py] == 0 || ax.count[px] == 0)
                continue;
            const int q = across_first ? py : px, along = across_first ? px : py;
            double model[3] = {0, 0, 0};
            for (int i = 0; i < two.count[q]; i++) {
                const double *in = &pass[(static_cast<std::size_t>(two.first[q] + i - line_low) * span + along - low_one) * 3];
                for (int k = 0; k < 3; k++)
                    model[k] += two.weights[two.at[q] + i] * in[k];
            }
            for (double &value : model)
                value = std::clamp(value, 0.0, 255.0);
            error += squared(pixel_at(*fit.source, px, py), model);
        }
    return error;
}

}  // namespace

double least_error(const fitter &fit, const cell_choice &choice, int column, int row)
{
    const double allowed = fit.tolerance * static_cast<double>(choice.samples);
    if (choice.error <= allowed)
        return choice.error;
    return std::min({choice.error, clamped_error(fit, column, row, true), clamped_error(fit, column, row, false)});
}

bool fits(const fitter &fit, const cell_choice &choice, int column, int row)
{
    if (choice.samples <= 0)
        return false;
    const double error = least_error(fit, choice, column, row), allowed = fit.tolerance * choice.samples;
    // a dithered picture's noise is uneven (heavier on white text): there a drawing that errs a
    // few times over the tolerance still fits when no other comes near it
    const bool noisy = fit.tolerance > fit_tolerance;
    return error <= allowed || (noisy && error <= noisy_excess * allowed && choice.next >= noisy_excess * error);
}

bool distinct(const cell_choice &choice)
{
    return choice.next - choice.error >= distinct_margin;
}

}  // namespace resized_screen
