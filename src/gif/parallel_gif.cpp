// The export on every core. Once the palette is learnt from frame 0, the frames no longer
// depend on each other: each round hands a batch of frames to the workers, every frame coded
// into its own output buffer by one worker with its own work memory, and after the workers
// have been joined the buffers are written in frame order. Nothing is shared while the
// workers run but what they only read (the store, the run state, the writer and the map) and
// the counter that hands out the frames.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <system_error>
#include <thread>

#include "core/store.h"
#include "gif/gif_fast.h"

namespace {

constexpr int pixel_bytes = 4;
// Output buffers of the frames in flight may take this much at worst; the frames per round
// follow from it, so memory does not grow with the number of frames.
constexpr std::size_t output_budget = 32u << 20;
constexpr int frames_per_worker = 32;
// Each worker holds some 80 KiB; past this many, more cores add memory, not speed.
constexpr int max_workers = 64;  // a round's batch, so that workers seldom wait

void write_out(GifWriter &writer, const std::vector<unsigned char> &bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), writer.file.stream);
}

// One worker's part of a round: takes the round's jobs one at a time until none is left, so a
// worker that was held up leaves the rest to the others.
void take_jobs(int worker, int count, std::atomic<int> &next,
               const std::function<void(int, int)> &job)
{
    for (int k = next++; k < count; k = next++)
        job(worker, k);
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
    // The calling thread is worker 0.
    std::vector<std::thread> pool;
    for (int w = 1; w < workers; w++) {
        try {
            pool.emplace_back(take_jobs, w, count, std::ref(next), std::cref(job));
        } catch (const std::system_error &) {
            break;  // no more threads to be had: the ones running take the jobs left
        }
    }
    take_jobs(0, count, next, job);
    for (std::thread &thread : pool)
        thread.join();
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

void gif_frames_parallel(GifWriter &writer, const gif_extent &extent, int threads)
{
    const std::size_t pixels = static_cast<std::size_t>(writer.width) *
                               static_cast<std::size_t>(writer.height);
    learn_picture_palette(writer, extent);
    nearest_map map;
    build_nearest_map(map, writer.palette, writer.colorcount);
    std::vector<unsigned char> head;
    gif_put_table_and_loop(head, writer);
    write_out(writer, head);

    const gif_rounds rounds = plan_rounds(pixels, threads, extent.frames);
    std::vector<frame_coder> coders(static_cast<std::size_t>(rounds.workers));
    for (frame_coder &coder : coders)
        frame_coder_init(coder, writer.width);
    // Each image's buffer is reserved once, at its worst size, so it never grows while coding.
    std::vector<coded_image> images(static_cast<std::size_t>(rounds.batch));
    for (coded_image &image : images)
        image.bytes.reserve(worst_output(pixels));

    for (int first = 0; first < extent.frames; first += rounds.batch) {
        const int count = std::min(extent.frames - first, rounds.batch);
        run_workers(rounds.workers, count, [&](int worker, int k) {
            images[k].bytes.clear();
            code_frame(coders[worker], map, writer, extent, first + k, images[k].bytes);
        });
        for (int k = 0; k < count; k++)
            write_out(writer, images[k].bytes);
        writer.framesdone += count;
    }
}
