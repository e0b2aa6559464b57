// Small builders for test inputs and readers for outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<std::uint8_t>;

// A fresh empty directory of this test's own, removed with its content when the object dies.
struct temp_dir {
    std::string path;
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    std::string file(const std::string &name) const { return path + "/" + name; }
};

bytes read_file(const std::string &path);
bool file_exists(const std::string &path);
// The names of what the folder holds, sorted.
std::vector<std::string> files_in(const std::string &dir);
void write_file(const std::string &path, const bytes &content);
void write_text(const std::string &path, const std::string &content);

// A PRG file: the little-endian load address, then the bytes.
bytes make_prg(unsigned load_address, const bytes &content);

// Screen codes from drawn rows: letters A-Z map to 1-26, '@' to 0, and other characters in
// 32-63 to themselves (the C64's screen codes for space, digits and punctuation).
bytes screen_from_art(const std::vector<std::string> &rows);

// The path of a file in the source tree, e.g. source_path("examples/frame.scr").
std::string source_path(const std::string &relative);

// The path of a ROM image of the C64, or "" when it is not there.
std::string rom_path(const std::string &name);
