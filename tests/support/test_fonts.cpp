/*
 * Builds test fonts by changing copies of the chargen table, eight bytes a glyph, and puts one in
 * force through font_use. The builders only return bytes; nothing drawn changes until
 * use_test_font is called.
 */
#include "support/test_fonts.h"

#include "core/font.h"

bytes mirrored_rom_font()
{
    bytes glyphs(chargen.begin(), chargen.end());
    for (std::uint8_t &row : glyphs) {
        std::uint8_t mirrored = 0;
        // Bit 0 moves to bit 7 and so on: 0xf0 becomes 0x0f.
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
    // Finds the glyph's first row, then counts from its last: byte 10 is row 2 of glyph 1 and
    // takes byte 8 + 5 = 13.
    for (std::size_t at = 0; at < font_set_bytes; at++)
        glyphs[at] = chargen[at - at % rows + (rows - 1 - at % rows)];
    return glyphs;
}

bytes patterned_space_font()
{
    constexpr int rows = 8;
    constexpr std::uint8_t checkerboard[rows] = {0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55};
    constexpr std::uint8_t frame[rows] = {0xff, 0x81, 0x81, 0x99, 0x99, 0x81, 0x81, 0xff};
    bytes glyphs(chargen.begin(), chargen.end());
    for (std::size_t set = 0; set < font_bytes; set += font_set_bytes)
        for (int k = 0; k < rows; k++) {
            glyphs[set + 32 * rows + k] = checkerboard[k];
            glyphs[set + 160 * rows + k] = static_cast<std::uint8_t>(~checkerboard[k]);
            glyphs[set + 96 * rows + k] = frame[k];
            glyphs[set + 224 * rows + k] = static_cast<std::uint8_t>(frame[k] >> 2);
        }
    return glyphs;
}

// The parameter hides the constant `font_bytes` that patterned_space_font uses.
bool use_test_font(const bytes &font_bytes)
{
    return font_use(font_bytes.data(), font_bytes.size());
}
