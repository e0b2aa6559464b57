// How fast the C64 test machine runs: booting to READY (every machine test pays it once) and
// emulated cycles per second of wall time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "machine/c64.h"

namespace {

bool skip_without_roms(benchmark::State &state)
{
    std::string why;
    if (c64test::roms_available(&why))
        return false;
    state.SkipWithError(why.c_str());
    return true;
}

void BM_MachineBoot(benchmark::State &state)
{
    if (skip_without_roms(state))
        return;
    uint64_t cycles = 0;
    for (auto _ : state) {
        auto machine = std::make_unique<c64test::Machine>();
        if (!machine->boot()) {
            state.SkipWithError("the machine did not reach READY");
            return;
        }
        cycles += machine->cycles();
    }
    state.counters["cycles_per_boot"] =
        benchmark::Counter(static_cast<double>(cycles) / static_cast<double>(state.iterations()));
    state.counters["emulated_cycles_per_second"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MachineBoot)->Unit(benchmark::kMillisecond);

// BASIC's READY loop with the KERNAL's interrupt: what most tests spend their time in.
void BM_MachineIdleFrames(benchmark::State &state)
{
    if (skip_without_roms(state))
        return;
    auto machine = std::make_unique<c64test::Machine>();
    machine->boot();
    const uint64_t start = machine->cycles();
    for (auto _ : state)
        machine->run_frames(50);
    state.counters["emulated_cycles_per_second"] = benchmark::Counter(
        static_cast<double>(machine->cycles() - start), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MachineIdleFrames)->Unit(benchmark::kMillisecond);

// Printing a whole screen through CHROUT, scrolling included.
void BM_MachinePrintScreen(benchmark::State &state)
{
    if (skip_without_roms(state))
        return;
    auto machine = std::make_unique<c64test::Machine>();
    machine->boot();
    const std::vector<uint8_t> text(1000, 'A');
    const uint64_t start = machine->cycles();
    for (auto _ : state)
        machine->print(text);
    state.counters["emulated_cycles_per_second"] = benchmark::Counter(
        static_cast<double>(machine->cycles() - start), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MachinePrintScreen)->Unit(benchmark::kMillisecond);

}  // namespace
