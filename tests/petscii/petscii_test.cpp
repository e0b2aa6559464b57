// The code tables against the C64's range rules, and the rules that tie them together.
#include <gtest/gtest.h>

#include "petscii/petscii.h"

namespace {

// One run of codes mapped by a constant offset: table[first..last] == index + offset.
struct code_range {
    int first;
    int last;
    int offset;
};

void expect_ranges(const unsigned char *table, std::initializer_list<code_range> ranges)
{
    int next = 0;
    for (const code_range &range : ranges) {
        ASSERT_EQ(range.first, next) << "ranges must cover every index once";
        for (int i = range.first; i <= range.last; i++)
            EXPECT_EQ(table[i], i + range.offset) << "index " << i;
        next = range.last + 1;
    }
    ASSERT_EQ(next, petscii_table_size);
}

TEST(PetsciiTables, PetsciiToScreenFollowsTheRanges)
{
    expect_ranges(petsciitoscreen, {
        {0, 31, 128},      // control codes: reversed @, A-Z, [, pound, ], arrows
        {32, 63, 0},
        {64, 95, -64},
        {96, 127, -32},
        {128, 159, 64},    // control codes, as quote mode shows them
        {160, 191, -64},
        {192, 223, -128},
        {224, 254, -128},
        {255, 255, 94 - 255},  // pi
    });
}

TEST(PetsciiTables, ScreenToPetsciiFollowsTheRanges)
{
    expect_ranges(screentopetscii, {
        {0, 31, 64},
        {32, 63, 0},
        {64, 95, 128},
        {96, 96, 32 - 96},
        {97, 127, 64},
        {128, 159, -64},
        {160, 191, -128},
        {192, 223, 0},
        {224, 224, 32 - 224},
        {225, 255, -64},
    });
}

TEST(PetsciiTables, ScreenToPetsciiQuoteModeFollowsTheRanges)
{
    expect_ranges(screentopetscii_quotemode, {
        {0, 31, 64},
        {32, 63, 0},
        {64, 95, 128},
        {96, 96, 32 - 96},
        {97, 127, 64},
        {128, 159, -128},
        {160, 191, -128},
        {192, 223, -64},
        {224, 224, 32 - 224},
        {225, 255, -64},
    });
}

TEST(PetsciiTables, OnlyControlCodesShowReversed)
{
    for (int p = 0; p < petscii_table_size; p++) {
        const bool control = p < 32 || (p >= 128 && p < 160);
        EXPECT_EQ((petsciitoscreen[p] & 0x80) != 0, control) << "PETSCII " << p;
    }
}

TEST(PetsciiTables, ScreenToPetsciiIgnoresTheReverseBit)
{
    for (int s = 0; s < 128; s++)
        EXPECT_EQ(screentopetscii[s], screentopetscii[s + 128]) << "screen code " << s;
}

TEST(PetsciiTables, EveryScreenCodeButNinetySixComesBack)
{
    for (int s = 0; s < 128; s++) {
        const int back = petsciitoscreen[screentopetscii[s]];
        EXPECT_EQ(back, s == 96 ? 32 : s) << "screen code " << s;
    }
    // 224 is printed as a space with reverse on, so it reads back as a reversed space.
    EXPECT_EQ(screentopetscii[224], petscii_space);
    EXPECT_EQ(petsciitoscreen[screentopetscii[224]] | 0x80, 160);
}

TEST(PetsciiTables, QuoteModeDiffersOnlyForReversedControlGlyphs)
{
    for (int s = 0; s < petscii_table_size; s++) {
        const bool control_glyph = (s >= 128 && s < 160) || (s >= 192 && s < 224);
        SCOPED_TRACE(s);
        if (!control_glyph) {
            EXPECT_EQ(screentopetscii_quotemode[s], screentopetscii[s]);
            continue;
        }
        // Inside quotes the control code is shown as exactly this reversed glyph.
        EXPECT_NE(screentopetscii_quotemode[s], screentopetscii[s]);
        EXPECT_EQ(petsciitoscreen_quotemode[screentopetscii_quotemode[s]], s);
    }
    EXPECT_EQ(screentopetscii_quotemode[128], 0);
    EXPECT_EQ(screentopetscii_quotemode[192], 128);
}

TEST(PetsciiTables, QuoteModeReaderIsTheSameTable)
{
    EXPECT_EQ(&petsciitoscreen_quotemode[0], &petsciitoscreen[0]);
}

TEST(PetsciiTables, PiHasThreeCodes)
{
    EXPECT_EQ(petsciitoscreen[255], 94);
    EXPECT_EQ(petsciitoscreen[126], 94);
    EXPECT_EQ(petsciitoscreen[222], 94);
}

TEST(PetsciiTables, ColourCodes)
{
    const unsigned char expected[petscii_colors] = {
        144, 5, 28, 159, 156, 30, 31, 158, 129, 149, 150, 151, 152, 153, 154, 155,
    };
    for (int i = 0; i < petscii_colors; i++)
        EXPECT_EQ(colortopetscii[i], expected[i]) << "colour " << i;
    // The SEQ reader's "no colour yet" byte 255 is written as light grey.
    EXPECT_EQ(colortopetscii[255 & 15], 155);
}

TEST(PetsciiTables, ColourCodesAreControlCodes)
{
    for (int i = 0; i < petscii_colors; i++) {
        const int code = colortopetscii[i];
        EXPECT_TRUE(code < 32 || (code >= 128 && code < 160)) << "colour " << i;
        for (int j = 0; j < i; j++)
            EXPECT_NE(code, colortopetscii[j]) << "colours " << j << " and " << i;
    }
}

}  // namespace
