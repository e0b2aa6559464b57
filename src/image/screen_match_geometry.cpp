// The palette and the geometries a resized screenshot may have: the palette whose colours
// its pixels show, whether it was resized by sampling, and the sizes before the resize that
// its size and border allow.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/palettes.h"
#include "image/screen_match_read.h"

namespace resized_screen {

namespace {

constexpr double min_factor = 0.25;    // smaller pictures keep too little of a cell
constexpr double max_factor = 16;
constexpr int max_rows = 1000;         // of a resized screen: each cell costs a search
constexpr double pure_share = 0.1;          // pixels that must show a palette colour
constexpr long long pure_samples = 100000;  // pixels looked at, at most, to choose the palette
constexpr double nearest_share = 0.995;     // pixels that show one when resized by sampling
constexpr double edge_distance = 16 * 16;   // a border pixel this near its colour, dithered or not
constexpr double edge_noise = 0.01;         // border pixels at the picture's edge that may differ

}  // namespace

int pure_palette(const picture &p)
{
    const long long pixels = static_cast<long long>(p.width) * p.height;
    const int step = std::max(3, static_cast<int>(std::sqrt(static_cast<double>(pixels) / pure_samples)));
    int best = -1;
    long long best_count = 0, samples = 0;
    for (std::size_t pal = 0; pal < palette_count; pal++) {
        long long count = 0;
        samples = 0;
        for (int y = 0; y < p.height; y += step)
            for (int x = y % step; x < p.width; x += step) {
                const unsigned char *pixel = pixel_at(p, x, y);
                samples++;
                for (int c = 0; c < c64_colors; c++) {
                    const unsigned char *rgb = palettes[pal].rgb[c];
                    const int dr = pixel[0] - rgb[0], dg = pixel[1] - rgb[1], db = pixel[2] - rgb[2];
                    if (dr * dr + dg * dg + db * db <= pure_distance) {
                        count++;
                        break;
                    }
                }
            }
        if (count > best_count) {
            best = static_cast<int>(pal);
            best_count = count;
        }
    }
    return best_count >= pure_share * samples ? best : -1;
}

bool sampled(const picture &p, const picture_colours &colours)
{
    unsigned char rgb[c64_colors][3];
    for (int c = 0; c < c64_colors; c++)
        for (int i = 0; i < 3; i++)
            rgb[c][i] = static_cast<unsigned char>(colours.rgb[c][i]);
    long long exact = 0, samples = 0;
    for (int y = 0; y < p.height; y += 2)
        for (int x = y % 2; x < p.width; x += 2) {
            const unsigned char *pixel = pixel_at(p, x, y);
            samples++;
            for (int c = 0; c < c64_colors; c++)
                if (std::memcmp(pixel, rgb[c], 3) == 0) {
                    exact++;
                    break;
                }
        }
    return exact >= nearest_share * samples;
}

std::vector<geometry> candidate_geometries(const picture &p, const picture_colours &colours)
{
    std::vector<geometry> found;
    auto add = [&](int left, int right, int top, int bottom, int border) {
        const int width = text_width + left + right;
        const double factor = static_cast<double>(p.width) / width;
        if (left < 0 || right < 0 || top < 0 || bottom < 0 || factor < min_factor || factor > max_factor)
            return;
        const int rows = static_cast<int>(std::lround((p.height / factor - top - bottom) / cell_pixels));
        const int height = top + bottom + rows * cell_pixels;
        // a picture at its own size is read by the whole-scale search or not at all
        if (rows < 1 || rows > max_rows || std::fabs(height * factor - p.height) > 1.5 ||
            std::fabs(factor - 1) < 1e-3)
            return;
        const geometry g{width, height, left, top, rows, border};
        for (const geometry &other : found)
            if (std::memcmp(&other, &g, sizeof g) == 0)
                return;
        found.push_back(g);
    };
    // the border: the colour of the corner, when all the picture's edges show it
    const double (&rgb)[c64_colors][3] = colours.rgb;
    const int border = nearest_colour(rgb, pixel_at(p, 0, 0));
    long long ring = 0, in_colour = 0;
    for (int x = 0; x < p.width; x++)
        for (int y : {0, p.height - 1}) {
            ring++;
            in_colour += squared(pixel_at(p, x, y), rgb[border]) <= edge_distance;
        }
    for (int y = 0; y < p.height; y++)
        for (int x : {0, p.width - 1}) {
            ring++;
            in_colour += squared(pixel_at(p, x, y), rgb[border]) <= edge_distance;
        }
    if (in_colour < (1 - edge_noise) * static_cast<double>(ring)) {
        add(0, 0, 0, 0, -1);
        return found;
    }
    // the common emulator's frame first, then none (a screen whose rows all start and end in
    // one colour), then the border whose inner edge the picture shows
    add(32, 32, 35, 37, border);
    add(0, 0, 0, 0, -1);
    // the inner edge: the box of the pixels that are not the border's colour
    int left = p.width, right = -1, top = p.height, bottom = -1;
    const auto other = [&](int x, int y) { return squared(pixel_at(p, x, y), rgb[border]) > edge_distance; };
    for (int y = 0; y < p.height; y++) {
        int x = 0;
        while (x < p.width && !other(x, y))
            x++;
        if (x == p.width)
            continue;
        int last = p.width - 1;
        while (!other(last, y))
            last--;
        left = std::min(left, x);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    if (right < 0)
        return found;
    const double factor = (right + 1 - left) / static_cast<double>(text_width);
    const int l = static_cast<int>(std::lround(left / factor));
    const int r = static_cast<int>(std::lround((p.width - 1 - right) / factor));
    const int t = static_cast<int>(std::lround(top / factor));
    const int b = static_cast<int>(std::lround((p.height - 1 - bottom) / factor));
    const int even = (l + r) / 2;
    add(even, even, even, even, border);
    for (int dl = 0; dl <= 1; dl++)
        for (int dt = 0; dt <= 1; dt++)
            add(l + dl, r + dl, t + dt, b + dt, border);
    return found;
}

}  // namespace resized_screen
