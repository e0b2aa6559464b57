// An exception carried out of worker threads: a thread that throws would end the process, so
// the first failure is kept and thrown again by the thread that waited for them all.
#pragma once

#include <exception>
#include <mutex>

struct thrown_once {
    std::exception_ptr first;
    std::mutex guard;

    // Runs work(), keeping what it throws if nothing was thrown before.
    template <typename Work>
    void run(const Work &work)
    {
        try {
            work();
        } catch (...) {
            const std::lock_guard<std::mutex> lock(guard);
            if (first == nullptr)
                first = std::current_exception();
        }
    }

    // Throws the kept exception, if any.
    void throw_again()
    {
        if (first != nullptr)
            std::rethrow_exception(first);
    }
};
