// --save-gif with and without --shortest on the inputs of bench/gif_shortest.py (which sets
// their bytes beside gifsicle's): the CPU time of each save, the two run one after the other in
// each iteration so that the load of a shared machine falls on both alike. The files go to
// memory (tmpfs), so the times are the encoders' own. state.range(0): 1 codes on one thread,
// 0 on every core (the CPU time of all threads counted).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "bench_files.h"
#include "core/store.h"
#include "cpu_time.h"
#include "formats/formats.h"
#include "gif/gif.h"

namespace {

constexpr std::size_t frame_cells = screen_columns * screen_rows;
constexpr int red = 2;

void load_sample(const char *name)
{
    const std::string path = std::string(GLYPHOR_SOURCE_DIR) + "/examples/" + name;
    const quiet_output quiet;
    if (load_tovra(path.c_str()) != 0)
        std::abort();
    animframes = numframes > 1 ? numframes : 0;
}

void copy_frame(int to, int from)
{
    std::memmove(screen + to * frame_cells, screen + from * frame_cells, frame_cells);
    std::memmove(colors + to * frame_cells, colors + from * frame_cells, frame_cells);
}

// The sample's frames twice forwards, then backwards, each frame shown twice: 48 frames.
void repeat_sample()
{
    load_sample("animation.c");
    const int count = numframes;
    std::vector<int> order;
    for (int pass = 0; pass < 3; pass++)
        for (int k = 0; k < count; k++)
            for (int shown = 0; shown < 2; shown++)
                order.push_back(pass < 2 ? k : count - 1 - k);
    // The sample's frames move up first, out of the way of the copies.
    const int kept = static_cast<int>(order.size());
    for (int k = count - 1; k >= 0; k--)
        copy_frame(kept + k, k);
    for (int f = 0; f < kept; f++)
        copy_frame(f, kept + order[static_cast<std::size_t>(f)]);
    animframes = kept;
}

// Frame 0 of random codes and colours in every cell, then `changes` random cells a frame.
void random_cells(int frames, int changes, int background)
{
    std::mt19937 rng(22);
    inwidth = screen_columns;
    inheight = screen_rows;
    bgcolor = background;
    bordercolor = 14;
    animframes = frames;
    for (std::size_t i = 0; i < frame_cells; i++) {
        screen[i] = static_cast<unsigned char>(rng() % 256);
        colors[i] = static_cast<unsigned char>(rng() % 16);
    }
    for (int f = 1; f < frames; f++) {
        copy_frame(f, f - 1);
        for (int n = 0; n < changes; n++) {
            const std::size_t i = f * frame_cells + rng() % frame_cells;
            screen[i] = static_cast<unsigned char>(rng() % 256);
            colors[i] = static_cast<unsigned char>(rng() % 16);
        }
    }
}

long long file_size(const char *path)
{
    struct stat st {};
    return stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

void BM_GifTimeAgainstDefault(benchmark::State &state, void (*fill)())
{
    if (!store_allocate())
        std::abort();
    fill();
    const char *path = "/dev/shm/glyphor-bench-gif-ratio.gif";
    const int threads = state.range(0) == 1 ? 1 : gif_cores();
    std::vector<double> plain;
    std::vector<double> shortest_form;
    long long bytes[2] = {};
    {
        const quiet_output quiet;
        for (auto _ : state)
            for (std::vector<double> *times : {&plain, &shortest_form}) {
                shortest = times == &shortest_form;
                const double begin = cpu_seconds();
                if (save_gif_threads(path, threads) != 0)
                    std::abort();
                times->push_back(cpu_seconds() - begin);
                bytes[shortest ? 1 : 0] = file_size(path);
            }
    }
    std::remove(path);
    store_release();
    state.counters["default_us"] = median(plain) * 1e6;
    state.counters["shortest_us"] = median(shortest_form) * 1e6;
    state.counters["ratio"] = median(shortest_form) / median(plain);
    state.counters["default_bytes"] = static_cast<double>(bytes[0]);
    state.counters["shortest_bytes"] = static_cast<double>(bytes[1]);
}

BENCHMARK_CAPTURE(BM_GifTimeAgainstDefault, random_1000_frames_30_cells,
                  [] { random_cells(1000, 30, 0); })
    ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifTimeAgainstDefault, random_6_frames_3_cells_on_red,
                  [] { random_cells(6, 3, red); })
    ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifTimeAgainstDefault, sample, [] { load_sample("animation.c"); })
    ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifTimeAgainstDefault, sample_repeated, repeat_sample)
    ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifTimeAgainstDefault, still,
                  [] {
                      load_sample("still.c");
                      animframes = 0;
                  })
    ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
