// The C64 program arrays glyphor carries are exactly what their assembly sources assemble to.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/fixtures.h"

namespace {

// Reassembles each .asm source into a scratch directory and compares the result byte for byte with
// the committed include, so foo.asm is checked against foo_image.inc.
TEST(C64Images, CommittedArraysMatchTheAssembledSources)
{
#ifndef TASS_EXECUTABLE
    GTEST_SKIP() << "64tass not installed";
#else
    temp_dir dir;
    int checked = 0;
    for (const auto &entry : std::filesystem::directory_iterator(source_path("src/programs/asm"))) {
        if (entry.path().extension() != ".asm")
            continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const std::string generated = dir.file(name + "_image.inc");
        // CMake reads its arguments in order: the -D definitions must stand before -P for the
        // script to see them.
        const std::string command = std::string(GLYPHOR_CMAKE) + " -DTASS=" TASS_EXECUTABLE +
                                    " -DSOURCE=" + entry.path().string() + " -DOUTPUT=" +
                                    generated + " -DWORKDIR=" + dir.path + " -P " +
                                    source_path("tools/asm_to_inc.cmake");
        const int status = std::system(command.c_str());
        // std::system returns a wait status, so WEXITSTATUS means something only after WIFEXITED
        // holds.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        // EXPECT lets the loop go on, so one run reports every stale array.
        EXPECT_EQ(read_file(generated), read_file(source_path("src/programs/" + name + "_image.inc")))
            << "src/programs/" << name << "_image.inc is stale: build the c64-images target";
        checked++;
    }
    // Without this, a folder with no sources would pass having compared nothing.
    if (checked == 0)
        GTEST_SKIP() << "no C64 program sources yet";
#endif
}

}  // namespace
