// The best fit: any picture turned into the 40-column PETSCII screen that draws it with the
// least error. Pure: no files, no messages.
#pragma once

#include <cstdint>
#include <vector>

#include "core/palettes.h"
#include "core/store.h"
#include "image/best_fit_cost.h"
#include "image/picture.h"

// The PETSCII screen chosen for a picture: 40 columns, `rows` rows.
struct fitted_screen {
    int rows = 0;                       // 1-25
    int charset = 0;                    // 0 upper case/graphics, 1 lower/upper case (inchar)
    int background = 0;                 // colour index 0-15
    std::vector<unsigned char> codes;   // 40 x rows screen codes, row by row
    std::vector<unsigned char> colors;  // 40 x rows colour indices 0-15
    std::vector<unsigned char> font;    // --fit font: the font made for the screen, one set of
                                        // 2048 bytes serving both (charset 0); else empty
    double error = 0;                   // the method's total cost: for exact the sum of
                                        // Delta E*ab squared over the drawn pixels, for
                                        // perceptual and font of Delta E00 and the cells'
                                        // charges for their average colours and detail; in
                                        // whole 1/fit_cost_units
};

// How to fit: the method, and the colours the screen will be seen in.
struct fit_request {
    fit_method method = fit_methods[0].method;
    const unsigned char (*palette)[3] = palettes[measured_palette].rgb;
    // 0 or more: the screen's set or background is this, not chosen (the later frames of an
    // animation keep the first frame's, so that what stays still stays the same; --background
    // fixes the background).
    int charset = -1;
    int background = -1;
    // Fill the screen, cutting the picture's longer side evenly, instead of showing all of it.
    bool crop = false;
    // The glyphs to draw with, in chargen's layout (two sets): the font in force.
    const unsigned char *glyph_font = font.data();
    // --fit font: a font made for an earlier frame (one set of 2048 bytes, every code drawn),
    // which this frame is drawn in rather than in one of its own.
    const unsigned char *fixed_font = nullptr;
};

// The screen that draws `source` with the least error: background, character set and every
// cell's code and colour chosen together, on `threads` workers (at least 1). A picture without
// pixels gives a screen of 0 rows.
fitted_screen best_fit(const picture &source, const fit_request &request, int threads);

// --- the two steps of best_fit, which the tests and the benchmark drive one by one ----------

// The picture scaled onto the screen, as the cost of drawing each of its pixels in each of the
// 16 colours of the palette fitted against.
struct fit_target {
    int rows = 0;                     // text rows, 1-25
    int first_column = 0;             // blank cells left of the picture
    int columns = 0;                  // cells the picture covers; the cells right of it are blank
    std::vector<std::int32_t> costs;  // (8 x columns) x (8 x rows) pixels, row by row, 16 each
    fit_method method = fit_method::exact;
    int charset = -1, background = -1;  // as in fit_request
    const unsigned char *glyph_font = font.data();
    const unsigned char *fixed_font = nullptr;
    // perceptual and font only: each pixel in linear light (red, green, blue), row by row;
    // each cell's average, cell by cell; and the colours of the palette in linear light
    std::vector<float> pixel_linear;
    std::vector<float> cell_linear;
    float palette_linear[c64_colors][3] = {};
};

// Scales `source` (at least 1 x 1 pixels) to fit inside 40 x 25 cells keeping its aspect
// ratio, by area averaging in linear light, and works out every pixel's costs.
fit_target scale_for_fit(const picture &source, const fit_request &request, int threads);

// The screen with the least total cost for `target`: exact, and the same for every number of
// threads. Ties go to the lower screen code, then the lower colour; between backgrounds and
// sets, to the upper case/graphics set, then the lower background.
fitted_screen fit_screen(const fit_target &target, int threads);
