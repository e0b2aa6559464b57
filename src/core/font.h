// The glyphs every picture is drawn with: the C64's character generator ROM, drawn in
// chargen.cpp, and the font in force (the store's `font`), which is the ROM until a font is
// loaded.
#pragma once

#include <array>
#include <cstddef>

constexpr std::size_t font_set_bytes = 2048;  // one character set: 256 glyphs of 8 rows
constexpr std::size_t font_bytes = 4096;      // both sets, the upper case/graphics set first

// The character generator ROM image: bytes 0-2047 the upper case/graphics set, 2048-4095 the
// lower/upper case set. Row k (top first) of screen code s in set inchar is
// chargen[inchar * 2048 + s * 8 + k]; bit 7 is the leftmost pixel, a set bit the foreground.
// Codes 128-255 of each set are the reverse-video glyphs.
extern const std::array<unsigned char, font_bytes> chargen;

// Makes `bytes` the font in force: font_set_bytes of them serve both sets, font_bytes are the
// two sets. Any other size changes nothing and returns false.
bool font_use(const unsigned char *bytes, std::size_t size);

// The ROM sets are the font in force again.
void font_use_rom();

// The glyphs of character set `set` (0 upper case/graphics, anything else lower/upper case) in
// the font in force: 256 glyphs of 8 rows.
const unsigned char *font_set(int set);

// True while character set `set` of the font in force draws every glyph as the ROM's does: a
// save of art in that set shows it alike with or without the font.
bool font_set_is_rom(int set);

// For a save whose format holds no font (the machine shows it in its ROM sets): one warning
// when the set the art is in (inchar) is not the ROM's.
void warn_font_not_carried(const char *path);
