// What the loader benchmarks share: their input in a temporary file, and the loader timed with
// the store in place and glyphor's progress lines and warnings kept off the benchmark's table.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/store.h"

// Writes `count` repetitions of `content` into a fresh temporary file and returns its path;
// written a repetition at a time, so a long stream never stands whole in memory.
inline std::string write_temp_file(const std::vector<unsigned char> &content, std::size_t count = 1)
{
    char path[] = "/tmp/glyphor-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    std::FILE *file = fdopen(fd, "wb");
    if (file == nullptr)
        std::abort();
    for (std::size_t i = 0; i < count; i++)
        if (std::fwrite(content.data(), 1, content.size(), file) != content.size())
            std::abort();
    if (std::fclose(file) != 0)
        std::abort();
    return path;
}

// Sends standard output and standard error to /dev/null while it lives.
class quiet_output {
public:
    quiet_output()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(null_, 1);
        dup2(null_, 2);
    }
    ~quiet_output()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved_out_, 1);
        dup2(saved_err_, 2);
        close(null_);
        close(saved_out_);
        close(saved_err_);
    }
    quiet_output(const quiet_output &) = delete;
    quiet_output &operator=(const quiet_output &) = delete;

private:
    int saved_out_ = dup(1), saved_err_ = dup(2);
    int null_ = open("/dev/null", O_WRONLY);
};

// Times `load` (a loader of glyphor's: int load(const char *path)) on `path`.
template <class Load>
void time_load(benchmark::State &state, Load load, const std::string &path)
{
    if (!store_allocate())
        std::abort();
    {
        const quiet_output quiet;
        for (auto _ : state)
            benchmark::DoNotOptimize(load(path.c_str()));
    }
    store_release();
}
