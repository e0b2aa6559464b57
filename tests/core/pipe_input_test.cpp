// Input that cannot seek: a pipe, /dev/stdin, a FIFO and a process substitution load exactly
// as a file of the same bytes does, for every loader.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "support/fixtures.h"
#include "support/run.h"

namespace {

// The input of a loader: a sample, or what a save of the sample writes (made by glyphor).
// What a loader's row saves after the load, to compare: the picture, or for a font the font.
const char *const keep_picture = "--save-screen out.scr --save-colors out.col --save-tovra out.c";
const char *const keep_font = "--save-font out.font";

struct pipe_row {
    const char *option;
    const char *sample;  // in examples/
    const char *save;    // nullptr: the sample itself
    const char *keep = keep_picture;
};

const pipe_row pipe_rows[] = {
    {"--load-tovra", "animation.c", nullptr},
    {"--load-tovra-prg", "still-upper.c", "--save-tovra-prg"},
    {"--load-screen", "frame.scr", nullptr},
    {"--load-colors", "frame.col", nullptr},
    {"--load-sorvi-screen", "still-upper-screen.txt", nullptr},
    {"--load-sorvi-colors", "still-upper-colors.txt", nullptr},
    {"--load-seq", "animation.c", "--save-seq"},
    {"--load-dir-d64", "directory.c", "--save-dir-d64"},
    {"--load-image", "animation.c", "--save-png"},
    {"--load-petmate", "animation.c", "--save-petmate"},
    {"--play-seq", "animation.c", "--save-seq"},
    {"--load-utf8", "animation.c", "--save-ansi"},
    {"--load-font", "animation.c", "--save-font", keep_font},
};

// The ways a shell hands over input that is not a file; each names the input by a path of its
// own, so the messages' base names differ and are put back to the file's before comparing.
struct way {
    const char *name;
    const char *before;  // shell words before the command, which takes its input from "$in"
    const char *base;    // the base name of "$in"
};

const way ways[] = {
    {"pipe", "in=/dev/stdin; cat input |", "stdin"},
    {"fifo", "mkfifo fifo; cat input > fifo & in=fifo;", "fifo"},
    {"substitution", "exec 7< <(cat input); in=/dev/fd/7;", "7"},
    {"dash", "in=-; cat input |", "-"},
};

// The loaded store, as glyphor saves it whole: every frame's cells and colours, and frame 0
// with the settings a Tovra C-source file keeps.
struct loaded {
    run_result run;
    std::vector<bytes> files;  // out.* as the keep step wrote them, in a fixed order
};

std::string with_base_name(const std::string &text, const std::string &from, const std::string &to)
{
    std::istringstream in(text);
    std::string result;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(from + ": ", 0) == 0)
            line = to + line.substr(from.size());
        result += line + "\n";
    }
    return result;
}

loaded load(const temp_dir &dir, const pipe_row &row, const way *how)
{
    const std::string command = std::string(how != nullptr ? how->before : "in=input;") + " '" +
                                GLYPHOR_EXE + "' " + row.option + " \"$in\" " + row.keep;
    loaded result{run_program_child("/bin/bash", {"-c", command}, dir.path), {}};
    if (how != nullptr) {
        result.run.out = with_base_name(result.run.out, how->base, "input");
        result.run.err = with_base_name(result.run.err, how->base, "input");
    }
    for (const char *name : {"out.scr", "out.col", "out.c", "out.font"})
        result.files.push_back(read_file(dir.file(name)));
    return result;
}

TEST(PipeInput, EveryLoaderReadsAPipeAsItReadsTheFile)
{
    for (const pipe_row &row : pipe_rows) {
        SCOPED_TRACE(row.option);
        temp_dir dir;
        const std::string sample = source_path(std::string("examples/") + row.sample);
        if (row.save == nullptr) {
            write_file(dir.file("input"), read_file(sample));
        } else {
            const run_result made = run_glyphor_child(
                {"--load-tovra", sample, row.save, "input"}, dir.path);
            ASSERT_EQ(made.status, 0) << made.err;
        }
        const loaded file = load(dir, row, nullptr);
        ASSERT_EQ(file.run.status, 0) << file.run.err;
        ASSERT_FALSE(file.files.front().empty() && file.files.back().empty());
        for (const way &how : ways) {
            SCOPED_TRACE(how.name);
            const loaded piped = load(dir, row, &how);
            EXPECT_EQ(piped.run.status, 0);
            EXPECT_EQ(piped.run.out, file.run.out);
            EXPECT_EQ(piped.run.err, file.run.err);
            EXPECT_TRUE(piped.files == file.files);
        }
    }
}

TEST(PipeInput, EveryLoaderHasARow)
{
    for (std::size_t i = 0; i < option_count; i++) {
        const std::string name = option_table[i].name;
        if (name.rfind("--load-", 0) != 0 && name.rfind("--play-", 0) != 0)
            continue;
        bool found = false;
        for (const pipe_row &row : pipe_rows)
            found = found || name == row.option;
        EXPECT_TRUE(found) << "add a row for " << name << " to pipe_rows";
    }
}

}  // namespace
