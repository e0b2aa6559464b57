// --save-seq with and without --shortest: bytes per frame and time per save, for the bundled
// stills and animation and for 40 x 25 animations of 100 frames where 1, 30 or 300 random cells
// change from frame to frame (random glyphs and colours); and streams made the way editors and
// boards make them, played with --play-seq and saved again, and what their bytes are spent on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/store.h"
#include "cpu_time.h"
#include "formats/formats.h"
#include "petscii/petscii.h"
#include "random_animation.h"
#include "support/seq_corpus.h"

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

// Bytes of an animation's stream from the home code of its second frame on.
long long later_frames_bytes(const char *path)
{
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return -1;
    long long homes = 0;
    long long at = 0;
    long long later = 0;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file), at++)
        if (c == 19 && ++homes == 2)
            later = file_size(path) - at;
    std::fclose(file);
    return later;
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
    if (animframes != 0)
        state.counters["later_frames_bytes"] = static_cast<double>(later_frames_bytes(path));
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

// The save without and with --shortest in turn, so that the load of a shared machine falls on
// both alike: counters are the median CPU time of each (file writing included) and their ratio.
// state.range(0): 0 saves to a file on disk, 1 to one in memory (tmpfs), where the time is the
// encoders' alone, without the flush of replacing a file on disk.
void run_both_saves(benchmark::State &state)
{
    const char *path = state.range(0) == 0 ? "/tmp/glyphor-bench-shortest-ratio.seq"
                                           : "/dev/shm/glyphor-bench-shortest-ratio.seq";
    std::vector<double> plain;
    std::vector<double> shortest_form;
    const int saved = quiet_begin();
    for (auto _ : state)
        for (std::vector<double> *times : {&plain, &shortest_form}) {
            shortest = times == &shortest_form;
            const double begin = cpu_seconds();
            if (save_seq(path, 0) != 0)
                std::abort();
            times->push_back(cpu_seconds() - begin);
        }
    quiet_end(saved);
    std::remove(path);
    store_release();
    state.counters["default_us"] = median(plain) * 1e6;
    state.counters["shortest_us"] = median(shortest_form) * 1e6;
    state.counters["ratio"] = median(shortest_form) / median(plain);
}

// Which picture BM_TimeAgainstDefault saves: a sample (still or animation), or a random
// animation with this many cells changed a frame.
void BM_TimeAgainstDefault(benchmark::State &state, const char *sample, int changes)
{
    if (!store_allocate())
        std::abort();
    if (sample != nullptr) {
        load_sample(sample);
    } else {
        make_random_animation(random_frames, changes, static_cast<unsigned>(changes));
    }
    run_both_saves(state);
}

// The kind of a corpus stream: its name without the number, e.g. "tall" of "tall-7".
std::string kind_of(const std::string &name)
{
    return name.substr(0, name.find_last_of('-'));
}

// The kinds the corpus first had: streams as boards and editors make them, with no quote left open.
bool board_style(const std::string &kind)
{
    return kind == "art" || kind == "tall" || kind == "menu";
}

struct corpus_sum {
    long long played = 0;
    long long saved = 0;
    long long beyond = -1000000;  // the most bytes a saved stream has beyond its played one
};

// The stream played, then saved again (--shortest where `shortest_form`): the saved stream's
// bytes. The benchmark's clock runs for the save alone.
bytes replayed(benchmark::State &state, const corpus_stream &c, bool shortest_form)
{
    const char *played = "/tmp/glyphor-bench-corpus-in.seq";
    const char *path = "/tmp/glyphor-bench-corpus-out.seq";
    state.PauseTiming();
    if (!store_allocate())
        std::abort();
    std::FILE *file = std::fopen(played, "wb");
    std::fwrite(c.stream.data(), 1, c.stream.size(), file);
    std::fclose(file);
    const int saved = quiet_begin();
    if (play_seq(played) != 0)
        std::abort();
    animframes = 0;
    shortest = shortest_form;
    state.ResumeTiming();
    if (save_seq(path, 0) != 0)
        std::abort();
    state.PauseTiming();
    quiet_end(saved);
    store_release();
    bytes out(static_cast<std::size_t>(std::max(0LL, file_size(path))));
    file = std::fopen(path, "rb");
    if (file == nullptr || std::fread(out.data(), 1, out.size(), file) != out.size())
        std::abort();
    std::fclose(file);
    std::remove(played);
    std::remove(path);
    state.ResumeTiming();
    return out;
}

// The corpus of streams as editors make them: played, then saved again (state.range(0) as in
// run_save). Counters: the corpus's bytes, the saved bytes, their ratio in percent, and the
// most bytes a saved stream has beyond its played one and the case byte (0 or less: none longer);
// the same ratio and most beyond for each kind of stream, and the ratio of the board-style kinds
// alone.
void BM_WildCorpus(benchmark::State &state)
{
    const std::vector<corpus_stream> corpus = wild_seq_corpus();
    std::map<std::string, corpus_sum> kinds;
    corpus_sum all;
    corpus_sum first_kinds;
    for (auto _ : state) {
        kinds.clear();
        all = first_kinds = corpus_sum{};
        for (const corpus_stream &c : corpus) {
            const long long size = static_cast<long long>(replayed(state, c, state.range(0) != 0).size());
            const std::string kind = kind_of(c.name);
            for (corpus_sum *sum : {&all, &kinds[kind], board_style(kind) ? &first_kinds : nullptr}) {
                if (sum == nullptr)
                    continue;
                sum->played += static_cast<long long>(c.stream.size());
                sum->saved += size;
                sum->beyond = std::max(sum->beyond, size - static_cast<long long>(c.stream.size()) - 1);
            }
        }
    }
    const auto percent = [](const corpus_sum &sum) {
        return 100.0 * static_cast<double>(sum.saved) / static_cast<double>(sum.played);
    };
    state.counters["corpus_bytes"] = static_cast<double>(all.played);
    state.counters["saved_bytes"] = static_cast<double>(all.saved);
    state.counters["percent"] = percent(all);
    state.counters["most_beyond"] = static_cast<double>(all.beyond);
    state.counters["percent_art_tall_menu"] = percent(first_kinds);
    for (const auto &[kind, sum] : kinds) {
        state.counters["percent_" + kind] = percent(sum);
        state.counters["beyond_" + kind] = static_cast<double>(sum.beyond);
    }
}

// What a byte of a stream is spent on.
std::string byte_class(unsigned char c)
{
    if (std::find(colortopetscii, colortopetscii + petscii_colors, c) != colortopetscii + petscii_colors)
        return "colour";
    switch (c) {
    case petscii_reverse_on:
    case petscii_reverse_off:
        return "reverse";
    case petscii_cursor_down:
    case petscii_cursor_up:
    case petscii_cursor_right:
    case petscii_cursor_left:
        return "cursor";
    case petscii_return:
    case petscii_shifted_return:
        return "return";
    case petscii_space:
        return "space";
    case petscii_quote:
        return "quote";
    case petscii_delete:
    case petscii_insert:
        return "delete_insert";
    case petscii_clear:
    case petscii_home:
        return "clear_home";
    case petscii_lower_case:
    case petscii_upper_case:
        return "case";
    default:
        return "glyph";
    }
}

// Where the bytes of the board-style kinds go, played and saved again (state.range(0) as in
// run_save): for each class of byte, its bytes in the played streams and in the saved ones.
void BM_WildCorpusBytes(benchmark::State &state)
{
    const std::vector<corpus_stream> corpus = wild_seq_corpus();
    std::map<std::string, std::array<long long, 2>> classes;  // [class]: played, saved
    for (auto _ : state) {
        classes.clear();
        for (const corpus_stream &c : corpus) {
            if (!board_style(kind_of(c.name)))
                continue;
            for (unsigned char byte : c.stream)
                classes[byte_class(byte)][0]++;
            for (unsigned char byte : replayed(state, c, state.range(0) != 0))
                classes[byte_class(byte)][1]++;
        }
    }
    for (const auto &[name, counts] : classes) {
        state.counters["played_" + name] = static_cast<double>(counts[0]);
        state.counters["saved_" + name] = static_cast<double>(counts[1]);
    }
}

BENCHMARK(BM_WildCorpus)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WildCorpusBytes)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Still, still, "still.c")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Still, still_upper, "still-upper.c")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Still, directory, "directory.c")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sample, animation, "animation.c")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TimeAgainstDefault, still, "still.c", 0)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TimeAgainstDefault, still_upper, "still-upper.c", 0)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TimeAgainstDefault, animation, "animation.c", 0)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TimeAgainstDefault, random_1_cell, nullptr, 1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TimeAgainstDefault, random_30_cells, nullptr, 30)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TimeAgainstDefault, random_300_cells, nullptr, 300)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RandomChanges)
    ->ArgsProduct({{0, 1}, {1, 30, 300}})
    ->ArgNames({"shortest", "cells"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
