// The cells of a screenshot at a whole scale read in a layout: each cell's glyph and colour
// shown exactly, or its least-error drawing, a noisy JPEG's decided by its coefficients; and
// the cells read as glyphs of the picture's own font.
#include <algorithm>
#include <cstdint>
#include <array>
#include <cstring>

#include "core/font.h"
#include "core/palettes.h"
#include "image/screen_match_choice.h"
#include "image/screen_match_font.h"
#include "image/screen_match_jpeg.h"
#include "image/screen_match_whole.h"

namespace whole_screen {

namespace {

// A noisy picture (a JPEG) blurs the edges of glyphs: there a cell shows its glyph when its
// pixels lie near their colours on average.
constexpr int mean_tolerance = 40 * 40;  // mean squared distance of a cell of a noisy picture
constexpr int background_tries = 3;      // most frequent colours tried as the background
constexpr int noisy_sample_cells = 64;   // cells of a noisy picture that choose its background
constexpr int blank_first_color = 14;    // a blank cell at the start of a row: light blue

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


}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace whole_screen
