// The bash completion the build writes from the option table: bash runs it as it would on a
// tab, and what it offers is checked against the table and the usage text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/palettes.h"
#include "support/fixtures.h"
#include "support/run.h"

namespace {

const std::string script = std::string(GLYPHOR_BUILD_DIR) + "/completion/glyphor";

std::string quoted(const std::string &word)
{
    return "'" + word + "'";
}

// What a tab after `words` (the last one being the word under the cursor) offers, in `dir`.
std::vector<std::string> completions(const std::vector<std::string> &words, const temp_dir &dir)
{
    std::string line = "glyphor";
    for (const std::string &word : words)
        line += " " + quoted(word);
    const std::string command = "source " + quoted(script) + " && COMP_WORDS=(" + line +
                                ") && COMP_CWORD=" + std::to_string(words.size()) +
                                " && { _glyphor; printf '%s\\n' \"${COMPREPLY[@]}\"; }";
    const run_result run = run_program_child("/bin/bash", {"-c", command}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> offered;
    std::istringstream in(run.out);
    for (std::string word; std::getline(in, word);)
        if (!word.empty())
            offered.push_back(word);
    std::sort(offered.begin(), offered.end());  // bash sorts them too before it shows them
    return offered;
}

std::vector<std::string> options_starting(const std::string &prefix)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < option_count; i++)
        if (std::string(option_table[i].name).rfind(prefix, 0) == 0)
            names.push_back(option_table[i].name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Completion, OffersOptionsAndFileNames)
{
    temp_dir dir;
    std::filesystem::create_directory(dir.file("examples"));
    write_text(dir.file("extra.c"), "");
    write_text(dir.file("other.c"), "");
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> offered;
    } cases[] = {
        {{"--sa"}, options_starting("--sa")},
        {{"--load-tovra", "ex"}, {"examples", "extra.c"}},
        {{"--mci", "--lo"}, options_starting("--lo")},
        // The word after an option that takes one is its argument, even one like an option.
        {{"--save-gif", "--mci", "--lo"}, options_starting("--lo")},
        {{"--save-gif", "--m"}, {}},
        {{"--lines", "2"}, {}},
        {{"--assembler", "ca"}, {"ca65"}},
        {{"--assembler", ""}, {"64tass", "acme", "ca65", "dasm", "kickass"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.front() + " ... " + c.words.back());
        EXPECT_EQ(completions(c.words, dir), c.offered);
    }
}

// The placeholder of an option's usage line decides what follows it.
TEST(Completion, EveryOptionsArgumentIsCompletedAsItsUsageLineSays)
{
    temp_dir dir;
    write_text(dir.file("picture.c"), "");
    std::vector<std::string> palette_names;
    for (std::size_t i = 0; i < palette_count; i++)
        if (palettes[i].name[0] == 'p')
            palette_names.push_back(palettes[i].name);
    const std::string usage = usage_text;
    for (std::size_t i = 0; i < option_count; i++) {
        if (!option_table[i].takes_argument)
            continue;
        const std::string name = option_table[i].name;
        SCOPED_TRACE(name);
        const std::size_t line = usage.find("\n" + name + " <");
        ASSERT_NE(line, std::string::npos);
        const std::size_t first = line + name.size() + 2;
        const std::string placeholder = usage.substr(first, usage.find('>', first) + 1 - first);
        const std::vector<std::string> offered = completions({name, "p"}, dir);
        if (placeholder == "<filename>") {
            EXPECT_EQ(offered, std::vector<std::string>{"picture.c"});
        } else if (name == "--palette") {
            EXPECT_EQ(offered, palette_names);
        } else if (name == "--fit") {
            EXPECT_EQ(offered, std::vector<std::string>{"perceptual"});
        } else if (placeholder == "<name>") {
            EXPECT_EQ(offered, std::vector<std::string>{}) << "names beginning with p";
        } else {
            EXPECT_EQ(offered, std::vector<std::string>{}) << placeholder;
        }
    }
}

}  // namespace
