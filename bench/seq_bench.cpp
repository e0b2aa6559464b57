// Stream size and encoding time of a 1,000-frame 40 x 25 animation: a picture with a few
// hundred cells changing from frame to frame, as a moving scroller or sprite-like figure does.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"
#include "random_animation.h"

namespace {

constexpr int frames = 1000;

// The writer's animation loop without the file: home code, line ends dropped, one frame.
void BM_EncodeAnimation(benchmark::State &state)
{
    if (!store_allocate()) {
        state.SkipWithError("no memory for the store");
        return;
    }
    make_random_animation(frames, 200, 1);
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
