// Hostile places to save to and hostile things to load: every saver and loader of the option
// table, so options added later are covered without a new row here, except where a loader's
// nature must be stated (loader_rows).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/store.h"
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
    const char *binary = nullptr;  // how a loader of text refuses binary data; nullptr: it reads bytes
};

const loader_row loader_rows[] = {
    {"--load-tovra", giant_file::refused, false, "larger than ", "binary data, not c-source"},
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
    {"--load-utf8", giant_file::refused, false, "larger than ", "binary data, not utf-8 text"},
    {"--load-font", giant_file::refused, false},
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

// Memory figures of a sanitizer build are the sanitizer's: its quarantine keeps what was freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memory_measured = false;
#else
constexpr bool memory_measured = true;
#endif

constexpr long mib = 1024;  // in KiB, as the peaks are

// A pipe cannot say how long it is: a loader that reads its input whole reads a pipe up to its
// limit, and must refuse what goes on past it without growing its buffer to twice the limit.
TEST(HostilePipe, OversizeInputIsRefusedWithoutDoublingTheBuffer)
{
    const struct {
        const char *option;
        long limit_kib;
        const char *refusal;
    } loaders[] = {
        {"--load-image", 256 * mib, "stdin: error: a piped picture larger than 256 MiB\n"},
        {"--load-petmate", 32 * mib, "stdin: error: larger than 32 MiB, too large for a workspace\n"},
        {"--load-tovra", 64000, "stdin: error: larger than 65536000 bytes, more than the store "
                                "can take; nothing loaded\n"},
    };
    temp_dir dir;
    for (const auto &loader : loaders) {
        SCOPED_TRACE(loader.option);
        const auto piped = [&](const char *feed) {
            return run_program_child("/bin/sh", {"-c", std::string(feed) + " | \"$0\" \"$1\" /dev/stdin",
                                                 GLYPHOR_EXE, loader.option},
                                     dir.path);
        };
        const run_result small = piped("printf x");
        const run_result endless = piped("cat /dev/zero");
        std::printf("%s: peak %ld KiB, %ld KiB for one byte\n", loader.option, endless.peak_kib,
                    small.peak_kib);
        EXPECT_EQ(endless.status, 255);
        EXPECT_EQ(endless.err, loader.refusal);
        if (memory_measured) {
            EXPECT_LT(endless.peak_kib - small.peak_kib, loader.limit_kib * 5 / 4)
                << "peak " << endless.peak_kib << " KiB, " << small.peak_kib << " KiB for one byte";
        }
    }
}

// A picture given to a loader of text: refused in one line, where it once loaded as 209047
// columns of mojibake.
TEST(HostileBinary, TextLoadersRefuseBinaryData)
{
    temp_dir dir;
    write_file(dir.file("shot.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I',
                                      'H', 'D', 'R', 0, 0, 1, 0x40});
    for (const loader_row &row : loader_rows) {
        if (row.binary == nullptr)
            continue;
        SCOPED_TRACE(row.option);
        const run_result result =
            run_glyphor_child({row.option, "shot.png", "--save-screen", "shot.scr"}, dir.path);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("shot.png: error: ") + row.binary + ", nothing loaded\n");
        EXPECT_FALSE(file_exists(dir.file("shot.scr")));
    }
}

// Files of 1,100 one-cell frames, which once made as many frames (a million from 2 MB of text):
// every load that makes frames stops at the store's 1,024, with the one warning --play-seq
// gives (its own case, and the GIF's, are with those loads).
TEST(HostileFrames, LoadsStopAtTheStoresFrameLimit)
{
    std::string source = "// META: 1 1 C64 upper\n", text, workspace = "{\"framebufs\":[";
    std::size_t brace = 0;
    for (int f = 0; f < 1100; f++) {
        if (f == store_frames)
            brace = source.size() + 1;
        source += "{\n0,0,\n1,\n1,\n};\n";
        text += "A\f";
        workspace += std::string(f > 0 ? "," : "") +
                     "{\"width\":1,\"height\":1,\"framebuf\":[[{\"code\":1,\"color\":1}]]}";
    }
    workspace += "]}";
    const struct {
        const char *option;
        std::string content;
        std::string rest;  // where the warning says the rest begins
    } loads[] = {
        {"--load-tovra", source, "position " + std::to_string(brace)},
        {"--load-utf8", text, "position 2049"},
        {"--load-petmate", workspace, "screen 1025"},
    };
    temp_dir dir;
    for (const auto &load : loads) {
        SCOPED_TRACE(load.option);
        write_text(dir.file("frames"), load.content);
        const run_result result =
            run_glyphor_child({load.option, "frames", "--mergeanim", "--save-prg", "f.prg"}, dir.path);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "frames: warn: the store is full with 1024 frames, the rest from " +
                                  load.rest + " is not loaded.\n");
        EXPECT_NE(result.out.find("mergeanim: 1024 frames for animation"), std::string::npos);
    }
}

// Animations whose delays once made pauses without end (--framedelay -1 read as 4 billion ms:
// 400 MB of pause commands, and std::bad_alloc with --mergeloops): each delay is held to what
// the board's pauses keep, so that the stream takes a few KB a frame.
TEST(HostileDelays, BoardStreamsStayAFewKilobytesAFrame)
{
    const struct {
        std::vector<std::string> words;
        long long most_bytes;
    } runs[] = {
        {{"--framedelay", "-1"}, 1 << 10},
        {{"--initdelay", "-1"}, 1 << 10},
        {{"--initdelay", "-1", "--framedelay", "-1", "--mergeloops", "600"}, 32 << 10},
        // 2184 pauses of 300 ms a frame at most, four bytes each: 9 MB for 1,024 frames.
        {{"--framedelay", "2147483647", "--mergeloops", "600"}, 9 << 20},
    };
    temp_dir dir;
    write_text(dir.file("a.c"), "// META: 1 1 C64 upper\n{\n0,0,\n1,\n1,\n};\n{\n0,0,\n2,\n1,\n};\n");
    for (const auto &run : runs) {
        std::vector<std::string> words = {"--load-tovra", "a.c", "--mergeanim", "--mci"};
        words.insert(words.end(), run.words.begin(), run.words.end());
        words.insert(words.end(), {"--save-seq", "n.seq"});
        SCOPED_TRACE(run.words[0] + " " + run.words[1] + " ...");
        const run_result result = run_glyphor_child(words, dir.path, 0, 30);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("n.seq: warning: mci pauses lie within 0 to 655350 ms: "),
                  std::string::npos) << result.err;
        const long long size = static_cast<long long>(read_file(dir.file("n.seq")).size());
        EXPECT_LE(size, run.most_bytes);
        std::printf("%s %s: %lld bytes, peak %ld KiB\n", run.words[0].c_str(), run.words[1].c_str(),
                    size, result.peak_kib);
        if (memory_measured) {
            EXPECT_LT(result.peak_kib, 64 * mib);
        }
    }
}

// Too little memory for what an option needs (an address space of 64 MiB): the run ends with
// one line instead of an abort, and a save leaves nothing beside its target.
TEST(HostileMemory, RunningOutEndsWithOneLine)
{
    if (!memory_measured)
        GTEST_SKIP() << "a sanitizer build reserves more address space than the limit";
    temp_dir dir;
    // A GIF whose canvas of 64 megapixels is decoded for one pixel of picture.
    write_file(dir.file("canvas.gif"),
               {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x1f, 0x40, 0x1f, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff,
                0xff, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3b});
    std::string tall;
    for (int row = 0; row < 511; row++)
        tall += std::string(40, 'A') + "\n";
    write_text(dir.file("tall.txt"), tall);
    const struct {
        std::vector<std::string> words;
        const char *err;
    } runs[] = {
        {{"--load-image", "canvas.gif"}, "error: not enough memory for --load-image 'canvas.gif'\n"},
        // 511 rows at 8 times the scale: frames of 2560 x 4088 pixels.
        {{"--load-utf8", "tall.txt", "--scale", "8", "--save-gif", "t.gif"},
         "error: not enough memory for --save-gif 't.gif'\n"},
    };
    const std::vector<std::string> inputs = files_in(dir.path);
    for (const auto &run : runs) {
        SCOPED_TRACE(run.words[0]);
        std::vector<std::string> words = {"-c", "ulimit -v 65536 && exec \"$0\" \"$@\"", GLYPHOR_EXE};
        words.insert(words.end(), run.words.begin(), run.words.end());
        const run_result result = run_program_child("/bin/sh", words, dir.path);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.err, run.err);
        EXPECT_EQ(files_in(dir.path), inputs) << "a file was left behind";
    }
}

// Writes `head`, `value` as often as fits, `tail` and spaces up to `size` bytes, the last a line
// feed. Written a block at a time: a child's peak memory counts the most its parent ever held.
void write_repeated(const std::string &path, const std::string &head, const std::string &value,
                    const std::string &tail, std::size_t size)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string block;
    while (block.size() < (std::size_t{1} << 16))
        block += value;
    const std::size_t values = (size - head.size() - tail.size() - 1) / value.size();
    const std::size_t per_block = block.size() / value.size();
    std::fputs(head.c_str(), file);
    for (std::size_t done = 0; done < values; done += per_block)
        std::fwrite(block.data(), value.size(), std::min(per_block, values - done), file);
    std::fputs(tail.c_str(), file);
    const std::size_t written = head.size() + values * value.size() + tail.size();
    for (std::size_t i = written; i + 1 < size; i++)
        std::fputc(' ', file);
    std::fputc('\n', file);
    std::fclose(file);
}

// Workspaces of nothing but JSON values: every value the parse keeps costs a tree node of a
// hundred bytes or so, and a cell or a row several bytes, for the three bytes of text each.
TEST(HostileWorkspace, ValuesCostLittleMoreThanTheText)
{
    const struct {
        const char *name;
        const char *head;
        const char *value;  // repeated, each followed by a comma, up to 32 MiB
        const char *tail;
        const char *refusal;
    } workspaces[] = {
        {"EmptyObjects", "{\"framebufs\":[", "{}", "{}]}",
         "error: more values than a workspace of 33554432 bytes holds, not a workspace\n"},
        {"Numbers", "{\"framebufs\":[", "0", "0]}",
         "error: more values than a workspace of 33554432 bytes holds, not a workspace\n"},
        {"EmptyStrings", "{\"screens\":[", "\"\"", "\"\"]}",
         "error: more values than a workspace of 33554432 bytes holds, not a workspace\n"},
        {"EmptyRows", "{\"framebufs\":[{\"framebuf\":[", "[]", "[]]}]}",
         "error: screen 1: 11184800 rows, not 25\n"},
        {"FontBits", "{\"customFonts\":{\"1\":{\"font\":{\"bits\":[", "0", "0]}}}}",
         "error: the workspace has no framebufs list\n"},
    };
    temp_dir dir;
    constexpr std::size_t size = std::size_t{32} << 20;
    for (const auto &w : workspaces) {
        SCOPED_TRACE(w.name);
        write_repeated(dir.file("w.petmate"), w.head, std::string(w.value) + ",", w.tail, size);
        const run_result result = run_glyphor_child({"--load-petmate", "w.petmate"}, dir.path);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.err, std::string("w.petmate: ") + w.refusal);
        if (memory_measured) {
            EXPECT_LT(result.peak_kib, 12 * static_cast<long>(size >> 10));
            EXPECT_LT(result.peak_kib, 400 * mib);
        }
        std::printf("%s: peak %ld KiB for %zu bytes\n", w.name, result.peak_kib, size);
    }
}

// Streams that no picture ends: noise, whose bytes are millions of warnings, and one that never
// ends. Each gives a few lines and ends, the picture as far as it was read kept.
TEST(HostileStream, NoiseAndEndlessStreamsEndInAFewLines)
{
    const struct {
        const char *option;
        const char *input;
        const char *warning;  // a line of standard error
    } streams[] = {
        {"--load-seq", "noise.seq", "more unhandled petscii codes not shown.\n"},
        {"--load-seq", "/dev/zero", "zero: warn: more than 64 MiB of stream, the rest is not loaded.\n"},
        {"--play-seq", "/dev/zero", "zero: warn: more than 64 MiB of stream, the rest is not played.\n"},
    };
    temp_dir dir;
    std::mt19937 rng(28);
    bytes noise(8 << 20);
    for (std::uint8_t &b : noise)
        b = static_cast<std::uint8_t>(rng());
    write_file(dir.file("noise.seq"), noise);
    for (const auto &stream : streams) {
        SCOPED_TRACE(std::string(stream.option) + " " + stream.input);
        const run_result result = run_glyphor_child({stream.option, stream.input}, dir.path, 0, 60);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'), 40) << result.err;
        EXPECT_NE(result.err.find(stream.warning), std::string::npos) << result.err;
    }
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
