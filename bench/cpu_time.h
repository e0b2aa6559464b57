// What the benchmarks that set two saves side by side share: the process's CPU time, every
// thread counted, and the median of the times taken.
#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

inline double cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
