// Exact recovery: a picture that shows a C64 text screen (with or without its border, at any
// whole scale, in any of the known palettes) turned back into the screen codes and colours
// that draw it. Pure: no files, no messages.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "image/decode.h"
#include "image/picture.h"

// Where and how a picture shows its text screen.
struct screen_layout {
    int palette = 0;      // index into palettes[]
    int scale = 1;        // picture pixels per C64 pixel, 1-8; 0 when resampled
    int left = 0;         // text area origin, in C64 pixels
    int top = 0;
    int rows = 0;         // text rows
    int border = -1;      // border colour index, -1 when the picture has no border
    int charset = 0;      // 0 upper case/graphics, 1 lower/upper case
    int background = 0;   // colour index
    // Of a resampled picture: the kernel (an index of the resampler's own), the size of the
    // picture before it was resized (C64 pixels, border included) and the factor across.
    int resample = -1;
    int source_width = 0;
    int source_height = 0;
    double factor = 1;
    double noise = 0;     // of a dithered picture: mean squared error a sample of a fitting cell
    double shown[16][3] = {};  // the colours as the picture shows them (a GIF's learnt palette)
};

struct recovered_screen {
    bool is_screen = false;             // the rest is meaningful only when true or `found`
    bool found = false;                 // not a screen, but a layout where most cells fit, or
                                        // (no cells) whose cells could not be read
    screen_layout layout;
    std::vector<unsigned char> codes;   // 40 x rows screen codes, row by row
    std::vector<unsigned char> colors;  // 40 x rows colour indices
    int inexact = 0;                    // cells drawn with their best fit: not known exactly
    int misfit = 0;                     // of them, cells that no glyph draws
    // of a picture read without its font (none loaded and no ROM set drawing it): the font,
    // 2,048 bytes serving both sets, and how many of its glyphs the ROM set does not have
    std::vector<unsigned char> font;
    int new_glyphs = 0;
};

// Share of a picture's cells that must match a glyph in two colours for it to count as a
// text screen, and for it to look like one.
constexpr double screen_cell_share = 0.9;
constexpr double screen_found_share = 0.5;

// Finds the layout of a picture that shows a text screen and recovers every cell; `jpeg`, the
// file a JPEG picture was decoded from, decides what its pixels leave open.
recovered_screen recover_screen(const picture &source, jpeg_source *jpeg = nullptr);

// What reading a frame of an animation leaves for a later one read on the same core: of a
// resized picture, its pixels and model, so that the later frame's cells whose pixels are the
// same keep their drawing without a search.
struct frame_run_state;
struct frame_run {
    frame_run();
    ~frame_run();
    std::unique_ptr<frame_run_state> state;
};

// Recovers a later frame of the same animation with the first frame's layout (and, of a
// resized one, the screen of an earlier frame `before` as the start when `run` has read no
// frame yet; then `run`'s fitter goes on from the frame it read last). A frame of another size
// is no screen.
recovered_screen recover_with_layout(const picture &source, const screen_layout &layout,
                                     const recovered_screen *before = nullptr, frame_run *run = nullptr);
