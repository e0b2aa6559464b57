// Fonts the tests make from the ROM's glyphs, so that art drawn in them looks unlike the ROM's
// in nearly every cell and a save that falls back to the ROM sets shows at once.
#pragma once

#include "support/fixtures.h"

// Both sets with every glyph row mirrored left to right (4,096 bytes): a drawing in it is the
// ROM's drawing mirrored cell by cell. Symmetric glyphs (space, blocks, bars) stay the same.
bytes mirrored_rom_font();

// The upper case/graphics set upside down (2,048 bytes), a font of one set serving both cases.
bytes flipped_rom_set();

// Both ROM sets with the space drawn as a checkerboard, its reverse (160) as the inverse, and
// 96 and 224, which show the space and 160 in the ROM's sets, as patterns of their own: art in it
// shows every space in its colour, so a stream that leaves a space to what a clear left, or
// prints 96 as a space, shows at once (4,096 bytes).
bytes patterned_space_font();

// Makes `font_bytes` the font in force; false when font_use refuses their size.
bool use_test_font(const bytes &font_bytes);
