// --load-seq and --play-seq over long streams: the time per byte stays flat however far the
// cursor runs, including far below the store's last row; --play-seq's memory stays bounded.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_files.h"
#include "petscii/petscii.h"

namespace {

// Times a stream reader on `count` repetitions of `unit`.
void run_reader(benchmark::State &state, int (*reader)(const char *), const std::vector<unsigned char> &unit)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const std::string path = write_temp_file(unit, count);
    time_load(state, reader, path);
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(count * unit.size()));
    state.SetComplexityN(state.range(0));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void run_load_seq(benchmark::State &state, const std::vector<unsigned char> &unit)
{
    run_reader(state, load_seq, unit);
}

// Cursor-downs only: past 25,600 of them the cursor runs below the store.
void BM_LoadSeqCursorDowns(benchmark::State &state)
{
    run_load_seq(state, {petscii_cursor_down});
}
BENCHMARK(BM_LoadSeqCursorDowns)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Complexity(benchmark::oN);

// A coloured, reversed line of 39 characters and a return: a picture that fills the store.
std::vector<unsigned char> picture_line()
{
    std::vector<unsigned char> line = {colortopetscii[2], petscii_reverse_on};
    for (int i = 0; i < 39; i++)
        line.push_back(static_cast<unsigned char>('A' + i % 26));
    line.push_back(petscii_return);
    return line;
}

void BM_LoadSeqPictureLines(benchmark::State &state)
{
    run_load_seq(state, picture_line());
}
BENCHMARK(BM_LoadSeqPictureLines)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity(benchmark::oN);

// A still that scrolls: the rows scrolled off the top make a tall picture until the store is
// full, and are only counted after that.
void BM_PlaySeqPictureLines(benchmark::State &state)
{
    run_reader(state, play_seq, picture_line());
}
BENCHMARK(BM_PlaySeqPictureLines)->RangeMultiplier(8)->Range(1 << 8, 1 << 21)->Complexity(benchmark::oN);

// An animation: per frame a home, a colour and five rows of changed characters; frames past
// the store's 1,024 are counted only.
void BM_PlaySeqAnimation(benchmark::State &state)
{
    std::vector<unsigned char> unit;
    for (int frame = 0; frame < 2; frame++) {
        unit.push_back(petscii_home);
        unit.push_back(colortopetscii[frame + 1]);
        for (int i = 0; i < 5 * screen_columns; i++)
            unit.push_back(static_cast<unsigned char>((frame ? 'A' : 193) + i % 26));
    }
    run_reader(state, play_seq, unit);
}
BENCHMARK(BM_PlaySeqAnimation)->RangeMultiplier(8)->Range(1 << 6, 1 << 18)->Complexity(benchmark::oN);

// Endless scrolling: up to 100 MB of cursor-downs in the same memory as a short stream.
void BM_PlaySeqCursorDowns(benchmark::State &state)
{
    run_reader(state, play_seq, {petscii_cursor_down});
}
BENCHMARK(BM_PlaySeqCursorDowns)->Arg(1 << 16)->Arg(100'000'000)->Unit(benchmark::kMillisecond);

// 100 MB of clear screens: one blank frame, in the same memory.
void BM_PlaySeqClears(benchmark::State &state)
{
    run_reader(state, play_seq, {petscii_clear});
}
BENCHMARK(BM_PlaySeqClears)->Arg(100'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
