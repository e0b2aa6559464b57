// The glyphs that screenshot recovery matches cells against: the font in force (the store's
// `font`, the ROM sets until --load-font), in the forms the matchers look them up by.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One character set of 256 glyphs.
struct glyph_set {
    unsigned char bytes[256][8];  // rows, top first, bit 7 the leftmost pixel
    std::uint64_t masks[256];     // row y in bits 8y ... 8y + 7, bit 7 of a row leftmost
    int blank = -1;               // the lowest code of an empty glyph, -1 when there is none
    // a table from mask to the lowest code that draws it
    static constexpr int slots = 512;
    std::uint64_t keys[slots];
    short codes[slots];
    // the distinct row bytes, each glyph's rows as indices into them, and the lowest code of
    // every distinct shape but the empty one
    std::vector<unsigned char> row_bytes;
    std::array<std::array<unsigned char, 8>, 256> rows;
    std::vector<int> shapes;
};

// Both sets of a font.
struct screen_font {
    glyph_set sets[2];
};

// The sets of `bytes` (4,096 of them, chargen's layout).
void make_screen_font(screen_font &made, const unsigned char *bytes);

// The font in force, made once for each font and kept; safe to call from several threads
// while the font does not change.
const screen_font &screen_font_in_force();

// The lowest code whose glyph is `mask`, or -1.
int glyph_code(const glyph_set &set, std::uint64_t mask);

// The code that draws a cell all in the background: the empty glyph, or code 0 in the
// background colour when the font has none.
inline int blank_code_of(const glyph_set &set)
{
    return set.blank >= 0 ? set.blank : 0;
}
