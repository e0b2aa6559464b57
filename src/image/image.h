// Picture files: what the driver calls to read pictures into the store.
#pragma once

// --load-image: a PNG, GIF (every frame of an animation) or JPEG picture into the store. A
// picture of a text screen comes back as the screen it shows, any other picture as its best
// PETSCII fit. result_ok, or a failure result (core/output.h); the store is unchanged when
// the load fails.
[[nodiscard]] int load_image(const char *path);
