// "-" as a file name: standard output for the saves, standard input for the loads. While a save
// of the run writes to standard output, every message goes to standard error instead, so that
// the data there is the data alone.
#pragma once

#include <cstdio>

// Whether a save to `path` writes to standard output: "-", or one of the names of the
// descriptor.
bool names_standard_output(const char *path);

// A new stream on the data's standard output, for one save; nullptr when there is none.
std::FILE *open_standard_output();

// A new stream on standard input, for one load; nullptr when there is none.
std::FILE *open_standard_input();

// From here on, what is written to standard output goes to standard error, and only the saves
// to "-" reach the real standard output.
void messages_to_standard_error();

// Puts standard output back where it was before messages_to_standard_error.
void messages_back_to_standard_output();
