// The --save-tovra-prg file run on the test machine: the display program shows the store's
// picture in its character set, border and background, pixel for pixel.
#include <gtest/gtest.h>

#include <string>

#include "core/store.h"
#include "formats/formats.h"
#include "machine/c64.h"
#include "support/fixtures.h"
#include "support/store_picture.h"
#include "support/store_test_fixture.h"

namespace {

using TovraPrgOnC64 = StoreTest;

TEST_F(TovraPrgOnC64, ShowsThePictureInItsSetBorderAndBackground)
{
    std::string why;
    // The machine cannot boot without its ROM images, so the test is skipped where they are
    // absent.
    if (!c64test::roms_available(&why))
        GTEST_SKIP() << why;
    struct look {
        const char *why;
        int inchar, bordercolor, bgcolor;
    } looks[] = {
        {"upper case set, light blue on blue", 0, 14, 6},
        {"lower case set, red border, black background", 1, 2, 0},
        {"colours given with high bits", 1, 0xf7, 0x1b},
    };
    for (std::size_t i = 0; i < 1000; i++) {
        // The i / 40 term makes rows differ. Without it a row would start 40 * 3 = 120 colours
        // after the one above, which is 8 in the low four bits, so every second row would show the
        // same colours and a misplaced row could go unseen.
        screen[i] = static_cast<unsigned char>(i * 29 + i / 40);
        colors[i] = static_cast<unsigned char>(i * 3 + i / 40);
    }
    temp_dir dir;
    const std::string path = dir.file("tovra.prg");
    for (const look &l : looks) {
        SCOPED_TRACE(l.why);
        // Everything the saver reads is set again for each look, because save_tovra_prg can change
        // the size.
        inwidth = 40;
        inheight = 25;
        inchar = l.inchar;
        bordercolor = l.bordercolor;
        bgcolor = l.bgcolor;
        testing::internal::CaptureStdout();
        ASSERT_EQ(save_tovra_prg(path.c_str()), 0);
        testing::internal::GetCapturedStdout();

        // A new machine for each look keeps the screen and registers of the previous program out
        // of the comparison.
        c64test::Machine machine;
        ASSERT_TRUE(machine.boot());
        machine.load_prg(read_file(path));
        machine.run_basic_program();
        // The program needs some frames to copy the picture before it is rendered.
        machine.run_frames(10);
        EXPECT_EQ(picture_difference(store_screen(0, l.inchar, l.bgcolor), machine.render()), "");
        EXPECT_EQ(machine.border(), l.bordercolor & 0x0f);
        EXPECT_EQ(machine.background(), l.bgcolor & 0x0f);
    }
}

}  // namespace
