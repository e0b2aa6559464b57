// The floors of the house (docs/architecture.md): the folders of src/ are its rooms, each on the
// floor the document's table gives it, and every include from one room to another runs down at
// least one floor. So no room depends on one above it, and no two rooms depend on each other.
// The table is the one list of the floors; this test reads it and checks the code against it:
// the includes of the sources, and what the built objects of each room call.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"

namespace {

std::string text_of(const std::string &path)
{
    const bytes content = read_file(path);
    return std::string(content.begin(), content.end());
}

// The rooms and their floors, from the table's rows "| `room` | floor | what it owns |".
std::map<std::string, int> floors()
{
    std::map<std::string, int> floor_of;
    std::istringstream in(text_of(source_path("docs/architecture.md")));
    const std::regex row(R"(^\| `([a-z0-9_]+)` +\| +([0-9]+) +\|)");
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, row))
            floor_of[m[1]] = std::stoi(m[2]);
    return floor_of;
}

// A quoted include: the file that has it (below src/), its line and the header it names.
struct include_line {
    std::string file;
    int line;
    std::string header;
};

std::vector<include_line> includes()
{
    std::vector<include_line> found;
    const std::filesystem::path src = source_path("src");
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::smatch m;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp" && extension != ".inc")
            continue;
        std::istringstream in(text_of(entry.path().string()));
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            number++;
            if (std::regex_search(line, m, include))
                found.push_back({entry.path().lexically_relative(src).string(), number, m[1]});
        }
    }
    return found;
}

// The room of a path below src/: its first folder; "" for a file of src/ itself (main.cpp).
std::string room_of(const std::string &path)
{
    const std::size_t slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

TEST(Architecture, EveryFolderOfSrcIsARoomOnAFloor)
{
    const std::map<std::string, int> floor_of = floors();
    ASSERT_FALSE(floor_of.empty()) << "docs/architecture.md has no table of rooms and floors";
    std::set<std::string> folders;
    for (const auto &entry : std::filesystem::directory_iterator(source_path("src")))
        if (entry.is_directory())
            folders.insert(entry.path().filename().string());
    std::set<std::string> rooms;
    for (const auto &[room, floor] : floor_of)
        rooms.insert(room);
    EXPECT_EQ(folders, rooms) << "a folder of src/ without a floor, or a room of the table that is gone";
}

TEST(Architecture, EveryIncludeBetweenRoomsRunsDownAFloor)
{
    const std::map<std::string, int> floor_of = floors();
    ASSERT_FALSE(floor_of.empty()) << "docs/architecture.md has no table of rooms and floors";
    const std::vector<include_line> found = includes();
    ASSERT_FALSE(found.empty());
    int between_rooms = 0;
    for (const include_line &include : found) {
        const std::string at = "src/" + include.file + ":" + std::to_string(include.line) +
                               " includes \"" + include.header + "\"";
        const std::string from = room_of(include.file);
        const std::string to = room_of(include.header);
        // Every header is named with its room, so that each arrow between rooms shows here.
        if (to.empty() || floor_of.count(to) == 0) {
            ADD_FAILURE() << at << ": a header is named from src/, room first";
            continue;
        }
        if (from.empty() || from == to)
            continue;  // the program's entry stands above every room; a room may use itself
        between_rooms++;
        const int from_floor = floor_of.at(from);
        const int to_floor = floor_of.at(to);
        EXPECT_LT(to_floor, from_floor) << at << ": " << from << " (floor " << from_floor
                                        << ") may include only rooms below it, not " << to
                                        << " (floor " << to_floor << ")";
    }
    EXPECT_GT(between_rooms, 0);
}

// A symbol as a person reads it.
std::string demangled(const std::string &symbol)
{
    int status = 0;
    char *name = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    const std::string shown = status == 0 ? name : symbol;
    std::free(name);
    return shown;
}

// What the includes cannot show, a function declared by hand, the objects do: every function
// and variable an object of a room uses from another room is defined on a lower floor.
TEST(Architecture, NoRoomUsesWhatARoomAboveItDefines)
{
#ifndef GLYPHOR_NM
    GTEST_SKIP() << "no nm to read the objects with";
#else
    const std::map<std::string, int> floor_of = floors();
    ASSERT_FALSE(floor_of.empty()) << "docs/architecture.md has no table of rooms and floors";
    const std::filesystem::path objects = std::string(GLYPHOR_BUILD_DIR) + "/CMakeFiles/glyphor_core.dir/src";
    if (!std::filesystem::is_directory(objects))
        GTEST_SKIP() << "the objects of glyphor_core are not in " << objects.string();
    std::vector<std::string> words = {"-A", "-P", "-g"};
    // Objects whose source is gone (moved to another room) may still lie in the build tree.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(objects)) {
        const std::filesystem::path source = entry.path().lexically_relative(objects).replace_extension();
        if (entry.path().extension() == ".o" && file_exists(source_path("src/" + source.string())))
            words.push_back(entry.path().string());
    }
    ASSERT_GT(words.size(), 3u);
    const run_result nm = run_program_child(GLYPHOR_NM, words, ".");
    ASSERT_EQ(nm.status, 0) << nm.err;

    // "<object>: <symbol> <type> [<value> <size>]"; the strong definitions (functions, data)
    // belong to one object each, where the weak ones of inline code stand in many.
    struct use {
        std::string object;
        std::string symbol;
    };
    std::map<std::string, std::string> defined_in;
    std::vector<use> uses;
    std::istringstream in(nm.out);
    for (std::string line; std::getline(in, line);) {
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        const std::string object =
            std::filesystem::path(line.substr(0, colon)).lexically_relative(objects).string();
        std::istringstream fields(line.substr(colon + 2));
        std::string symbol, type;
        fields >> symbol >> type;
        if (type == "U")
            uses.push_back({object, symbol});
        else if (type.find_first_of("TDBRC") == 0)
            defined_in[symbol] = object;
    }
    ASSERT_FALSE(defined_in.empty());
    int between_rooms = 0;
    for (const use &u : uses) {
        const auto definition = defined_in.find(u.symbol);
        if (definition == defined_in.end())
            continue;  // the standard library's, or a system library's
        const std::string from = room_of(u.object);
        const std::string to = room_of(definition->second);
        if (from == to)
            continue;
        between_rooms++;
        ASSERT_TRUE(floor_of.count(from) && floor_of.count(to)) << u.object << ", " << definition->second;
        EXPECT_LT(floor_of.at(to), floor_of.at(from))
            << "src/" << u.object << " uses " << demangled(u.symbol) << " of src/" << definition->second
            << ": " << from << " (floor " << floor_of.at(from) << ") may use only rooms below it";
    }
    EXPECT_GT(between_rooms, 0);
#endif
}

}  // namespace
