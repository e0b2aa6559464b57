// Quote mode and insert mode as ways to print. In quote mode, and for each space an insert
// opened, the screen editor prints a control code as its reversed glyph in the text colour,
// whatever the reverse flag: codes 0-31 as screen codes 128-159, codes 128-159 as 192-223. So
// one byte prints such a cell that otherwise takes reverse codes around it.
//
// What still acts there (tried on the real KERNAL): return and shifted return in both modes
// (they end them); delete in quote mode; insert after an insert (it opens another space). Some
// codes are never sent as glyphs, whatever the mode: players and boards act on them before the
// editor sees them (home and clear mark frames, case switches change the font, 0 ends strings,
// line feeds are dropped or added).
#pragma once

#include "petscii/petscii.h"

// The control code whose reversed glyph is screen code s, or -1.
constexpr int glyph_control_code(unsigned char s)
{
    if (s >= 128 && s < 160)
        return s - 128;
    if (s >= 192 && s < 224)
        return s - 64;
    return -1;
}

// Codes never sent as glyphs.
constexpr bool kept_out_as_glyph(int code)
{
    return code == 0 || code == 10 || code == petscii_lower_case || code == petscii_upper_case ||
           code == petscii_home || code == petscii_clear;
}

constexpr bool ends_the_modes(int code)
{
    return code == petscii_return || code == petscii_shifted_return;
}

// The control code that prints screen code s in quote mode, or -1.
constexpr int quote_mode_code(unsigned char s)
{
    const int code = glyph_control_code(s);
    if (code < 0 || kept_out_as_glyph(code) || ends_the_modes(code) || code == petscii_delete)
        return -1;
    return code;
}

// The control code that prints screen code s into the space an insert opened, or -1.
constexpr int inserted_code(unsigned char s)
{
    const int code = glyph_control_code(s);
    if (code < 0 || kept_out_as_glyph(code) || ends_the_modes(code) || code == petscii_insert)
        return -1;
    return code;
}

static_assert(quote_mode_code(146) == petscii_reverse_on && quote_mode_code(210) == petscii_reverse_off);
static_assert(quote_mode_code(148) == -1 && inserted_code(148) == petscii_delete);
static_assert(inserted_code(212) == -1 && quote_mode_code(212) == petscii_insert);
