// The best fit of a 1920 x 1080 photo into 40 x 25 cells, on one core and on every core the
// process may run on: the whole of best_fit (scaling and the search), and each step, by the
// default method; and the whole of --fit exact and of --fit font.
#include <benchmark/benchmark.h>

#include <thread>

#include "image/best_fit.h"
#include "support/photo.h"

namespace {

const picture &photo_1080p()
{
    static const picture photo = photo_like(1920, 1080);
    return photo;
}

int threads_of(const benchmark::State &state)
{
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    return state.range(0) > 0 ? static_cast<int>(state.range(0)) : (all > 0 ? all : 1);
}

void BM_BestFit1080p(benchmark::State &state)
{
    const int threads = threads_of(state);
    fitted_screen screen;
    for (auto _ : state)
        benchmark::DoNotOptimize(screen = best_fit(photo_1080p(), {}, threads));
    state.counters["threads"] = threads;
    state.counters["rows"] = screen.rows;
    state.counters["error"] = screen.error;
}

void BM_BestFitExact1080p(benchmark::State &state)
{
    const int threads = threads_of(state);
    const fit_request exact{fit_method::exact};
    for (auto _ : state)
        benchmark::DoNotOptimize(best_fit(photo_1080p(), exact, threads).codes.data());
    state.counters["threads"] = threads;
}

void BM_BestFitFont1080p(benchmark::State &state)
{
    const int threads = threads_of(state);
    const fit_request font_fit{fit_method::font};
    for (auto _ : state)
        benchmark::DoNotOptimize(best_fit(photo_1080p(), font_fit, threads).codes.data());
    state.counters["threads"] = threads;
}

void BM_Scale1080p(benchmark::State &state)
{
    const int threads = threads_of(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(scale_for_fit(photo_1080p(), {}, threads).costs.data());
    state.counters["threads"] = threads;
}

void BM_Search1080p(benchmark::State &state)
{
    const int threads = threads_of(state);
    const fit_target target = scale_for_fit(photo_1080p(), {}, threads);
    for (auto _ : state)
        benchmark::DoNotOptimize(fit_screen(target, threads).codes.data());
    state.counters["threads"] = threads;
}

// Argument 1: one core; 0: every core.
BENCHMARK(BM_BestFit1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BestFitExact1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BestFitFont1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scale1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Search1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
