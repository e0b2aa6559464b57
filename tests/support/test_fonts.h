// Fonts the tests make from the ROM's glyphs, so that art drawn in them looks unlike the ROM's
// in nearly every cell and a save that falls back to the ROM sets shows at once.
#pragma once

#include "support/fixtures.h"

// Both sets with every glyph row mirrored left to right (4,096 bytes): a drawing in it is the
// ROM's drawing mirrored cell by cell. Symmetric glyphs (space, blocks, bars) stay the same.
bytes mirrored_rom_font();

// The upper case/graphics set upside down (2,048 bytes), a font of one set serving both cases.
bytes flipped_rom_set();

// Makes `font_bytes` the font in force; false when font_use refuses their size.
bool use_test_font(const bytes &font_bytes);
