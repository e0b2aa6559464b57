// libFuzzer entry point for the harness named by FUZZ_TARGET.
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

#include "fuzz/harness.h"

// One CPU for the whole run: glyphor then starts no threads (it uses as many as it may run on),
// so libFuzzer's -timeout signal lands in the thread that runs the input, and parallel fuzzers
// spread over the CPUs.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) == 0)
        return 0;
    int pick = static_cast<int>(getpid()) % CPU_COUNT(&allowed);
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
        if (!CPU_ISSET(cpu, &allowed) || pick-- > 0)
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        (void)sched_setaffinity(0, sizeof one, &one);
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!fuzz_run(FUZZ_TARGET, data, size))
        std::abort();
    return 0;
}
