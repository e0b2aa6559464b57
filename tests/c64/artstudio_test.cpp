// The Art Studio hires files: frame 0 drawn with the character generator into a bitmap and a
// colour matrix, plain (at $2000) or behind the bitmap viewer.
#include <gtest/gtest.h>

#include <string>

#include "c64/c64.h"
#include "core/font.h"
#include "programs/ocpviewer_image.inc"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/store_test_fixture.h"

namespace {

// The plain file is a two-byte load address, 8000 bitmap bytes (25 rows of 40 cells of 8 bytes)
// and 1000 matrix bytes, so the matrix starts at 2 + 8000 and the file ends at 9002.
constexpr std::size_t bitmap_offset = 2;       // plain file
constexpr std::size_t matrix_offset = 8002;    // plain file
// The viewer file loads at $0801, so address A lies at offset 2 + A - $0801: $1C00 gives 2 + 7168
// - 2049 = 5121, and $2000 gives 6145. The 8000 bitmap bytes come last, which makes 14145 in all.
constexpr std::size_t viewer_colors = 5121;    // viewer file: colour area at $1C00
constexpr std::size_t viewer_bitmap = 6145;    // viewer file: bitmap at $2000

using ArtStudio = StoreTest;

// Saves the store as the test has set it up and returns the file's bytes. A caller that passes no
// err also asserts that nothing was printed to stderr. The file name matters, because the expected
// warnings begin with "pic.ocp".
bytes save(int viewer, std::string *err = nullptr)
{
    temp_dir dir;
    const std::string path = dir.file("pic.ocp");
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_artstudio(path.c_str(), viewer), 0);
    const std::string warnings = testing::internal::GetCapturedStderr();
    if (err != nullptr)
        *err = warnings;
    else
        EXPECT_EQ(warnings, "");
    return read_file(path);
}

bytes cell_bitmap(const bytes &file, std::size_t bitmap, int row, int column)
{
    // A hires bitmap keeps the eight bytes of a cell together, top line first, then goes on to the
    // next cell to the right. A row of cells is therefore 40 x 8 = 320 bytes; row 1, column 2
    // starts 336 bytes into the bitmap.
    const std::size_t at = bitmap + row * 320 + column * 8;
    return bytes(file.begin() + at, file.begin() + at + 8);
}

void picture_40x25()
{
    inwidth = 40;
    inheight = 25;
}

TEST_F(ArtStudio, TellingCells)
{
    struct cell_case {
        const char *why;
        unsigned char code, color;
        int inchar, bgcolor;
        bytes glyph;
        // Foreground in the high four bits, background in the low four: yellow (7) on blue (6) is
        // 0x76.
        unsigned char matrix;
    } cases[] = {
        {"A, yellow on blue", 1, 7, 0, 6, {0x18, 0x3c, 0x66, 0x7e, 0x66, 0x66, 0x66, 0x00}, 0x76},
        {"a from the lower case set", 1, 7, 1, 6, {0x00, 0x00, 0x3c, 0x06, 0x3e, 0x66, 0x3e, 0x00}, 0x76},
        {"reverse A is drawn from its own glyph", 129, 7, 0, 6,
         {0xe7, 0xc3, 0x99, 0x81, 0x99, 0x99, 0x99, 0xff}, 0x76},
        {"colour 255 gives foreground 15", 1, 255, 0, 0,
         {0x18, 0x3c, 0x66, 0x7e, 0x66, 0x66, 0x66, 0x00}, 0xf0},
        {"space is blank", 32, 2, 0, 11, bytes(8, 0), 0x2b},
        // A background read back from the VIC carries set high bits ($F6); only its index counts.
        {"background is a colour index", 1, 7, 0, 0xf6,
         {0x18, 0x3c, 0x66, 0x7e, 0x66, 0x66, 0x66, 0x00}, 0x76},
    };
    for (const cell_case &row : cases) {
        SCOPED_TRACE(row.why);
        picture_40x25();
        screen[0] = row.code;
        colors[0] = row.color;
        inchar = row.inchar;
        bgcolor = row.bgcolor;
        const bytes plain = save(0);
        // Fatal on purpose: the fixed offsets used below would run past the end of a shorter file.
        ASSERT_EQ(plain.size(), 9002u);
        // The load address, low byte first: $2000.
        EXPECT_EQ(plain[0], 0x00);
        EXPECT_EQ(plain[1], 0x20);
        EXPECT_EQ(cell_bitmap(plain, bitmap_offset, 0, 0), row.glyph);
        EXPECT_EQ(plain[matrix_offset], row.matrix);
        const bytes with_viewer = save(1);
        ASSERT_EQ(with_viewer.size(), 14145u);
        EXPECT_EQ(cell_bitmap(with_viewer, viewer_bitmap, 0, 0), row.glyph);
        EXPECT_EQ(with_viewer[viewer_colors], row.matrix);
    }
}

// Both files carry the same picture; the viewer file holds the program unchanged and zero in
// the 24 bytes after the colour matrix.
TEST_F(ArtStudio, ViewerFileLayout)
{
    picture_40x25();
    // Both values wrap at 256. As 7 is odd, i * 7 goes through all 256 screen codes, and the
    // colours reach 255, so their high bits are set in many cells.
    for (std::size_t i = 0; i < 1000; i++) {
        screen[i] = static_cast<unsigned char>(i * 7);
        colors[i] = static_cast<unsigned char>(i);
    }
    bgcolor = 3;
    const bytes plain = save(0);
    const bytes with_viewer = save(1);
    ASSERT_EQ(with_viewer.size(), 14145u);
    // The offset of the colour area is also the length of the image, load address included; an
    // image of another size fails here.
    EXPECT_EQ(bytes(with_viewer.begin(), with_viewer.begin() + viewer_colors),
              bytes(std::begin(ocpviewer), std::end(ocpviewer)));
    EXPECT_EQ(bytes(with_viewer.begin() + viewer_colors, with_viewer.begin() + viewer_colors + 1000),
              bytes(plain.begin() + matrix_offset, plain.end()));
    EXPECT_EQ(bytes(with_viewer.begin() + viewer_colors + 1000, with_viewer.begin() + viewer_bitmap),
              bytes(24, 0));
    EXPECT_EQ(bytes(with_viewer.begin() + viewer_bitmap, with_viewer.end()),
              bytes(plain.begin() + bitmap_offset, plain.begin() + matrix_offset));
}

TEST(OcpViewerImage, BasicLineAndZeroPadding)
{
    const bytes basic = {0x01, 0x08, 0x0c, 0x08, 0x00, 0x00, 0x9e, ' ', '2', '5', '6', '0', 0, 0, 0};
    EXPECT_EQ(bytes(ocpviewer, ocpviewer + basic.size()), basic);
    for (std::size_t i = 15; i < 513; i++)
        ASSERT_EQ(ocpviewer[i], 0) << "offset " << i;
    for (std::size_t i = 513 + 108; i < std::size(ocpviewer); i++)
        ASSERT_EQ(ocpviewer[i], 0) << "offset " << i;
}

// Which store cells make which bitmap rows: rows start at row x inwidth and take 40 cells.
TEST_F(ArtStudio, RowsComeFromTheStoreByWidth)
{
    // With 20 columns, row 1 starts at cell 20 and so repeats the right half of row 0. With 100000
    // columns, row 10 starts at cell 1000000 and is still drawn, while row 11 at 1100000 has no
    // cell left; a single warning is expected although the later rows are missing as well.
    struct shape_case {
        const char *why;
        int inwidth, inheight;
        int rows_drawn;
        const char *warning;
    } cases[] = {
        {"10 rows: the rest blank", 40, 10, 10, ""},
        {"80 columns: the left 40 of each row", 80, 25, 25, ""},
        {"20 columns: a row runs on into the next", 20, 25, 25, ""},
        {"no height: blank", 40, 0, 0, ""},
        {"negative height: blank", 40, -3, 0, ""},
        {"30 rows: the first 25", 40, 30, 25,
         "pic.ocp: warning: picture has 30 rows, only the first 25 saved\n"},
        {"rows past the store end the picture", 100000, 25, 11,
         "pic.ocp: warning: 40 cells do not fit in the store, only 0 used\n"},
    };
    // Codes 1 to 26 never include the space, so a drawn cell cannot pass for a blank one.
    for (std::size_t i = 0; i < store_bytes; i++) {
        screen[i] = static_cast<unsigned char>(1 + i % 26);
        colors[i] = static_cast<unsigned char>(i % 16);
    }
    for (const shape_case &row : cases) {
        SCOPED_TRACE(row.why);
        inwidth = row.inwidth;
        inheight = row.inheight;
        bgcolor = 9;
        std::string err;
        const bytes plain = save(0, &err);
        EXPECT_EQ(err, row.warning);
        ASSERT_EQ(plain.size(), 9002u);
        for (int r = 0; r < 25; r++)
            for (int c = 0; c < 40; c++) {
                const bytes got = cell_bitmap(plain, bitmap_offset, r, c);
                const unsigned char matrix = plain[matrix_offset + r * 40 + c];
                // A row that is not drawn still gets the background in its matrix: foreground 0
                // over 9 is 9. Leaving the loop body here also keeps the lookup below from reading
                // past the store for the 100000-column case.
                if (r >= row.rows_drawn) {
                    ASSERT_EQ(got, bytes(8, 0)) << r << "," << c;
                    ASSERT_EQ(matrix, 9) << r << "," << c;
                    continue;
                }
                // The same rule the save has to follow, worked out independently: at 80 columns,
                // row 2, column 3 is cell 163.
                const std::size_t cell = static_cast<std::size_t>(r) * row.inwidth + c;
                const unsigned char *glyph = &chargen[screen[cell] * 8];
                ASSERT_EQ(got, bytes(glyph, glyph + 8)) << r << "," << c;
                // The colours are below 16 here, so the shift needs no mask: 15 gives 0xf9.
                ASSERT_EQ(matrix, (colors[cell] << 4) | 9) << r << "," << c;
            }
    }
}

TEST(ArtStudioCli, OptionsWriteQuietlyOrFail)
{
    temp_dir dir;
    const std::string still = source_path("examples/still.c");
    // A run that only loads gives the output to compare with, so anything the two save options
    // print to stdout shows up as a difference.
    const run_result loaded = run_glyphor_child({"--load-tovra", still}, dir.path);
    const run_result run = run_glyphor_child(
        {"--load-tovra", still, "--save-ocp", "a.ocp", "--save-ocp-prg", "b.prg"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, loaded.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(dir.file("a.ocp")).size(), 9002u);
    EXPECT_EQ(read_file(dir.file("b.prg")).size(), 14145u);
    // The relative path names a directory that does not exist, so opening the file fails and the
    // message carries the system's own reason.
    const run_result failed =
        run_glyphor_child({"--load-tovra", still, "--save-ocp-prg", "no/such/b.prg"}, dir.path);
    EXPECT_EQ(failed.status, 255);
    EXPECT_EQ(failed.err, "error: could not open 'no/such/b.prg': No such file or directory\n");
}

}  // namespace
