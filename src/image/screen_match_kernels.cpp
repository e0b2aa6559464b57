// The resampling kernels of the common tools and each axis's weights: for every picture pixel
// the source pixels it blends, and for every source pixel the picture pixels it reaches.
#include <algorithm>
#include <cmath>

#include "image/screen_match_model.h"

namespace resized_screen {

namespace {

constexpr double tie_margin = 0.03;    // a nearest-neighbour sample this near a pixel edge may
                                       // have gone either way: it is not compared

// The resampling kernels, in source pixels; each resampler normalises its weights.
double triangle(double x)
{
    x = std::fabs(x);
    return x < 1 ? 1 - x : 0;
}

// Cubic of the (B, C) family.
double cubic(double x, double b, double c)
{
    x = std::fabs(x);
    if (x < 1)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
    if (x < 2)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
                (8 * b + 24 * c)) / 6;
    return 0;
}

double catmull_rom(double x) { return cubic(x, 0, 0.5); }
double mitchell(double x) { return cubic(x, 1.0 / 3, 1.0 / 3); }
double b_spline(double x) { return cubic(x, 1, 0); }

double sinc(double x)
{
    if (x == 0)
        return 1;
    x *= 3.14159265358979323846;
    return std::sin(x) / x;
}

double lanczos3(double x) { return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0; }

struct kernel {
    double (*weight)(double);
    double support;
};

// Index 0 samples the nearest pixel (no weights: make_axis takes the pixel); the others blend.
constexpr kernel kernels[] = {
    {nullptr, 0.5}, {triangle, 1}, {catmull_rom, 2}, {mitchell, 2}, {b_spline, 2}, {lanczos3, 3},
};
static_assert(sizeof kernels / sizeof kernels[0] == kernel_count);

// The axis followed by a box of three picture pixels (two at the edges): each pixel's weights
// the mean of its own and its neighbours'.
axis_map box_axis(const axis_map &in)
{
    const int target = static_cast<int>(in.first.size());
    axis_map out;
    out.first.resize(target);
    out.count.resize(target);
    out.at.resize(target);
    out.reach_first = in.reach_first;
    out.reach_last = in.reach_last;
    std::fill(out.reach_first.begin(), out.reach_first.end(), target);
    std::fill(out.reach_last.begin(), out.reach_last.end(), -1);
    for (int p = 0; p < target; p++) {
        const int low = std::max(0, p - 1), high = std::min(target - 1, p + 1);
        int first = -1, last = -1;
        for (int q = low; q <= high; q++)
            if (in.count[q] > 0) {
                first = first < 0 ? in.first[q] : std::min(first, in.first[q]);
                last = std::max(last, in.first[q] + in.count[q] - 1);
            }
        out.at[p] = static_cast<int>(out.weights.size());
        out.first[p] = std::max(first, 0);
        out.count[p] = first < 0 ? 0 : last - first + 1;
        out.weights.resize(out.weights.size() + static_cast<std::size_t>(out.count[p]), 0.0);
        for (int q = low; q <= high; q++)
            for (int i = 0; i < in.count[q]; i++)
                out.weights[static_cast<std::size_t>(out.at[p] + in.first[q] + i - first)] +=
                    in.weights[static_cast<std::size_t>(in.at[q] + i)] / (high - low + 1);
    }
    return out;
}

}  // namespace

axis_map make_axis(int c64_source, int target, int resampling)
{
    axis_map axis;
    const int kernel_index = kernel_of(resampling), prescale = prescale_of(resampling);
    const kernel &k = kernels[kernel_index];
    // a screenshot drawn at a whole scale first is resampled from that: the weights over its
    // pixels, folded back onto the C64 pixels each repeats
    const int source = c64_source * prescale;
    const double step = static_cast<double>(source) / target;
    const double spread = std::max(step, 1.0);  // reductions widen the kernel
    const double support = k.support * spread;
    axis.first.resize(target);
    axis.count.resize(target);
    axis.at.resize(target);
    axis.reach_first.assign(c64_source, target);
    axis.reach_last.assign(c64_source, -1);
    for (int p = 0; p < target; p++) {
        const double centre = (p + 0.5) * step;
        axis.at[p] = static_cast<int>(axis.weights.size());
        if (kernel_index == nearest_kernel) {
            // in whole numbers: centre = (2p + 1) source / (2 target)
            const long long numerator = (2LL * p + 1) * source, denominator = 2LL * target;
            const int j = static_cast<int>(std::min<long long>(source - 1, numerator / denominator));
            const double fraction = static_cast<double>(numerator % denominator) / denominator;
            // An exact tie goes to the right, where both common resamplers put it, when the
            // step is exact in their 16.16 fixed point too; other near ties are left out.
            const bool exact_step = (static_cast<long long>(source) << 16) % target == 0;
            const bool tie = fraction == 0 ? !exact_step : fraction < tie_margin || fraction > 1 - tie_margin;
            axis.first[p] = j;
            axis.count[p] = tie ? 0 : 1;
            if (!tie)
                axis.weights.push_back(1);
        } else {
            const int low = std::max(0, static_cast<int>(centre - support + 0.5));
            const int high = std::min(source, static_cast<int>(centre + support + 0.5));
            double sum = 0;
            for (int j = low; j < high; j++)
                sum += k.weight((j - centre + 0.5) / spread);
            axis.first[p] = low / prescale;
            axis.count[p] = sum != 0 ? (high - 1) / prescale - low / prescale + 1 : 0;
            const std::size_t at = axis.weights.size();
            axis.weights.resize(at + static_cast<std::size_t>(axis.count[p]), 0.0);
            for (int j = low; j < high && sum != 0; j++)
                axis.weights[at + static_cast<std::size_t>(j / prescale - low / prescale)] +=
                    k.weight((j - centre + 0.5) / spread) / sum;
        }
    }
    if (blurred(resampling))
        axis = box_axis(axis);
    for (int p = 0; p < target; p++)
        for (int i = 0; i < axis.count[p]; i++) {
            const int j = axis.first[p] + i;
            axis.reach_first[j] = std::min(axis.reach_first[j], p);
            axis.reach_last[j] = std::max(axis.reach_last[j], p);
        }
    return axis;
}

void reach_of(const axis_map &axis, int first, int count, int &low, int &high)
{
    low = static_cast<int>(axis.first.size());
    high = -1;
    for (int j = first; j < first + count; j++) {
        low = std::min(low, axis.reach_first[j]);
        high = std::max(high, axis.reach_last[j]);
    }
}

}  // namespace resized_screen
