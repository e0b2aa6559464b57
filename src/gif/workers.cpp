// The workers of the exports that use several cores: how many cores there are, how a run of
// frames is cut into rounds within a bounded memory, and the threads that take a round's jobs.
#include <sched.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "core/store.h"
#include "core/thrown_once.h"
#include "gif/gif_fast.h"

namespace {

// Output buffers of the frames in flight may take this much at worst; the frames per round
// follow from it, so memory does not grow with the number of frames.
constexpr std::size_t output_budget = 32u << 20;
constexpr int frames_per_worker = 32;
// Each worker holds some 80 KiB; past this many, more cores add memory, not speed.
constexpr int max_workers = 64;  // a round's batch, so that workers seldom wait

// One worker's part of a round: takes the round's jobs one at a time until none is left, so a
// worker that was held up leaves the rest to the others. A job that fails (memory running out)
// ends the round for all.
void take_jobs(int worker, int count, std::atomic<int> &next,
               const std::function<void(int, int)> &job, thrown_once &failure)
{
    failure.run([&] {
        for (int k = next++; k < count; k = next++)
            job(worker, k);
    });
    next = count;
}

}  // namespace

std::size_t worst_output(std::size_t pixels)
{
    return pixels * 3 / 2 + pixels / 128 + 1024;
}

gif_rounds plan_rounds(std::size_t pixels, int threads, int frames)
{
    const std::size_t affordable = output_budget / worst_output(pixels);
    int batch = threads * frames_per_worker;
    if (static_cast<std::size_t>(batch) > affordable)
        batch = affordable > 0 ? static_cast<int>(affordable) : 1;
    if (batch > frames)
        batch = frames;
    int workers = threads < batch ? threads : batch;
    if (workers > max_workers)
        workers = max_workers;
    return {batch, workers < 1 ? 1 : workers};
}

void run_workers(int workers, int count, const std::function<void(int worker, int k)> &job)
{
    std::atomic<int> next{0};
    thrown_once failure;
    // The calling thread is worker 0.
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(workers > 0 ? workers : 0));
    for (int w = 1; w < workers; w++) {
        try {
            pool.emplace_back(take_jobs, w, count, std::ref(next), std::cref(job), std::ref(failure));
        } catch (...) {
            break;  // no more threads to be had: the ones running take the jobs left
        }
    }
    take_jobs(0, count, next, job, failure);
    for (std::thread &thread : pool)
        thread.join();
    failure.throw_again();
}

int gif_cores()
{
    int cores = 1;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        cores = CPU_COUNT(&set);
    else if (std::thread::hardware_concurrency() > 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
    return maxthreads > 0 && maxthreads < cores ? maxthreads : cores;
}
