// Directory art from the store: check_dir's two rules, the raw name file and the screen-code
// file, as the operations and as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/store.h"
#include "dirart/dirart.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/store_test_fixture.h"

namespace {

using CheckDir = StoreTest;

struct illegal_code {
    unsigned char screen_code;
    std::string warning;  // after "out.raw: warn: illegal "
};

// The screen codes a quoted name cannot hold, with the warning each gives; every other code
// is legal.
std::vector<illegal_code> illegal_codes()
{
    std::vector<illegal_code> codes = {
        {0x22, "charcode 22"}, {0x80, "charcode 00"}, {0x8d, "charcode 0d"},
        {0x94, "charcode 14"}, {0xa2, "charcode 22"}, {0xcd, "charcode 8d"},
    };
    char text[32];
    for (int s = 0xa0; s <= 0xff; s++) {
        if (s == 0xa2 || (s >= 0xc0 && s < 0xe0))
            continue;
        std::snprintf(text, sizeof text, "screencode %02x", s);
        codes.push_back({static_cast<unsigned char>(s), text});
    }
    return codes;
}

TEST_F(CheckDir, IllegalCodesAreExactlyTheDocumentedOnes)
{
    const std::vector<illegal_code> illegal = illegal_codes();
    inwidth = 40;
    inheight = 1;
    for (int s = 0; s < 256; s++) {
        SCOPED_TRACE(s);
        screen[7] = static_cast<unsigned char>(s);
        colors[7] = 9;
        testing::internal::CaptureStderr();
        EXPECT_EQ(check_dir("some/dir/out.raw"), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        const auto found = std::find_if(illegal.begin(), illegal.end(),
                                        [s](const illegal_code &c) { return c.screen_code == s; });
        if (found == illegal.end()) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(screen[7], s);
        } else {
            EXPECT_EQ(err, "out.raw: warn: illegal " + found->warning + " at pos 7 in line 0.\n");
            EXPECT_EQ(screen[7], 0);  // the at-sign
        }
        EXPECT_EQ(colors[7], 9);
    }
}

TEST_F(CheckDir, OnlyTheNameColumnsOfThePictureAreExamined)
{
    inwidth = 20;
    inheight = 3;
    std::memset(screen, 0x22, 80);  // quotes in four rows of 20 cells
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_dir("out.d64"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(err.rfind("out.d64")), "out.d64: warn: 38 more illegal charcodes not shown.\n")
        << "3 rows of 16 warnings in all";
    for (int row = 0; row < 4; row++)
        for (int c = 0; c < 20; c++)
            ASSERT_EQ(screen[row * 20 + c], row < 3 && c < 16 ? 0 : 0x22) << row << "," << c;

    // A picture narrower than a name: its rows are shorter, nothing past them is examined.
    std::memset(screen, 0x22, 80);
    inwidth = 10;
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_dir("out.d64"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(screen, screen + 80, 0), 30);
    EXPECT_EQ(screen[30], 0x22);
}

TEST_F(CheckDir, IdFieldOfTheD64HeaderIsExaminedBelowTheWidthOnly)
{
    // A quote in every cell of row 0: the ID field (columns 16-20) counts only for the D64
    // header, and only where the picture has cells.
    const struct {
        int width;
        bool id_field;
        int warnings;
    } cases[] = {{40, false, 16}, {40, true, 21}, {18, true, 18}, {12, true, 12}};  // all above 10
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << (c.id_field ? ", D64" : ""));
        inwidth = c.width;
        inheight = 1;
        std::memset(screen, 0x22, 40);
        testing::internal::CaptureStderr();
        check_dir_rows("out.d64", 1, c.id_field);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.substr(err.rfind("out.d64")),
                  "out.d64: warn: " + std::to_string(c.warnings - 10) +
                      " more illegal charcodes not shown.\n");
        EXPECT_EQ(std::count(screen, screen + 40, 0), c.warnings);
        EXPECT_EQ(screen[c.warnings], 0x22);
    }
}

// An ordinary picture gives hundreds of these: each kind shows its first 10, in reading order,
// then one line counts the rest; a save that follows counts afresh.
TEST_F(CheckDir, EachKindShowsTenWarningsThenCountsTheRest)
{
    inwidth = 40;
    inheight = 25;
    for (int row = 0; row < 25; row++) {
        screen[row * 40 + 1] = 0xa0;  // a reversed space: the screencode rule
        screen[row * 40 + 2] = row < 12 ? 0x22 : 0x41;  // a quote: the charcode rule
    }
    std::string expected;
    for (int row = 0; row < 10; row++)
        expected += "out.raw: warn: illegal screencode a0 at pos 1 in line " + std::to_string(row) +
                    ".\nout.raw: warn: illegal charcode 22 at pos 2 in line " + std::to_string(row) +
                    ".\n";
    expected += "out.raw: warn: 2 more illegal charcodes not shown.\n"
                "out.raw: warn: 15 more illegal screencodes not shown.\n";
    for (const char *save : {"first", "second"}) {
        SCOPED_TRACE(save);
        testing::internal::CaptureStderr();
        check_dir_rows("out.raw", 25, false);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
        for (int row = 0; row < 25; row++) {
            screen[row * 40 + 1] = 0xa0;
            screen[row * 40 + 2] = row < 12 ? 0x22 : 0x41;
        }
    }
}

TEST_F(CheckDir, PictureWithoutWidthIsBoundedByTheStore)
{
    // Nothing loaded and a huge --lines: every name is fill bytes, but no more rows are written
    // than the store could hold.
    temp_dir dir;
    inheight = 2000000000;
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_dir_raw(dir.file("out.raw").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "out.raw: warning: 2000000000 cells do not fit in the store, only 1024000 used\n");
    const bytes raw = read_file(dir.file("out.raw"));
    EXPECT_EQ(raw.size(), store_bytes * 16);
    EXPECT_EQ(std::count(raw.begin(), raw.end(), 0xa0), static_cast<long>(raw.size()));
}

// --- As a user runs them ---------------------------------------------------------------------

// A 40-column screen file of the drawn rows; the cells are screen codes (A = 1 ...).
void write_screen(const temp_dir &dir, const std::vector<std::string> &rows, const bytes &patch = {})
{
    bytes codes = screen_from_art(rows);
    codes.resize(std::max(codes.size(), patch.size()), 32);
    std::copy(patch.begin(), patch.end(), codes.begin());
    write_file(dir.file("in.scr"), make_prg(0x0400, codes));
}

const std::string blank(40, ' ');

TEST(DirArtCli, QuoteInANameIsReportedWithTheOutputsBaseName)
{
    temp_dir dir;
    std::vector<std::string> rows(7, blank);
    rows[5][3] = '"';
    rows[0][18] = '"';  // in the ID field: only a D64 header lists it (issue 19)
    write_screen(dir, rows);
    std::filesystem::create_directory(dir.file("sub"));
    const run_result result = run_glyphor_child(
        {"--load-screen", "in.scr", "--save-dir-raw", "sub/out.raw", "--save-screen", "after.scr",
         "--save-dir-d64", "out.d64", "--save-screen", "after-d64.scr", "--save-dir-scr",
         "out.scr", "--save-screen", "after-scr.scr"},
        dir.path);
    ASSERT_EQ(result.status, 0);
    // Each saver finds the quotes again: none of them changed the picture.
    EXPECT_EQ(result.err, "warn: width not set, using 40\n"
                          "out.raw: warn: illegal charcode 22 at pos 3 in line 5.\n"
                          "out.d64: warn: illegal charcode 22 at pos 18 in line 0.\n"
                          "out.d64: warn: illegal charcode 22 at pos 3 in line 5.\n"
                          "out.scr: warn: illegal charcode 22 at pos 3 in line 5.\n");
    EXPECT_EQ(result.out, "loaded 40x7 screen\nafter.scr: saved 40x7 screen\n"
                          "after-d64.scr: saved 40x7 screen\nout.scr: saved 40x7 screen\n"
                          "after-scr.scr: saved 40x7 screen\n");
    const bytes raw = read_file(dir.file("sub/out.raw"));
    ASSERT_EQ(raw.size(), 7u * 16);
    EXPECT_EQ(raw[5 * 16 + 3], 0x40);  // written as the at-sign
    EXPECT_EQ(raw[5 * 16 + 2], 0x20);
    EXPECT_EQ(read_file(dir.file("out.scr"))[2 + 5 * 40 + 3], 0);
    for (const char *after : {"after.scr", "after-d64.scr", "after-scr.scr"})
        EXPECT_EQ(read_file(dir.file(after)), read_file(dir.file("in.scr"))) << after;
}

TEST(DirArtCli, RawNamesAreQuoteModePetsciiSixteenPerRow)
{
    temp_dir dir;
    // The reverse-video letters $81-$9A other than $8D (return) and $94 (delete) become the
    // control codes $01-$1A; $60 is a space, the graphics glyphs shifted PETSCII.
    const bytes reversed = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x8b, 0x8c,
                            0x8e, 0x8f, 0x90, 0x91, 0x92, 0x93, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a};
    const bytes others = {0x60, 0x41, 0x61, 0xdf};
    bytes patch(120, 32);
    std::copy(reversed.begin(), reversed.begin() + 16, patch.begin() + 40);
    std::copy(reversed.begin() + 16, reversed.end(), patch.begin() + 80);
    std::copy(others.begin(), others.end(), patch.begin() + 88);
    write_screen(dir, {blank, blank, blank}, patch);
    const run_result result =
        run_glyphor_child({"--load-screen", "in.scr", "--save-dir-raw", "out.raw"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "warn: width not set, using 40\n");  // no progress line either
    EXPECT_EQ(result.out, "loaded 40x3 screen\n");
    const bytes raw = read_file(dir.file("out.raw"));
    ASSERT_EQ(raw.size(), 48u);
    EXPECT_EQ(bytes(raw.begin(), raw.begin() + 16), bytes(16, 0x20));  // row 0 is a name too
    bytes controls;
    for (const unsigned char code : reversed)
        controls.push_back(static_cast<unsigned char>(code - 0x80));
    controls.insert(controls.end(), {0x20, 0xc1, 0xa1, 0x9f, 0x20, 0x20, 0x20, 0x20});
    EXPECT_EQ(bytes(raw.begin() + 16, raw.end()), controls);
}

TEST_F(CheckDir, NarrowPictureIsPaddedWithShiftedSpaces)
{
    temp_dir dir;
    inwidth = 10;
    inheight = 2;
    std::memset(screen, 0x01, 20);
    EXPECT_EQ(save_dir_raw(dir.file("out.raw").c_str()), 0);
    bytes row(10, 0x41);
    row.resize(16, 0xa0);
    bytes expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(read_file(dir.file("out.raw")), expected);
}

TEST(DirArtCli, ScreenCodeDirectoryIsTheCleanedScreenFile)
{
    temp_dir dir;
    bytes patch(80, 32);
    patch[41] = 0xa0;  // a reverse-video space
    write_screen(dir, {blank, blank}, patch);
    const run_result result = run_glyphor_child(
        {"--load-screen", "in.scr", "--save-screen", "plain.scr", "--save-dir-scr", "dir.scr"}, dir.path);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "warn: width not set, using 40\n"
                          "dir.scr: warn: illegal screencode a0 at pos 1 in line 1.\n");
    EXPECT_EQ(result.out, "loaded 40x2 screen\nplain.scr: saved 40x2 screen\ndir.scr: saved 40x2 screen\n");
    bytes expected = make_prg(0x0400, patch);
    EXPECT_EQ(read_file(dir.file("plain.scr")), expected);  // --save-screen does not check
    expected[2 + 41] = 0;
    EXPECT_EQ(read_file(dir.file("dir.scr")), expected);
}

TEST(DirArtCli, UnopenableOutputFailsAfterTheCheck)
{
    for (const char *option : {"--save-dir-raw", "--save-dir-scr", "--save-dir-d64"}) {
        SCOPED_TRACE(option);
        temp_dir dir;
        bytes patch(40, 32);
        patch[0] = 0x22;
        write_screen(dir, {blank}, patch);
        const run_result result =
            run_glyphor_child({"--load-screen", "in.scr", option, "no/such/out"}, dir.path);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.err, "warn: width not set, using 40\n"
                              "out: warn: illegal charcode 22 at pos 0 in line 0.\n"
                              "error: could not open 'no/such/out': No such file or directory\n");
    }
}

}  // namespace
