// Exact recovery of emulator screenshots (384 x 272, border, one core): the whole search for
// layout, palette, background and set, then every cell. Screens of every code in every colour,
// so that no cell is blank. A screen 3,000 rows tall shows the memory recovery needs beside the
// picture, whatever its height.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/palettes.h"
#include "core/store.h"
#include "heap_peak.h"
#include "image/screen_match.h"
#include "support/screen_shot.h"

namespace {

// `rows` rows, with the emulator's border or none; palette index 1 is the emulator's own (vice).
picture screenshot(int rows, bool border, int scale)
{
    if (screen == nullptr && !store_allocate())
        std::abort();
    for (int i = 0; i < rows * 40; i++) {
        screen[i] = static_cast<unsigned char>(i * 7);
        colors[i] = static_cast<unsigned char>((i / 3) % 16);
    }
    return shot_picture(shoot_screen(0, rows, 1, 6, border ? 14 : -1, scale), palettes[1].rgb);
}

void recover(benchmark::State &state, const picture &shot)
{
    recovered_screen screen;
    std::size_t extra = 0;  // heap beyond the picture and the result, at its peak
    for (auto _ : state) {
        screen = recovered_screen();
        const std::size_t before = heap_in_use();
        heap_peak_reset();
        benchmark::DoNotOptimize(screen = recover_screen(shot));
        extra = heap_peak() - before - screen.codes.capacity() - screen.colors.capacity();
    }
    state.counters["screens/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["exact"] = screen.is_screen && screen.inexact == 0;
    state.counters["picture MiB"] = static_cast<double>(shot.rgb.size()) / (1 << 20);
    state.counters["extra MiB"] = static_cast<double>(extra) / (1 << 20);
}

void BM_RecoverScreenshot(benchmark::State &state)
{
    recover(state, screenshot(25, true, static_cast<int>(state.range(0))));
}

// 320 x 24,000 pixels without a border, or 384 x 24,072 with the emulator's.
void BM_RecoverTallScreen(benchmark::State &state)
{
    recover(state, screenshot(3000, state.range(0) != 0, 1));
}

BENCHMARK(BM_RecoverScreenshot)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecoverTallScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
