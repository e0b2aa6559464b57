// The picture at a whole scale seen as C64 pixels: each one's nearest palette colour, a band
// of rows at a time.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/palettes.h"
#include "image/screen_match_whole.h"

namespace whole_screen {

namespace {

// Compared with squared distances: a pixel 16 off in one channel still counts as clean (256), one
// 10 off in all three does not (300).
constexpr int clean_distance = 16 * 16;  // a pixel this near its palette colour is clean
constexpr std::size_t grid_bytes = 2u << 20;  // of the grid's rows held at once

}  // namespace

// Squared, so no root is needed to compare; at most 3 * 255 * 255 = 195075, well within an int.
int distance(const unsigned char *a, const unsigned char *b)
{
    const int red = a[0] - b[0], green = a[1] - b[1], blue = a[2] - b[2];
    return red * red + green * green + blue * blue;
}

// Entries are keyed by pixel colour alone, so the cache must be reset before it serves another
// palette. Key 0 marks an empty slot, as no pixel has it.
void cache_reset(nearest_cache &cache, palette_rgb rgb)
{
    cache.rgb = rgb;
    std::memset(cache.keys, 0, sizeof cache.keys);
    cache.last_key = 0;
}

void nearest(nearest_cache &cache, const unsigned char *pixel, int &index, int &dist)
{
    const std::uint32_t key = ((pixel[0] << 16) | (pixel[1] << 8) | pixel[2]) + 1u;  // never 0
    // Neighbouring pixels often repeat, so the last answer is tried before the table.
    if (key == cache.last_key) {
        index = cache.last_index;
        dist = cache.last_dist;
        return;
    }
    // The product wraps at 32 bits and its top 10 bits give a slot from 0 to 1023; black, key 1,
    // lands in slot 632.
    const std::uint32_t slot = (key * 2654435761u) >> 22;
    // Two colours may share a slot: the full key tells them apart, and the newcomer replaces the
    // older.
    if (cache.keys[slot] != key) {
        int best = 0, best_dist = distance(pixel, cache.rgb[0]);
        for (int c = 1; c < c64_colors; c++) {
            const int d = distance(pixel, cache.rgb[c]);
            // Strictly less, so of equally near colours the lowest index wins.
            if (d < best_dist) {
                best = c;
                best_dist = d;
            }
        }
        cache.keys[slot] = key;
        cache.index[slot] = static_cast<unsigned char>(best);
        cache.dist[slot] = best_dist;
    }
    index = cache.last_index = cache.index[slot];
    dist = cache.last_dist = cache.dist[slot];
    cache.last_key = key;
}

void c64_pixel(const picture &source, int scale, int x, int y, unsigned char *rgb)
{
    if (scale == 1) {
        std::memcpy(rgb, &source.rgb[(static_cast<std::size_t>(y) * source.width + x) * 3], 3);
        return;
    }
    int sum[3] = {0, 0, 0};
    for (int dy = 0; dy < scale; dy++) {
        const unsigned char *p =
            &source.rgb[((static_cast<std::size_t>(y) * scale + dy) * source.width + x * scale) * 3];
        for (int dx = 0; dx < scale; dx++, p += 3)
            for (int i = 0; i < 3; i++)
                sum[i] += p[i];
    }
    const int count = scale * scale;
    // Adding half the count rounds to nearest: at scale 2, a sum of 10 over 4 pixels gives 12 / 4
    // = 3.
    for (int i = 0; i < 3; i++)
        rgb[i] = static_cast<unsigned char>((sum[i] + count / 2) / count);
}

pixel_grid make_grid(const picture &source, int scale, nearest_cache &cache)
{
    pixel_grid grid;
    grid.source = &source;
    grid.font = &screen_font_in_force();
    grid.scale = scale;
    grid.cache = &cache;
    // Whole C64 pixels only: picture pixels left over at the right and bottom are dropped.
    grid.width = source.width / scale;
    grid.height = source.height / scale;
    const std::size_t row_bytes = static_cast<std::size_t>(grid.width) * (sizeof(unsigned char) + sizeof(int));
    // At least a cell's height of rows, unless the picture is shorter. With 4-byte ints, a
    // 320-pixel row takes 1600 bytes, so up to 1310 rows are held.
    grid.capacity = std::min(grid.height, std::max(cell_pixels, static_cast<int>(grid_bytes / row_bytes)));
    const std::size_t cells = static_cast<std::size_t>(grid.width) * grid.capacity;
    grid.index.resize(cells);
    grid.dist.resize(cells);
    return grid;
}

// Asking for more rows than the capacity would leave the last ones out.
void hold_rows(pixel_grid &grid, int first, int rows)
{
    if (first >= grid.first && first + rows <= grid.first + grid.count)
        return;
    grid.first = first;
    // Fills the whole band from `first`, not just the rows asked for, so that a walk down the
    // picture seldom refills.
    grid.count = std::min(grid.capacity, grid.height - first);
    const picture &source = *grid.source;
    std::size_t at = 0;
    for (int y = first; y < first + grid.count; y++) {
        const unsigned char *row = &source.rgb[static_cast<std::size_t>(y) * source.width * 3];
        for (int x = 0; x < grid.width; x++, at++) {
            unsigned char rgb[3];
            const unsigned char *pixel = rgb;
            if (grid.scale == 1)
                pixel = row + static_cast<std::size_t>(x) * 3;  // the grid is the picture
            else
                c64_pixel(source, grid.scale, x, y, rgb);
            int index, dist;
            nearest(*grid.cache, pixel, index, dist);
            grid.index[at] = static_cast<unsigned char>(index);
            grid.dist[at] = dist;
            // Adds up over every fill: a row read again is counted again.
            grid.unclean += dist > clean_distance;
        }
    }
}

// Row y must be held already; the pointer shows other rows once hold_rows refills the band.
const unsigned char *index_row(const pixel_grid &grid, int y)
{
    return &grid.index[static_cast<std::size_t>(y - grid.first) * grid.width];
}

const int *dist_row(const pixel_grid &grid, int y)
{
    return &grid.dist[static_cast<std::size_t>(y - grid.first) * grid.width];
}

}  // namespace whole_screen
