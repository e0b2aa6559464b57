// --load-seq over long streams: the time per byte stays flat however far the cursor runs,
// including far below the store's last row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_files.h"
#include "petscii/petscii.h"

namespace {

// Times load_seq on `count` repetitions of `unit`.
void run_load_seq(benchmark::State &state, const std::vector<unsigned char> &unit)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> stream;
    stream.reserve(count * unit.size());
    for (std::size_t i = 0; i < count; i++)
        stream.insert(stream.end(), unit.begin(), unit.end());
    const std::string path = write_temp_file(stream);
    time_load(state, load_seq, path);
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(count * unit.size()));
    state.SetComplexityN(state.range(0));
}

// Cursor-downs only: past 25,600 of them the cursor runs below the store.
void BM_LoadSeqCursorDowns(benchmark::State &state)
{
    run_load_seq(state, {petscii_cursor_down});
}
BENCHMARK(BM_LoadSeqCursorDowns)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Complexity(benchmark::oN);

// A coloured, reversed line of 39 characters and a return: a picture that fills the store.
void BM_LoadSeqPictureLines(benchmark::State &state)
{
    std::vector<unsigned char> line = {colortopetscii[2], petscii_reverse_on};
    for (int i = 0; i < 39; i++)
        line.push_back(static_cast<unsigned char>('A' + i % 26));
    line.push_back(petscii_return);
    run_load_seq(state, line);
}
BENCHMARK(BM_LoadSeqPictureLines)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity(benchmark::oN);

}  // namespace
