// --save-seq with and without --shortest: bytes per frame and time per save, for the bundled
// stills and animation and for 40 x 25 animations of 100 frames where 1, 30 or 300 random cells
// change from frame to frame (random glyphs and colours).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/store.h"
#include "formats/formats.h"
#include "petscii/petscii.h"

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

// A random picture, then frames that each change `changes` random cells of the one before.
void make_random_animation(int changes)
{
    std::mt19937 rng(static_cast<unsigned>(changes));
    inwidth = screen_columns;
    inheight = screen_rows;
    animframes = random_frames;
    const int frame_cells = inwidth * inheight;
    for (int i = 0; i < frame_cells; i++) {
        screen[i] = static_cast<unsigned char>(rng() % 3 ? 32 : rng() % 256);
        colors[i] = static_cast<unsigned char>(rng() % 16);
    }
    for (int f = 1; f < random_frames; f++) {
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

long long file_size(const char *path)
{
    struct stat st {};
    return stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// state.range(0): 0 the default stream, 1 --shortest.
void run_save(benchmark::State &state)
{
    const char *path = "/tmp/glyphor-bench-shortest.seq";
    shortest = static_cast<int>(state.range(0));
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
    make_random_animation(static_cast<int>(state.range(1)));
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
