// libFuzzer entry point for the harness named by FUZZ_TARGET.
#include <cstdlib>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!fuzz_run(FUZZ_TARGET, data, size))
        std::abort();
    return 0;
}
