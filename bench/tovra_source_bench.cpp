// --load-tovra over a 1,000-frame animation of 40 x 25 cells (6 MB of C source), against the
// floor of reading the same bytes in large blocks and throwing them away (`cat file >
// /dev/null`) and against one getc per byte, the least the character-at-a-time reader that
// came before did.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_files.h"
#include "formats/formats.h"

namespace {

constexpr int animation_frames = 1000;
constexpr int columns = 40, rows = 25;

void append(std::vector<unsigned char> &to, const std::string &text)
{
    to.insert(to.end(), text.begin(), text.end());
}

// The editor's layout: per frame border and background, then a line of cells per row, screen
// codes first, then colours; the META line last. The frames are a star field: mostly spaces
// of one colour, one cell in sixteen a star of another (about 6 MB in all).
std::vector<unsigned char> animation_source()
{
    std::vector<unsigned char> source;
    std::vector<unsigned> codes(columns * rows), colours(columns * rows);
    for (int frame = 0; frame < animation_frames; frame++) {
        for (std::size_t cell = 0; cell < codes.size(); cell++) {
            const unsigned hash = (static_cast<unsigned>(cell) * 2654435761u) ^ (frame * 40503u);
            const bool star = (hash >> 20) % 16 == 0;
            codes[cell] = star ? (hash % 2 != 0 ? 42 : 46) : 32;
            colours[cell] = star ? (hash >> 8) % 16 : 14;
        }
        char head[80];
        std::snprintf(head, sizeof head, "unsigned char frame%04d[]={// border,bg,chars,colors\n6,0,\n",
                      frame);
        append(source, head);
        for (const std::vector<unsigned> *cells : {&codes, &colours})
            for (int row = 0; row < rows; row++) {
                for (int column = 0; column < columns; column++)
                    append(source, std::to_string((*cells)[row * columns + column]) + ",");
                source.push_back('\n');
            }
        append(source, "};\n");
    }
    append(source, "// META: 40 25 C64 upper\n");
    return source;
}

// Written once, removed when the benchmark ends.
struct temp_animation {
    std::string path = write_temp_file(animation_source());
    ~temp_animation() { std::remove(path.c_str()); }
};

const std::string &animation_path()
{
    static const temp_animation file;
    return file.path;
}

long long file_bytes(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0)
        std::abort();
    const long long size = std::ftell(file);
    std::fclose(file);
    return size;
}

void BM_LoadTovraAnimation(benchmark::State &state)
{
    const std::string &path = animation_path();
    time_load(state, load_tovra, path);
    state.SetBytesProcessed(state.iterations() * file_bytes(path));
}
BENCHMARK(BM_LoadTovraAnimation)->Unit(benchmark::kMillisecond);

// The floor: the bytes read in 128 KiB blocks, as cat reads them.
void BM_ReadTovraAnimationInBlocks(benchmark::State &state)
{
    const std::string &path = animation_path();
    std::vector<char> block(1 << 17);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        while (read(fd, block.data(), block.size()) > 0)
            benchmark::ClobberMemory();
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * file_bytes(path));
}
BENCHMARK(BM_ReadTovraAnimationInBlocks)->Unit(benchmark::kMillisecond);

// One getc per byte and nothing else: what a reader that takes a character at a time spends
// before it parses anything.
void BM_GetcTovraAnimation(benchmark::State &state)
{
    const std::string &path = animation_path();
    for (auto _ : state) {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        long long sum = 0;
        for (int c = std::getc(file); c != EOF; c = std::getc(file))
            sum += c;
        benchmark::DoNotOptimize(sum);
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * file_bytes(path));
}
BENCHMARK(BM_GetcTovraAnimation)->Unit(benchmark::kMillisecond);

}  // namespace
