// A Petmate workspace of 100 screens of 40 x 25, saved and loaded: each should take well under
// 100 ms, the wait an artist notices when a batch run starts on a project.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"

namespace {

constexpr int screens = 100;

// 100 frames of random codes and colours, as the saver finds the store after an animation load.
void make_workspace_store()
{
    std::mt19937 rng(1);
    inwidth = screen_columns;
    inheight = screen_rows;
    numframes = screens;
    for (int i = 0; i < screens * screen_columns * screen_rows; i++) {
        screen[i] = static_cast<unsigned char>(rng() % 256);
        colors[i] = static_cast<unsigned char>(rng() % 16);
    }
}

// Progress lines go to /dev/null while it lives, so they do not break up the figures.
struct quiet_output {
    int saved_out = dup(1);
    quiet_output()
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~quiet_output()
    {
        std::fflush(stdout);
        dup2(saved_out, 1);
        close(saved_out);
    }
};

std::string temporary_path()
{
    char path[] = "/tmp/glyphor-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    close(fd);
    return path;
}

// Runs `step` on the workspace file of the 100 frames, after one save, with the figures of
// the file's size.
template <typename Step>
void run_on_workspace(benchmark::State &state, Step step)
{
    if (!store_allocate()) {
        state.SkipWithError("no memory for the store");
        return;
    }
    make_workspace_store();
    const std::string path = temporary_path();
    {
        quiet_output quiet;
        if (save_petmate(path.c_str()) != result_ok)
            std::abort();
        for (auto _ : state)
            step(path.c_str());
    }
    std::FILE *file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    state.counters["file_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(state.iterations() * size);
    std::remove(path.c_str());
    store_release();
}

void BM_SavePetmate100Screens(benchmark::State &state)
{
    run_on_workspace(state, [](const char *path) {
        if (save_petmate(path) != result_ok)
            std::abort();
    });
}
BENCHMARK(BM_SavePetmate100Screens)->Unit(benchmark::kMillisecond);

void BM_LoadPetmate100Screens(benchmark::State &state)
{
    run_on_workspace(state, [](const char *path) {
        if (load_petmate(path) != result_ok || numframes != screens)
            std::abort();
    });
}
BENCHMARK(BM_LoadPetmate100Screens)->Unit(benchmark::kMillisecond);

}  // namespace
