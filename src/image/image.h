// Picture files: what the driver calls to read pictures into the store and to write PNG
// pictures of it, and the settings that shape the pictures of the PNG and GIF saves (the border,
// the scale, the palette).
#pragma once

// --load-image: a PNG, GIF (every frame of an animation) or JPEG picture into the store. A
// picture of a text screen comes back as the screen it shows, any other picture as its best
// PETSCII fit. result_ok, or a failure result (core/output.h); the store is unchanged when
// the load fails.
[[nodiscard]] int load_image(const char *path);

// Draws frame 0 as an indexed PNG (the C64's colour indices, 4 bits a pixel) the way the GIF
// export draws it; result_ok or a failure result.
[[nodiscard]] int save_png(const char *path);

// The settings of the PNG and GIF saves after them.
int set_border(const char *);
int set_scale(const char *number);
int set_palette(const char *name);
// The method of the best fits of --load-image after it.
int set_fit(const char *name);
// The best fits of --load-image after it fill the screen.
int set_crop(const char *);
