// Exact recovery of emulator screenshots (384 x 272, border, one core): the whole search for
// layout, palette, background and set, then every cell. Screens of every code in every colour,
// so that no cell is blank. A screen 3,000 rows tall shows the memory recovery needs beside the
// picture, whatever its height. Resized screenshots: 125 % bilinear and 250 % by sampling, as
// a browser or an image tool resizes them, and a thumbnail at half size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// The picture resized to `factor` as the common tools resample: the pixel whose centre it
// holds, or (smooth) a triangle of one source pixel, widened by a reduction, both axes.
picture resized(const picture &in, double factor, bool smooth)
{
    const int width = static_cast<int>(std::lround(in.width * factor));
    const int height = static_cast<int>(std::lround(in.height * factor));
    picture out{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
    const auto weights = [&](int p, int source, int target, std::vector<std::pair<int, double>> &taps) {
        const double step = static_cast<double>(source) / target, spread = std::max(step, 1.0);
        const double centre = (p + 0.5) * step;
        taps.clear();
        if (!smooth) {
            taps.push_back({std::min(source - 1, static_cast<int>(centre)), 1.0});
            return;
        }
        double sum = 0;
        for (int j = std::max(0, static_cast<int>(centre - spread + 0.5));
             j < std::min(source, static_cast<int>(centre + spread + 0.5)); j++) {
            const double w = std::max(0.0, 1 - std::fabs((j - centre + 0.5) / spread));
            taps.push_back({j, w});
            sum += w;
        }
        for (auto &tap : taps)
            tap.second /= sum;
    };
    std::vector<std::pair<int, double>> across, down;
    for (int y = 0; y < height; y++) {
        weights(y, in.height, height, down);
        for (int x = 0; x < width; x++) {
            weights(x, in.width, width, across);
            for (int k = 0; k < 3; k++) {
                double value = 0;
                for (const auto &[sy, wy] : down)
                    for (const auto &[sx, wx] : across)
                        value += wy * wx * in.rgb[(static_cast<std::size_t>(sy) * in.width + sx) * 3 + k];
                out.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + k] =
                    static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
        }
    }
    return out;
}

void BM_RecoverResizedScreenshot(benchmark::State &state)
{
    const double factor = static_cast<double>(state.range(0)) / 100;
    recover(state, resized(screenshot(25, true, 1), factor, state.range(1) != 0));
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
// factor in per cent, smooth (bilinear) or sampled
BENCHMARK(BM_RecoverResizedScreenshot)->Args({125, 1})->Args({250, 0})->Args({370, 1})->Args({50, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
