// The set-up of a fresh machine: the one list of Debian packages (tools/packages.txt) against
// the build files, the README and CI, the ./run script's installing or refusing, and plain
// CMake naming the package of a missing library.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"

namespace {

std::string text_of(const std::string &relative)
{
    const bytes content = read_file(source_path(relative));
    return std::string(content.begin(), content.end());
}

std::vector<std::string> words_in(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

struct package_line {
    std::string package;
    std::string command;              // demo, test or bench: the ./run command that needs it
    std::vector<std::string> names;   // what CMake and the tests look for in it
};

std::vector<package_line> package_list()
{
    std::vector<package_line> list;
    std::istringstream in(text_of("tools/packages.txt"));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> words = words_in(line);
        if (words.empty() || words[0][0] == '#')
            continue;
        package_line entry{words[0], words.size() > 1 ? words[1] : "", {}};
        entry.names.assign(words.begin() + std::min<std::size_t>(2, words.size()), words.end());
        list.push_back(entry);
    }
    return list;
}

// A build file without its comments.
std::string code_of(const char *file)
{
    std::string code;
    std::istringstream in(text_of(file));
    for (std::string line; std::getline(in, line);)
        code += line.substr(0, line.find('#')) + "\n";
    return code;
}

const char *const build_files[] = {"CMakeLists.txt", "tests/CMakeLists.txt", "bench/CMakeLists.txt",
                                   "tests/fuzz/CMakeLists.txt", "tools/packages.cmake"};

// What the build files look for: the packages of find_package(), the programs of
// find_program(), the pkg-config modules and the programs they name by their /usr/bin path;
// and the files of other packages the tests read.
std::set<std::string> names_the_build_looks_for()
{
    std::set<std::string> names;
    const std::regex package("find_package\\(\\s*([A-Za-z0-9_]+)");
    const std::regex program("\\bfind_program\\(([^)]*)\\)");
    const std::regex module("\\bpkg_get_variable\\(\\s*\\S+\\s+(\\S+)");
    const std::regex usr_bin("/usr/bin/([A-Za-z0-9_.+-]+)");
    for (const char *file : build_files) {
        const std::string text = code_of(file);
        for (const std::regex &call : {package, module, usr_bin})
            for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m)
                names.insert((*m)[1]);
        for (std::sregex_iterator m(text.begin(), text.end(), program), end; m != end; ++m) {
            // find_program(VARIABLE [NAMES] name... [PATHS dir...] [OPTIONS]): the lower-case
            // words after the variable that are not paths.
            const std::vector<std::string> words = words_in((*m)[1]);
            for (std::size_t i = 1; i < words.size(); i++)
                if (words[i][0] != '/' && words[i][0] != '$' && words[i] != "NAMES" &&
                    std::regex_match(words[i], std::regex("[a-z0-9][a-z0-9_.+-]*")))
                    names.insert(words[i]);
        }
    }
    // The tests' own data files from other packages: "/usr/share/…/UnicodeData.txt".
    const std::regex data_file("\"/usr/share/[^\"]*/([A-Za-z0-9_.+-]+\\.[a-z]+)\"");
    // The tests lie in a folder for each room, so every folder below tests/ is read.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(source_path("tests"))) {
        if (entry.path().extension() != ".cpp")
            continue;
        const bytes content = read_file(entry.path().string());
        const std::string text(content.begin(), content.end());
        for (std::sregex_iterator m(text.begin(), text.end(), data_file), end; m != end; ++m)
            if ((*m)[0].str().find("glyphor") == std::string::npos)
                names.insert((*m)[1]);
    }
    return names;
}

TEST(PackageList, NamesAPackageForEveryLibraryAndToolTheBuildLooksFor)
{
    const std::vector<package_line> list = package_list();
    std::set<std::string> listed;
    for (const package_line &line : list)
        listed.insert(line.names.begin(), line.names.end());
    const std::set<std::string> wanted = names_the_build_looks_for();
    for (const char *known : {"PNG", "GIF", "JPEG", "nlohmann_json", "GTest", "benchmark", "64tass",
                              "giftext", "python3", "bash-completion", "UnicodeData.txt"})
        EXPECT_EQ(wanted.count(known), 1u) << known << ": the build files are no longer read right";
    for (const std::string &name : wanted)
        EXPECT_EQ(listed.count(name), 1u)
            << name << " is looked for by the build or the tests, but no line of tools/packages.txt names it";
}

TEST(PackageList, EachLineIsOnePackageOfOneCommand)
{
    std::set<std::string> packages;
    for (const package_line &line : package_list()) {
        SCOPED_TRACE(line.package);
        EXPECT_TRUE(packages.insert(line.package).second) << "listed twice";
        EXPECT_TRUE(line.command == "demo" || line.command == "test" || line.command == "bench");
        EXPECT_FALSE(line.names.empty());
        EXPECT_TRUE(std::regex_match(line.package, std::regex("[a-z0-9][a-z0-9.+-]+")));
    }
}

TEST(PackageList, BuildFilesNeverInstallOrDownload)
{
    const std::regex fetching("FetchContent|ExternalProject|file\\(\\s*DOWNLOAD|apt-get install|"
                              "execute_process\\(\\s*COMMAND\\s+\\S*apt");
    for (const char *file : build_files) {
        SCOPED_TRACE(file);
        // Messages may name the apt-get command; only commands count.
        std::string commands;
        std::istringstream in(code_of(file));
        for (std::string line; std::getline(in, line);)
            if (line.find("message(") == std::string::npos)
                commands += line + "\n";
        EXPECT_FALSE(std::regex_search(commands, fetching));
    }
}

// The README quotes the list whole, and its apt-get line for plain CMake names the demo packages.
TEST(PackageList, ReadmeQuotesIt)
{
    const std::string readme = text_of("README.md");
    EXPECT_NE(readme.find("```text\n" + text_of("tools/packages.txt") + "```\n"), std::string::npos)
        << "the README's copy of tools/packages.txt differs from the file";
    std::string demo;
    for (const package_line &line : package_list())
        if (line.command == "demo")
            demo += " " + line.package;
    EXPECT_NE(readme.find("\nsudo apt-get install" + demo + "\n"), std::string::npos)
        << "the README's Install section should read: sudo apt-get install" << demo;
}

TEST(PackageList, ReadmeCommandsAreWhatCiRuns)
{
    const std::string readme = text_of("README.md");
    EXPECT_NE(readme.find("```sh\n./run demo "), std::string::npos);
    EXPECT_NE(readme.find("\n./run test "), std::string::npos);
    EXPECT_NE(text_of(".ci/run").find("\n./run test\n"), std::string::npos);
}

// ./run with dpkg-query, id, apt-get and cmake replaced by scripts that report what they were
// asked to do: which packages it installs, as whom, and what it builds afterwards.
struct run_case {
    const char *name;
    const char *command;
    const char *uid;
    const char *missing;      // packages the fake dpkg-query reports as not installed
    const char *apt_status;   // exit status of the fake apt-get
    int status;
    const char *calls;        // the apt-get and cmake calls, one a line
    const char *out;
    const char *err;
};

const run_case run_cases[] = {
    {"AllPresentBuildsAtOnce", "demo", "0", "", "0", 0,
     "cmake --workflow --preset demo\n", "", ""},
    {"RootInstallsTheMissingOnesInOneLine", "demo", "0", "libgif-dev nlohmann-json3-dev 64tass", "0", 0,
     "apt-get update -qq\n"
     "apt-get install -y -qq --no-install-recommends libgif-dev nlohmann-json3-dev\n"
     "cmake --workflow --preset demo\n",
     "./run demo: installing libgif-dev nlohmann-json3-dev\n", ""},
    {"TestNeedsTheTestToolsToo", "test", "0", "libgif-dev 64tass", "0", 0,
     "apt-get update -qq\n"
     "apt-get install -y -qq --no-install-recommends libgif-dev 64tass\n"
     "cmake --workflow --preset test\n",
     "./run test: installing libgif-dev 64tass\n", ""},
    {"UserIsToldTheCommandAndNothingIsBuilt", "test", "1000", "libgif-dev 64tass", "0", 1, "", "",
     "./run test: missing Debian packages; install them as root, then run this again: "
     "sudo apt-get install libgif-dev 64tass\n"},
    {"UserNeedsOnlyTheCommandsOwnPackages", "demo", "1000", "64tass libbenchmark-dev", "0", 0,
     "cmake --workflow --preset demo\n", "", ""},
    {"FailedInstallShowsWhatAptSaidAndBuildsNothing", "demo", "0", "libgif-dev", "100", 100,
     "apt-get update -qq\n", "./run demo: installing libgif-dev\n", "apt-get says update\n"},
    {"UnknownCommand", "install", "0", "", "0", 2, "", "", "usage: ./run demo|test|bench\n"},
};

void PrintTo(const run_case &c, std::ostream *out)
{
    *out << c.name;
}

class RunScript : public testing::TestWithParam<run_case> {};

TEST_P(RunScript, InstallsOrNamesTheMissingPackagesBeforeBuilding)
{
    const run_case &c = GetParam();
    temp_dir dir;
    const std::string calls = dir.file("calls");
    const std::pair<const char *, std::string> fakes[] = {
        // Like dpkg-query -W, it fails when a package it is asked about is not installed.
        {"dpkg-query", "for word; do [[ $word == -* || \" $FAKE_MISSING \" == *\" $word \"* ]] || "
                       "echo \"$word=ii \"; done; [[ -z $FAKE_MISSING ]]"},
        {"id", "echo \"$FAKE_UID\""},
        {"apt-get", "echo \"apt-get $*\" >> \"$FAKE_CALLS\"; echo \"apt-get says $1\"; "
                    "exit \"$FAKE_APT_STATUS\""},
        {"cmake", "echo \"cmake $*\" >> \"$FAKE_CALLS\""},
    };
    for (const auto &[name, body] : fakes) {
        write_text(dir.file(name), "#!/bin/bash\n" + body + "\n");
        ASSERT_EQ(chmod(dir.file(name).c_str(), 0755), 0);
    }
    write_text(calls, "");
    const run_result run = run_program_child(
        "/usr/bin/env",
        {"PATH=" + dir.path + ":/usr/bin:/bin", std::string("FAKE_MISSING=") + c.missing,
         std::string("FAKE_UID=") + c.uid, std::string("FAKE_APT_STATUS=") + c.apt_status,
         "FAKE_CALLS=" + calls, "/bin/bash", source_path("run"), c.command},
        dir.path);
    EXPECT_EQ(run.status, c.status);
    const bytes made = read_file(calls);
    EXPECT_EQ(std::string(made.begin(), made.end()), c.calls);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Setup, RunScript, testing::ValuesIn(run_cases),
                         [](const testing::TestParamInfo<run_case> &info) { return info.param.name; });

// Plain CMake configuring without giflib and nlohmann-json: it stops, naming both packages.
TEST(PlainCmake, NamesTheDebianPackageOfEachMissingLibrary)
{
    temp_dir dir;
    const run_result run = run_program_child(
        GLYPHOR_CMAKE,
        {"-S", source_path(""), "-B", dir.file("build"), "-DGLYPHOR_TESTS=OFF",
         "-DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON"},
        dir.path);
    EXPECT_NE(run.status, 0);
    // CMake wraps its messages; compare with the line breaks taken out.
    const std::string err = std::regex_replace(run.err, std::regex("\\s+"), " ");
    for (const char *line : {"GIF not found: install the Debian package libgif-dev",
                             "nlohmann_json not found: install the Debian package nlohmann-json3-dev",
                             "apt-get install libgif-dev nlohmann-json3-dev"})
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << run.err;
    EXPECT_EQ(err.find("PNG not found"), std::string::npos);
}

}  // namespace
