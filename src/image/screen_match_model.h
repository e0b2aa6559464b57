// The model of a resized screenshot that screen_match_resized searches with: the resampling
// of the common tools (each picture pixel a weighted sum of the C64 pixels around it), an
// estimate of the picture before it was resized, and the choice of one cell by least squares
// against every glyph in every colour drawn through the resampling among its neighbours.
// Its files: the kernels and axes (screen_match_kernels.cpp), the colours and first estimate
// (screen_match_colours.cpp), the fitter (screen_match_fitter.cpp), a cell's choice
// (screen_match_choose.cpp), the verdicts (screen_match_verdict.cpp), the blur
// (screen_match_blur.cpp).
#pragma once

#include <cstddef>
#include <vector>

#include "core/palettes.h"
#include "image/picture.h"
#include "image/screen_glyphs.h"

namespace resized_screen {

constexpr int cell_pixels = 8;
constexpr int text_columns = 40;
constexpr int text_width = text_columns * cell_pixels;
constexpr int blank_first_colour = 14;   // a blank cell at the start of a row: light blue
constexpr double pure_distance = 6 * 6;  // a pixel this near a palette colour shows it

// The resampling kernels: 0 samples the nearest pixel, the others blend (bilinear, three
// bicubics, Lanczos).
constexpr int kernel_count = 6;
constexpr int nearest_kernel = 0;
constexpr int bilinear_kernel = 1;
constexpr int first_guess_kernel = 2;  // a blend between the sharpest and the softest

// A resampling: a kernel, applied to the screen as it stands or to the screen drawn at a whole
// scale first (an emulator's 2x screenshot shrunk to 75 %), and perhaps a 3 x 3 box blur after
// it, in which a picture dithered to few colours (a GIF) is compared blurred the same way; as
// one index.
constexpr int max_prescale = 2;
constexpr int resampling_count = kernel_count * max_prescale * 2;
constexpr int kernel_of(int resampling) { return resampling % kernel_count; }
constexpr int prescale_of(int resampling) { return resampling / kernel_count % max_prescale + 1; }
constexpr bool blurred(int resampling) { return resampling >= kernel_count * max_prescale; }
constexpr int resampling_of(int kernel, int prescale, bool blur = false)
{
    return kernel + kernel_count * (prescale - 1) + (blur ? kernel_count * max_prescale : 0);
}

// The picture blurred as a blurred resampling compares it: each pixel the mean of the 3 x 3
// pixels around it that lie in the picture; box_blur into `out`, whose storage it reuses.
picture box_blurred(const picture &p);
void box_blur(const picture &p, picture &out);

// One axis of the resampling: each picture pixel's weights over a span of source pixels, and
// for each source pixel the picture pixels it reaches.
struct axis_map {
    std::vector<int> first, count, at;  // per picture pixel; count 0: not compared
    std::vector<double> weights;
    std::vector<int> reach_first, reach_last;  // per source pixel, reach_last < reach_first: none

    double weight(int picture, int source) const
    {
        const int i = source - first[picture];
        return i >= 0 && i < count[picture] ? weights[at[picture] + i] : 0.0;
    }
};

// The weights of one axis: `target` picture pixels resampled from `c64_source` source pixels
// by `resampling` (see resampling_of).
axis_map make_axis(int c64_source, int target, int resampling);

// Sums of the products of the weights of two source pixels of a cell over the picture
// pixels: the Gram matrix of one axis of a cell, its row sums, its total, and how far from the
// diagonal it reaches.
struct cell_gram {
    double g[cell_pixels][cell_pixels];
    double ones[cell_pixels];
    double total;
    int band;
};

// Where the text lies in the picture before it was resized, in C64 pixels.
struct geometry {
    int width, height;   // the whole source picture
    int left, top, rows;
    int border;          // colour index, -1 none
};

// Of one kind of column (columns whose Gram matrices are alike share it) and set: every pair
// of row bytes through the Gram matrix, and each row byte through its row sums.
struct column_pairs {
    std::vector<double> pairs, singles;
};

// Of one shape of glyph in one row and kind of column: its mask through both Gram matrices
// (q) and through their row sums (l); what choosing a cell costs most, the same every frame.
struct shape_terms {
    double q, l;
};

// Of one picture column that a cell reaches: its weights, from source column `first`, and the
// source columns low ... high - 1 of the cell among those it blends.
struct reach_column {
    const double *weights;
    int first, low, high;
};

// The resampling of one geometry and kernel, and the estimate of the whole source picture.
struct fitter {
    const picture *source;
    const screen_font *font;  // the glyphs cells are drawn with
    geometry shape;
    int palette;
    int kernel_index;  // the resampling (see resampling_of)
    double tolerance;  // mean squared error a sample of a cell that fits
    int reach;  // cells around a cell whose pixels its picture pixels may show
    double rgb[c64_colors][3];
    axis_map across, down;
    std::vector<cell_gram> row_grams, column_grams;
    std::vector<int> column_kind;              // per text column, into column_grams
    std::vector<column_pairs> pairs[2];        // per column kind
    std::vector<unsigned char> image;          // source pixels' colour indices
    std::vector<double> scratch;               // residual_of's rows, kept between cells
    std::vector<reach_column> scratch_columns;  // and its columns
    // every source row of the estimate through the horizontal weights, at every picture
    // column, kept as cells are drawn (empty when the picture is too large to keep it)
    std::vector<float> across_rows;
    // per set, row and kind of column (row * column_grams.size() + kind): each shape's mask
    // through both Gram matrices and through their row sums, in glyphs.shapes' order, made
    // when a cell there is first chosen (empty until then)
    std::vector<std::vector<shape_terms>> terms[2];
};

// The colours of a palette as the picture shows them: each the palette's own where the picture
// has it, else the commonest pixel value within pure_distance of it (a GIF's learnt palette is
// a level or two off), else the palette's own.
struct picture_colours {
    int palette;
    double rgb[c64_colors][3];
};

picture_colours colours_of(const picture &p, int palette);

// The palette's own colours.
picture_colours palette_colours(int palette);

// A first estimate of every source pixel: the nearest colour of the picture pixel at its
// centre; the border in its colour.
std::vector<unsigned char> first_estimate(const picture &p, const geometry &g, const picture_colours &colours);

// Sums of eight values, one per pixel of a row, over the set bits of each nibble: the left
// half (bits 7-4 of a row byte) and the right half.
struct nibble_sums {
    double left[16], right[16];
    double of(unsigned byte) const { return left[byte >> 4] + right[byte & 15]; }
};

nibble_sums nibbles_of(const double (&values)[cell_pixels]);

constexpr double fit_tolerance = 2 * 2;  // mean squared error a sample of a fitting cell, at least

// The fitter of one geometry and kernel, starting from `estimate` (first_estimate's); `noise`,
// the mean squared error a sample of the picture shows beyond the model (a dithered one's).
void make_fitter(fitter &fit, const picture &source, const geometry &shape, const picture_colours &colours,
                 int kernel_index, const std::vector<unsigned char> &estimate, double noise = 0);

// What the picture shows of one cell once the rest of the estimate is taken away: the residual
// through the resampling's transpose, per source pixel of the cell and channel, its energy and
// the number of samples (picture pixels times channels) it covers.
struct cell_residual {
    double u[cell_pixels][cell_pixels][3];
    double energy;
    long long samples;
};

void residual_of(fitter &fit, int column, int row, cell_residual &res);  // fit.scratch is its own

// The best drawing of one cell: its code and colour, its squared error over the picture pixels
// it reaches, how many samples those are, and the error of the next best drawing; and, when
// asked for, the next few drawings, best first.
struct cell_choice {
    static constexpr int most_runners = 8;
    int code = 0, colour = 0;
    double error = 0, next = 0;
    long long samples = 0;
    int runners = 0;
    int runner_code[most_runners], runner_colour[most_runners];
};

// The best drawing of the cell against the background in one set, the next best, and `keep`
// runners-up (at most cell_choice::most_runners).
cell_choice choose_cell(fitter &fit, const cell_residual &res, int column, int row, int set,
                        int background, int keep = 0);  // fit.terms is its own

// Draws a cell into the estimate; whether any pixel changed.
bool draw_cell(fitter &fit, int column, int row, int set, int background, int code, int colour);

// The cell's error as drawn in the estimate, clipped overshoot taken into account.
double least_error(const fitter &fit, const cell_choice &choice, int column, int row);

// Whether the cell's drawing shows the picture within the tolerance, and whether the next
// best drawing is far enough behind to tell them apart.
bool fits(const fitter &fit, const cell_choice &choice, int column, int row);
bool distinct(const cell_choice &choice);

inline const unsigned char *pixel_at(const picture &p, int x, int y)
{
    return &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
}

// The picture pixels that source pixels first ... first + count - 1 reach, along one axis.
void reach_of(const axis_map &axis, int first, int count, int &low, int &high);

inline double squared(const unsigned char *a, const double *b)
{
    double sum = 0;
    for (int i = 0; i < 3; i++)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}
int nearest_colour(const double (&rgb)[c64_colors][3], const unsigned char *pixel);

}  // namespace resized_screen
