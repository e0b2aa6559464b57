#include "support/test_fonts.h"

#include "core/font.h"

bytes mirrored_rom_font()
{
    bytes glyphs(chargen.begin(), chargen.end());
    for (std::uint8_t &row : glyphs) {
        std::uint8_t mirrored = 0;
        for (int bit = 0; bit < 8; bit++)
            mirrored = static_cast<std::uint8_t>(mirrored | ((row >> bit) & 1) << (7 - bit));
        row = mirrored;
    }
    return glyphs;
}

bytes flipped_rom_set()
{
    constexpr int rows = 8;
    bytes glyphs(font_set_bytes);
    for (std::size_t at = 0; at < font_set_bytes; at++)
        glyphs[at] = chargen[at - at % rows + (rows - 1 - at % rows)];
    return glyphs;
}

bool use_test_font(const bytes &font_bytes)
{
    return font_use(font_bytes.data(), font_bytes.size());
}
