// Which of the store's screens a C64 shows: for the programs that copy 40 x 25 frames or
// windows of the store to the screen and colour memory.
#pragma once

#include <cstddef>
#include <vector>

#include "machine/c64.h"
#include "support/fixtures.h"

// Draws the first `cells` cells of the store so that every cell differs from its neighbours
// and every frame or window of 40 x 25 from the others.
void draw_distinct_store(int cells);

// The screen and colour memory that show 1,000 cells of the store.
struct shown_screen {
    bytes codes;
    bytes colours;  // low four bits, as colour memory keeps them
};

// The 25 rows of 40 cells from cell `first` on.
shown_screen store_window(std::size_t first);

// Which of `candidates` the machine shows, or -1 (a copy half done, or something else). The
// screen is read where the VIC-II reads it: the viewer moves it beside a font of its own.
int shown_window(const c64test::Machine &machine, const std::vector<shown_screen> &candidates);
