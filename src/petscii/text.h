// PETSCII as Unicode text: the character that shows each screen code's glyph, the UTF-8 and
// colour-terminal saves built on it, and the load that reads such text back.
#pragma once

constexpr int screen_codes = 256;  // entries of each screentounicode table

// Screen code -> the Unicode character that shows its glyph, one table per character set
// (index with inchar). A reversed glyph without a character of its own gives the character of
// the glyph it reverses.
extern const char32_t screentounicode_upper[];
extern const char32_t screentounicode_lower[];
extern const char32_t *const screentounicode[];

// --save-utf8: frame 0, or every animation frame, as UTF-8 text, one line per row, the frames
// parted by a line holding a form feed.
[[nodiscard]] int save_utf8(const char *path);

// --save-ansi: the same text in colour for a terminal (24-bit SGR codes in the palette in
// force), the border as a frame of blank cells with --border. Written to a terminal, an
// animation plays there with its delays.
[[nodiscard]] int save_ansi(const char *path);

// --load-utf8: text of either kind back into the store, each character as the lowest screen
// code that draws it; characters no glyph draws become blanks, with one warning.
[[nodiscard]] int load_utf8(const char *path);
