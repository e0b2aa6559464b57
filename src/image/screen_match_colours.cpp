// The colours of a resized screenshot as its pixels show them, and the first estimate of
// the picture before the resize: each source pixel the nearest colour at its centre.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "image/screen_match_model.h"

namespace resized_screen {

namespace {

constexpr long long calibration_samples = 50000;  // pixels looked at, at most

bool in_text(const geometry &g, int x, int y)
{
    return x >= g.left && x < g.left + text_width && y >= g.top && y < g.top + g.rows * cell_pixels;
}

}  // namespace

int nearest_colour(const double (&rgb)[c64_colors][3], const unsigned char *pixel)
{
    int best = 0;
    for (int c = 1; c < c64_colors; c++)
        if (squared(pixel, rgb[c]) < squared(pixel, rgb[best]))
            best = c;
    return best;
}

picture_colours palette_colours(int palette)
{
    picture_colours colours;
    colours.palette = palette;
    for (int c = 0; c < c64_colors; c++)
        for (int i = 0; i < 3; i++)
            colours.rgb[c][i] = palettes[palette].rgb[c][i];
    return colours;
}

picture_colours colours_of(const picture &p, int palette)
{
    picture_colours colours = palette_colours(palette);
    std::unordered_map<std::uint32_t, long long> counts[c64_colors];
    bool own[c64_colors] = {};  // whether the picture shows the palette's own colour
    const long long pixels = static_cast<long long>(p.width) * p.height;
    const int step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(pixels) / calibration_samples)));
    const unsigned char *last = nullptr;
    for (int y = 0; y < p.height; y += step)
        for (int x = 0; x < p.width; x += step) {
            const unsigned char *pixel = pixel_at(p, x, y);
            if (last != nullptr && std::memcmp(pixel, last, 3) == 0)
                continue;  // runs of one colour say nothing more
            last = pixel;
            const int c = nearest_colour(colours.rgb, pixel);  // still the palette's own
            if (std::memcmp(pixel, palettes[palette].rgb[c], 3) == 0)
                own[c] = true;
            else if (!own[c] && squared(pixel, colours.rgb[c]) <= pure_distance)
                counts[c][static_cast<std::uint32_t>(pixel[0] << 16 | pixel[1] << 8 | pixel[2])]++;
        }
    for (int c = 0; c < c64_colors; c++) {
        if (own[c])
            continue;  // the palette's own colour is there: blends beside it do not move it
        std::uint32_t best = 0;
        long long best_count = 0;
        for (const auto &[key, count] : counts[c])
            if (count > best_count || (count == best_count && key < best)) {
                best = key;
                best_count = count;
            }
        if (best_count > 0)
            for (int i = 0; i < 3; i++)
                colours.rgb[c][i] = (best >> (16 - 8 * i)) & 0xff;
    }
    return colours;
}

std::vector<unsigned char> first_estimate(const picture &p, const geometry &g, const picture_colours &colours)
{
    const double (&rgb)[c64_colors][3] = colours.rgb;
    std::vector<unsigned char> image(static_cast<std::size_t>(g.width) * g.height, 0);
    const double sx = static_cast<double>(p.width) / g.width, sy = static_cast<double>(p.height) / g.height;
    const unsigned char *last = nullptr;  // pictures of screens hold runs of one colour
    int last_colour = 0;
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++) {
            int colour = g.border;
            if (g.border < 0 || in_text(g, x, y)) {
                const int px = std::min(p.width - 1, static_cast<int>((x + 0.5) * sx));
                const int py = std::min(p.height - 1, static_cast<int>((y + 0.5) * sy));
                const unsigned char *pixel = pixel_at(p, px, py);
                if (last == nullptr || std::memcmp(pixel, last, 3) != 0)
                    last_colour = nearest_colour(rgb, pixel);
                last = pixel;
                colour = last_colour;
            }
            image[static_cast<std::size_t>(y) * g.width + x] = static_cast<unsigned char>(colour);
        }
    return image;
}

}  // namespace resized_screen
