#include "image/screen_match.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/palettes.h"
#include "image/screen_glyphs.h"
#include "core/store.h"
#include "image/screen_match_font.h"
#include "image/screen_match_jpeg.h"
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
constexpr double near_share = 0.5;       // pixels near the palette before a picture is examined
constexpr int own_tolerance = 16 * 16;   // a pixel this near a palette's own colour speaks for it
constexpr long long palette_samples = 50000;  // pixels that choose the palette, about
constexpr double uneven_share = 0.1;     // scaled blocks that may differ (JPEG noise)
constexpr double border_noise = 0.01;    // border pixels that may differ
constexpr int background_tries = 3;      // most frequent colours tried as the background
constexpr int noisy_sample_cells = 64;   // cells of a noisy picture that choose its background
constexpr int jpeg_reach = 16;           // picture pixels a JPEG block (with its colour) spans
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

// The picture at one pixel per C64 pixel: each pixel's nearest palette colour and how far it
// is from it. A band of rows is held at a time (all of them for pictures of ordinary height),
// so that a screen thousands of rows tall needs no more than grid_bytes beside the picture;
// every pass over a tall grid maps its pixels again.
struct pixel_grid {
    const picture *source = nullptr;
    const screen_font *font = nullptr;  // the glyphs cells are matched against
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
    grid.font = &screen_font_in_force();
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

// The palette whose own colours (all but black and white, which every palette shares) the
// picture's pixels show most nearly, judged on a sample of them; -1 when too few pixels lie
// near any of its colours. A JPEG at its own size smears the colours of busy screens, so the
// nearer a pixel the more it counts, and half the pixels near the palette will do.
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

// Whether everything outside the area shows the border colour, bar some noise. In a noisy
// picture the border next to the text is left out: a JPEG smears the text's colours over the
// blocks it shares with the border (16 picture pixels at most).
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
    return glyph_code(grid.font->sets[set], scan.mask);
}

// The drawings of a cell with the least error on the picture's own pixels, the best first.
// Ties go to the lower code, then the lower colour; the background colour is never a
// foreground (a glyph in it draws the blank cell that the empty glyph already draws).
struct least_error {
    static constexpr int kept = 4;  // the best drawings kept for a closer look
    cell_candidate best[kept];
    long long error[kept];
    int count = 0;
    bool exact = false;             // whether the best shows the cell within the tolerance
};

void keep_drawing(least_error &fit, int code, int colour, long long error)
{
    int at = fit.count;
    while (at > 0 && error < fit.error[at - 1])
        at--;
    if (at >= least_error::kept)
        return;
    for (int i = std::min(fit.count, least_error::kept - 1); i > at; i--) {
        fit.best[i] = fit.best[i - 1];
        fit.error[i] = fit.error[i - 1];
    }
    fit.best[at] = {code, colour};
    fit.error[at] = error;
    fit.count = std::min(fit.count + 1, least_error::kept);
}

least_error least_error_cell(const picture &source, const pixel_grid &grid, const screen_layout &layout,
                             int x0, int y0)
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
    const glyph_set &set = grid.font->sets[layout.charset];
    least_error fit;
    keep_drawing(fit, blank_code_of(set), b, background_error);
    for (int g : set.shapes) {
        const std::uint64_t mask = set.masks[g];
        for (int f = 0; f < c64_colors; f++) {
            if (f == b)
                continue;
            long long error = background_error;
            for (std::uint64_t bits = mask; bits != 0; bits &= bits - 1) {
                const int bit = __builtin_ctzll(bits);
                const int p = (bit / 8) * 8 + 7 - bit % 8;  // bit 7 of a row is its left pixel
                error += dist[p][f] - dist[p][b];
            }
            keep_drawing(fit, g, f, error);
        }
    }
    const std::uint64_t mask = set.masks[fit.best[0].code];
    int worst = 0;
    for (int p = 0; p < 64; p++) {
        const bool on = (mask >> ((p / 8) * 8 + 7 - p % 8)) & 1;
        worst = std::max(worst, dist[p][on ? fit.best[0].colour : b]);
    }
    fit.exact = shows_exactly(grid, worst, static_cast<int>(std::min<long long>(fit.error[0], 64LL * 195075)));
    return fit;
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

// The background and set of a noisy picture, whose cells seldom show a glyph exactly: those
// under which a sample of its cells are drawn with the least error, of the commonest colours.
void choose_by_least_error(const picture &source, pixel_grid &grid, screen_layout &layout)
{
    const int cells = layout.rows * text_columns;
    const int step = std::max(1, cells / noisy_sample_cells);
    const std::vector<int> order = colours_by_frequency(grid, layout);
    long long best = -1;
    screen_layout tried = layout;
    for (std::size_t i = 0; i < order.size() && i < background_tries; i++)
        for (int set = 0; set < 2; set++) {
            tried.background = order[i];
            tried.charset = set;
            long long error = 0;
            for (int cell = step / 2; cell < cells; cell += step)
                error += least_error_cell(source, grid, tried, layout.left + cell % text_columns * cell_pixels,
                                          layout.top + cell / text_columns * cell_pixels).error[0];
            if (best < 0 || error < best) {
                best = error;
                layout.background = order[i];
                layout.charset = set;
            }
        }
}

// What the cells of a layout come to: each cell's drawing, what the picture says of it, and
// the drawings worth a closer look where it does not show one exactly.
struct cell_reading {
    std::vector<unsigned char> codes, colours;
    std::vector<cell_verdict> verdicts;
    std::vector<std::vector<cell_candidate>> candidates;
};

// Every cell's code and colour for the layout's background and set. `whole` holds the scans of
// every cell against that background when one chunk held them; else each chunk is scanned.
cell_reading read_cells(const picture &source, pixel_grid &grid, const std::vector<cell_scan> &whole,
                        const screen_layout &layout)
{
    const std::size_t cells = static_cast<std::size_t>(layout.rows) * text_columns;
    cell_reading reading;
    reading.codes.assign(cells, 0);
    reading.colours.assign(cells, 0);
    reading.verdicts.assign(cells, cell_verdict::certain);
    reading.candidates.resize(cells);
    const glyph_set &set = grid.font->sets[layout.charset];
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
                const std::size_t at = static_cast<std::size_t>(r) * text_columns + c;
                int code = exact_code(grid, scan, layout.charset);
                int colour = scan.colour;
                if (code < 0) {
                    const least_error fit = least_error_cell(source, grid, layout, x0, y0);
                    code = fit.best[0].code;
                    colour = fit.best[0].colour;
                    if (!fit.exact)
                        reading.verdicts[at] = cell_verdict::misfit;
                    reading.candidates[at].assign(fit.best + 1, fit.best + fit.count);
                }
                if (set.masks[code] == 0)
                    colour = layout.background;
                reading.codes[at] = static_cast<unsigned char>(code);
                reading.colours[at] = static_cast<unsigned char>(colour);
            }
    }
    return reading;
}

// The canvas of C64 pixels that the layout's cells draw: the border around them in its colour.
canvas_screen canvas_of(const pixel_grid &grid, const screen_layout &layout, const cell_reading &reading)
{
    canvas_screen canvas;
    canvas.scale = layout.scale;
    canvas.width = grid.width;
    canvas.height = grid.height;
    canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * canvas.height,
                         static_cast<unsigned char>(std::max(layout.border, 0)));
    canvas.left = layout.left;
    canvas.top = layout.top;
    canvas.rows = layout.rows;
    canvas.glyphs = &grid.font->sets[layout.charset];
    canvas.background = layout.background;
    std::memcpy(canvas.rgb, palettes[layout.palette].rgb, sizeof canvas.rgb);
    for (std::size_t i = 0; i < reading.codes.size(); i++) {
        const int column = static_cast<int>(i % text_columns), row = static_cast<int>(i / text_columns);
        for (int y = 0; y < cell_pixels; y++) {
            const unsigned byte = canvas.glyphs->bytes[reading.codes[i]][y];
            unsigned char *line = &canvas.pixels[static_cast<std::size_t>(layout.top + row * cell_pixels + y) * canvas.width +
                                                 layout.left + column * cell_pixels];
            for (int x = 0; x < cell_pixels; x++)
                line[x] = static_cast<unsigned char>((byte >> (7 - x)) & 1 ? reading.colours[i] : layout.background);
        }
    }
    return canvas;
}

// The screen the reading comes to: a blank cell's colour cannot show, so it takes the colour of
// the cell to its left (light blue at the start of a row), and a row of one colour stays one.
void fill_screen(const cell_reading &reading, const glyph_set &set, recovered_screen &screen)
{
    screen.codes = reading.codes;
    screen.colors = reading.colours;
    screen.inexact = screen.misfit = 0;
    for (std::size_t i = 0; i < screen.codes.size(); i++) {
        if (set.blank >= 0 && set.masks[screen.codes[i]] == 0)
            screen.colors[i] = i % text_columns > 0 ? screen.colors[i - 1] : blank_first_color;
        screen.inexact += reading.verdicts[i] != cell_verdict::certain;
        screen.misfit += reading.verdicts[i] == cell_verdict::misfit;
    }
}

// Recovers the area with the background and set that show the most cells exactly (or with
// the layout's own when `choose` is false); a noisy JPEG's cells are then decided again by the
// file's coefficients.
recovered_screen match_area(const picture &source, pixel_grid &grid, screen_layout layout, bool choose,
                            const jpeg_blocks *jpeg)
{
    const int cells = layout.rows * text_columns;
    const int chunk = chunk_rows(grid);
    std::vector<cell_scan> scans;  // of the chosen background, when one chunk holds the area
    if (choose && grid.noisy)
        choose_by_least_error(source, grid, layout);
    else if (choose) {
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
    cell_reading reading = read_cells(source, grid, scans, layout);
    if (jpeg != nullptr) {
        canvas_screen canvas = canvas_of(grid, layout, reading);
        refine_with_jpeg(*jpeg, canvas, reading.codes, reading.colours, reading.candidates, reading.verdicts);
    }
    fill_screen(reading, grid.font->sets[layout.charset], screen);
    screen.is_screen = screen.misfit <= (1.0 - screen_cell_share) * cells;
    return screen;
}

// The commonest colour off the background among cell i's pixels (the background when none).
int majority_colour(pixel_grid &grid, const screen_layout &layout, int i)
{
    const int x0 = layout.left + i % text_columns * cell_pixels, y0 = layout.top + i / text_columns * cell_pixels;
    hold_rows(grid, y0, cell_pixels);
    int counts[c64_colors] = {};
    for (int y = 0; y < cell_pixels; y++) {
        const unsigned char *index = index_row(grid, y0 + y) + x0;
        for (int x = 0; x < cell_pixels; x++)
            counts[index[x]] += index[x] != layout.background;
    }
    const int *most = std::max_element(counts, counts + c64_colors);
    return *most > 0 ? static_cast<int>(most - counts) : layout.background;
}

// The area read without the font (with none loaded and no ROM set drawing it): each cell's
// pixels against the background are its glyph (see font_from_cells). For clean pictures alone:
// noise would make a glyph of every smear. The background is the commonest colour under which
// the most cells show one colour.
recovered_screen match_unknown_font(pixel_grid &grid, screen_layout layout)
{
    recovered_screen none;
    const int cells = layout.rows * text_columns;
    const int chunk = chunk_rows(grid);
    const std::vector<int> order = colours_by_frequency(grid, layout);
    std::vector<cell_shape> shapes, best_shapes;
    long long best = -1;
    for (std::size_t i = 0; i < order.size() && i < background_tries; i++) {
        shapes.clear();
        long long clean = 0;
        for (int first = 0; first < layout.rows; first += chunk)
            for (const cell_scan &scan : scan_cells(grid, layout, order[i], first, std::min(chunk, layout.rows - first))) {
                const bool shown = scan.colour != -2 && shows_exactly(grid, scan.worst, scan.sum);
                shapes.push_back({scan.mask, shown ? scan.colour : -2});
                clean += shown;
            }
        if (clean > best) {
            best = clean;
            best_shapes = shapes;
            layout.background = order[i];
        }
    }
    const found_font found = font_from_cells(best_shapes, screen_cell_share);
    if (!found.found)
        return none;
    screen_font font;
    std::array<unsigned char, font_bytes> both;
    std::copy(found.bytes.begin(), found.bytes.end(), both.begin());
    std::copy(found.bytes.begin(), found.bytes.end(), both.begin() + font_set_bytes);
    make_screen_font(font, both.data());
    cell_reading reading;
    reading.codes = found.codes;
    for (const cell_shape &shape : best_shapes) {
        reading.colours.push_back(static_cast<unsigned char>(shape.colour >= 0 ? shape.colour : layout.background));
        reading.verdicts.push_back(shape.colour == -2 ? cell_verdict::misfit : cell_verdict::certain);
    }
    for (std::size_t i = 0; i < best_shapes.size(); i++)
        if (best_shapes[i].colour == -2)  // the colour of most of its pixels off the background
            reading.colours[i] = static_cast<unsigned char>(majority_colour(grid, layout, static_cast<int>(i)));
    recovered_screen screen;
    layout.charset = found.set;
    screen.layout = layout;
    fill_screen(reading, font.sets[0], screen);
    screen.is_screen = screen.misfit <= (1.0 - screen_cell_share) * cells;
    screen.font.assign(found.bytes.begin(), found.bytes.end());
    screen.new_glyphs = found.new_glyphs;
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
recovered_screen recover_whole_scale(const picture &source, jpeg_source *file)
{
    recovered_screen none;
    if (source.width < text_width || source.height < cell_pixels)
        return none;
    static thread_local nearest_cache cache;
    const int palette = choose_palette(source);
    if (palette < 0)
        return none;
    const jpeg_blocks *jpeg = file != nullptr ? jpeg_source_blocks(*file) : nullptr;
    cache_reset(cache, palettes[palette].rgb);
    for (int scale = max_scale; scale >= 1; scale--) {
        if (source.width % scale != 0 || source.height % scale != 0 ||
            !fits_screen(source.width / scale, source.height / scale))
            continue;
        if (scale > 1 && !blocks_even(source, scale, cache))
            continue;
        pixel_grid grid = make_grid(source, scale, cache);
        const border_runs runs = survey(grid);
        grid.noisy |= jpeg != nullptr;  // a JPEG is lossy, however clean its pixels look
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
            recovered_screen screen = match_area(source, grid, layout, true, jpeg);
            // cells no ROM glyph draws, and no font given: the picture's own font may draw them
            if ((!screen.is_screen || screen.misfit > 0) && !grid.noisy && fontsize == 0) {
                recovered_screen own = match_unknown_font(grid, layout);
                if (own.is_screen && (!screen.is_screen || own.misfit < screen.misfit))
                    return own;
            }
            if (screen.is_screen)
                return screen;
            keep_likelier(none, screen);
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

namespace {

// How much a screen that is none looks like one: -1 not at all; 0 for a layout alone (whose
// cells were not read); above, 1 + the cells that fit, when at least screen_found_share do.
int likeness(const recovered_screen &screen)
{
    const int cells = static_cast<int>(screen.codes.size());
    if (screen.is_screen)
        return -1;
    if (cells == 0)
        return screen.found ? 0 : -1;
    return cells - screen.misfit >= screen_found_share * cells ? 1 + cells - screen.misfit : -1;
}

}  // namespace

void keep_likelier(recovered_screen &kept, recovered_screen &tried)
{
    const int rank = likeness(tried);
    if (rank >= 0 && (!kept.found || rank > likeness(kept))) {
        kept = std::move(tried);
        kept.found = true;
    }
}

recovered_screen recover_screen(const picture &source, jpeg_source *jpeg)
{
    recovered_screen screen = recover_whole_scale(source, jpeg);
    if (screen.is_screen)
        return screen;
    recovered_screen resized = recover_resized(source, jpeg);
    if (!resized.is_screen)
        keep_likelier(screen, resized);
    return resized.is_screen ? resized : screen;
}

recovered_screen recover_with_layout(const picture &source, const screen_layout &layout,
                                     const recovered_screen *before, frame_run *run)
{
    if (layout.resample >= 0)
        return recover_resized_with_layout(source, layout, before, run);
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
    recovered_screen screen = match_area(source, grid, layout, false, nullptr);
    screen.is_screen = true;
    return screen;
}
