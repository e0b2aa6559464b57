// The C64 programs glyphor writes in front of pictures.
#pragma once

#include <vector>

// The C64 display programs: the screen viewer and the Art Studio hires bitmap. Each returns
// result_ok or a failure result (core/output.h).

// --save-prg: the viewer program followed by the frames (animframes of them, else frame 0).
[[nodiscard]] int save_prg(const char *path);

// The viewer program as --save-prg writes it, in memory; with `slideshow` it shows the
// numframes screens one by one instead, each until a key or --framedelay. Prints no message
// (only store_cells' when the frames run past the store).
struct viewer_program {
    std::vector<unsigned char> bytes;  // the PRG file, load address first
    long long frames;                  // frames, screens or pictures (1) it holds
};
viewer_program make_viewer_program(const char *path, bool slideshow);

// Programs loading at $0801, as every stored one does.
constexpr long long program_load_address = 0x0801;
constexpr long long viewer_read_limit = 0xa000;  // BASIC ROM hides the RAM from here on

// C64 address of a byte at this file offset of a program loading at $0801.
constexpr long long address_of(long long offset)
{
    return program_load_address + offset - 2;
}

// The address of the program's last byte.
long long viewer_last_address(const viewer_program &program);

// An OCP Art Studio hires bitmap of frame 0; `viewer` 1 puts the bitmap viewer in front.
[[nodiscard]] int save_artstudio(const char *path, int viewer);
[[nodiscard]] int save_ocp(const char *path);      // save_artstudio(path, 0)
[[nodiscard]] int save_ocp_prg(const char *path);  // save_artstudio(path, 1)

// --save-basic: a BASIC program that prints the picture, or loops through the animation
// (animframes of them), from PETSCII in string literals; refused when it does not fit in memory.
[[nodiscard]] int save_basic(const char *path);
