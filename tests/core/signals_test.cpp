// A save that a signal interrupts: the target stays as it was, no temporary file is left, and
// glyphor ends with the signal's own status, as a shell expects of Ctrl-C or kill.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"

namespace {

// 1,000 frames of the sample animation: saves that take tens of milliseconds.
const std::vector<std::string> thousand_frames = {
    "--load-tovra", source_path("examples/animation.c"), "--mergeloops", "124"};

struct interrupt_case {
    const char *save;
    std::vector<std::string> shape;  // what makes the save long
    int signal_number;
};

const interrupt_case interrupt_cases[] = {
    {"--save-gif", {}, SIGINT},
    {"--save-gif", {}, SIGTERM},
    {"--save-gif", {}, SIGHUP},
    {"--save-seq", {"--mergeframes"}, SIGINT},
    {"--save-seq", {"--mergeframes"}, SIGTERM},
    {"--save-dir-d64", {"--mergeframes"}, SIGINT},
    {"--save-dir-d64", {"--mergeframes"}, SIGTERM},
};

TEST(Signals, InterruptedSaveLeavesTheTargetAsItWasAndNoTemporaryFile)
{
    for (const interrupt_case &c : interrupt_cases) {
        SCOPED_TRACE(std::string(c.save) + " " + strsignal(c.signal_number));
        temp_dir dir;
        write_text(dir.file("out"), "the earlier output");
        const std::vector<std::string> before = files_in(dir.path);
        std::vector<std::string> words = thousand_frames;
        words.insert(words.end(), c.shape.begin(), c.shape.end());
        words.insert(words.end(), {c.save, "out"});
        // A save may end before the test stops it: then it is tried again.
        run_result result{};
        bool mid_save = false;
        for (int attempt = 0; attempt < 20 && !mid_save; attempt++) {
            write_text(dir.file("out"), "the earlier output");
            result = run_glyphor_interrupted(words, dir.path, "out.", c.signal_number, &mid_save);
        }
        ASSERT_TRUE(mid_save) << "no save was caught under way";
        EXPECT_EQ(result.signal, c.signal_number) << "status " << result.status << ": " << result.err;
        EXPECT_EQ(files_in(dir.path), before);
        const bytes kept = read_file(dir.file("out"));
        EXPECT_TRUE(std::string(kept.begin(), kept.end()) == "the earlier output")
            << kept.size() << " bytes in the target";
    }
}

}  // namespace
