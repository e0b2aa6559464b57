// What a release carries: the Debian package (cpack builds it from this build tree, dpkg-deb
// unpacks it into a folder of its own, and the program there runs), the licence, and a source
// tree without build output.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"

namespace {

std::string text_of(const bytes &content)
{
    return std::string(content.begin(), content.end());
}

std::set<std::string> words_in(const std::string &text)
{
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// The package names of a Depends field: "libc6 (>= 2.34), libgcc-s1 (>= 3.0)" names libc6 and
// libgcc-s1.
std::set<std::string> names_in(const std::string &field)
{
    std::set<std::string> names;
    std::istringstream in(field);
    for (std::string item; std::getline(in, item, ',');) {
        std::istringstream words(item);
        std::string name;
        if (words >> name)
            names.insert(name);
    }
    return names;
}

TEST(Release, DebianPackageUnpacksIntoAFolderAndRuns)
{
#ifndef DPKG_DEB_EXECUTABLE
    GTEST_SKIP() << "dpkg-deb not installed";
#else
    temp_dir dir;
    const run_result packed = run_program_child(
        GLYPHOR_CPACK, {"-G", "DEB", "--config", std::string(GLYPHOR_BUILD_DIR) + "/CPackConfig.cmake",
                        "-B", dir.file("out")},
        dir.path);
    ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
    std::string deb;
    for (const std::string &name : files_in(dir.file("out")))
        if (name.rfind("glyphor_" GLYPHOR_VERSION "_", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".deb") == 0)
            deb = dir.file("out/" + name);
    ASSERT_FALSE(deb.empty()) << packed.out;

    const run_result fields =
        run_program_child(DPKG_DEB_EXECUTABLE, {"-f", deb, "Package", "Version"}, dir.path);
    EXPECT_EQ(fields.status, 0) << fields.err;
    EXPECT_EQ(fields.out, "Package: glyphor\nVersion: " GLYPHOR_VERSION "\n");

    const std::string root = dir.file("root");
    const run_result unpacked = run_program_child(DPKG_DEB_EXECUTABLE, {"-x", deb, root}, dir.path);
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;

    // Every shared library the unpacked binary names comes from a package that Depends names
    // (the libraries those load in turn are their own packages' dependencies).
    const run_result depends = run_program_child(DPKG_DEB_EXECUTABLE, {"-f", deb, "Depends"}, dir.path);
    EXPECT_EQ(depends.status, 0) << depends.err;
    const run_result owners = run_program_child(
        "/bin/bash",
        {"-c", "set -o pipefail; needed=\" $(readelf -d root/usr/bin/glyphor | "
               "sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p' | tr '\\n' ' ')\"; "
               "for lib in $(ldd root/usr/bin/glyphor | "
               "awk -v needed=\"$needed\" '/=> \\//{if (index(needed, \" \" $1 \" \")) print $3}'); do "
               "dpkg -S \"$lib\" 2>/dev/null || dpkg -S \"$(realpath \"$lib\")\"; done | cut -d: -f1 | sort -u"},
        dir.path);
    ASSERT_EQ(owners.status, 0) << owners.err;
    const std::set<std::string> needed = words_in(owners.out), named = names_in(depends.out);
    // A static glyphor (the default build) names no library and needs no package.
    const run_result libraries =
        run_program_child("/bin/bash", {"-c", "readelf -d root/usr/bin/glyphor | grep -c '(NEEDED)'"}, dir.path);
    EXPECT_EQ(needed.empty(), libraries.out == "0\n") << libraries.out << libraries.err;
    for (const std::string &package : needed)
        EXPECT_EQ(named.count(package), 1u) << package << " is missing from " << depends.out;

    const run_result version = run_program_child(root + "/usr/bin/glyphor", {"--version"}, dir.path);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "glyphor " GLYPHOR_VERSION "\n");

    EXPECT_NE(text_of(read_file(root + "/usr/share/man/man1/glyphor.1")).find("glyphor " GLYPHOR_VERSION),
              std::string::npos);
    EXPECT_EQ(read_file(root + "/usr/share/bash-completion/completions/glyphor"),
              read_file(std::string(GLYPHOR_BUILD_DIR) + "/completion/glyphor"));
    for (const char *document : {"README.md", "LICENSE"}) {
        SCOPED_TRACE(document);
        EXPECT_EQ(read_file(root + "/usr/share/doc/glyphor/" + document), read_file(source_path(document)));
    }
#endif
}

// The licence the package carries is the MIT licence of the glyphor developers.
TEST(Release, LicenceIsMit)
{
    const std::string licence = text_of(read_file(source_path("LICENSE")));
    EXPECT_EQ(licence.rfind("MIT License\n\nCopyright (c) 2026 the glyphor developers\n", 0), 0u);
    EXPECT_NE(licence.find("THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND"),
              std::string::npos);
}

// Build folders and Python's caches stay out of git.
TEST(Release, BuildOutputIsIgnoredAndNotCommitted)
{
#ifndef GIT_EXECUTABLE
    GTEST_SKIP() << "git not installed";
#else
    temp_dir dir;
    const std::string tree = source_path("");
    const run_result files = run_program_child(GIT_EXECUTABLE, {"-C", tree, "ls-files"}, dir.path);
    if (files.status != 0)
        GTEST_SKIP() << "the sources are not a git checkout";
    EXPECT_EQ(files.out.find("__pycache__"), std::string::npos);
    EXPECT_EQ(files.out.find(".pyc\n"), std::string::npos);
    for (const char *path : {"build/glyphor", "build-sanitize/x", "bench/__pycache__/x.pyc",
                             "tools/__pycache__/y.pyc"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(run_program_child(GIT_EXECUTABLE, {"-C", tree, "check-ignore", "-q", path}, dir.path)
                      .status,
                  0);
    }
    EXPECT_EQ(run_program_child(GIT_EXECUTABLE, {"-C", tree, "check-ignore", "-q", "src/main.cpp"},
                                dir.path)
                  .status,
              1);
#endif
}

}  // namespace
