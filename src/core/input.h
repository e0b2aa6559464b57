// The one way every loader opens its file.
#pragma once

#include <cstdio>

// Opens `path` for binary reading; nullptr when it cannot be opened or names a folder
// (fopen opens a folder on Linux, and only the reads fail).
std::FILE *input_open(const char *path);
