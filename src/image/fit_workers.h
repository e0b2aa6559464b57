// The best fit's work shared out among threads: items taken one at a time from a common
// counter, so a worker that was held up leaves the rest to the others.
#pragma once

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// Runs work(i) once for every i in [0, items), on up to `threads` threads, the calling thread
// among them. The items must not depend on the order they run in.
template <typename Work>
void share_out(int threads, int items, const Work &work)
{
    std::atomic<int> next{0};
    const auto take = [&] {
        for (int i = next++; i < items; i = next++)
            work(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads && t < items; t++) {
        try {
            pool.emplace_back(take);
        } catch (const std::system_error &) {
            break;  // no more threads to be had: the ones running take the items left
        }
    }
    take();
    for (std::thread &thread : pool)
        thread.join();
}
