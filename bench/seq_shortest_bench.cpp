// --save-seq with and without --shortest: bytes per frame and time per save, for the bundled
// stills and animation and for 40 x 25 animations of 100 frames where 1, 30 or 300 random cells
// change from frame to frame (random glyphs and colours).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/store.h"
#include "formats/formats.h"
#include "petscii/petscii.h"
#include "random_animation.h"

namespace {

constexpr int random_frames = 100;

// Progress lines go to /dev/null between quiet_begin and quiet_end.
int quiet_begin()
{
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    return saved;
}

void quiet_end(int saved)
{
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

void load_sample(const char *name)
{
    const std::string path = std::string(GLYPHOR_SOURCE_DIR) + "/examples/" + name;
    const int saved = quiet_begin();
    const int loaded = load_tovra(path.c_str());
    quiet_end(saved);
    if (loaded != 0)
        std::abort();
    animframes = numframes > 1 ? numframes : 0;
}

long long file_size(const char *path)
{
    struct stat st {};
    return stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// state.range(0): 0 the default stream, 1 --shortest.
void run_save(benchmark::State &state)
{
    const char *path = "/tmp/glyphor-bench-shortest.seq";
    shortest = state.range(0) != 0;
    const int saved = quiet_begin();
    for (auto _ : state)
        if (save_seq(path, 0) != 0)
            std::abort();
    quiet_end(saved);
    const int frames = animframes != 0 ? animframes : 1;
    state.counters["bytes"] = static_cast<double>(file_size(path));
    state.counters["bytes_per_frame"] = static_cast<double>(file_size(path)) / frames;
    std::remove(path);
    store_release();
}

void BM_Still(benchmark::State &state, const char *sample)
{
    if (!store_allocate())
        std::abort();
    load_sample(sample);
    animframes = 0;
    run_save(state);
}

void BM_Sample(benchmark::State &state, const char *sample)
{
    if (!store_allocate())
        std::abort();
    load_sample(sample);
    run_save(state);
}

void BM_RandomChanges(benchmark::State &state)
{
    if (!store_allocate())
        std::abort();
    const int changes = static_cast<int>(state.range(1));
    make_random_animation(random_frames, changes, static_cast<unsigned>(changes));
    run_save(state);
}

BENCHMARK_CAPTURE(BM_Still, still, "still.c")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Still, still_upper, "still-upper.c")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Still, directory, "directory.c")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sample, animation, "animation.c")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RandomChanges)
    ->ArgsProduct({{0, 1}, {1, 30, 300}})
    ->ArgNames({"shortest", "cells"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
