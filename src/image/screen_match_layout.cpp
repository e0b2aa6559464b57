// Where a screenshot at a whole scale shows its text: the palette, whether its scale's blocks
// are even, the border and the text areas it leaves.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/palettes.h"
#include "image/screen_match_whole.h"

namespace whole_screen {

namespace {

constexpr int text_rows = 25;                           // of a C64 screen, as the border frames it
constexpr int max_border = 256;          // C64 pixels of border on each side, at most
constexpr double noisy_share = 0.01;     // pixels that may be less clean in a clean picture
constexpr double near_share = 0.5;       // pixels near the palette before a picture is examined
constexpr int own_tolerance = 16 * 16;   // a pixel this near a palette's own colour speaks for it
constexpr long long palette_samples = 50000;  // pixels that choose the palette, about
constexpr double uneven_share = 0.1;     // scaled blocks that may differ (JPEG noise)
constexpr double border_noise = 0.01;    // border pixels that may differ
constexpr int jpeg_reach = 16;           // picture pixels a JPEG block (with its colour) spans
constexpr int emulator_width = 384;      // the common emulator's default visible area
constexpr int emulator_left = 32;
constexpr int emulator_top = 35;
constexpr int emulator_rows_extra = 72;  // 35 above, 37 below

void add_area(std::vector<text_area> &areas, const pixel_grid &grid, int left, int top, int rows)
{
    if (left < 0 || top < 0 || rows < 1 || left + text_width > grid.width ||
        top + rows * cell_pixels > grid.height)
        return;
    for (const text_area &known : areas)
        if (known.left == left && known.top == top && known.rows == rows)
            return;
    areas.push_back({left, top, rows});
}

}  // namespace

border_runs survey(pixel_grid &grid)
{
    const int width = grid.width;
    border_runs runs{-1, grid.height, 0, width, width};
    int last = -1;  // the last row that shows another colour
    grid.count = 0;  // every row mapped anew, so each is counted once
    grid.unclean = 0;
    for_rows(grid, 0, grid.height, [&](int y) {
        const unsigned char *index = index_row(grid, y);
        if (y == 0)
            runs.colour = index[0];
        int lead = 0;
        while (lead < width && index[lead] == runs.colour)
            lead++;
        if (lead == width)
            return;
        int trail = 0;
        while (index[width - 1 - trail] == runs.colour)
            trail++;
        runs.top = std::min(runs.top, y);
        last = y;
        runs.left = std::min(runs.left, lead);
        runs.right = std::min(runs.right, trail);
    });
    runs.bottom = last < 0 ? 0 : grid.height - 1 - last;
    grid.noisy = grid.unclean > noisy_share * static_cast<double>(static_cast<std::size_t>(width) * grid.height);
    return runs;
}

int choose_palette(const picture &source)
{
    const long long pixels = static_cast<long long>(source.width) * source.height;
    const int step = std::max(4, static_cast<int>(std::sqrt(static_cast<double>(pixels) / palette_samples)));
    int best = -1;
    double best_score = -1;
    long long best_near = 0, samples = 0;
    for (std::size_t p = 0; p < palette_count; p++) {
        const palette_rgb rgb = palettes[p].rgb;
        double score = 0;
        long long near = 0;
        samples = 0;
        for (int y = 0; y < source.height; y += step)
            for (int x = y / step % 2 * (step / 2); x < source.width; x += step) {
                const unsigned char *pixel = &source.rgb[(static_cast<std::size_t>(y) * source.width + x) * 3];
                int all = std::min(distance(pixel, rgb[0]), distance(pixel, rgb[1])), own = 3 * 255 * 255;
                for (int c = 2; c < c64_colors; c++)
                    own = std::min(own, distance(pixel, rgb[c]));
                all = std::min(all, own);
                samples++;
                near += all <= pixel_tolerance;
                score += std::max(0, own_tolerance - own);
            }
        if (score > best_score) {
            best = static_cast<int>(p);
            best_score = score;
            best_near = near;
        }
    }
    return best_near >= near_share * samples ? best : -1;
}

bool blocks_even(const picture &source, int scale, nearest_cache &cache)
{
    const int columns = source.width / scale, rows = source.height / scale;
    const long long allowed = static_cast<long long>(uneven_share * columns * rows);
    long long uneven = 0;
    for (int by = 0; by < rows; by++)
        for (int bx = 0; bx < columns; bx++) {
            const unsigned char *corner =
                &source.rgb[(static_cast<std::size_t>(by) * scale * source.width + bx * scale) * 3];
            int first = -1;  // the corner's palette colour, looked up when a pixel differs
            bool even = true;
            for (int dy = 0; dy < scale && even; dy++) {
                const unsigned char *p = corner + static_cast<std::size_t>(dy) * source.width * 3;
                for (int dx = 0; dx < scale; dx++, p += 3) {
                    if (std::memcmp(p, corner, 3) == 0)
                        continue;
                    int index, dist;
                    if (first < 0)
                        nearest(cache, corner, first, dist);
                    nearest(cache, p, index, dist);
                    if (index != first) {
                        even = false;
                        break;
                    }
                }
            }
            if (!even && ++uneven > allowed)
                return false;
        }
    return true;
}

bool border_even(pixel_grid &grid, const text_area &area, int border)
{
    long long differing = 0, total = 0;
    const int band = grid.noisy ? (jpeg_reach + grid.scale - 1) / grid.scale : 0;
    const int bottom = area.top + area.rows * cell_pixels;
    for_rows(grid, 0, grid.height, [&](int y) {
        const unsigned char *index = index_row(grid, y);
        const bool inside_rows = y >= area.top - band && y < bottom + band;
        for (int x = 0; x < grid.width; x++) {
            if (inside_rows && x == std::max(0, area.left - band)) {
                x = std::min(grid.width, area.left + text_width + band) - 1;
                continue;
            }
            total++;
            differing += index[x] != border;
        }
    });
    return differing <= border_noise * total;
}

std::vector<text_area> bordered_areas(const pixel_grid &grid, const border_runs &runs)
{
    std::vector<text_area> areas;
    const int width = grid.width, height = grid.height;
    if (width == emulator_width && (height - emulator_rows_extra) % cell_pixels == 0)
        add_area(areas, grid, emulator_left, emulator_top,
                 (height - emulator_rows_extra) / cell_pixels);
    const int even = (width - text_width) / 2;
    if ((width - text_width) % 2 == 0 && (height - 2 * even) % cell_pixels == 0)
        add_area(areas, grid, even, even, (height - 2 * even) / cell_pixels);
    if (runs.top == height)
        return areas;  // nothing but border colour: the guesses above are all there is
    const int top = runs.top, bottom = runs.bottom, left = runs.left, right = runs.right;
    const int text_height = text_rows * cell_pixels;
    const int x_low = std::max(0, width - right - text_width), x_high = std::min(left, width - text_width);
    const int y_low = std::max(0, height - bottom - text_height), y_high = std::min(top, height - text_height);
    if (x_low <= x_high && y_low <= y_high)
        add_area(areas, grid, std::clamp(even, x_low, x_high),
                 std::clamp((height - text_height) / 2, y_low, y_high), text_rows);
    return areas;
}

bool fits_screen(int width, int height)
{
    if (width == text_width)
        return height >= cell_pixels && height % cell_pixels == 0;
    return width > text_width && width <= text_width + 2 * max_border && height > cell_pixels;
}

}  // namespace whole_screen
