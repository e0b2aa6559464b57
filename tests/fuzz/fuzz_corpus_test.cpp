// Every seed and every input a fuzzer once found a fault with runs cleanly (under the
// sanitizers in CI): the regression half of the fuzz harnesses, without fuzzing time.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/harness.h"
#include "support/fixtures.h"

namespace {

TEST(FuzzCorpus, EverySavedInputRunsCleanly)
{
    int inputs = 0;
    for (const char *kind : {"tests/fuzz/corpus", "tests/fuzz/regressions"}) {
        const std::filesystem::path root = source_path(kind);
        if (!std::filesystem::exists(root))
            continue;
        for (const auto &harness : std::filesystem::directory_iterator(root)) {
            if (!harness.is_directory())
                continue;
            for (const auto &input : std::filesystem::directory_iterator(harness.path())) {
                SCOPED_TRACE(input.path().string());
                const bytes data = read_file(input.path().string());
                testing::internal::CaptureStdout();
                const bool known =
                    fuzz_run(harness.path().filename().c_str(), data.data(), data.size());
                testing::internal::GetCapturedStdout();
                EXPECT_TRUE(known) << "no harness named " << harness.path().filename();
                inputs++;
            }
        }
    }
    if (inputs == 0)
        GTEST_SKIP() << "no saved fuzz inputs";
}

}  // namespace
