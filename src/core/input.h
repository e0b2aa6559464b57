// The one way every loader opens its file, and reads it whole when it must see it all before
// it can place a byte (a pipe cannot be read twice or asked for its length).
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

// Opens `path` for binary reading; nullptr when it cannot be opened or names a folder
// (fopen opens a folder on Linux, and only the reads fail).
std::FILE *input_open(const char *path);

// Reads all of `path`, front to back in large blocks, into `content`. Returns result_ok,
// result_cannot_open, or result_reported after one error line when the input holds more than
// `limit` bytes (the rest is not read) or a read fails.
[[nodiscard]] int input_read_all(const char *path, std::vector<unsigned char> &content,
                                 std::size_t limit);
