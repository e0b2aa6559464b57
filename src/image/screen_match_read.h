// Reading a resized screenshot, shared by the search (screen_match_resized.cpp) and the
// later frames of an animation (screen_match_frames.cpp): the palette and the geometries the
// picture may have (screen_match_geometry.cpp), the cells decided in sweeps and the strips
// that judge a geometry, kernel and background (screen_match_sweep.cpp), and a whole screen
// read with one fitter (screen_match_read.cpp). Internal to image.
#pragma once

#include <cstddef>
#include <vector>

#include "image/decode.h"
#include "image/screen_match.h"
#include "image/screen_match_model.h"

namespace resized_screen {

constexpr int strip_columns = 16;           // cells of the strip that judges geometry and kernel

// The cells of an area decided one after another, each against the estimate as it stands and
// drawn into it, in sweeps until none changes; a cell is decided again only when a cell near
// it changed since, in pixels that its residual reads.
struct sweeper {
    int first_row, rows, first_column, columns;
    std::vector<cell_choice> choices;
    // when each cell was last decided, and when a change last reached the pixels it reads
    std::vector<long long> decided, changed;
    long long clock = 0;

    std::size_t at(int r, int c) const { return static_cast<std::size_t>(r) * columns + c; }
};

// A sweeper of rows first_row ... first_row + rows - 1 and the columns given, no cell decided.
sweeper make_sweeper(int first_row, int rows, int first_column = 0, int columns = text_columns);

// Sweeps the area until no cell changes, or a few times (fewer for a thumbnail).
void settle(fitter &fit, sweeper &s, int set, int background);

// The busiest strip of the picture: the text row and the run of strip_columns cells whose
// picture pixels change colour most often along the middle of the row.
struct strip {
    int row, column;
};

// The busiest strip of each of the `count` busiest rows, the busiest first. A change counts
// where neighbouring pixels differ by more than JPEG noise.
std::vector<strip> busiest_strips(const picture &p, const geometry &g, int count);
strip busiest_strip(const picture &p, const geometry &g);

// Mean squared error a sample of a strip of cells: the busiest row settled with the rows
// around it, against the commonest colour as the background, each cell in its better set.
double try_strip(fitter &fit, const strip &where);

// The background and set that draw the busiest strips best, of the commonest colours; a near
// tie goes to the commoner colour, then the first set.
void choose_background(fitter &fit, const std::vector<strip> &strips, int &set, int &background);

// The palette with the most pixels that show one of its colours; -1 when too few do.
int pure_palette(const picture &p);

// Whether every pixel (bar a few) is exactly one of the picture's colours: a resize that
// samples.
bool sampled(const picture &p, const picture_colours &colours);

// The geometries a picture of this size may have been resized from, likeliest first: no
// border when the picture's edges do not all show one colour; else the common emulator's
// frame, no border, and a border of that colour whose inner edge the picture shows.
std::vector<geometry> candidate_geometries(const picture &p, const picture_colours &colours);

// How far a JPEG's blocks over a settled strip lie from the estimate (its rows but the ends,
// which see the rough estimate beyond): the file's own judgement of a kernel, which its smear
// leaves the pixels too noisy to give.
double strip_mismatch(const fitter &fit, const jpeg_blocks &jpeg, const picture_colours &shown, const strip &where);

// The layout the fitter reads: its geometry, palette and resampling, with the set and
// background.
screen_layout layout_of(const fitter &fit, int set, int background);

// The cells of the screen settled, from the cells `s` holds decided already; the screen with
// its verdicts.
recovered_screen fill_screen(fitter &fit, sweeper &s, int set, int background, const jpeg_blocks *jpeg,
                             const picture_colours &shown);

// The screen as one kernel reads it, with the background and set that draw the busiest strips
// best.
recovered_screen read_with(fitter &fit, const picture &source, const geometry &shape, const picture_colours &palette,
                           int kernel_index, const std::vector<unsigned char> &estimate,
                           const std::vector<strip> &strips, const jpeg_blocks *jpeg, const picture_colours &shown,
                           double noise);

}  // namespace resized_screen
