// How the codes a stream prints look where it is shown: in the ROM's sets, or in a font that
// the art brings along to the C64.
#include <algorithm>

#include "petscii/petscii.h"

seq_look seqlook = seq_rom_look;

namespace {

constexpr int glyph_rows = 8;
constexpr unsigned char shifted_space_code = 96;  // the screen code PETSCII 160 prints
constexpr unsigned char solid_code = 160;         // the reversed space

const unsigned char *glyph(const unsigned char *set, unsigned char code)
{
    return set + code * glyph_rows;
}

bool same_glyph(const unsigned char *set, unsigned char a, unsigned char b)
{
    return std::equal(glyph(set, a), glyph(set, a) + glyph_rows, glyph(set, b));
}

unsigned char key_mask(const unsigned char *set, unsigned char code, unsigned char twin)
{
    return same_glyph(set, code, twin) ? 0xbf : 0xff;
}

}  // namespace

seq_look seq_look_of(const unsigned char *set)
{
    const unsigned char *space = glyph(set, space_screen_code);
    return {key_mask(set, shifted_space_code, space_screen_code),
            key_mask(set, shifted_space_code | 0x80, solid_code),
            std::all_of(space, space + glyph_rows, [](unsigned char row) { return row == 0; })};
}

void seq_put_clear(std::vector<unsigned char> &out)
{
    if (!seqlook.space_blank)
        out.push_back(colortopetscii[seq_clear_colour]);
    out.push_back(petscii_clear);
}
