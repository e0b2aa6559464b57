// The README's sample art, converted by the glyphor program into its two self-showing C64
// programs, shows itself on the test machine.
#include <gtest/gtest.h>

#include <string>

#include "core/store.h"
#include "formats/formats.h"
#include "machine/c64.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/store_picture.h"
#include "support/store_test_fixture.h"

namespace {

using SamplePrograms = StoreTest;

TEST_F(SamplePrograms, ShowTheSampleArt)
{
    std::string why;
    // The machine boots from the real ROMs, so without them the test is skipped, with the reason,
    // rather than failed.
    if (!c64test::roms_available(&why))
        GTEST_SKIP() << why;
    const std::string screen_file = source_path("examples/frame.scr");
    const std::string colors_file = source_path("examples/frame.col");
    temp_dir dir;
    const run_result run = run_glyphor_child({"--load-screen", screen_file, "--load-colors",
                                              colors_file, "--save-prg", "viewer.prg",
                                              "--save-ocp-prg", "hires.prg"},
                                             dir.path);
    ASSERT_EQ(run.status, 0) << run.err;

    // The child process filled its own store, not this one. Loading the same two files here gives
    // the picture that the programs are compared with; the loaders' messages are captured and
    // dropped.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(load_screen(screen_file.c_str()), 0);
    ASSERT_EQ(load_colors(colors_file.c_str()), 0);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();

    // bgcolor is copied when this array is built, so it has to stay after the loads to hold the
    // value they leave.
    struct program {
        const char *file;
        int background;  // the viewer's black, or the store's background in the bitmap
    } programs[] = {{"viewer.prg", 0}, {"hires.prg", bgcolor}};
    for (const program &p : programs) {
        SCOPED_TRACE(p.file);
        // Each program gets a newly booted machine, so nothing the first one left in memory or in
        // the VIC-II can help the second.
        c64test::Machine machine;
        ASSERT_TRUE(machine.boot());
        machine.load_prg(read_file(dir.file(p.file)));
        machine.run_basic_program();
        // About one second of PAL video, for the program to start and draw before the comparison.
        machine.run_frames(50);
        EXPECT_EQ(picture_difference(store_screen(0, inchar, p.background), machine.render()), "");
        EXPECT_EQ(machine.border(), 0);
    }
}

}  // namespace
