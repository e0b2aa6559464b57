// The --save-ocp-prg program run on the test machine: the hires bitmap it shows is the text
// picture drawn with the same glyphs and colours, inside a black border.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "c64/c64.h"
#include "core/store.h"
#include "machine/c64.h"
#include "support/fixtures.h"
#include "support/store_picture.h"
#include "support/store_test_fixture.h"

namespace {

struct hires_case {
    const char *name;
    int inwidth, inheight, inchar, bgcolor;
};

void PrintTo(const hires_case &c, std::ostream *os)
{
    *os << c.name;
}

// The same cells on the C64's own text screen, drawn with its character ROM: the rows the
// bitmap holds, spaces below them.
std::vector<std::uint8_t> text_screen(const hires_case &c, int rows)
{
    c64test::Machine machine;
    EXPECT_TRUE(machine.boot());
    for (int row = 0; row < 25; row++)
        for (int column = 0; column < 40; column++) {
            const std::size_t cell = static_cast<std::size_t>(row) * c.inwidth + column;
            const auto at = static_cast<std::uint16_t>(row * 40 + column);
            machine.poke(0x0400 + at, row < rows ? screen[cell] : 32);
            machine.poke(0xd800 + at, colors[cell]);
        }
    machine.poke(0xd021, static_cast<std::uint8_t>(c.bgcolor));
    machine.poke(0xd018, c.inchar != 0 ? 0x17 : 0x15);
    return machine.render();
}

using ArtStudioOnC64 = MachineStoreTest<hires_case>;

TEST_P(ArtStudioOnC64, BitmapIsTheTextPicture)
{
    const hires_case &c = GetParam();
    // Every screen code, reverse ones included, in every colour; high colour bits set.
    for (std::size_t i = 0; i < store_bytes; i++) {
        screen[i] = static_cast<unsigned char>((i * 13 + i / 40) & 0xff);
        colors[i] = static_cast<unsigned char>((i * 7 + i / 40) & 0xff);
    }
    inwidth = c.inwidth;
    inheight = c.inheight;
    inchar = c.inchar;
    bgcolor = c.bgcolor;
    bordercolor = 5;  // not part of the picture: the viewer's border is black

    temp_dir dir;
    const std::string path = dir.file("hires.prg");
    testing::internal::CaptureStderr();
    ASSERT_EQ(save_artstudio(path.c_str(), 1), 0);
    testing::internal::GetCapturedStderr();

    auto machine = std::make_unique<c64test::Machine>();
    ASSERT_TRUE(machine->boot());
    machine->load_prg(read_file(path));
    machine->run_basic_program();
    machine->run_frames(10);

    EXPECT_EQ(machine->peek(0xd011) & 0x20, 0x20) << "not in bitmap mode";
    EXPECT_EQ(machine->border(), 0);
    const int rows = std::clamp(c.inheight, 0, 25);
    EXPECT_EQ(picture_difference(text_screen(c, rows), machine->render()), "")
        << "against the text screen";
    EXPECT_EQ(picture_difference(store_picture(0, c.inwidth, rows, c.inchar, c.bgcolor),
                                 machine->render()),
              "");
    // It stays: no keys read, no return to BASIC.
    machine->run_frames(100);
    EXPECT_EQ(picture_difference(store_picture(0, c.inwidth, rows, c.inchar, c.bgcolor),
                                 machine->render()),
              "");
}

const hires_case hires_cases[] = {
    {"UpperCase40x25", 40, 25, 0, 6},
    {"LowerCase40x25", 40, 25, 1, 0},
    {"TenRowsLeaveTheRestBackground", 40, 10, 0, 11},
    {"EightyColumnsShowTheLeftHalf", 80, 25, 1, 2},
    {"TallPictureShowsItsTop", 40, 60, 0, 14},
};

INSTANTIATE_TEST_SUITE_P(ArtStudio, ArtStudioOnC64, ::testing::ValuesIn(hires_cases),
                         [](const ::testing::TestParamInfo<hires_case> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
