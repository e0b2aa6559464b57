// The best fit's first step: the picture area-averaged in linear light onto the screen's
// pixels, and each pixel's cost in every colour of the palette fitted against.
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "core/palettes.h"
#include "core/store.h"
#include "image/best_fit.h"
#include "image/best_fit_cost.h"
#include "image/fit_workers.h"

namespace {

constexpr int cell_pixels = 8;
constexpr int channels = 3;  // red, green, blue

double linear_of_srgb(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// sRGB byte to linear light, 0 ... 1.
const std::array<double, 256> &linear_table()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; i++)
            t[i] = linear_of_srgb(i / 255.0);
        return t;
    }();
    return table;
}

std::array<lab_colour, c64_colors> palette_lab(const unsigned char (*palette)[channels])
{
    std::array<lab_colour, c64_colors> lab{};
    for (int k = 0; k < c64_colors; k++) {
        double rgb[channels];
        for (int c = 0; c < channels; c++)
            rgb[c] = linear_table()[palette[k][c]];
        lab[k] = lab_of_linear(rgb);
    }
    return lab;
}

// One axis of the area average. Measured in 1/target of a source pixel, source pixel j covers
// [j * target, (j + 1) * target) and target pixel i covers [i * source, (i + 1) * source): the
// overlaps are whole numbers, and only the first and last source pixel of a span is partly in.
struct axis_span {
    int first, last;           // source pixels of the span
    double first_weight;       // their shares of the target pixel; the ones between have
    double last_weight;        // `inner_weight` each
};

struct axis_weights {
    std::vector<axis_span> spans;  // one per target pixel
    double inner_weight;
};

// The source pixels [offset, offset + source) onto `target` pixels.
axis_weights weights_for(int offset, int source, int target)
{
    axis_weights axis{{}, static_cast<double>(target) / source};
    axis.spans.reserve(static_cast<std::size_t>(target));
    const long long s = source, t = target;
    for (long long i = 0; i < t; i++) {
        const long long low = i * s, high = (i + 1) * s;
        const long long first = low / t, last = (high - 1) / t;
        const auto overlap = [&](long long j) {
            const long long begin = j * t > low ? j * t : low;
            const long long end = (j + 1) * t < high ? (j + 1) * t : high;
            return static_cast<double>(end - begin) / static_cast<double>(s);
        };
        axis.spans.push_back({static_cast<int>(first) + offset, static_cast<int>(last) + offset,
                              overlap(first), overlap(last)});
    }
    return axis;
}

// The part of the picture the screen shows: all of it, or with `crop` as much as fills 40 x 25
// cells, the longer side cut evenly (to whole pixels, the odd one on the right or at the foot).
struct source_window {
    int left = 0, top = 0, width = 0, height = 0;
};

source_window window_for(int width, int height, bool crop)
{
    source_window window{0, 0, width, height};
    if (!crop)
        return window;
    const long long w = width, h = height;
    const long long screen_w = screen_columns * cell_pixels, screen_h = screen_rows * cell_pixels;
    if (w * screen_h > h * screen_w) {
        const long long kept = (2 * h * screen_w + screen_h) / (2 * screen_h);
        window.width = kept > 0 ? static_cast<int>(kept) : 1;
        window.left = (width - window.width) / 2;
    } else {
        const long long kept = (2 * w * screen_h + screen_w) / (2 * screen_w);
        window.height = kept > 0 ? static_cast<int>(kept) : 1;
        window.top = (height - window.height) / 2;
    }
    return window;
}

// Where the picture lies on the screen: as wide as the screen and as many whole rows as its
// aspect gives, or, when that is more than 25 rows, 25 rows high and as many whole cells wide,
// centred (the cells beside it stay blank).
fit_target geometry_for(int width, int height)
{
    fit_target target;
    const long long w = width, h = height;
    const long long rows = (2 * screen_columns * h + w) / (2 * w);  // rounded to the nearest
    if (rows <= screen_rows) {
        target.rows = rows > 0 ? static_cast<int>(rows) : 1;
        target.columns = screen_columns;
        return target;
    }
    const long long columns = (2 * screen_rows * w + h) / (2 * h);
    target.rows = screen_rows;
    target.columns = columns > 0 ? static_cast<int>(columns) : 1;
    target.first_column = (screen_columns - target.columns) / 2;
    return target;
}

// Adds `weight` times the horizontal area average of source row y to `sums` (one target row).
void add_source_row(const picture &source, int y, const axis_weights &across, double weight,
                    std::vector<double> &sums)
{
    const std::array<double, 256> &linear = linear_table();
    const unsigned char *row =
        source.rgb.data() + static_cast<std::size_t>(y) * source.width * channels;
    double *sum = sums.data();
    for (const axis_span &span : across.spans) {
        const unsigned char *first = row + static_cast<std::size_t>(span.first) * channels;
        const unsigned char *last = row + static_cast<std::size_t>(span.last) * channels;
        double inner[channels] = {0, 0, 0};
        for (const unsigned char *pixel = first + channels; pixel < last; pixel += channels)
            for (int c = 0; c < channels; c++)
                inner[c] += linear[pixel[c]];
        for (int c = 0; c < channels; c++) {
            double value = span.first_weight * linear[first[c]];
            if (last != first)
                value += span.last_weight * linear[last[c]] + across.inner_weight * inner[c];
            *sum++ += weight * value;
        }
    }
}

}  // namespace

fit_target scale_for_fit(const picture &source, const fit_request &request, int threads)
{
    assert(source.width > 0 && source.height > 0 &&
           source.rgb.size() >= static_cast<std::size_t>(source.width) * source.height * channels);
    const source_window window = window_for(source.width, source.height, request.crop);
    fit_target target;
    if (request.crop) {
        target.rows = screen_rows;
        target.columns = screen_columns;
    } else {
        target = geometry_for(source.width, source.height);
    }
    const int width = target.columns * cell_pixels;
    const int height = target.rows * cell_pixels;
    const axis_weights across = weights_for(window.left, window.width, width);
    const axis_weights down = weights_for(window.top, window.height, height);
    const std::array<lab_colour, c64_colors> palette = palette_lab(request.palette);
    target.costs.resize(static_cast<std::size_t>(width) * height * c64_colors);
    target.method = request.method;
    target.charset = request.charset;
    target.background = request.background;
    target.glyph_font = request.glyph_font;
    target.fixed_font = request.fixed_font;
    const bool keep_pixels = request.method != fit_method::exact;
    if (keep_pixels)
        target.pixel_linear.resize(static_cast<std::size_t>(width) * height * channels);
    for (int k = 0; k < c64_colors; k++)
        for (int c = 0; c < channels; c++)
            target.palette_linear[k][c] = static_cast<float>(linear_table()[request.palette[k][c]]);
    // Each pixel row's share of its cells' averages, added up once all rows are done.
    std::vector<double> row_cells(static_cast<std::size_t>(height) * target.columns * channels);

    share_out(threads, height, [&](int y) {
        std::vector<double> sums(static_cast<std::size_t>(width) * channels, 0.0);
        const axis_span &span = down.spans[static_cast<std::size_t>(y)];
        for (int j = span.first; j <= span.last; j++) {
            const double weight = j == span.first  ? span.first_weight
                                  : j == span.last ? span.last_weight
                                                   : down.inner_weight;
            add_source_row(source, j, across, weight, sums);
        }
        std::int32_t *cost = target.costs.data() + static_cast<std::size_t>(y) * width * c64_colors;
        for (int x = 0; x < width; x++, cost += c64_colors) {
            const double linear[channels] = {sums[x * channels], sums[x * channels + 1],
                                             sums[x * channels + 2]};
            pixel_costs(request.method, lab_of_linear(linear), palette.data(), cost);
            if (keep_pixels)
                for (int c = 0; c < channels; c++)
                    target.pixel_linear[(static_cast<std::size_t>(y) * width + x) * channels + c] =
                        static_cast<float>(linear[c]);
            double *cell =
                &row_cells[(static_cast<std::size_t>(y) * target.columns + x / cell_pixels) * channels];
            for (int c = 0; c < channels; c++)
                cell[c] += linear[c];
        }
    });
    const std::size_t row_values = static_cast<std::size_t>(target.columns) * channels;
    target.cell_linear.assign(static_cast<std::size_t>(target.rows) * row_values, 0);
    for (int y = 0; y < height; y++)
        for (std::size_t i = 0; i < row_values; i++)
            target.cell_linear[static_cast<std::size_t>(y / cell_pixels) * row_values + i] +=
                static_cast<float>(row_cells[static_cast<std::size_t>(y) * row_values + i] /
                                   (cell_pixels * cell_pixels));
    return target;
}
