/*
 * Gives tests their scratch directories, whole-file reads and writes, and small PRG and
 * screen-code inputs. Files are opened in binary mode, so bytes pass through unchanged. Paths to
 * sources and ROM images start from directories fixed at compile time.
 */
#include "support/fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

temp_dir::temp_dir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "glyphor-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so afterwards the pattern holds the real
    // path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary directory");
    path = pattern;
}

temp_dir::~temp_dir()
{
    // With an error code, remove_all reports failure without throwing a filesystem error out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bytes read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, just as an empty file does; file_exists
    // tells them apart.
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

std::vector<std::string> files_in(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::string &path, const bytes &content)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(content.data()),
              static_cast<std::streamsize>(content.size()));
}

void write_text(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

bytes make_prg(unsigned load_address, const bytes &content)
{
    // Load address 0x0801 becomes the bytes 0x01, 0x08 ahead of the content.
    bytes prg(content.size() + 2);
    prg[0] = static_cast<std::uint8_t>(load_address & 0xff);
    prg[1] = static_cast<std::uint8_t>(load_address >> 8);
    std::copy(content.begin(), content.end(), prg.begin() + 2);
    return prg;
}

bytes screen_from_art(const std::vector<std::string> &rows)
{
    bytes codes;
    for (const std::string &row : rows)
        for (const char c : row) {
            // Rows are joined without padding or separators, so each must be drawn at full width
            // for the next to start in the right column.
            if (c >= 'A' && c <= 'Z')
                codes.push_back(static_cast<std::uint8_t>(c - 'A' + 1));
            else if (c == '@')
                codes.push_back(0);
            else
                codes.push_back(static_cast<std::uint8_t>(c));
        }
    return codes;
}

std::string source_path(const std::string &relative)
{
    return std::string(GLYPHOR_SOURCE_DIR) + "/" + relative;
}

std::string rom_path(const std::string &name)
{
    const std::string path = std::string(GLYPHOR_ROM_DIR) + "/" + name;
    return std::filesystem::exists(path) ? path : std::string();
}
