// Cells of a JPEG screenshot decided in the file's own terms: each candidate drawing of a cell,
// among its neighbours as read so far, is drawn, converted, subsampled, transformed and
// quantised the way the encoder did it, and compared with the coefficients the file holds.
// The true screen gives them again (exactly, for the common encoder's three DCTs), so a cell
// is decided by which drawings the file allows, not by how near its blurred pixels look.
#pragma once

#include <vector>

#include "image/decode.h"
#include "image/screen_glyphs.h"
#include "image/screen_match_model.h"

// A text screen drawn on a canvas of C64 pixels that the picture shows at a whole scale, or
// resampled.
struct canvas_screen {
    int scale = 1;                      // picture pixels per canvas pixel, across and down; 0:
                                        // resampled, each picture pixel a weighted sum of
                                        // canvas pixels as `across` and `down` say
    const resized_screen::axis_map *across = nullptr, *down = nullptr;
    int width = 0, height = 0;          // canvas pixels
    std::vector<unsigned char> pixels;  // colour index of each, row by row
    int left = 0, top = 0, rows = 0;    // the text area, in canvas pixels
    const glyph_set *glyphs = nullptr;
    int background = 0;
    unsigned char rgb[16][3] = {};      // the colours as the picture shows them
};

// What the file says of a cell.
enum class cell_verdict : unsigned char {
    certain,    // one drawing alone fits the file
    uncertain,  // another drawing fits it about as well
    misfit,     // no drawing fits it: the cell shows something else
};

// A drawing of a cell that the caller already ranks high (by the picture's pixels).
struct cell_candidate {
    int code, colour;
};

// How far the file's blocks that lie wholly inside picture pixels [x0, x1) x [y0, y1) are from
// the canvas as it stands (under the DCT and the resampler's passes that fit them best); -1
// when the file does not fit the canvas.
double jpeg_mismatch(const jpeg_blocks &file, canvas_screen &screen, int x0, int y0, int x1, int y1);

// Decides every cell again against the file's coefficients, starting from the drawings in
// `codes` and `colours` (40 x rows) and `screen.pixels`, which must show them; `candidates`
// holds, per cell, drawings worth trying besides those the file's own terms rank high. Writes
// the chosen drawings back (into the canvas too) and each cell's verdict. False, with nothing
// changed, when the file does not fit the canvas (another size, sampling it cannot have).
bool refine_with_jpeg(const jpeg_blocks &file, canvas_screen &screen, std::vector<unsigned char> &codes,
                      std::vector<unsigned char> &colours,
                      const std::vector<std::vector<cell_candidate>> &candidates,
                      std::vector<cell_verdict> &verdicts);
