// Encoding time of --save-png for the harbour sample (40 x 25): plain, and in the border at
// the scales people share pictures at. The file goes to /dev/null, so the time is libpng's and
// the rasteriser's, not the disk's. bench/png_peers.py sets these beside Pillow.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"
#include "image/image.h"

namespace {

constexpr char sample[] = GLYPHOR_SOURCE_DIR "/examples/still-upper.c";

// Loads the sample with its progress lines out of the way.
bool load_sample()
{
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    std::FILE *null = std::freopen("/dev/null", "w", stdout);
    const bool loaded = null != nullptr && load_tovra(sample) == result_ok;
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return loaded;
}

void BM_SavePng(benchmark::State &state)
{
    if (!store_allocate()) {
        state.SkipWithError("no memory for the store");
        return;
    }
    if (!load_sample()) {
        store_release();
        state.SkipWithError("the sample did not load");
        return;
    }
    pixelscale = static_cast<int>(state.range(0));
    useborder = static_cast<int>(state.range(1));
    for (auto _ : state) {
        if (save_png("/dev/null") != result_ok) {
            state.SkipWithError("save_png failed");
            break;
        }
    }
    store_release();
}

BENCHMARK(BM_SavePng)
    ->ArgNames({"scale", "border"})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
