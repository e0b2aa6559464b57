// The C64's own images that glyphor carries: the character generator ROM and the programs it
// writes in front of pictures.
#pragma once

#include <array>

// The character generator ROM image: bytes 0-2047 the upper case/graphics set, 2048-4095 the
// lower/upper case set. Row k (top first) of screen code s in set inchar is
// chargen[inchar * 2048 + s * 8 + k]; bit 7 is the leftmost pixel, a set bit the foreground.
// Codes 128-255 of each set are the reverse-video glyphs.
extern const std::array<unsigned char, 4096> chargen;
