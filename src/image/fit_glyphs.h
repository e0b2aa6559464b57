// The glyphs the best fit draws with: the font in force (or a font the fit is making) as
// distinct shapes, each with the codes that draw it and how it looks from a distance.
#pragma once

#include <array>
#include <vector>

constexpr int glyph_side = 8;
constexpr int glyph_area = glyph_side * glyph_side;

using glyph_rows = std::array<unsigned char, glyph_side>;  // top row first, bit 7 leftmost

// A code worth trying: the lowest code of its set that draws its glyph.
struct code_entry {
    int code;
    int shape;     // index into glyph_shapes::shapes
    bool inverse;  // the code draws the complement of the shape
};

// The glyphs of one or two sets as distinct shapes, a shape and its complement counted once
// (most reverse-video codes are the complements of the others), and for each set the codes to
// try. Every set can draw a blank: when no code's glyph is blank, blank_code drawn in the
// background colour stands for one (`blank_by_colour`).
struct glyph_shapes {
    std::vector<glyph_rows> shapes;
    std::vector<code_entry> codes[2];
    int sets = 0;
    int blank_code[2] = {32, 32};
    bool blank_by_colour[2] = {false, false};
    // The shape (or its complement) that draws a blank; a blank drawn takes the background
    // colour, so that it is one even where blank_code's glyph is not.
    int blank_shape = -1;
    bool blank_inverse = false;
    // Each shape as the eye sees it from a distance: its pixels blurred within the cell, less
    // their mean (64 values), and the sum of their squares.
    std::vector<std::array<float, glyph_area>> detail;
    std::vector<float> detail_energy;
};

// `sets` sets of 256 glyphs of 8 bytes from `font` (chargen's layout). With `graphics_only`,
// the codes whose glyph the ROM draws only as a letter, digit or punctuation mark are left out.
glyph_shapes shapes_of(const unsigned char *font, int sets, bool graphics_only);

glyph_rows glyph_at(const unsigned char *font, int set, int code);

int glyph_coverage(const glyph_rows &rows);

// A glyph's detail and its energy, as glyph_shapes keeps them for its shapes.
void detail_of(const glyph_rows &rows, std::array<float, glyph_area> &detail, float &energy);

// The blur of a cell's pixels by which a shape's detail is seen: row by row, then column by
// column, each pixel the mean of its neighbours in the cell under a Gaussian of this spread.
struct cell_blur {
    float weight[glyph_side][glyph_side];  // weight[i][j]: pixel j's share in blurred pixel i
};
const cell_blur &detail_blur();
