// The palette table against the table of C64 palettes that artists and emulators use
// (../shared/c64/palettes.md): every named palette, every colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/palettes.h"
#include "support/fixtures.h"

namespace {

// The table's cells of one row, "| a | b |" -> {"a", "b"}.
std::vector<std::string> cells_of(const std::string &line)
{
    std::vector<std::string> cells;
    std::istringstream in(line);
    std::string cell;
    // Drops whatever stands before the first bar. A line without a bar is used up here whole, so
    // it yields no cells.
    std::getline(in, cell, '|');
    while (std::getline(in, cell, '|')) {
        const std::size_t first = cell.find_first_not_of(' ');
        const std::size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    // Blanks after the closing bar read as one more cell, which is dropped so that the cell count
    // matches the columns.
    if (!cells.empty() && cells.back().empty())
        cells.pop_back();
    return cells;
}

std::string hex_of(const unsigned char *rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

TEST(Palettes, EveryNamedPaletteHasTheColoursPeopleKnowItBy)
{
    const std::string path = rom_path("palettes.md");
    if (path.empty())
        GTEST_SKIP() << "../shared/c64/palettes.md not there";
    const bytes content = read_file(path);
    std::istringstream in(std::string(content.begin(), content.end()));
    std::vector<std::string> names;
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| index", 0) == 0) {
            // A heading counts up to its first blank. The index column lands in names[0], so names
            // and cells share their indexes and the colours start at column 1.
            for (const std::string &heading : cells_of(line))
                names.push_back(heading.substr(0, heading.find(' ')));
            continue;
        }
        const std::vector<std::string> cells = cells_of(line);
        // Passes over text before the heading, rows of another width and the rule under the
        // heading, whose first cell is not a number.
        if (names.empty() || cells.size() != names.size() || cells[0].find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int index = std::stoi(cells[0]);
        rows++;
        for (std::size_t column = 1; column < cells.size(); column++) {
            SCOPED_TRACE(names[column] + " colour " + cells[0]);
            const named_palette *palette = find_palette(names[column].c_str());
            ASSERT_NE(palette, nullptr);
            EXPECT_EQ(hex_of(palette->rgb[index]), cells[column]);
        }
    }
    // The two counts keep the test from passing on a table it failed to parse: with no rows
    // matched, no colour would have been compared. The extra name is the index column.
    EXPECT_EQ(rows, c64_colors);
    EXPECT_EQ(names.size(), palette_count + 1);
}

TEST(Palettes, UnknownNamesAreNotFound)
{
    EXPECT_EQ(find_palette("Vice"), nullptr);
    EXPECT_EQ(find_palette(""), nullptr);
    EXPECT_STREQ(palettes[0].name, "glyphor");
}

// The GIF writer and the picture code both stand on the palettes; the GIF writer never reaches
// up into the picture code.
TEST(Palettes, TheGifCodeIncludesNothingOfThePictureCode)
{
    // Only the files directly in src/gif are read, and an include counts only when it begins its
    // line.
    const std::filesystem::path gif_dir = std::filesystem::path(GLYPHOR_SOURCE_DIR) / "src" / "gif";
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(gif_dir)) {
        std::ifstream in(entry.path());
        files++;
        for (std::string line; std::getline(in, line);)
            EXPECT_EQ(line.rfind("#include \"image/", 0), std::string::npos)
                << entry.path().filename().string() << ": " << line;
    }
    // An empty directory would otherwise pass without a single line looked at.
    EXPECT_GT(files, 0);
}

}  // namespace
