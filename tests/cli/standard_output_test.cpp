// "-" as a save's file name: the bytes on standard output are those the save writes to a file,
// and while a save writes there every message goes to standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "support/fixtures.h"
#include "support/run.h"

namespace {

std::string text_of(const std::string &path)
{
    const bytes content = read_file(path);
    return std::string(content.begin(), content.end());
}

std::vector<std::string> save_options()
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < option_count; i++)
        if (std::string(option_table[i].name).rfind("--save-", 0) == 0)
            names.push_back(option_table[i].name);
    return names;
}

// Every save, once into a file and once into standard output (a pipe): the pipe holds the
// file's bytes and nothing else; the messages are the same lines, on standard error.
TEST(StandardOutput, EverySaveWritesTheFileBytes)
{
    const std::string sample = source_path("examples/animation.c");
    for (const std::string &save : save_options()) {
        SCOPED_TRACE(save);
        temp_dir dir;
        const run_result file = run_glyphor_child(
            {"--load-tovra", sample, "--mergeanim", "--save-seq", "first", save, "second"},
            dir.path);
        ASSERT_EQ(file.status, 0) << file.err;
        const run_result piped = run_glyphor_child(
            {"--load-tovra", sample, "--mergeanim", "--save-seq", "first", save, "-"}, dir.path);
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_TRUE(piped.out == text_of(dir.file("second")))
            << "standard output holds " << piped.out.size() << " bytes";
        EXPECT_NE(piped.err.find("animation.c: 8 frames loaded."), std::string::npos) << piped.err;
        EXPECT_NE(piped.err.find("mergeanim: 8 frames"), std::string::npos) << piped.err;
    }
}

// A closed standard output (">&-"): the save to "-" fails with the system's reason, as a file
// that cannot be opened does, where it once read "Success".
TEST(StandardOutput, ClosedStandardOutputCannotBeOpened)
{
    temp_dir dir;
    const run_result run = run_program_child(
        "/bin/sh", {"-c", "exec \"$0\" --load-tovra \"$1\" --save-utf8 - >&-", GLYPHOR_EXE,
                    source_path("examples/still.c")},
        dir.path);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "error: could not open '-': Bad file descriptor\n");
}

struct route_case {
    const char *name;
    std::vector<std::string> words;  // after a load of the sample
    bool messages_on_stdout;
};

const route_case route_cases[] = {
    {"DevStdoutIsStandardOutputToo", {"--save-utf8", "/dev/stdout"}, false},
    {"ALaterSaveToStandardOutputMovesTheFirstMessage", {"--save-seq", "x.seq", "--save-utf8", "-"},
     false},
    {"ALoadFromStandardInputLeavesMessagesOnStandardOutput", {"--load-seq", "-", "--upper"}, true},
    {"WithoutSuchASaveMessagesStayOnStandardOutput", {"--save-utf8", "x.txt"}, true},
};

void PrintTo(const route_case &c, std::ostream *os)
{
    *os << c.name;
}

class Routing : public ::testing::TestWithParam<route_case> {};

TEST_P(Routing, MessagesGoWhereTheDataIsNot)
{
    const route_case &c = GetParam();
    temp_dir dir;
    std::vector<std::string> words = {"--load-tovra", source_path("examples/still.c")};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const run_result run = run_glyphor_child(words, dir.path);
    const std::string first_message = "still.c: width: 40 height: 25";
    const std::string &messages = c.messages_on_stdout ? run.out : run.err;
    EXPECT_EQ(messages.rfind(first_message, 0), 0u) << messages;
    if (!c.messages_on_stdout) {
        EXPECT_EQ(run.out.find(first_message), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, Routing, ::testing::ValuesIn(route_cases),
                         [](const ::testing::TestParamInfo<route_case> &i) {
                             return std::string(i.param.name);
                         });

}  // namespace
