// The README and the manual page against the program: every option has its entry in both, in
// the order and groups of the usage text; the README's usage text and example command lines
// are true; its pictures are up to date; the install puts the program and the page in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "machine/c64.h"
#include "support/docs_pictures.h"
#include "support/fixtures.h"
#include "support/png.h"
#include "support/run.h"

namespace {

// Reduces the usage text, the README and the manual page to plain lists of option names and
// compares them, then runs what the documents tell a user to type. The list from usage_options is
// the reference for both documents and is itself checked against option_table. Commands run either
// straight through run_glyphor_child or, where a shell is needed, through shell_output, whose
// returned text carries the failure status as well. Each test that writes files does so in a
// temp_dir of its own, so the tests do not depend on their order.
std::string text_file(const std::string &path)
{
    const bytes content = read_file(path);
    return std::string(content.begin(), content.end());
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The option names at the starts of the usage text's lines, in its order.
std::vector<std::string> usage_options()
{
    std::vector<std::string> names;
    for (const std::string &line : lines_of(usage_text))
        if (line.rfind("--", 0) == 0)
            names.push_back(line.substr(0, line.find(' ')));
    return names;
}

// README: the list items of its "## Options" section, "- `--name <argument>`: what it does".
std::vector<std::string> readme_entries(const std::string &text)
{
    std::vector<std::string> names;
    // The name ends at a blank when an argument follows and at the closing backquote when none
    // does: both "- `--fit <name>`" and "- `--fit`" give "--fit".
    const std::regex entry("^- `(--[a-z0-9-]+)[ `]");
    bool in_section = false;
    for (const std::string &line : lines_of(text)) {
        // Each second-level heading sets the flag anew, so the section ends at the next one. A
        // "### " heading does not begin with "## " and leaves the flag as it is.
        if (line.rfind("## ", 0) == 0)
            in_section = line == "## Options";
        std::smatch m;
        if (in_section && std::regex_search(line, m, entry))
            names.push_back(m[1]);
    }
    return names;
}

// Manual page: the first word of the line after each ".TP" that names an option.
std::vector<std::string> man_entries(const std::string &text)
{
    std::vector<std::string> names;
    // Takes .B and .BI lines whose hyphens are written as \-. The line ".BI \-\-save\-gif" yields
    // "\-\-save\-gif", which becomes "--save-gif" before it is stored, so that it can equal a name
    // from the usage text.
    const std::regex entry("^\\.BI? ((\\\\-)+[a-z0-9\\\\-]+)");
    const std::vector<std::string> lines = lines_of(text);
    // Starts at the second line because each step looks back at the one before; an empty text
    // gives no steps.
    for (std::size_t i = 1; i < lines.size(); i++) {
        std::smatch m;
        if (lines[i - 1] == ".TP" && std::regex_search(lines[i], m, entry))
            names.push_back(std::regex_replace(m[1].str(), std::regex("\\\\-"), "-"));
    }
    return names;
}

// Both lists are sorted first, so the table may keep another order than the usage text. A missing,
// extra or doubled name still makes them differ.
TEST(Docs, UsageTextListsEveryOptionOfTheTable)
{
    std::vector<std::string> table;
    for (std::size_t i = 0; i < option_count; i++)
        table.push_back(option_table[i].name);
    std::vector<std::string> usage = usage_options();
    std::sort(table.begin(), table.end());
    std::sort(usage.begin(), usage.end());
    EXPECT_EQ(usage, table);
}

// Pairs a document, named relative to the source tree, with the parser for its markup, so that one
// test body serves both formats.
struct document_case {
    const char *file;
    std::vector<std::string> (*entries)(const std::string &);
};

const document_case documents[] = {
    {"README.md", readme_entries},
    {"docs/glyphor.1.in", man_entries},
};

TEST(Docs, EveryOptionHasOneEntryInTheUsageTextOrder)
{
    for (const document_case &d : documents) {
        SCOPED_TRACE(d.file);
        // Comparing whole vectors checks order, omissions, additions and duplicates at once;
        // neither side may be sorted here.
        EXPECT_EQ(d.entries(text_file(source_path(d.file))), usage_options());
    }
}

// The README's ```sh blocks, continuation lines joined, comment lines left out.
std::vector<std::string> readme_command_lines()
{
    std::vector<std::string> commands;
    bool in_block = false;
    std::string pending;
    for (const std::string &line : lines_of(text_file(source_path("README.md")))) {
        if (!in_block) {
            // Only a fence of exactly "```sh" opens a block, while any line beginning with three
            // backquotes closes one. Blocks with another label or none are ignored.
            in_block = line == "```sh";
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            in_block = false;
            continue;
        }
        // The backslash is dropped and nothing is put in its place, so the blank before it or the
        // indent of the next line has to keep the words apart. More than one continuation can pile
        // up in pending.
        if (!line.empty() && line.back() == '\\') {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        const std::string command = pending + line;
        pending.clear();
        // Judged after joining: a line of blanks is dropped, and a comment is recognised only by a
        // "#" in the first column.
        if (command.find_first_not_of(' ') != std::string::npos && command[0] != '#')
            commands.push_back(command);
    }
    return commands;
}

// Splits at white space without a shell, so quotes, variables and redirections would stay in the
// words as ordinary characters.
std::vector<std::string> words_of(const std::string &command)
{
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// All examples share one directory and run in README order, so a later one may read a file that an
// earlier one saved. The link makes relative paths under examples/ work from there.
TEST(Docs, ReadmeExamplesRunInOrderFromTheSourceTree)
{
    temp_dir dir;
    ASSERT_EQ(symlink(source_path("examples").c_str(), dir.file("examples").c_str()), 0);
    std::set<std::string> used;
    int examples = 0;
    for (const std::string &command : readme_command_lines()) {
        std::vector<std::string> words = words_of(command);
        // Blocks also hold commands for other programs; these are not run here.
        if (words.empty() || words[0] != "glyphor")
            continue;
        SCOPED_TRACE(command);
        examples++;
        words.erase(words.begin());
        const run_result run = run_glyphor_child(words, dir.path);
        EXPECT_EQ(run.status, 0) << run.err;
        for (std::size_t i = 0; i < words.size(); i++) {
            used.insert(words[i]);
            // The word after a --save- option is taken as the file it must have produced, relative
            // to the working directory. For "-" no file is looked for.
            if (words[i].rfind("--save-", 0) == 0 && i + 1 < words.size() && words[i + 1] != "-") {
                EXPECT_TRUE(file_exists(dir.file(words[i + 1]))) << words[i + 1];
            }
        }
    }
    // Fails if the parser finds no example at all, so a changed README layout cannot leave the
    // loop above with nothing to check.
    EXPECT_GT(examples, 0);
    for (const std::string &option : usage_options())
        EXPECT_TRUE(used.count(option)) << option << " has no example in the README";
}

// Replaces everything up to the closing parenthesis. Applied to both sides of the comparison,
// since the README and the tested program need not carry the same build date.
std::string without_build_date(const std::string &usage)
{
    return std::regex_replace(usage, std::regex("\\(compiled [^)]*\\)"), "(compiled DATE)");
}

TEST(Docs, ReadmeShowsTheUsageText)
{
    const std::string readme = text_file(source_path("README.md"));
    const std::string marker = "## Usage";
    const std::size_t section = readme.find(marker);
    ASSERT_NE(section, std::string::npos);
    // The pattern is a bare fence with its newline, four characters long. With first at 100 and
    // last at 180, the text compared starts at 104 and has 76 characters.
    const std::size_t first = readme.find("```\n", section);
    ASSERT_NE(first, std::string::npos);
    const std::size_t last = readme.find("```\n", first + 4);
    ASSERT_NE(last, std::string::npos);
    temp_dir dir;
    const run_result run = run_glyphor_child({}, dir.path);
    // Without arguments the program prints the usage text on standard output and exits with 255.
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(without_build_date(readme.substr(first + 4, last - first - 4)),
              without_build_date(run.out));
}

TEST(Docs, CommittedPicturesAreUpToDate)
{
    std::string why;
    // The pictures are made anew for the comparison, and without the ROMs the test is skipped with
    // the reason from why, not failed.
    if (!c64test::roms_available(&why))
        GTEST_SKIP() << why;
    const std::vector<docs_picture> pictures = make_docs_pictures(&why);
    ASSERT_FALSE(pictures.empty()) << why;
    const std::string readme = text_file(source_path("README.md"));
    for (const docs_picture &picture : pictures) {
        SCOPED_TRACE(picture.path);
        // Compared inside EXPECT_TRUE so that a mismatch reports the path and the remedy, not a
        // dump of image bytes.
        EXPECT_TRUE(read_file(source_path(picture.path)) == picture.content)
            << picture.path << " is out of date: cmake --build build --target docs-pictures";
        EXPECT_NE(readme.find("(" + picture.path + ")"), std::string::npos)
            << "the README does not show it";
    }
}

// Runs a shell command with its output into a file; the output, or "status N" on failure.
std::string shell_output(const std::string &command, const temp_dir &dir);

TEST(Docs, ScreenshotPngsDecodeToTheirPixels)
{
#ifndef SYSTEM_PYTHON
    GTEST_SKIP() << "python3 not installed";
#else
    // An odd width (the last byte of a row holds one pixel) and more than one stored block.
    constexpr int width = 401, height = 400;
    // Two pixels to a byte make 201 bytes a row, and 400 rows exceed the 65535 bytes one stored
    // deflate block can hold. The row number in the formula shifts the pattern: pixel 0 is 0 and
    // pixel 401, first of the next row, is 8, so a slipped row shows.
    std::vector<std::uint8_t> pixels(width * height);
    for (std::size_t i = 0; i < pixels.size(); i++)
        pixels[i] = static_cast<std::uint8_t>((i * 7 + i / width) % 16);
    unsigned char palette[16][3];
    // All 48 bytes differ, the largest being 15 * 16 + 2 = 242, so swapped channels or entries are
    // noticed.
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            palette[i][c] = static_cast<unsigned char>(i * 16 + c);
    temp_dir dir;
    write_file(dir.file("picture.png"), png_indexed(pixels, width, height, palette));
    // The script serves both formats: it dumps the raw pixels and prints mode and size, and writes
    // the palette, 16 entries of three bytes, only for an indexed image.
    const std::string script =
        "from PIL import Image\n"
        "im = Image.open('" + dir.file("picture.png") + "')\n"
        "im.load()\n"
        "open('" + dir.file("pixels") + "', 'wb').write(im.tobytes())\n"
        "if im.mode == 'P':\n"
        "    open('" + dir.file("palette") + "', 'wb').write(bytes(im.getpalette()[:48]))\n"
        "print(im.mode, im.size)\n";
    write_text(dir.file("decode.py"), script);
    EXPECT_EQ(shell_output(std::string(SYSTEM_PYTHON) + " '" + dir.file("decode.py") + "'", dir),
              "P (401, 400)\n");
    EXPECT_TRUE(read_file(dir.file("pixels")) == bytes(pixels.begin(), pixels.end()));
    EXPECT_EQ(read_file(dir.file("palette")), bytes(&palette[0][0], &palette[0][0] + 48));

    // The true-colour form, three bytes a pixel (examples/photo.png).
    std::vector<std::uint8_t> rgb(pixels.size() * 3);
    // A row is 1203 bytes here. The sum wraps at 256, and the row number again keeps neighbouring
    // rows from being simple continuations.
    for (std::size_t i = 0; i < rgb.size(); i++)
        rgb[i] = static_cast<std::uint8_t>(i * 13 + i / (width * 3));
    write_file(dir.file("picture.png"), png_rgb(rgb, width, height));
    EXPECT_EQ(shell_output(std::string(SYSTEM_PYTHON) + " '" + dir.file("decode.py") + "'", dir),
              "RGB (401, 400)\n");
    EXPECT_TRUE(read_file(dir.file("pixels")) == bytes(rgb.begin(), rgb.end()));
#endif
}

std::string shell_output(const std::string &command, const temp_dir &dir)
{
    const std::string log = dir.file("command.log");
    // Standard error goes into the log too, so a test that expects exact text also fails on a
    // stray warning. In a list such as "cd x && bash y" the redirection belongs to the last
    // command only.
    const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
    // If an earlier command of such a list fails, the log may not exist; the result is then the
    // status alone.
    const std::string output = file_exists(log) ? text_file(log) : "";
    return status == 0 ? output : output + "status " + std::to_string(status);
}

TEST(Docs, DemoWritesEveryOutputFormatAndRunsAgain)
{
    temp_dir dir;
    const std::string out = dir.file("out");
    // CMake needs the -D definitions before -P, or the script does not see them.
    const std::string demo = std::string("'") + GLYPHOR_CMAKE + "' -DGLYPHOR='" + GLYPHOR_EXE +
                             "' -DEXAMPLES='" + source_path("examples") + "' -DOUT='" + out +
                             "' -P '" + source_path("tools/demo.cmake") + "'";
    // The second run finds the output of the first already in place and must succeed all the same.
    for (const char *run : {"first run", "second run"}) {
        SCOPED_TRACE(run);
        const std::string log = shell_output(demo, dir);
        EXPECT_EQ(log.find("status"), std::string::npos) << log;
        EXPECT_EQ(log.find("skipped"), std::string::npos) << log;
        EXPECT_NE(log.find("glyphor wrote its output to " + out), std::string::npos) << log;
        EXPECT_EQ(log.find("glyphor's warnings"), std::string::npos)
            << "a warning a newcomer would take for a failure:\n" << log;
    }
    const std::string table = text_file(source_path("tools/demo.cmake"));
    for (const std::string &option : usage_options())
        if (option.rfind("--save-", 0) == 0) {
            // The blank after the name keeps a longer option with the same beginning from counting
            // as this one.
            EXPECT_NE(table.find(option + " "), std::string::npos) << option << " is not in the demo";
        }
}

// The README's batch lines, run by the shell as a user runs them: a file glyphor cannot read
// is skipped with its lines, every other file is converted, and the batch ends well.
TEST(Docs, ReadmeBatchSurvivesABadFile)
{
    const std::string readme = text_file(source_path("README.md"));
    const std::size_t section = readme.find("### Many files in a batch");
    ASSERT_NE(section, std::string::npos);
    // Picks the block whose first command is mkdir. The opening fence with its newline is six
    // characters, hence the offsets of 6 below.
    const std::size_t first = readme.find("```sh\nmkdir", section);
    ASSERT_NE(first, std::string::npos);
    const std::size_t last = readme.find("```\n", first + 6);
    ASSERT_NE(last, std::string::npos);
    temp_dir dir;
    ASSERT_EQ(symlink(source_path("examples").c_str(), dir.file("examples").c_str()), 0);
    write_text(dir.file("batch.sh"), readme.substr(first + 6, last - first - 6));
    // The directory of the tested program goes to the front of PATH, so the README's plain
    // "glyphor" runs this build and not an installed one.
    const std::string bin = std::string(GLYPHOR_EXE).substr(0, std::string(GLYPHOR_EXE).rfind('/'));
    const std::string log =
        shell_output("cd '" + dir.path + "' && PATH='" + bin + "':\"$PATH\" bash -e batch.sh", dir);
    // The whole log has to match: broken.c is reported twice, and any other warning or a "status"
    // from bash -e stopping early breaks the equality.
    EXPECT_EQ(log, "broken.c: error: no frame in the c-source, nothing loaded\nskipped batch/broken.c\n"
                   "broken.c: error: no frame in the c-source, nothing loaded\nskipped batch/broken.c\n");
    for (const char *name : {"animation", "directory", "still", "still-upper"})
        for (const char *kind : {".gif", ".png"}) {
            EXPECT_TRUE(file_exists(dir.file(std::string("batch/") + name + kind))) << name << kind;
        }
    EXPECT_FALSE(file_exists(dir.file("batch/broken.png")));
}

TEST(Docs, InstallPutsTheProgramTheManualPageAndTheCompletionUnderThePrefix)
{
    temp_dir dir;
    const std::string prefix = dir.file("prefix");
    const std::string log = shell_output(std::string("'") + GLYPHOR_CMAKE + "' --install '" +
                                             GLYPHOR_BUILD_DIR + "' --prefix '" + prefix + "'",
                                         dir);
    // Stops here on failure, since the checks below read the installed files.
    ASSERT_EQ(log.find("status"), std::string::npos) << log;
    EXPECT_EQ(read_file(prefix + "/bin/glyphor"), read_file(GLYPHOR_EXE));
    const std::string page = text_file(prefix + "/share/man/man1/glyphor.1");
    EXPECT_EQ(page, std::regex_replace(text_file(source_path("docs/glyphor.1.in")),
                                       std::regex("@PROJECT_VERSION@"), GLYPHOR_VERSION));
    // The comparison above would also hold for a template without the version placeholder; this
    // one demands the version in the page itself.
    EXPECT_NE(page.find("\"glyphor " GLYPHOR_VERSION "\""), std::string::npos) << "no version";
    EXPECT_EQ(read_file(prefix + "/share/bash-completion/completions/glyphor"),
              read_file(std::string(GLYPHOR_BUILD_DIR) + "/completion/glyphor"));
}

TEST(Docs, ManualPageFormatsWithoutWarnings)
{
#ifndef GROFF_EXECUTABLE
    GTEST_SKIP() << "groff not installed";
#else
    temp_dir dir;
    // The -z option suppresses the formatted page and -ww turns on all warnings, so an empty
    // result means no complaint and a zero status. The page read is the one in the build
    // directory, not the template.
    EXPECT_EQ(shell_output(std::string("'") + GROFF_EXECUTABLE + "' -man -Tutf8 -ww -z '" +
                               std::string(GLYPHOR_BUILD_DIR) + "/glyphor.1" + "'",
                           dir),
              "");
#endif
}

}  // namespace
