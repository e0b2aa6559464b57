// The later frames of a resized animation: each read with the first frame's layout, on a
// fitter that goes on from the frame its core read last, the cells that stayed still kept.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "image/screen_match_read.h"
#include "image/screen_match_resized.h"

namespace {

using namespace resized_screen;

// The sum of the squared differences of n values: whole numbers, exact in any order, summed
// in blocks the compiler can do side by side.
long long squared_distance(const unsigned char *a, const unsigned char *b, std::size_t n)
{
    constexpr std::size_t block = 32;
    long long sum = 0;
    std::size_t i = 0;
    for (; i + block <= n; i += block) {
        unsigned part = 0;  // at most 32 x 255^2
        for (std::size_t j = i; j < i + block; j++) {
            const int d = a[j] - b[j];
            part += static_cast<unsigned>(d * d);
        }
        sum += part;
    }
    for (; i < n; i++) {
        const int d = a[i] - b[i];
        sum += d * d;
    }
    return sum;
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
                moved += static_cast<double>(
                    squared_distance(&p.rgb[at], &was.rgb[at], static_cast<std::size_t>(x1 - x0 + 1) * 3));
            }
            if (moved < most) {
                s.choices[s.at(r, c)] = choice;
                s.decided[s.at(r, c)] = ++s.clock;
            }
        }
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

}  // namespace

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
