// A screenshot of art in a font of its own, read without the font: each cell's pixels against
// the background are its glyph, a glyph the ROM set also has keeps that glyph's code, and the
// others take codes the picture leaves unused.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// What a cell shows against the background: its set pixels (row y in bits 8y ... 8y + 7, bit 7
// of a row leftmost) in one colour, or in none (a blank cell), or in several (no text cell).
struct cell_shape {
    std::uint64_t mask;
    int colour;  // 0-15, -1 none, -2 several
};

struct found_font {
    bool found = false;                    // the rest is meaningful only when true
    int set = 0;                           // the ROM set whose codes and unused glyphs it keeps
    int new_glyphs = 0;                    // glyphs the ROM set does not have
    std::array<unsigned char, 2048> bytes; // the font: the set with the new glyphs in its unused codes
    std::vector<unsigned char> codes;      // each cell's code in it; of a cell in several
                                           // colours, the glyph nearest its pixels
};

// The font that draws the cells, when at most 256 glyphs do and the ROM sets do not already;
// `ok_share` of the cells must be in one colour.
found_font font_from_cells(const std::vector<cell_shape> &cells, double ok_share);
