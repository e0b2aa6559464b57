// The character generator table: equal to the ROM image when that is there; its telling glyphs,
// the reverse-video rule and the pixel order checked without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "core/font.h"
#include "support/fixtures.h"

namespace {

// One set is 256 screen codes of eight bytes each, so the second set starts at offset 2048 of the
// table.
constexpr std::size_t set_bytes = 2048;
constexpr std::size_t glyph_rows = 8;

// The pointer is good for the eight rows of one glyph, top row first: set 1, code 65 starts at
// 2048 + 65 * 8 = 2568. Nothing is range-checked, so callers must keep the set to 0 or 1 and the
// code to 0 through 255.
const unsigned char *glyph(int set, int code)
{
    return &chargen[set * set_bytes + code * glyph_rows];
}

// The shift binds tighter than the `&`, so the mask walks from bit 7 down to bit 0 and the
// leftmost pixel comes first: 0x3c gives "..####..".
std::string pixels(unsigned char row)
{
    std::string text;
    for (int x = 0; x < 8; ++x)
        text += (row & 0x80 >> x) ? '#' : '.';
    return text;
}

// Both glyphs drawn side by side, each row's two bytes after them, differing rows marked.
std::string side_by_side(const unsigned char *expected, const unsigned char *got)
{
    std::string text = "  expected  got\n";
    for (std::size_t k = 0; k < glyph_rows; ++k) {
        char bytes[16];
        std::snprintf(bytes, sizeof bytes, "  %02X %02X", expected[k], got[k]);
        text += "  " + pixels(expected[k]) + "  " + pixels(got[k]) + bytes +
                (expected[k] == got[k] ? "\n" : "  <\n");
    }
    return text;
}

TEST(Chargen, EqualsTheRomImage)
{
    const std::string path = rom_path("chargen.bin");
    if (path.empty())
        GTEST_SKIP() << "no chargen.bin in " GLYPHOR_ROM_DIR ": the table is not compared";
    const bytes rom = read_file(path);
    // Fatal, because the loops below index the image by the table's offsets and would read past
    // the end of a shorter one.
    ASSERT_EQ(rom.size(), chargen.size()) << path;
    int differing = 0;
    for (int set = 0; set < 2; ++set)
        for (int code = 0; code < 256; ++code) {
            const unsigned char *want = &rom[set * set_bytes + code * glyph_rows];
            // Equal glyphs are passed over; a differing one is reported without ending the test,
            // so a single run draws them all.
            if (std::equal(want, want + glyph_rows, glyph(set, code)))
                continue;
            ++differing;
            char where[48];
            std::snprintf(where, sizeof where, "set %d, screen code %d ($%02X)", set, code, code);
            ADD_FAILURE() << where << " differs from the ROM:\n" << side_by_side(want, glyph(set, code));
        }
    EXPECT_EQ(differing, 0) << "screen codes differing from " << path;
}

struct glyph_case {
    const char *what;
    int set;
    int code;
    unsigned char rows[glyph_rows];
};

// The letter A has the same rows at code 1 of set 0 and code 65 of set 1, so mixed-up sets show.
// Reverse @ is spelled out because it is no exact complement: row 5 of @ is 0x62, which would
// invert to 0x9d, yet the table holds 0x99.
const glyph_case telling_glyphs[] = {
    {"@, upper case set", 0, 0, {0x3c, 0x66, 0x6e, 0x6e, 0x60, 0x62, 0x3c, 0x00}},
    {"A, upper case set", 0, 1, {0x18, 0x3c, 0x66, 0x7e, 0x66, 0x66, 0x66, 0x00}},
    {"a, lower case set", 1, 1, {0x00, 0x00, 0x3c, 0x06, 0x3e, 0x66, 0x3e, 0x00}},
    {"A, lower case set", 1, 65, {0x18, 0x3c, 0x66, 0x7e, 0x66, 0x66, 0x66, 0x00}},
    {"space, upper case set", 0, 32, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"space, lower case set", 1, 32, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"reverse space", 0, 160, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
    {"reverse @, upper case set", 0, 128, {0xc3, 0x99, 0x91, 0x91, 0x9f, 0x99, 0xc3, 0xff}},
    {"reverse @, lower case set", 1, 128, {0xc3, 0x99, 0x91, 0x91, 0x9f, 0x99, 0xc3, 0xff}},
};

TEST(Chargen, TellingGlyphs)
{
    for (const glyph_case &c : telling_glyphs) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(std::equal(c.rows, c.rows + glyph_rows, glyph(c.set, c.code)))
            << side_by_side(c.rows, glyph(c.set, c.code));
    }
}

// Starts at 129 to leave out reverse @, whose rows are listed above. The cast is needed because
// `~` works on an int: ~0x18 is -25 until cut back to the byte 0xe7.
TEST(Chargen, ReverseHalfIsTheComplementExceptReverseAt)
{
    for (int set = 0; set < 2; ++set)
        for (int code = 129; code < 256; ++code)
            for (std::size_t k = 0; k < glyph_rows; ++k)
                EXPECT_EQ(glyph(set, code)[k], static_cast<unsigned char>(~glyph(set, code - 128)[k]))
                    << "set " << set << ", code " << code << ", row " << k;
}

// A mask shifted by one pixel moves a glyph's edge; these two corners light the outer columns.
struct column_case {
    const char *what;
    int code;         // upper case set
    int column;       // 0 the leftmost pixel, 7 the rightmost
    const char *lit;  // the column from the top row down
};

// Each corner is lit differently on its two sides, so a mirrored bit order fails too: column 0 of
// code 76 would then read "......##".
const column_case edge_columns[] = {
    {"lower left corner, left column", 76, 0, "########"},
    {"lower left corner, right column", 76, 7, "......##"},
    {"upper right corner, right column", 80, 7, "########"},
    {"upper right corner, left column", 80, 0, "##......"},
};

TEST(Chargen, EdgeColumnsAreTheOuterPixels)
{
    for (const column_case &c : edge_columns) {
        SCOPED_TRACE(c.what);
        std::string lit;
        // The string index is the pixel column, since pixels() puts the leftmost first; one
        // character per row builds the column downwards.
        for (std::size_t k = 0; k < glyph_rows; ++k)
            lit += pixels(glyph(0, c.code)[k])[c.column];
        EXPECT_EQ(lit, c.lit);
    }
}

}  // namespace
