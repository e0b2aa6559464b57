#include "image/screen_match.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/font.h"
#include "core/palettes.h"
#include "image/screen_match_resized.h"

namespace {

constexpr int cell_pixels = 8;
constexpr int text_columns = 40;
constexpr int text_width = text_columns * cell_pixels;  // 320 C64 pixels
constexpr int text_rows = 25;                           // of a C64 screen, as the border frames it
constexpr int max_scale = 8;
constexpr int max_border = 256;          // C64 pixels of border on each side, at most
constexpr int pixel_tolerance = 32 * 32; // squared RGB distance within which a pixel shows a colour
// A noisy picture (a JPEG) blurs the edges of glyphs: there a cell shows its glyph when its
// pixels lie near their colours on average.
constexpr int clean_distance = 16 * 16;  // a pixel this near its palette colour is clean
constexpr double noisy_share = 0.01;     // pixels that may be less clean in a clean picture
constexpr int mean_tolerance = 40 * 40;  // mean squared distance of a cell of a noisy picture
constexpr double near_share = 0.8;       // pixels near the palette before a picture is examined
constexpr double uneven_share = 0.1;     // scaled blocks that may differ (JPEG noise)
constexpr double border_noise = 0.01;    // border pixels that may differ
constexpr int background_tries = 3;      // most frequent colours tried as the background
constexpr int blank_first_color = 14;    // a blank cell at the start of a row: light blue
constexpr int emulator_width = 384;      // the common emulator's default visible area
constexpr int emulator_left = 32;
constexpr int emulator_top = 35;
constexpr int emulator_rows_extra = 72;  // 35 above, 37 below
constexpr std::size_t grid_bytes = 2u << 20;  // of the grid's rows held at once

using palette_rgb = const unsigned char (*)[3];

int distance(const unsigned char *a, const unsigned char *b)
{
    const int red = a[0] - b[0], green = a[1] - b[1], blue = a[2] - b[2];
    return red * red + green * green + blue * blue;
}

// Nearest palette colour of recently seen pixel values: pictures of screens hold few colours,
// most of them in runs, so the latest answer is kept apart as well.
struct nearest_cache {
    static constexpr int slots = 1024;
    palette_rgb rgb = nullptr;
    std::uint32_t keys[slots];
    unsigned char index[slots];
    int dist[slots];
    std::uint32_t last_key = 0;
    int last_index = 0, last_dist = 0;
};

void cache_reset(nearest_cache &cache, palette_rgb rgb)
{
    cache.rgb = rgb;
    std::memset(cache.keys, 0, sizeof cache.keys);
    cache.last_key = 0;
}

void nearest(nearest_cache &cache, const unsigned char *pixel, int &index, int &dist)
{
    const std::uint32_t key = ((pixel[0] << 16) | (pixel[1] << 8) | pixel[2]) + 1u;  // never 0
    if (key == cache.last_key) {
        index = cache.last_index;
        dist = cache.last_dist;
        return;
    }
    const std::uint32_t slot = (key * 2654435761u) >> 22;
    if (cache.keys[slot] != key) {
        int best = 0, best_dist = distance(pixel, cache.rgb[0]);
        for (int c = 1; c < c64_colors; c++) {
            const int d = distance(pixel, cache.rgb[c]);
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

// Each set's glyphs as 64-bit masks (row y in bits 8y ... 8y + 7, bit 7 of a row leftmost)
// and a table from mask to the lowest code that draws it.
struct glyph_table {
    static constexpr int slots = 512;
    std::uint64_t masks[256];
    std::uint64_t keys[slots];
    short codes[slots];
};

int slot_of(std::uint64_t mask)
{
    return static_cast<int>((mask * 0x9E3779B97F4A7C15ull) >> (64 - 9));
}

glyph_table make_table(int set)
{
    glyph_table table;
    std::fill(std::begin(table.codes), std::end(table.codes), -1);
    for (int code = 0; code < 256; code++) {
        std::uint64_t mask = 0;
        for (int y = 0; y < cell_pixels; y++)
            mask |= static_cast<std::uint64_t>(chargen[set * 2048 + code * 8 + y]) << (8 * y);
        table.masks[code] = mask;
        int slot = slot_of(mask);
        while (table.codes[slot] >= 0 && table.keys[slot] != mask)
            slot = (slot + 1) % glyph_table::slots;
        if (table.codes[slot] < 0) {  // codes rise, so the first one stays: the lowest
            table.keys[slot] = mask;
            table.codes[slot] = static_cast<short>(code);
        }
    }
    return table;
}

const glyph_table &glyphs(int set)
{
    static const glyph_table tables[2] = {make_table(0), make_table(1)};
    return tables[set];
}

int lookup(const glyph_table &table, std::uint64_t mask)
{
    for (int slot = slot_of(mask); table.codes[slot] >= 0; slot = (slot + 1) % glyph_table::slots)
        if (table.keys[slot] == mask)
            return table.codes[slot];
    return -1;
}

// The picture at one pixel per C64 pixel: each pixel's nearest palette colour and how far it
// is from it. A band of rows is held at a time (all of them for pictures of ordinary height),
// so that a screen thousands of rows tall needs no more than grid_bytes beside the picture;
// every pass over a tall grid maps its pixels again.
struct pixel_grid {
    const picture *source = nullptr;
    int scale = 1;
    nearest_cache *cache = nullptr;
    int width = 0;
    int height = 0;
    int capacity = 0;             // rows held at most, at least a text row's
    int first = 0, count = 0;     // the rows held
    long long unclean = 0;        // pixels mapped so far that lie farther than clean_distance
    bool noisy = false;           // set by survey()
    std::vector<unsigned char> index;
    std::vector<int> dist;
};

// The mean of the scale x scale block that shows C64 pixel (x, y).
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
    for (int i = 0; i < 3; i++)
        rgb[i] = static_cast<unsigned char>((sum[i] + count / 2) / count);
}

// A grid of the picture at `scale` with no rows held yet.
pixel_grid make_grid(const picture &source, int scale, nearest_cache &cache)
{
    pixel_grid grid;
    grid.source = &source;
    grid.scale = scale;
    grid.cache = &cache;
    grid.width = source.width / scale;
    grid.height = source.height / scale;
    const std::size_t row_bytes = static_cast<std::size_t>(grid.width) * (sizeof(unsigned char) + sizeof(int));
    grid.capacity = std::min(grid.height, std::max(cell_pixels, static_cast<int>(grid_bytes / row_bytes)));
    const std::size_t cells = static_cast<std::size_t>(grid.width) * grid.capacity;
    grid.index.resize(cells);
    grid.dist.resize(cells);
    return grid;
}

// Makes rows first ... first + rows - 1 (rows <= capacity) held, mapping them when they are not.
void hold_rows(pixel_grid &grid, int first, int rows)
{
    if (first >= grid.first && first + rows <= grid.first + grid.count)
        return;
    grid.first = first;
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
            grid.unclean += dist > clean_distance;
        }
    }
}

const unsigned char *index_row(const pixel_grid &grid, int y)
{
    return &grid.index[static_cast<std::size_t>(y - grid.first) * grid.width];
}

const int *dist_row(const pixel_grid &grid, int y)
{
    return &grid.dist[static_cast<std::size_t>(y - grid.first) * grid.width];
}

// Calls visit(y) for rows first ... first + rows - 1, each held when it is visited.
template <typename Visit>
void for_rows(pixel_grid &grid, int first, int rows, Visit visit)
{
    for (int band = first; band < first + rows; band += grid.capacity) {
        const int count = std::min(grid.capacity, first + rows - band);
        hold_rows(grid, band, count);
        for (int y = band; y < band + count; y++)
            visit(y);
    }
}

// How far the colour of the top left pixel reaches in from each side of the grid: the rows
// above and below, the columns left and right that show nothing else. top is the height when
// every pixel shows it.
struct border_runs {
    int colour, top, bottom, left, right;
};

// Maps the whole grid once: whether the picture is noisy, and its border runs.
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

// The palette whose colours lie nearest the picture's, judged on a sample of its pixels;
// -1 when too few pixels are near any palette.
int choose_palette(const picture &source, nearest_cache &cache)
{
    const int step = 4;
    int best = -1;
    long long best_sum = 0;
    for (std::size_t p = 0; p < palette_count; p++) {
        cache_reset(cache, palettes[p].rgb);
        long long sum = 0, samples = 0, near = 0;
        for (int y = 0; y < source.height; y += step)
            for (int x = y % 2; x < source.width; x += step) {
                int index, dist;
                nearest(cache, &source.rgb[(static_cast<std::size_t>(y) * source.width + x) * 3],
                        index, dist);
                sum += dist;
                samples++;
                near += dist <= pixel_tolerance;
            }
        if (near >= near_share * samples && (best < 0 || sum < best_sum)) {
            best = static_cast<int>(p);
            best_sum = sum;
        }
        if (best >= 0 && best_sum == 0)
            break;  // the picture's colours are this palette's: none lies nearer
    }
    return best;
}

// Whether the picture is made of scale x scale blocks of one colour each, bar some noise.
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

struct text_area {
    int left, top, rows;
};

// Whether everything outside the area shows the border colour, bar some noise.
bool border_even(pixel_grid &grid, const text_area &area, int border)
{
    long long differing = 0, total = 0;
    const int bottom = area.top + area.rows * cell_pixels;
    for_rows(grid, 0, grid.height, [&](int y) {
        const unsigned char *index = index_row(grid, y);
        const bool inside_rows = y >= area.top && y < bottom;
        for (int x = 0; x < grid.width; x++) {
            if (inside_rows && x == area.left) {
                x += text_width - 1;
                continue;
            }
            total++;
            differing += index[x] != border;
        }
    });
    return differing <= border_noise * total;
}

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

// Where the text area of a bordered picture may lie, most likely first: the emulator's
// geometry, an even border all round, and the area the border leaves free. Whether the
// border around one is even is left to the caller, who stops at the first that shows a screen.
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

// One cell of the grid against a background: the pixels not in the background colour as a
// glyph mask, their colour (-1 none, -2 more than one), and the farthest any pixel lies from
// its palette colour and the sum of their distances.
struct cell_scan {
    std::uint64_t mask;
    int colour;
    int worst;
    int sum;
};

// Whether a cell drawn with pixels this far from the picture's shows it exactly.
bool shows_exactly(const pixel_grid &grid, int worst, int sum)
{
    return grid.noisy ? sum <= 64 * mean_tolerance : worst <= pixel_tolerance;
}

cell_scan scan_cell(const pixel_grid &grid, int x0, int y0, int background)
{
    cell_scan scan{0, -1, 0, 0};
    for (int y = 0; y < cell_pixels; y++) {
        const unsigned char *index = index_row(grid, y0 + y) + x0;
        const int *dist = dist_row(grid, y0 + y) + x0;
        unsigned row = 0;
        for (int x = 0; x < cell_pixels; x++) {
            scan.worst = std::max(scan.worst, dist[x]);
            scan.sum += dist[x];
            if (index[x] == background)
                continue;
            row |= 0x80u >> x;
            if (scan.colour == -1)
                scan.colour = index[x];
            else if (scan.colour != index[x])
                scan.colour = -2;
        }
        scan.mask |= static_cast<std::uint64_t>(row) << (8 * y);
    }
    return scan;
}

// The code a scanned cell shows exactly in a set, or -1.
int exact_code(const pixel_grid &grid, const cell_scan &scan, int set)
{
    if (!shows_exactly(grid, scan.worst, scan.sum) || scan.colour == -2)
        return -1;
    return lookup(glyphs(set), scan.mask);
}

// The code and colour that draw the cell with the least error, on the picture's own pixels.
// Ties go to the lower code, then the lower colour; the background colour is never a
// foreground (a glyph in it draws the blank cell that code 32 already draws).
void least_error_cell(const picture &source, const pixel_grid &grid, const screen_layout &layout,
                      int x0, int y0, int &code, int &colour, bool &exact)
{
    const palette_rgb rgb = palettes[layout.palette].rgb;
    int dist[64][c64_colors];
    for (int p = 0; p < 64; p++) {
        unsigned char pixel[3];
        c64_pixel(source, layout.scale, x0 + p % 8, y0 + p / 8, pixel);
        for (int c = 0; c < c64_colors; c++)
            dist[p][c] = distance(pixel, rgb[c]);
    }
    const int b = layout.background;
    long long background_error = 0;
    for (int p = 0; p < 64; p++)
        background_error += dist[p][b];
    const glyph_table &table = glyphs(layout.charset);
    long long best = -1;
    for (int g = 0; g < 256; g++) {
        const std::uint64_t mask = table.masks[g];
        for (int f = 0; f < c64_colors; f++) {
            if (f == b)
                continue;
            long long error = background_error;
            for (std::uint64_t bits = mask; bits != 0; bits &= bits - 1) {
                const int bit = __builtin_ctzll(bits);
                const int p = (bit / 8) * 8 + 7 - bit % 8;  // bit 7 of a row is its left pixel
                error += dist[p][f] - dist[p][b];
            }
            if (best < 0 || error < best) {
                best = error;
                code = g;
                colour = f;
            }
            if (mask == 0)
                break;  // a blank glyph draws the same in every colour
        }
    }
    const std::uint64_t mask = table.masks[code];
    int worst = 0;
    for (int p = 0; p < 64; p++) {
        const bool set = (mask >> ((p / 8) * 8 + 7 - p % 8)) & 1;
        worst = std::max(worst, dist[p][set ? colour : b]);
    }
    exact = shows_exactly(grid, worst, static_cast<int>(std::min<long long>(best, 64LL * 195075)));
}

// Text rows of the layout's area held at once.
int chunk_rows(const pixel_grid &grid)
{
    return grid.capacity / cell_pixels;
}

// The cells of text rows first ... first + rows - 1 scanned against a background, row by row.
std::vector<cell_scan> scan_cells(pixel_grid &grid, const screen_layout &layout, int background,
                                  int first, int rows)
{
    hold_rows(grid, layout.top + first * cell_pixels, rows * cell_pixels);
    std::vector<cell_scan> scans;
    scans.reserve(static_cast<std::size_t>(rows) * text_columns);
    for (int r = first; r < first + rows; r++)
        for (int c = 0; c < text_columns; c++)
            scans.push_back(scan_cell(grid, layout.left + c * cell_pixels,
                                      layout.top + r * cell_pixels, background));
    return scans;
}

// How many scanned cells each set shows exactly.
struct cell_count {
    int exact[2] = {0, 0};
};

void count_exact(const pixel_grid &grid, const std::vector<cell_scan> &scans, cell_count &count)
{
    for (const cell_scan &scan : scans)
        for (int set = 0; set < 2; set++)
            count.exact[set] += exact_code(grid, scan, set) >= 0;
}

// The colours of the text area, most frequent first.
std::vector<int> colours_by_frequency(pixel_grid &grid, const screen_layout &layout)
{
    long long counts[c64_colors] = {};
    for_rows(grid, layout.top, layout.rows * cell_pixels, [&](int y) {
        const unsigned char *p = index_row(grid, y) + layout.left;
        for (int x = 0; x < text_width; x++)
            counts[p[x]]++;
    });
    return colours_by_count(counts);
}

// Every cell's code and colour for the layout's background and set. `whole` holds the scans of
// every cell against that background when one chunk held them; else each chunk is scanned.
void fill_cells(const picture &source, pixel_grid &grid, const std::vector<cell_scan> &whole,
                recovered_screen &screen)
{
    const screen_layout &layout = screen.layout;
    const std::size_t cells = static_cast<std::size_t>(layout.rows) * text_columns;
    screen.codes.assign(cells, 0);
    screen.colors.assign(cells, 0);
    screen.inexact = 0;
    const glyph_table &table = glyphs(layout.charset);
    const int chunk = chunk_rows(grid);
    std::vector<cell_scan> scanned;
    for (int first = 0; first < layout.rows; first += chunk) {
        const int rows = std::min(chunk, layout.rows - first);
        if (whole.empty())
            scanned = scan_cells(grid, layout, layout.background, first, rows);
        const std::vector<cell_scan> &scans = whole.empty() ? scanned : whole;
        for (int r = first; r < first + rows; r++)
            for (int c = 0; c < text_columns; c++) {
                const int x0 = layout.left + c * cell_pixels, y0 = layout.top + r * cell_pixels;
                const cell_scan &scan = scans[static_cast<std::size_t>(r - first) * text_columns + c];
                int code = exact_code(grid, scan, layout.charset);
                int colour = scan.colour;
                if (code < 0) {
                    bool exact = false;
                    least_error_cell(source, grid, layout, x0, y0, code, colour, exact);
                    screen.inexact += !exact;
                }
                const std::size_t at = static_cast<std::size_t>(r) * text_columns + c;
                // A blank cell's colour cannot show: it takes the colour of the cell to its left.
                if (table.masks[code] == 0)
                    colour = c > 0 ? screen.colors[at - 1] : blank_first_color;
                screen.codes[at] = static_cast<unsigned char>(code);
                screen.colors[at] = static_cast<unsigned char>(colour);
            }
    }
}

// Recovers the area with the background and set that show the most cells exactly (or with
// the layout's own when `choose` is false).
recovered_screen match_area(const picture &source, pixel_grid &grid, screen_layout layout, bool choose)
{
    const int cells = layout.rows * text_columns;
    const int chunk = chunk_rows(grid);
    std::vector<cell_scan> scans;  // of the chosen background, when one chunk holds the area
    if (choose) {
        const std::vector<int> order = colours_by_frequency(grid, layout);
        int best = -1;
        for (std::size_t i = 0; i < order.size() && i < background_tries && best < cells; i++) {
            std::vector<cell_scan> tried;
            cell_count count;
            for (int first = 0; first < layout.rows; first += chunk) {
                tried = scan_cells(grid, layout, order[i], first, std::min(chunk, layout.rows - first));
                count_exact(grid, tried, count);
            }
            for (int set = 0; set < 2; set++)
                if (count.exact[set] > best) {
                    best = count.exact[set];
                    layout.background = order[i];
                    layout.charset = set;
                    if (layout.rows <= chunk)
                        scans = tried;
                }
        }
    }
    recovered_screen screen;
    screen.layout = layout;
    fill_cells(source, grid, scans, screen);
    screen.is_screen = screen.inexact <= (1.0 - screen_cell_share) * cells;
    return screen;
}

bool fits_screen(int width, int height)
{
    if (width == text_width)
        return height >= cell_pixels && height % cell_pixels == 0;
    return width > text_width && width <= text_width + 2 * max_border && height > cell_pixels;
}

}  // namespace

namespace {

// Whole scales first: they are the common case, and the fastest to find.
recovered_screen recover_whole_scale(const picture &source)
{
    recovered_screen none;
    if (source.width < text_width || source.height < cell_pixels)
        return none;
    static thread_local nearest_cache cache;
    const int palette = choose_palette(source, cache);
    if (palette < 0)
        return none;
    cache_reset(cache, palettes[palette].rgb);
    for (int scale = max_scale; scale >= 1; scale--) {
        if (source.width % scale != 0 || source.height % scale != 0 ||
            !fits_screen(source.width / scale, source.height / scale))
            continue;
        if (scale > 1 && !blocks_even(source, scale, cache))
            continue;
        pixel_grid grid = make_grid(source, scale, cache);
        const border_runs runs = survey(grid);
        screen_layout layout;
        layout.palette = palette;
        layout.scale = scale;
        std::vector<text_area> areas;
        if (grid.width == text_width)
            areas.push_back({0, 0, grid.height / cell_pixels});
        else {
            layout.border = runs.colour;
            areas = bordered_areas(grid, runs);
        }
        for (const text_area &area : areas) {
            if (layout.border >= 0 && !border_even(grid, area, layout.border))
                continue;
            layout.left = area.left;
            layout.top = area.top;
            layout.rows = area.rows;
            recovered_screen screen = match_area(source, grid, layout, true);
            if (screen.is_screen)
                return screen;
        }
    }
    return none;
}

}  // namespace

std::vector<int> colours_by_count(const long long *counts)
{
    std::vector<int> order;
    for (int c = 0; c < c64_colors; c++)
        if (counts[c] > 0)
            order.push_back(c);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] > counts[b]; });
    return order;
}

recovered_screen recover_screen(const picture &source)
{
    recovered_screen screen = recover_whole_scale(source);
    return screen.is_screen ? screen : recover_resized(source);
}

recovered_screen recover_with_layout(const picture &source, const screen_layout &layout)
{
    if (layout.resample >= 0)
        return recover_resized_with_layout(source, layout);
    recovered_screen none;
    const int scale = layout.scale;
    if (source.width % scale != 0 || source.height % scale != 0 ||
        layout.left + text_width > source.width / scale ||
        layout.top + layout.rows * cell_pixels > source.height / scale)
        return none;
    static thread_local nearest_cache cache;
    cache_reset(cache, palettes[layout.palette].rgb);
    pixel_grid grid = make_grid(source, scale, cache);
    survey(grid);
    recovered_screen screen = match_area(source, grid, layout, false);
    screen.is_screen = true;
    return screen;
}
