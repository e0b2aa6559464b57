// Exact recovery of screenshots resized by a factor that is not a whole number (a browser's
// 125 %, a forum's resize, a thumbnail): the search. The palette comes from the pixels that
// show one of its colours, the size before the resize from the picture's size and border, the
// kernel from the one that draws the busiest strip of cells best; then every cell is decided
// against the estimate of the cells around it (screen_match_model), in sweeps that settle the
// neighbours.
#include "image/screen_match_resized.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "core/palettes.h"
#include "image/screen_match_choice.h"
#include "image/screen_match_jpeg.h"
#include "image/screen_match_model.h"

namespace {

using namespace resized_screen;

constexpr double min_factor = 0.25;    // smaller pictures keep too little of a cell
constexpr double max_factor = 16;
constexpr int max_rows = 1000;         // of a resized screen: each cell costs a search
constexpr long long max_pixels = 20LL * 1000 * 1000;  // larger pictures are not searched
constexpr double pure_share = 0.1;          // pixels that must show a palette colour
constexpr long long pure_samples = 100000;  // pixels looked at, at most, to choose the palette
constexpr double nearest_share = 0.995;     // pixels that show one when resized by sampling
constexpr int max_sweeps = 4;
constexpr int thumbnail_sweeps = 2;
constexpr int background_tries = 3;
constexpr int strip_columns = 16;           // cells of the strip that judges geometry and kernel
constexpr int background_strips = 3;        // strips, in as many rows, that choose background and set
constexpr int change_distance = 12 * 12;    // squared distance of neighbouring pixels that differ
constexpr double strip_tolerance = 12 * 12; // mean squared error a sample of the best strip
constexpr double jpeg_strip_tolerance = 40 * 40;  // of a JPEG's, whose colours are subsampled
constexpr double found_strip_tolerance = 40 * 40; // of a picture that looks like a screen
constexpr double jpeg_chroma_weight = 0.3;        // of a JPEG's chroma against its luma
constexpr double edge_distance = 16 * 16;   // a border pixel this near its colour, dithered or not
constexpr double edge_noise = 0.01;         // border pixels at the picture's edge that may differ
constexpr double jpeg_kernel_share = 2;     // kernels within this factor of the best strip
                                            // that a JPEG's coefficients judge
constexpr double dither_gain = 0.5;  // a blurred strip this much better: the picture is dithered
constexpr double dither_noise = 20;  // times a dithered strip's error that a fitting cell may err
constexpr double clean_strip = 2;           // of a strip read with the right kernel
constexpr std::size_t shape_kernels = 2;    // kernels each geometry is judged with
constexpr int reread_cells = 4000;          // of a screen larger than this, the first alone
constexpr std::size_t kernel_rereads = 3;   // kernels that read the whole screen when no strip
                                            // is clean

// The cells of an area decided one after another, each against the estimate as it stands and
// drawn into it, in sweeps until none changes; a cell is decided again only when a cell near
// it changed since.
struct sweeper {
    int first_row, rows, first_column, columns;
    std::vector<cell_choice> choices;
    std::vector<long long> decided, changed;  // when each cell was last decided, last changed
    long long clock = 0;

    std::size_t at(int r, int c) const { return static_cast<std::size_t>(r) * columns + c; }
};

sweeper make_sweeper(int first_row, int rows, int first_column = 0, int columns = text_columns)
{
    const std::size_t cells = static_cast<std::size_t>(rows) * columns;
    return {first_row, rows, first_column, columns, std::vector<cell_choice>(cells),
            std::vector<long long>(cells, -1), std::vector<long long>(cells, 0), 0};
}

bool neighbours_changed(const fitter &fit, const sweeper &s, int r, int c)
{
    const long long decided = s.decided[s.at(r, c)];
    if (decided < 0)
        return true;
    for (int rr = std::max(0, r - fit.reach); rr <= std::min(s.rows - 1, r + fit.reach); rr++)
        for (int cc = std::max(0, c - fit.reach); cc <= std::min(s.columns - 1, c + fit.reach); cc++)
            if (s.changed[s.at(rr, cc)] > decided)
                return true;
    return false;
}

// Decides one cell of the sweeper's area in one set (or, with set -1, in the set that fits it
// better) and draws it; whether its drawing changed.
bool decide(fitter &fit, sweeper &s, int r, int c, int set, int background, cell_residual &res)
{
    const int row = s.first_row + r, column = s.first_column + c;
    residual_of(fit, column, row, res);
    int drawn = std::max(set, 0);
    cell_choice choice = choose_cell(fit, res, column, row, drawn, background);
    if (set < 0) {
        const cell_choice other = choose_cell(fit, res, column, row, 1, background);
        if (other.error < choice.error) {
            choice = other;
            drawn = 1;
        }
    }
    s.choices[s.at(r, c)] = choice;
    s.decided[s.at(r, c)] = ++s.clock;
    if (!draw_cell(fit, column, row, drawn, background, choice.code, choice.colour))
        return false;
    s.changed[s.at(r, c)] = s.clock;
    return true;
}

// One sweep in one set (or, with set -1, each cell in the set that fits it better); whether
// any cell changed.
bool sweep(fitter &fit, sweeper &s, int set, int background)
{
    bool any = false;
    cell_residual res;
    for (int r = 0; r < s.rows; r++)
        for (int c = 0; c < s.columns; c++)
            if (neighbours_changed(fit, s, r, c))
                any |= decide(fit, s, r, c, set, background, res);
    return any;
}

void settle(fitter &fit, sweeper &s, int set, int background)
{
    // a thumbnail's cells hardly tell their neighbours apart: more sweeps buy little there
    const int sweeps = fit.source->width < fit.shape.width ? thumbnail_sweeps : max_sweeps;
    for (int i = 0; i < sweeps && sweep(fit, s, set, background); i++) {
    }
}

// The busiest strip of the picture: the text row and the run of strip_columns cells whose
// picture pixels change colour most often along the middle of the row.
struct strip {
    int row, column;
};

// The busiest strip of each of the `count` busiest rows, the busiest first. A change counts
// where neighbouring pixels differ by more than JPEG noise.
std::vector<strip> busiest_strips(const picture &p, const geometry &g, int count)
{
    const double sx = static_cast<double>(p.width) / g.width, sy = static_cast<double>(p.height) / g.height;
    std::vector<std::pair<long long, strip>> rows;
    std::vector<long long> cells(text_columns);
    for (int r = 0; r < g.rows; r++) {
        const int y = std::min(p.height - 1, static_cast<int>((g.top + r * cell_pixels + 4) * sy));
        std::fill(cells.begin(), cells.end(), 0);
        for (int x = 1; x < p.width; x++) {
            const int c = static_cast<int>((x / sx - g.left) / cell_pixels);
            if (c < 0 || c >= text_columns)
                continue;
            const unsigned char *a = pixel_at(p, x, y), *b = pixel_at(p, x - 1, y);
            int d = 0;
            for (int k = 0; k < 3; k++)
                d += (a[k] - b[k]) * (a[k] - b[k]);
            cells[c] += d > change_distance;
        }
        strip best{r, 0};
        long long best_changes = -1;
        for (int c = 0; c + strip_columns <= text_columns; c++) {
            long long changes = 0;
            for (int i = c; i < c + strip_columns; i++)
                changes += cells[i];
            if (changes > best_changes) {
                best = {r, c};
                best_changes = changes;
            }
        }
        rows.push_back({-best_changes, best});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<strip> found;
    for (int i = 0; i < count && i < static_cast<int>(rows.size()); i++)
        found.push_back(rows[static_cast<std::size_t>(i)].second);
    return found;
}

strip busiest_strip(const picture &p, const geometry &g)
{
    return busiest_strips(p, g, 1).front();
}

// The colours of the estimate's text area, most frequent first.
std::vector<int> common_colours(const fitter &fit)
{
    const geometry &g = fit.shape;
    long long counts[c64_colors] = {};
    for (int y = g.top; y < g.top + g.rows * cell_pixels; y++)
        for (int x = g.left; x < g.left + text_width; x++)
            counts[fit.image[static_cast<std::size_t>(y) * g.width + x]]++;
    return colours_by_count(counts);
}

// Mean squared error a sample of a strip of cells: the busiest row settled with the rows
// around it, against the commonest colour as the background, each cell in its better set.
double try_strip(fitter &fit, const strip &where)
{
    const int first = std::max(0, where.row - 1), last = std::min(fit.shape.rows - 1, where.row + 1);
    sweeper s = make_sweeper(first, last - first + 1, where.column, strip_columns);
    const int background = common_colours(fit).front();
    settle(fit, s, -1, background);
    double error = 0;
    long long samples = 0;
    for (int c = 1; c + 1 < s.columns; c++) {  // the cells at the ends see the rough estimate
        const cell_choice &choice = s.choices[s.at(where.row - first, c)];
        error += std::min(choice.error, least_error(fit, choice, where.column + c, where.row));
        samples += choice.samples;
    }
    return samples > 0 ? error / samples : -1;
}

// The background and set that draw the busiest strips best, of the commonest colours; a near
// tie goes to the commoner colour, then the first set.
void choose_background(fitter &fit, const std::vector<strip> &strips, int &set, int &background)
{
    const std::vector<int> order = common_colours(fit);
    double best = -1;
    cell_residual res;
    for (int i = 0; i < static_cast<int>(order.size()) && i < background_tries; i++)
        for (int s = 0; s < 2; s++) {
            double error = 0;
            for (const strip &where : strips)
                for (int c = where.column; c < where.column + strip_columns; c++) {
                    residual_of(fit, c, where.row, res);
                    error += choose_cell(fit, res, c, where.row, s, order[i]).error;
                }
            if (best < 0 || error < best * (1 - 1e-3) - 1) {
                best = error;
                set = s;
                background = order[i];
            }
        }
}

// The palette with the most pixels that show one of its colours; -1 when too few do.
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

// Whether every pixel (bar a few) is exactly one of the picture's colours: a resize that
// samples.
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

// The geometries a picture of this size may have been resized from, likeliest first: no
// border when the picture's edges do not all show one colour; else the common emulator's
// frame, no border, and a border of that colour whose inner edge the picture shows.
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

// The canvas of a JPEG's cells as the fitter's estimate draws them, in the colours the encoder saw.
canvas_screen canvas_of(const fitter &fit, const picture_colours &shown, int set, int background)
{
    const geometry &g = fit.shape;
    canvas_screen canvas;
    canvas.scale = 0;
    canvas.across = &fit.across;
    canvas.down = &fit.down;
    canvas.width = g.width;
    canvas.height = g.height;
    canvas.pixels = fit.image;
    canvas.left = g.left;
    canvas.top = g.top;
    canvas.rows = g.rows;
    canvas.glyphs = &fit.font->sets[set];
    canvas.background = background;
    for (int c = 0; c < c64_colors; c++)
        for (int k = 0; k < 3; k++)
            canvas.rgb[c][k] = static_cast<unsigned char>(std::lround(shown.rgb[c][k]));
    return canvas;
}

// How far a JPEG's blocks over a settled strip lie from the estimate (its rows but the ends,
// which see the rough estimate beyond): the file's own judgement of a kernel, which its smear
// leaves the pixels too noisy to give.
double strip_mismatch(const fitter &fit, const jpeg_blocks &jpeg, const picture_colours &shown, const strip &where)
{
    canvas_screen canvas = canvas_of(fit, shown, 0, 0);
    const geometry &g = fit.shape;
    const double sx = static_cast<double>(fit.source->width) / g.width, sy = static_cast<double>(fit.source->height) / g.height;
    const int x0 = static_cast<int>(std::ceil((g.left + (where.column + 1) * cell_pixels) * sx));
    const int x1 = static_cast<int>((g.left + (where.column + strip_columns - 1) * cell_pixels) * sx);
    const int first = std::max(0, where.row - 1), last = std::min(g.rows - 1, where.row + 1);
    const int y0 = static_cast<int>(std::ceil((g.top + first * cell_pixels) * sy));
    const int y1 = static_cast<int>((g.top + (last + 1) * cell_pixels) * sy);
    return jpeg_mismatch(jpeg, canvas, x0, y0, x1, y1);
}

// The cells of a resized JPEG decided again by the file's coefficients, each among the
// drawings the resampling ranks best for it.
void refine_with_file(fitter &fit, const jpeg_blocks &jpeg, const picture_colours &shown, int set, int background,
                      std::vector<unsigned char> &codes, std::vector<unsigned char> &colours,
                      std::vector<cell_verdict> &verdicts)
{
    canvas_screen canvas = canvas_of(fit, shown, set, background);
    std::vector<std::vector<cell_candidate>> candidates(codes.size());
    cell_residual res;
    for (std::size_t i = 0; i < codes.size(); i++) {
        const int column = static_cast<int>(i % text_columns), row = static_cast<int>(i / text_columns);
        residual_of(fit, column, row, res);
        const cell_choice choice = choose_cell(fit, res, column, row, set, background, cell_choice::most_runners);
        for (int r = 0; r < choice.runners; r++)
            candidates[i].push_back({choice.runner_code[r], choice.runner_colour[r]});
        // the best glyph in every colour: chroma, subsampled and smeared, ranks colours worst
        for (int colour = 0; colour < c64_colors; colour++)
            if (colour != background && colour != choice.colour && fit.font->sets[set].masks[choice.code] != 0)
                candidates[i].push_back({choice.code, colour});
    }
    refine_with_jpeg(jpeg, canvas, codes, colours, candidates, verdicts);
}

screen_layout layout_of(const fitter &fit, int set, int background)
{
    const geometry &g = fit.shape;
    screen_layout layout;
    layout.palette = fit.palette;
    layout.scale = 0;
    layout.resample = fit.kernel_index;
    layout.source_width = g.width;
    layout.source_height = g.height;
    layout.factor = static_cast<double>(fit.source->width) / g.width;
    layout.left = g.left;
    layout.top = g.top;
    layout.rows = g.rows;
    layout.border = g.border;
    layout.charset = set;
    layout.background = background;
    return layout;
}

// The cells of a frame that keep the drawing (and verdict) `kept` they had in the earlier
// frame `was`, which the fitter read last, without a search: those whose picture pixels (all
// that the cell's pixels reach) moved so little that no rival can have overtaken it. A drawing
// at a distance e from the pixels and its nearest rival at n (square roots of the squared
// errors) stay in that order while the pixels move by less than (n - e) / 2. A drawing that
// merely still fits within the tolerance is not enough: a dithered picture's noise can hide
// a small change (a dot from white to light grey).
void keep_still_cells(const fitter &fit, sweeper &s, const picture &was, const std::vector<cell_choice> &kept)
{
    const picture &p = *fit.source;
    const geometry &g = fit.shape;
    for (int r = 0; r < s.rows; r++)
        for (int c = 0; c < s.columns; c++) {
            int x0, x1, y0, y1;
            reach_of(fit.across, g.left + c * cell_pixels, cell_pixels, x0, x1);
            reach_of(fit.down, g.top + r * cell_pixels, cell_pixels, y0, y1);
            const cell_choice &choice = kept[s.at(r, c)];
            if (x1 < x0 || y1 < y0 || !(choice.next > choice.error))
                continue;
            const double margin = (std::sqrt(choice.next) - std::sqrt(choice.error)) / 2;
            const double most = margin * margin;  // of the squared distance the pixels moved
            double moved = 0;
            for (int y = y0; y <= y1 && moved < most; y++) {
                const std::size_t at = (static_cast<std::size_t>(y) * p.width + x0) * 3;
                const std::size_t values = static_cast<std::size_t>(x1 - x0 + 1) * 3;
                for (std::size_t i = 0; i < values; i++) {
                    const int d = p.rgb[at + i] - was.rgb[at + i];
                    moved += d * d;
                }
            }
            if (moved < most) {
                s.choices[s.at(r, c)] = choice;
                s.decided[s.at(r, c)] = ++s.clock;
            }
        }
}

// The cells of the screen settled, from the cells `s` holds decided already; the screen with
// its verdicts.
recovered_screen fill_screen(fitter &fit, sweeper &s, int set, int background, const jpeg_blocks *jpeg,
                             const picture_colours &shown)
{
    recovered_screen screen;
    const geometry &g = fit.shape;
    const int cells = g.rows * text_columns;
    settle(fit, s, set, background);
    std::vector<unsigned char> codes(static_cast<std::size_t>(cells)), colours(static_cast<std::size_t>(cells));
    std::vector<cell_verdict> verdicts(static_cast<std::size_t>(cells));
    for (int i = 0; i < cells; i++) {
        const cell_choice &choice = s.choices[static_cast<std::size_t>(i)];
        codes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(choice.code);
        colours[static_cast<std::size_t>(i)] = static_cast<unsigned char>(choice.colour);
        verdicts[static_cast<std::size_t>(i)] = !fits(fit, choice, i % text_columns, i / text_columns)
                                                     ? cell_verdict::misfit
                                                 : !distinct(choice) ? cell_verdict::uncertain
                                                                     : cell_verdict::certain;
    }
    if (jpeg != nullptr)
        refine_with_file(fit, *jpeg, shown, set, background, codes, colours, verdicts);
    screen.codes = codes;
    screen.colors = colours;
    const glyph_set &glyphs = fit.font->sets[set];
    for (int i = 0; i < cells; i++) {
        const cell_verdict verdict = verdicts[static_cast<std::size_t>(i)];
        screen.misfit += verdict == cell_verdict::misfit;
        screen.inexact += verdict != cell_verdict::certain;
        // A blank cell's colour cannot show: it takes the colour of the cell to its left.
        if (glyphs.blank >= 0 && glyphs.masks[screen.codes[i]] == 0)
            screen.colors[i] = i % text_columns > 0 ? screen.colors[i - 1] : blank_first_colour;
    }
    screen.is_screen = cells - screen.misfit >= screen_cell_share * cells;
    screen.layout = layout_of(fit, set, background);
    std::memcpy(screen.layout.shown, shown.rgb, sizeof screen.layout.shown);
    return screen;
}

// The screen as one kernel reads it, with the background and set that draw the busiest strips
// best.
recovered_screen read_with(fitter &fit, const picture &source, const geometry &shape, const picture_colours &palette,
                           int kernel_index, const std::vector<unsigned char> &estimate,
                           const std::vector<strip> &strips, const jpeg_blocks *jpeg, const picture_colours &shown,
                           double noise)
{
    make_fitter(fit, source, shape, palette, kernel_index, estimate, noise);
    for (const strip &where : strips)
        try_strip(fit, where);
    int set = 0, background = 0;
    choose_background(fit, strips, set, background);
    sweeper s = make_sweeper(0, shape.rows);
    return fill_screen(fit, s, set, background, jpeg, shown);
}

// The canvas the cells of a screen draw, in the border's colour around them.
std::vector<unsigned char> drawn_estimate(const recovered_screen &screen, const geometry &g, const glyph_set &glyphs,
                                          int background)
{
    std::vector<unsigned char> image(static_cast<std::size_t>(g.width) * g.height,
                                     static_cast<unsigned char>(std::max(g.border, 0)));
    for (std::size_t i = 0; i < screen.codes.size(); i++) {
        const int column = static_cast<int>(i % text_columns), row = static_cast<int>(i / text_columns);
        for (int y = 0; y < cell_pixels; y++) {
            const unsigned byte = glyphs.bytes[screen.codes[i]][y];
            unsigned char *line = &image[static_cast<std::size_t>(g.top + row * cell_pixels + y) * g.width + g.left +
                                         column * cell_pixels];
            for (int x = 0; x < cell_pixels; x++)
                line[x] = static_cast<unsigned char>((byte >> (7 - x)) & 1 ? screen.colors[i] & 15 : background);
        }
    }
    return image;
}

int fitting_cells(const recovered_screen &screen)
{
    return screen.is_screen ? static_cast<int>(screen.codes.size()) - screen.inexact : -1;
}


// A JPEG's colours as luma and chroma, the chroma weighed less: the encoder keeps luma pixel
// by pixel but chroma at half the size, and a resampled edge smears it further.
void weigh_chroma(const unsigned char *rgb, unsigned char *out)
{
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double values[3] = {0.299 * r + 0.587 * g + 0.114 * b,
                              128 + jpeg_chroma_weight * (-0.168735892 * r - 0.331264108 * g + 0.5 * b),
                              128 + jpeg_chroma_weight * (0.5 * r - 0.418687589 * g - 0.081312411 * b)};
    for (int k = 0; k < 3; k++)
        out[k] = static_cast<unsigned char>(std::lround(std::clamp(values[k], 0.0, 255.0)));
}

picture chroma_weighed(const picture &source)
{
    picture out{source.width, source.height, std::vector<unsigned char>(source.rgb.size())};
    for (std::size_t i = 0; i < source.rgb.size(); i += 3)
        weigh_chroma(&source.rgb[i], &out.rgb[i]);
    return out;
}

picture_colours chroma_weighed(const picture_colours &colours)
{
    picture_colours out = colours;
    for (int c = 0; c < c64_colors; c++) {
        unsigned char rgb[3], weighed[3];
        for (int k = 0; k < 3; k++)
            rgb[k] = static_cast<unsigned char>(std::lround(colours.rgb[c][k]));
        weigh_chroma(rgb, weighed);
        for (int k = 0; k < 3; k++)
            out.rgb[c][k] = weighed[k];
    }
    return out;
}

}  // namespace

recovered_screen recover_resized(const picture &picture_file, jpeg_source *file)
{
    recovered_screen none;
    if (static_cast<long long>(picture_file.width) * picture_file.height > max_pixels)
        return none;
    const int chosen = pure_palette(picture_file);
    if (chosen < 0)
        return none;
    const jpeg_blocks *jpeg = file != nullptr ? jpeg_source_blocks(*file) : nullptr;
    // a JPEG's encoder saw the palette's own colours, whatever its smear makes of flat areas
    const picture_colours colours = jpeg != nullptr ? palette_colours(chosen) : colours_of(picture_file, chosen);
    // a JPEG is fitted in luma and lighter chroma; its cells are then decided in its own terms
    const picture weighed = jpeg != nullptr ? chroma_weighed(picture_file) : picture();
    const picture &source = jpeg != nullptr ? weighed : picture_file;
    const picture_colours palette = jpeg != nullptr ? chroma_weighed(colours) : colours;
    // A picture of palette colours only was resized by sampling: nearest first, else the
    // blends, a middling one first, then bilinear; each is judged on the busiest strip, and a
    // strip drawn cleanly ends the search.
    std::vector<int> kernel_order;
    if (sampled(source, palette))
        kernel_order.push_back(nearest_kernel);
    kernel_order.push_back(first_guess_kernel);
    kernel_order.push_back(bilinear_kernel);
    for (int k = nearest_kernel + 1; k < kernel_count; k++)
        if (std::find(kernel_order.begin(), kernel_order.end(), k) == kernel_order.end())
            kernel_order.push_back(k);
    // then the blends of a screenshot at twice the size, shrunk (at most to twice the screen's
    // own size: any larger, it was enlarged, and the plain blends read it)
    const std::size_t plain = kernel_order.size();
    for (std::size_t k = 0; k < plain; k++)
        if (kernel_order[k] != nearest_kernel)
            kernel_order.push_back(resampling_of(kernel_order[k], 2));
    const std::vector<geometry> shapes = candidate_geometries(source, palette);
    // each geometry judged with the first kernels of the order, then the other kernels on the
    // best geometry, until a strip is drawn cleanly
    fitter fit;
    int best_shape = -1;
    std::vector<std::pair<double, int>> ranked;  // (error, kernel) of the best geometry, best first
    std::vector<unsigned char> estimate;
    const auto clean = [&] { return !ranked.empty() && ranked.front().first <= clean_strip; };
    for (std::size_t i = 0; i < shapes.size() && !clean(); i++) {
        std::vector<unsigned char> tried = first_estimate(source, shapes[i], palette);
        const strip where = busiest_strip(source, shapes[i]);
        std::vector<std::pair<double, int>> here;
        for (std::size_t k = 0; k < kernel_order.size() && k < shape_kernels; k++) {
            make_fitter(fit, source, shapes[i], palette, kernel_order[k], tried);
            const double error = try_strip(fit, where);
            if (error >= 0)
                here.push_back({error, kernel_order[k]});
            if (error >= 0 && error <= clean_strip)
                break;
        }
        std::sort(here.begin(), here.end());
        if (!here.empty() && (ranked.empty() || here.front().first < ranked.front().first)) {
            best_shape = static_cast<int>(i);
            ranked = std::move(here);
            estimate = std::move(tried);
        }
        // a thumbnail's cells are too small to judge a geometry by: the likeliest (the
        // emulator's frame, then the border's inner edge) stands
        if (best_shape >= 0 && source.width < shapes[i].width)
            break;
    }
    if (best_shape < 0)
        return none;
    const geometry &shape = shapes[static_cast<std::size_t>(best_shape)];
    const strip where = busiest_strip(source, shape);
    for (std::size_t k = shape_kernels; k < kernel_order.size() && !clean(); k++) {
        if (prescale_of(kernel_order[k]) > 1 && (source.width >= max_prescale * shape.width || source.width < shape.width))
            continue;  // a doubled screenshot is read doubled only when it was shrunk to 1-2 times
        make_fitter(fit, source, shape, palette, kernel_order[k], estimate);
        const double error = try_strip(fit, where);
        if (error >= 0)
            ranked.push_back({error, kernel_order[k]});
        std::sort(ranked.begin(), ranked.end());
    }
    // a JPEG's strip errs by its smear: of the kernels that draw it about as well, the file's
    // coefficients choose
    if (jpeg != nullptr) {
        std::vector<std::pair<double, int>> judged;
        for (std::size_t i = 0; i < ranked.size() && ranked[i].first <= jpeg_kernel_share * ranked.front().first; i++) {
            make_fitter(fit, source, shape, palette, ranked[i].second, estimate);
            try_strip(fit, where);
            judged.push_back({strip_mismatch(fit, *jpeg, colours, where), ranked[i].second});
        }
        std::stable_sort(judged.begin(), judged.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<std::pair<double, int>> reordered;  // still by their strips' errors
        for (const auto &[mismatch, kernel] : judged)
            reordered.push_back(*std::find_if(ranked.begin(), ranked.end(), [&](const auto &r) { return r.second == kernel; }));
        ranked = std::move(reordered);
    }
    // a picture dithered to few colours (a GIF) draws its strip with noise; compared blurred,
    // with the resampling blurred alike, the noise averages out
    picture blurred_source;
    if (jpeg == nullptr && ranked.front().first > clean_strip && source.width >= shape.width) {
        blurred_source = box_blurred(source);
        std::vector<std::pair<double, int>> blurred_ranks;
        for (std::size_t i = 0; i < ranked.size() && i < kernel_rereads; i++) {
            const int resampling = resampling_of(kernel_of(ranked[i].second), prescale_of(ranked[i].second), true);
            make_fitter(fit, blurred_source, shape, palette, resampling, estimate);
            const double error = try_strip(fit, where);
            if (error >= 0 && error < dither_gain * ranked[i].first)
                blurred_ranks.push_back({error, resampling});
        }
        std::sort(blurred_ranks.begin(), blurred_ranks.end());
        if (!blurred_ranks.empty())
            ranked = std::move(blurred_ranks);
        else
            blurred_source = picture();
    }
    const picture &read = blurred_source.rgb.empty() ? source : blurred_source;
    if (ranked.front().first > (jpeg != nullptr ? jpeg_strip_tolerance : strip_tolerance)) {
        // a picture of a screen's palette and geometry whose strips the model cannot draw (a
        // thumbnail too small to read) looks like a screen all the same
        if (ranked.front().first <= found_strip_tolerance) {
            fitter layout_only;
            make_fitter(layout_only, read, shape, palette, ranked.front().second, estimate);
            none.layout = layout_of(layout_only, 0, 0);
            none.found = true;
        }
        return none;
    }
    // when no strip is drawn cleanly (a thumbnail), the few best kernels each read the whole
    // screen, and the one that fits the most cells wins
    recovered_screen best;
    const std::size_t rereads = shape.rows * text_columns > reread_cells ? 1 : kernel_rereads;
    for (std::size_t i = 0; i < ranked.size() && i < rereads; i++) {
        if (i > 0 && (ranked.front().first <= clean_strip || jpeg != nullptr))
            break;  // a JPEG is never clean: its strip chose the kernel
        // a dithered picture's cells fit within a few times the noise its strip shows
        const double noise = blurred(ranked[i].second) ? dither_noise * ranked[i].first : 0;
        recovered_screen screen = read_with(fit, read, shape, palette, ranked[i].second, estimate,
                                            busiest_strips(read, shape, background_strips), jpeg, colours, noise);
        screen.layout.noise = noise;
        if (fitting_cells(screen) > fitting_cells(best))
            best = std::move(screen);
        else if (!best.is_screen)
            keep_likelier(best, screen);
    }
    // a picture dithered where its strip is not (a GIF's white text on black) leaves cells
    // that draw clearly best but not cleanly: read blurred, it may leave fewer
    if (jpeg == nullptr && best.inexact > 0 && !blurred(best.layout.resample) && source.width >= shape.width) {
        const int resampling = resampling_of(kernel_of(best.layout.resample), prescale_of(best.layout.resample), true);
        const picture blurred_picture = box_blurred(source);
        make_fitter(fit, blurred_picture, shape, palette, resampling, estimate);
        const double noise = dither_noise * std::max(try_strip(fit, where), 0.0);
        recovered_screen screen = read_with(fit, blurred_picture, shape, palette, resampling, estimate,
                                            busiest_strips(blurred_picture, shape, background_strips), jpeg, colours, noise);
        screen.layout.noise = noise;
        if (screen.is_screen && screen.inexact < best.inexact)
            best = std::move(screen);
    }
    return best;
}

// What a run of frames keeps from one to the next: the last frame's pixels as the fitter read
// them, the fitter (its estimate that frame's cells) and their drawings with their verdicts.
struct frame_run_state {
    picture read, spare;  // the spare's storage takes the next frame
    fitter fit;
    std::vector<cell_choice> choices;
    bool ready = false;
};

frame_run::frame_run() = default;
frame_run::~frame_run() = default;

recovered_screen recover_resized_with_layout(const picture &source, const screen_layout &layout,
                                             const recovered_screen *before, frame_run *run)
{
    recovered_screen none;
    const geometry shape{layout.source_width, layout.source_height, layout.left, layout.top,
                         layout.rows, layout.border};
    if (std::lround(shape.width * layout.factor) != source.width ||
        std::fabs(shape.height * layout.factor - source.height) > 1.5)
        return none;
    frame_run_state alone;
    if (run != nullptr && run->state == nullptr)
        run->state = std::make_unique<frame_run_state>();
    frame_run_state &state = run != nullptr ? *run->state : alone;
    // the frames of an animation share their colours: the first frame's are taken
    picture_colours colours = palette_colours(layout.palette);
    std::memcpy(colours.rgb, layout.shown, sizeof colours.rgb);
    picture &read = state.spare;
    if (blurred(layout.resample))
        box_blur(source, read);
    else
        read = source;
    const std::size_t cells = static_cast<std::size_t>(shape.rows) * text_columns;
    if (before != nullptr && before->codes.size() != cells)
        before = nullptr;
    sweeper s = make_sweeper(0, shape.rows);
    if (state.ready && state.read.width == read.width && state.read.height == read.height) {
        // the run's fitter read an earlier frame: it goes on from that frame's cells
        std::swap(state.read, read);  // the earlier frame is now the spare
        state.fit.source = &state.read;
        keep_still_cells(state.fit, s, state.spare, state.choices);
    } else {
        std::swap(state.read, read);
        // the cells of the frame before are the estimate: an animation changes some cells a frame
        const std::vector<unsigned char> estimate =
            before != nullptr ? drawn_estimate(*before, shape, screen_font_in_force().sets[layout.charset], layout.background)
                              : first_estimate(state.read, shape, colours);
        make_fitter(state.fit, state.read, shape, colours, layout.resample, estimate, layout.noise);
    }
    recovered_screen screen = fill_screen(state.fit, s, layout.charset, layout.background, nullptr, colours);
    state.choices = std::move(s.choices);
    state.ready = run != nullptr;
    screen.is_screen = true;
    return screen;
}
