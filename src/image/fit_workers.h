// The best fit's work shared out among threads: items taken one at a time from a common
// counter, so a worker that was held up leaves the rest to the others.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "core/thrown_once.h"

// Runs work(i) once for every i in [0, items), on up to `threads` threads, the calling thread
// among them. The items must not depend on the order they run in. What the first work to fail
// throws (memory running out) is thrown again once every thread has ended.
template <typename Work>
void share_out(int threads, int items, const Work &work)
{
    std::atomic<int> next{0};
    thrown_once failure;
    const auto take = [&] {
        failure.run([&] {
            for (int i = next++; i < items; i = next++)
                work(i);
        });
        next = items;  // done, or failed: the others take no further item
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads > 0 ? threads : 0));
    for (int t = 1; t < threads && t < items; t++) {
        try {
            pool.emplace_back(take);
        } catch (...) {
            break;  // no more threads to be had: the ones running take the items left
        }
    }
    take();
    for (std::thread &thread : pool)
        thread.join();
    failure.throw_again();
}
