// The C64 palettes people use, under the names they know them by: the colours the picture
// savers draw with and the picture loader recognises.
#pragma once

#include <cstddef>

constexpr int c64_colors = 16;  // C64 colour indices 0-15

struct named_palette {
    const char *name;                  // as given to --palette
    const unsigned char (*rgb)[3];     // c64_colors entries of red, green, blue (sRGB)
};

// glyphor's own palette: entry 0 of palettes[], and the colours of saves unless --palette
// chooses others.
extern const unsigned char cbmcolors[c64_colors][3];

// Entry 0 is glyphor's own palette, cbmcolors.
extern const named_palette palettes[];
extern const std::size_t palette_count;

// The colours a real C64 shows, as measured (colodore): what pictures are fitted against
// unless --palette chooses another.
constexpr int measured_palette = 3;

// The palette called `name` (exact, case-sensitive), or nullptr.
const named_palette *find_palette(const char *name);
