// Random 40 x 25 animations for the SEQ benchmarks: a picture with a third of its cells set to
// random glyphs, then frames that each change `changes` random cells of the one before
// (random glyphs and colours).
#pragma once

#include <random>

#include "core/store.h"

inline void make_random_animation(int frames, int changes, unsigned seed)
{
    std::mt19937 rng(seed);
    inwidth = screen_columns;
    inheight = screen_rows;
    animframes = frames;
    const int frame_cells = inwidth * inheight;
    for (int i = 0; i < frame_cells; i++) {
        screen[i] = static_cast<unsigned char>(rng() % 3 ? 32 : rng() % 256);
        colors[i] = static_cast<unsigned char>(rng() % 16);
    }
    for (int f = 1; f < frames; f++) {
        for (int i = 0; i < frame_cells; i++) {
            screen[f * frame_cells + i] = screen[(f - 1) * frame_cells + i];
            colors[f * frame_cells + i] = colors[(f - 1) * frame_cells + i];
        }
        for (int n = 0; n < changes; n++) {
            const int i = static_cast<int>(rng() % frame_cells);
            screen[f * frame_cells + i] = static_cast<unsigned char>(rng() % 256);
            colors[f * frame_cells + i] = static_cast<unsigned char>(rng() % 16);
        }
    }
}
