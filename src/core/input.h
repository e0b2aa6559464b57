// The one way every loader opens its file, and reads it whole when it must see it all before
// it can place a byte (a pipe cannot be read twice or asked for its length).
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

// Opens `path` for binary reading; nullptr when it cannot be opened or names a folder
// (fopen opens a folder on Linux, and only the reads fail).
std::FILE *input_open(const char *path);

// All of an input in memory: a regular file mapped (no copy, no zeroed pages to fill), any
// other input (a pipe, a FIFO, a file of /proc, whose size says nothing) read in large blocks.
struct input_content {
    const unsigned char *data = nullptr;
    std::size_t size = 0;
    std::vector<unsigned char> bytes;  // what was read, when the input is not mapped
    void *mapped = nullptr;            // the mapping, or nullptr
    bool over_limit = false;           // the input goes on past the limit; at most that was read

    input_content() = default;
    ~input_content();
    input_content(const input_content &) = delete;
    input_content &operator=(const input_content &) = delete;
};

// Reads what is left of `file` into content.bytes, `limit` bytes at most, and sets
// content.over_limit when there is more; false when a read fails.
bool input_read_rest(std::FILE *file, input_content &content, std::size_t limit);

// Puts all of an open `file` in `content`, mapped where it can be, else as input_read_rest
// reads it; false when a read fails.
bool input_read_file(std::FILE *file, input_content &content, std::size_t limit);

// Whether an input is binary data rather than text: a NUL among its first bytes, which no text
// has (a picture, a program or an archive given to an option that reads text).
bool looks_binary(const input_content &content);

// Puts all of `path` in `content`. Returns result_ok, result_cannot_open, or result_reported
// after one error line when the input holds more than `limit` bytes (the rest is not read) or
// a read fails.
[[nodiscard]] int input_read_all(const char *path, input_content &content, std::size_t limit);
