// Screens of the store drawn as pictures the way an emulator's screenshot shows them (border,
// scale, palette), and written as PNG files of every kind libpng writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/picture.h"
#include "support/fixtures.h"

// Colour indices, row by row.
struct screen_shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
};

// C64 pixels of border on each side of the text area.
struct shot_frame {
    int left, top, right, bottom;
};
constexpr shot_frame emulator_frame = {32, 35, 32, 37};  // the common emulator's default

// `rows` rows of 40 cells from the store, starting at cell `first`, in character set `charset` of
// the font in force
// on `background`; with a border of colour `border` (-1: none) as wide as `frame` says; every
// pixel `scale` x `scale` pixels.
screen_shot shoot_screen(std::size_t first, int rows, int charset, int background, int border,
                         int scale, const shot_frame &frame = emulator_frame);

// The shot's pixels in a palette of 16 colours.
picture shot_picture(const screen_shot &shot, const unsigned char (*palette)[3]);

enum class png_kind {
    rgb,                // 8-bit red, green, blue
    rgb16_interlaced,   // 16-bit samples, Adam7 interlaced
    grey,               // 8-bit grey (the red of each pixel)
    rgba_black_clear,   // 8-bit with alpha: black pixels fully transparent, drawn magenta
};

// A PNG file of the picture, written with libpng.
bytes png_file(const picture &source, png_kind kind);

// A JPEG file of the picture at `quality` (colour samples halved both ways, as most encoders
// do), written with libjpeg; `cmyk` writes it as Adobe-style inverted CMYK instead. With
// `refinements` above 0 the picture is progressive, in as many scans as the format allows for
// that many bits: one for the DC coefficients, then one for each AC coefficient of each
// component and each of its `refinements` successive approximations. `dct` picks the
// encoder's DCT: 0 the accurate integer one, 1 the fast one, 2 the floating-point one.
bytes jpeg_file(const picture &source, int quality, bool cmyk, int refinements = 0, int dct = 0);
