// The floors of the house (docs/architecture.md): the folders of src/ are its rooms, each on the
// floor the document's table gives it, and every include from one room to another runs down at
// least one floor. So no room depends on one above it, and no two rooms depend on each other.
// The table is the one list of the floors; this test reads it and checks the code against it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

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

}  // namespace
