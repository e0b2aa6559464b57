// The editor interchange formats: Tovra's C-source and PRG files, raw screen and colour
// memory dumps, Sorvi's raw export, Petmate workspaces. Each returns result_ok or a failure
// result (core/output.h).
#pragma once

#include <cstddef>

// Raw screen and colour memory as PRG files loading at $0400 and $D800.
[[nodiscard]] int load_screen(const char *path);
[[nodiscard]] int load_colors(const char *path);
[[nodiscard]] int save_screen(const char *path);
[[nodiscard]] int save_colors(const char *path);

// Character sets: 2,048 bytes (one set, shown for both cases) or 4,096 (both), bare or as a
// PRG; --load-font makes the file the font in force, --save-font writes that font as a PRG
// loading at $3000.
[[nodiscard]] int load_font(const char *path);
[[nodiscard]] int save_font(const char *path);

// Tovra's PETSCII Editor: C-source frames with a META line, and the PRG that shows itself.
[[nodiscard]] int load_tovra(const char *path);
[[nodiscard]] int save_tovra(const char *path);
[[nodiscard]] int load_tovra_prg(const char *path);
[[nodiscard]] int save_tovra_prg(const char *path);

// Sorvi's PETSCII Editor raw export: one text file per buffer, 40 cells a row.
[[nodiscard]] int load_sorvi(const char *path, unsigned char *target);
[[nodiscard]] int load_sorvi_screen(const char *path);
[[nodiscard]] int load_sorvi_colors(const char *path);

// Petmate workspaces: JSON files of all screens of an editor project, versions 1 and 2.
[[nodiscard]] int load_petmate(const char *path);
[[nodiscard]] int save_petmate(const char *path);

// Assembler source of the frames (animframes of them, else frame 0) in the dialect chosen with
// --assembler: 64tass (the default), acme, ca65, kickass or dasm.
[[nodiscard]] int save_asm(const char *path);
int set_assembler(const char *name);
// --asmprefix: the text put before every label and constant of the --save-asm files after it
// (letters, digits and _, from a letter; empty for none), so that the sources of several
// pictures go into one program.
int set_asmprefix(const char *prefix);
// The name of dialect i, in the order of the usage text; nullptr past the last.
const char *assembler_name(std::size_t i);
