// The editor interchange formats: Tovra's C-source and PRG files, raw screen and colour
// memory dumps, Sorvi's raw export. Each returns result_ok or a failure result (core/output.h).
#pragma once

// Raw screen and colour memory as PRG files loading at $0400 and $D800.
[[nodiscard]] int load_screen(const char *path);
[[nodiscard]] int load_colors(const char *path);
[[nodiscard]] int save_screen(const char *path);
[[nodiscard]] int save_colors(const char *path);
