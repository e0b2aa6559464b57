// Stream size and encoding time of a 1,000-frame 40 x 25 animation: a picture with a few
// hundred cells changing from frame to frame, as a moving scroller or sprite-like figure does.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"

namespace {

constexpr int frames = 1000;

void make_animation()
{
    std::mt19937 rng(1);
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
        for (int n = 0; n < 200; n++) {
            const int i = static_cast<int>(rng() % frame_cells);
            screen[f * frame_cells + i] = static_cast<unsigned char>(rng() % 256);
            colors[f * frame_cells + i] = static_cast<unsigned char>(rng() % 16);
        }
    }
}

// The writer's animation loop without the file: home code, line ends dropped, one frame.
void BM_EncodeAnimation(benchmark::State &state)
{
    if (!store_allocate()) {
        state.SkipWithError("no memory for the store");
        return;
    }
    make_animation();
    std::vector<unsigned char> stream;
    for (auto _ : state) {
        stream.clear();
        for (int f = 0; f < frames; f++) {
            stream.push_back(petscii_home);
            seq_drop_line_ends();
            (void)save_seq_lines(stream, f * inheight, (f + 1) * inheight, f);
        }
        benchmark::DoNotOptimize(stream.data());
    }
    state.counters["stream_bytes"] = static_cast<double>(stream.size());
    state.counters["bytes_per_frame"] = static_cast<double>(stream.size()) / frames;
    state.counters["frames_per_second"] =
        benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
    store_release();
}

BENCHMARK(BM_EncodeAnimation)->Unit(benchmark::kMillisecond);

}  // namespace
