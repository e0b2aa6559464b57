// How long a --save-basic program takes to draw a screen on the C64 test machine, which runs
// the real BASIC and KERNAL at the PAL clock: emulated seconds from RUN to the whole picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "c64/c64.h"
#include "core/store.h"
#include "formats/formats.h"
#include "bench_files.h"
#include "machine/c64.h"

namespace {

constexpr double pal_clock_hz = 985248;

// Codes 96 and 224 draw the same as 32 and 160, which is what PRINT puts there.
unsigned char drawn_as(unsigned char code)
{
    return (code & 0x7f) == 96 ? static_cast<unsigned char>(code - 64) : code;
}

// Every cell looks as in the store: its glyph, and its colour unless it is blank.
bool shows_store(const c64test::Machine &machine)
{
    for (int row = 0; row < 25; row++)
        for (int column = 0; column < 40; column++) {
            const int i = row * 40 + column;
            const unsigned char code = drawn_as(screen[i]);
            if (drawn_as(machine.screen_code(row, column)) != code)
                return false;
            if (code != 32 && machine.color(row, column) != (colors[i] & 15))
                return false;
        }
    return true;
}

// A screen of every glyph with a new colour every three cells: the most work for PRINT.
void draw_busy_screen()
{
    inwidth = 40;
    inheight = 25;
    for (int i = 0; i < 1000; i++) {
        screen[i] = static_cast<unsigned char>((i * 13 + i / 40) % 256);
        colors[i] = static_cast<unsigned char>((i / 3) % 16);
    }
}

// Runs the program from RUN until the screen looks like the store (at most `limit_seconds`)
// and reports the emulated time it took.
void time_drawing(benchmark::State &state, const std::vector<uint8_t> &prg, int limit_seconds)
{
    double seconds = 0;
    for (auto _ : state) {
        auto machine = std::make_unique<c64test::Machine>();
        machine->boot();
        machine->load_prg(prg);
        machine->run_basic_program();
        const uint64_t start = machine->cycles();
        machine->run_until(shows_store,
                           static_cast<uint64_t>(limit_seconds) * static_cast<uint64_t>(pal_clock_hz));
        seconds = static_cast<double>(machine->cycles() - start) / pal_clock_hz;
    }
    state.counters["emulated_seconds_to_draw"] = seconds;
    state.counters["program_bytes"] = static_cast<double>(prg.size());
}

// The machine's ROMs and a store; false, with the benchmark skipped, without them.
bool ready_to_run(benchmark::State &state)
{
    std::string why;
    if (!c64test::roms_available(&why)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    if (!store_allocate()) {
        state.SkipWithError("no memory for the store");
        return false;
    }
    return true;
}

void BM_BasicDrawsScreen(benchmark::State &state)
{
    if (!ready_to_run(state))
        return;
    const std::string path = write_temp_file({});
    {
        const quiet_output quiet;
        if (state.range(0) == 1)
            draw_busy_screen();
        else
            (void)load_tovra(GLYPHOR_SOURCE_DIR "/examples/still.c");
        shortest = state.range(0) == 2;
        (void)save_basic(path.c_str());
    }
    std::FILE *file = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> prg(65536);
    prg.resize(file != nullptr ? std::fread(prg.data(), 1, prg.size(), file) : 0);
    if (file != nullptr)
        std::fclose(file);
    std::remove(path.c_str());
    time_drawing(state, prg, 20);
    store_release();
}

// 0: the welcome screen of examples/still.c; 1: a busy screen; 2: the welcome screen with
// --shortest.
BENCHMARK(BM_BasicDrawsScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One tokenised BASIC line: link (filled in later), number, text, 0.
void put_line(std::vector<uint8_t> &prg, int number, const std::vector<uint8_t> &text)
{
    prg.insert(prg.end(), {0, 0, static_cast<uint8_t>(number & 0xff), static_cast<uint8_t>(number >> 8)});
    prg.insert(prg.end(), text.begin(), text.end());
    prg.push_back(0);
}

std::vector<uint8_t> tokens(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The way BASIC programs carried pictures before: the 2,000 numbers in DATA lines, each READ and
// POKEd into screen and colour memory.
void BM_BasicReadPokeScreen(benchmark::State &state)
{
    if (!ready_to_run(state))
        return;
    draw_busy_screen();
    constexpr uint8_t for_ = 0x81, next = 0x82, data = 0x83, read = 0x87, goto_ = 0x89,
                      poke = 0x97, to = 0xa4, plus = 0xaa, equal = 0xb2;
    std::vector<uint8_t> prg = {0x01, 0x08};
    for (const char *memory : {"1024", "55296"}) {
        std::vector<uint8_t> text = {for_, 'I', equal, '0', to, '9', '9', '9', ':', read, 'A', ':', poke};
        const std::vector<uint8_t> address = tokens(memory);
        text.insert(text.end(), address.begin(), address.end());
        text.insert(text.end(), {plus, 'I', ',', 'A', ':', next});
        put_line(prg, memory[0] == '1' ? 10 : 20, text);
    }
    put_line(prg, 30, {goto_, '3', '0'});
    int number = 100;
    for (const unsigned char *buffer : {screen, colors})
        for (int first = 0; first < 1000; first += 20) {
            std::vector<uint8_t> text = {data};
            for (int i = first; i < first + 20; i++) {
                const std::vector<uint8_t> value = tokens(std::to_string(buffer[i] & (buffer == colors ? 15 : 255)));
                text.insert(text.end(), value.begin(), value.end());
                if (i + 1 < first + 20)
                    text.push_back(',');
            }
            put_line(prg, number, text);
            number += 10;
        }
    prg.insert(prg.end(), {0, 0});
    // The links: each line's address of the next.
    for (std::size_t at = 2; at + 2 < prg.size();) {
        std::size_t end = at + 4;
        while (prg[end] != 0)
            end++;
        const unsigned next_address = 0x0801 + static_cast<unsigned>(end + 1 - 2);
        prg[at] = next_address & 0xff;
        prg[at + 1] = static_cast<uint8_t>(next_address >> 8);
        at = end + 1;
    }
    time_drawing(state, prg, 60);
    store_release();
}
BENCHMARK(BM_BasicReadPokeScreen)->Unit(benchmark::kMillisecond);

}  // namespace
