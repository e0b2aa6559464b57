// Saving never destroys what was there: a failed write leaves the old file whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/fixtures.h"
#include "support/run.h"

namespace {

// The old file's 700 bytes differ from the new cells in value and length, so a save that truncated
// or partly overwrote it would show.
TEST(Output, FailedSaveLeavesTheOldFileAsItWas)
{
    temp_dir dir;
    const bytes old_content(700, 0xaa);
    write_file(dir.file("out.prg"), old_content);
    write_file(dir.file("s.prg"), make_prg(0x0400, bytes(2000, 0x51)));
    // 1,000 bytes may be written: the 2,002-byte screen file cannot be completed.
    const run_result result = run_glyphor_child(
        {"--load-screen", "s.prg", "--save-screen", "out.prg"}, dir.path, 1000);
    EXPECT_EQ(result.status, 255);
    EXPECT_NE(result.err.find("error: could not write 'out.prg': File too large\n"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(dir.file("out.prg")), old_content);
    // Nothing is left beside it either.
    int entries = 0;
    // The iterator leaves out "." and "..", so the two entries are out.prg and s.prg; an abandoned
    // temporary file would make three.
    for (const auto &entry : std::filesystem::directory_iterator(dir.path))
        entries += entry.path().filename() != "" ? 1 : 0;
    EXPECT_EQ(entries, 2);
}

// The old file is longer than the 1,002 bytes that replace it, so a leftover tail would fail the
// comparison. The loaded address 0x1234 is not carried over: the save writes 0x0400.
TEST(Output, SuccessfulSaveReplacesContentAndKeepsMode)
{
    temp_dir dir;
    write_file(dir.file("out.prg"), bytes(5000, 0xaa));
    // Set with chmod, which the umask does not alter, so the exact bits are known before the save.
    chmod(dir.file("out.prg").c_str(), 0640);
    write_file(dir.file("s.prg"), make_prg(0x1234, bytes(1000, 0x51)));
    const run_result result =
        run_glyphor_child({"--load-screen", "s.prg", "--save-screen", "out.prg"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir.file("out.prg")), make_prg(0x0400, bytes(1000, 0x51)));
    struct stat info;
    ASSERT_EQ(stat(dir.file("out.prg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(Output, DevicesAreWrittenInPlace)
{
    temp_dir dir;
    write_file(dir.file("c.prg"), make_prg(0xd800, bytes(1000, 0x0e)));
    const run_result result =
        run_glyphor_child({"--load-colors", "c.prg", "--save-colors", "/dev/stdout"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.err;
    const bytes expected = make_prg(0xd800, bytes(1000, 0x0e));
    // Built from iterators because the data holds a zero byte, the low half of 0xd800, which would
    // end a C string. A search lets other output stand around the data.
    EXPECT_NE(result.out.find(std::string(expected.begin(), expected.end())), std::string::npos);
}

TEST(RawFiles, RoundTripKeepsEveryByteAndWritesFixedAddresses)
{
    temp_dir dir;
    bytes cells(2000);
    // The product wraps at 256, so index 37 gives 259 - 256 = 3; as 7 is odd, all 256 byte values
    // occur before the pattern repeats.
    for (std::size_t i = 0; i < cells.size(); i++)
        cells[i] = static_cast<std::uint8_t>(i * 7);
    write_file(dir.file("s.prg"), make_prg(0x2000, cells));
    write_file(dir.file("c.prg"), make_prg(0x2000, cells));
    const run_result result = run_glyphor_child(
        {"--load-screen", "s.prg", "--load-colors", "c.prg", "--save-screen", "s2.prg",
         "--save-colors", "c2.prg"},
        dir.path);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir.file("s2.prg")), make_prg(0x0400, cells));
    EXPECT_EQ(read_file(dir.file("c2.prg")), make_prg(0xd800, cells));
}

// The store ends at 40 * 25600 = 1,024,000 cells. The file brings 4,000 more, which are dropped
// without an error, and the save is the full store plus two address bytes.
TEST(RawFiles, OnlyTheStoreIsRead)
{
    temp_dir dir;
    write_file(dir.file("big.prg"), make_prg(0x0400, bytes(1024000 + 4000, 0x41)));
    const run_result result = run_glyphor_child(
        {"--load-screen", "big.prg", "--save-screen", "o.prg"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("loaded 40x25600 screen\n"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("o.prg")).size(), 1024002u);
}

}  // namespace
