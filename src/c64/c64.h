// The C64 programs glyphor writes in front of pictures.
#pragma once

// The C64 display programs: the screen viewer and the Art Studio hires bitmap. Each returns
// result_ok or a failure result (core/output.h).

// --save-prg: the viewer program followed by the frames (animframes of them, else frame 0).
[[nodiscard]] int save_prg(const char *path);

// An OCP Art Studio hires bitmap of frame 0; `viewer` 1 puts the bitmap viewer in front.
[[nodiscard]] int save_artstudio(const char *path, int viewer);
[[nodiscard]] int save_ocp(const char *path);      // save_artstudio(path, 0)
[[nodiscard]] int save_ocp_prg(const char *path);  // save_artstudio(path, 1)

// --save-basic: a BASIC program that prints the picture, or loops through the animation
// (animframes of them), from PETSCII in string literals; refused when it does not fit in memory.
[[nodiscard]] int save_basic(const char *path);
