// Exact recovery of emulator screenshots (384 x 272, border, one core): the whole search for
// layout, palette, background and set, then every cell. Screens of every code in every colour,
// so that no cell is blank.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/store.h"
#include "image/palettes.h"
#include "image/screen_match.h"
#include "support/screen_shot.h"

namespace {

// Palette index 1 is the emulator's own (vice); the scale is the argument.
picture screenshot(int scale)
{
    if (screen == nullptr && !store_allocate())
        std::abort();
    for (int i = 0; i < 1000; i++) {
        screen[i] = static_cast<unsigned char>(i * 7);
        colors[i] = static_cast<unsigned char>((i / 3) % 16);
    }
    return shot_picture(shoot_screen(0, 25, 1, 6, 14, scale), palettes[1].rgb);
}

void BM_RecoverScreenshot(benchmark::State &state)
{
    const picture shot = screenshot(static_cast<int>(state.range(0)));
    recovered_screen screen;
    for (auto _ : state)
        benchmark::DoNotOptimize(screen = recover_screen(shot));
    state.counters["screens/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["exact"] = screen.is_screen && screen.inexact == 0;
}

BENCHMARK(BM_RecoverScreenshot)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
