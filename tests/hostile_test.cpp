// Hostile places to save to and hostile things to load: every saver and loader of the option
// table, so options added later are covered without a new row here, except where a loader's
// nature must be stated (loader_rows).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/options.h"
#include "support/fixtures.h"
#include "support/run.h"

namespace {

std::vector<std::string> options_starting(const char *prefix)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < option_count; i++)
        if (std::strncmp(option_table[i].name, prefix, std::strlen(prefix)) == 0)
            names.push_back(option_table[i].name);
    return names;
}

std::string test_name(const testing::TestParamInfo<std::string> &info)
{
    std::string name;
    for (const char c : info.param.substr(2))
        name += c == '-' || c == ' ' ? '_' : c;
    return name;
}

// A 40 x 25 picture of letters and spaces in every colour: legal in every format, so no
// saver warns about its content.
std::vector<std::string> load_picture(const temp_dir &dir)
{
    bytes cells(1000);
    bytes colours(1000);
    for (std::size_t i = 0; i < cells.size(); i++) {
        cells[i] = i % 7 == 0 ? 32 : static_cast<std::uint8_t>(1 + i % 26);
        colours[i] = static_cast<std::uint8_t>(i % 16);
    }
    write_file(dir.file("picture.scr"), make_prg(0x0400, cells));
    write_file(dir.file("picture.col"), make_prg(0xd800, colours));
    return {"--load-screen", "picture.scr", "--load-colors", "picture.col"};
}

// The parameter is a save option, after the settings that change how it writes where there
// are any ("--shortest --save-gif").
class HostileSave : public testing::TestWithParam<std::string> {
protected:
    temp_dir dir;
    std::vector<std::string> load = load_picture(dir);
    // What loading prints, and what a successful save warns: a failed save adds only its line.
    run_result loaded = run_glyphor_child(load, dir.path);
    run_result saved = run_glyphor_child(save_to("fine.out"), dir.path);

    // The load, the parameter's words and `target`.
    std::vector<std::string> save_to(const std::string &target) const
    {
        std::vector<std::string> words = load;
        const std::string &option = GetParam();
        for (std::size_t at = 0; at <= option.size();) {
            const std::size_t end = std::min(option.find(' ', at), option.size());
            words.push_back(option.substr(at, end - at));
            at = end + 1;
        }
        words.push_back(target);
        return words;
    }

    void expect_failure(const std::string &target, const std::string &error_line,
                        unsigned long file_size_limit = 0)
    {
        SCOPED_TRACE(GetParam() + " " + target);
        ASSERT_EQ(saved.status, 0) << saved.err;
        const std::vector<std::string> before = files_in(dir.path);
        const run_result failed =
            run_glyphor_child(save_to(target), dir.path, file_size_limit);
        EXPECT_EQ(failed.status, 255);
        // What the load printed comes first; no failed save may claim success.
        const std::string progress_line = saved.out.substr(loaded.out.size());
        EXPECT_EQ(failed.out.substr(0, loaded.out.size()), loaded.out);
        if (!progress_line.empty()) {
            EXPECT_EQ(failed.out.find(progress_line), std::string::npos)
                << "a failed save printed its progress line";
        }
        EXPECT_EQ(failed.err, saved.err + error_line);
        EXPECT_EQ(files_in(dir.path), before) << "a failed save left a file behind";
    }
};

TEST_P(HostileSave, DiskFullDeviceIsAWriteError)
{
    expect_failure("/dev/full", "error: could not write '/dev/full': No space left on device\n");
}

TEST_P(HostileSave, MissingFolderCannotBeOpened)
{
    expect_failure("missing/out", "error: could not open 'missing/out': No such file or directory\n");
}

// Root may write into any folder of its own, so the unwritable folders are ones no user can
// create files in: below a regular file, and the kernel's /proc.
TEST_P(HostileSave, FolderBelowARegularFileCannotBeOpened)
{
    write_text(dir.file("plain"), "a file, not a folder");
    expect_failure("plain/out", "error: could not open 'plain/out': Not a directory\n");
}

TEST_P(HostileSave, ProcFolderCannotBeOpened)
{
    expect_failure("/proc/glyphor-out",
                   "error: could not open '/proc/glyphor-out': No such file or directory\n");
}

TEST_P(HostileSave, TargetThatIsAFolderCannotBeOpened)
{
    std::filesystem::create_directory(dir.file("folder"));
    expect_failure("folder", "error: could not open 'folder': Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
}

// A disk that fills up while the file is written: the file that was there stays whole.
TEST_P(HostileSave, FullDiskKeepsTheOldFile)
{
    write_text(dir.file("old.out"), "the earlier output, which must survive");
    expect_failure("old.out", "error: could not write 'old.out': File too large\n", 1);
    const bytes old = read_file(dir.file("old.out"));
    EXPECT_EQ(std::string(old.begin(), old.end()), "the earlier output, which must survive");
}

// A save through a symbolic link replaces the file the link names, as writing the path would,
// and the link stays a link; a dangling link gets its file.
TEST_P(HostileSave, LinkIsWrittenThrough)
{
    ASSERT_EQ(saved.status, 0) << saved.err;
    write_text(dir.file("real.out"), "old");
    std::filesystem::create_symlink("real.out", dir.file("link.out"));
    std::filesystem::create_symlink("made.out", dir.file("dangling.out"));
    for (const char *link : {"link.out", "dangling.out"}) {
        SCOPED_TRACE(link);
        const run_result result = run_glyphor_child(save_to(link), dir.path);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link)));
    }
    EXPECT_EQ(read_file(dir.file("real.out")), read_file(dir.file("fine.out")));
    EXPECT_EQ(read_file(dir.file("made.out")), read_file(dir.file("fine.out")));
}

std::vector<std::string> every_save()
{
    std::vector<std::string> saves = options_starting("--save-");
    saves.push_back("--shortest --save-gif");
    return saves;
}

INSTANTIATE_TEST_SUITE_P(EverySaver, HostileSave, testing::ValuesIn(every_save()), test_name);

// What each loader's format says about a file far larger than it needs, and about an empty one.
enum class giant_file {
    read_through,    // text and streams have no length: every byte may draw a cell
    read_as_needed,  // the bytes past what the store takes are never read
    refused,         // read into memory first (its length decides), so refused past a bound
};

struct loader_row {
    const char *option;
    giant_file giant;
    bool empty_loads = true;  // false: an empty file is refused (a workspace or a picture must hold one)
    const char *refusal = "larger than ";  // how a refused giant file is named
};

const loader_row loader_rows[] = {
    {"--load-tovra", giant_file::refused, false},
    {"--load-tovra-prg", giant_file::refused, false},
    {"--load-screen", giant_file::read_as_needed},
    {"--load-colors", giant_file::read_as_needed},
    {"--load-sorvi-screen", giant_file::read_through},
    {"--load-sorvi-colors", giant_file::read_through},
    {"--load-seq", giant_file::read_through},
    {"--load-dir-d64", giant_file::read_as_needed},
    {"--load-image", giant_file::refused, false, "not a png, gif or jpeg picture"},
    {"--load-petmate", giant_file::refused, false},
    {"--play-seq", giant_file::read_through},
};

const loader_row *row_of(const std::string &option)
{
    for (const loader_row &row : loader_rows)
        if (option == row.option)
            return &row;
    return nullptr;
}

class HostileLoad : public testing::TestWithParam<std::string> {
protected:
    temp_dir dir;

    // Loads `name`, then saves the store as raw screen and colours under `tag`.
    run_result load_and_keep(const std::string &name, const std::string &tag,
                             unsigned cpu_seconds = 0)
    {
        return run_glyphor_child({GetParam(), name, "--lines", "25", "--save-screen",
                                  tag + ".scr", "--save-colors", tag + ".col"},
                                 dir.path, 0, cpu_seconds);
    }
};

TEST_P(HostileLoad, EveryLoaderHasARow)
{
    EXPECT_NE(row_of(GetParam()), nullptr) << "say in loader_rows how " << GetParam() << " reads";
}

TEST_P(HostileLoad, FolderCannotBeOpened)
{
    std::filesystem::create_directory(dir.file("folder"));
    const run_result result = run_glyphor_child({GetParam(), "folder"}, dir.path);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: could not open 'folder': Is a directory\n");
}

// /dev/null is a character device, read in place: it must load as an empty file does.
TEST_P(HostileLoad, DevNullLoadsAsAnEmptyFileDoes)
{
    write_file(dir.file("null"), {});  // the device's base name, so the messages match
    const run_result empty = load_and_keep("null", "out");
    const bytes empty_cells = read_file(dir.file("out.scr"));
    const bytes empty_colors = read_file(dir.file("out.col"));
    const run_result device = load_and_keep("/dev/null", "out");
    const loader_row *row = row_of(GetParam());
    EXPECT_EQ(empty.status, row == nullptr || row->empty_loads ? 0 : 255) << empty.err;
    EXPECT_EQ(device.status, empty.status) << device.err;
    EXPECT_EQ(device.out, empty.out);
    EXPECT_EQ(device.err, empty.err);
    EXPECT_EQ(read_file(dir.file("out.scr")), empty_cells);
    EXPECT_EQ(read_file(dir.file("out.col")), empty_colors);
}

// 64 GiB and 50 bytes, all a hole: the low 32 bits of the size are 50, which a loader that
// cuts sizes to 32 bits would take for the length. Reading it all would take a minute.
constexpr unsigned long long sparse_bytes = (1ULL << 36) + 50;

TEST_P(HostileLoad, SparseGiantIsReadOnlyAsFarAsNeeded)
{
    const loader_row *row = row_of(GetParam());
    if (row == nullptr || row->giant == giant_file::read_through)
        GTEST_SKIP() << GetParam() << " reads every byte of its file by design";
    const std::string giant = dir.file("giant");
    write_file(giant, {});
    ASSERT_EQ(truncate(giant.c_str(), static_cast<off_t>(sparse_bytes)), 0)
        << "no sparse files here: " << std::strerror(errno);
    const run_result result = load_and_keep("giant", "giant", 20);
    if (row->giant == giant_file::refused) {
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_NE(result.err.find(std::string("giant: error: ") + row->refusal), std::string::npos)
            << result.err;
        EXPECT_FALSE(file_exists(dir.file("giant.scr")));
        return;
    }
    EXPECT_EQ(result.status, 0) << "the loader read on, or failed: " << result.err;
    EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'), 4) << result.err;
    EXPECT_EQ(read_file(dir.file("giant.scr")).size(), 1002u);
}

// The loads, and --play-seq, which loads a stream by playing it.
std::vector<std::string> loaders()
{
    std::vector<std::string> names = options_starting("--load-");
    names.push_back("--play-seq");
    return names;
}

INSTANTIATE_TEST_SUITE_P(EveryLoader, HostileLoad, testing::ValuesIn(loaders()), test_name);

}  // namespace
