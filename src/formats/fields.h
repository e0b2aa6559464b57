// The decimal field reader that Tovra's C source and Sorvi's raw export share.
#pragma once

#include <cstdio>

// True for the digits 0-9.
bool is_digit(int c);

// Line feed, carriage return and comma end a field.
bool is_field_end(int c);

// True for a line feed or a carriage return.
bool is_line_break(int c);

// Reads one field whose first character `first` the caller has already taken from `input`:
// the value of up to three digits goes to *value, and the last character consumed comes back
// (`first` itself when it ends the field). A field end in the second or third place ends the
// number; without one, a fourth character is swallowed whatever it is, so 1234 reads as 123.
int parse_getnumber(int *value, std::FILE *input, int first);
