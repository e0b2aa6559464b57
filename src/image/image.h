// Picture files: PNG pictures of the store, and the settings that shape the pictures of the
// PNG and GIF saves (the border, the scale, the palette).
#pragma once

// Draws frame 0 as an indexed PNG (the C64's colour indices, 4 bits a pixel) the way the GIF
// export draws it; result_ok or a failure result.
[[nodiscard]] int save_png(const char *path);

// The settings of the PNG and GIF saves after them.
int set_border(const char *);
int set_scale(const char *number);
int set_palette(const char *name);
