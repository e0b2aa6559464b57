// The numbers of the command line, read alike by every option that takes one.
#pragma once

// Reads a command-line number: automatic base, optional sign, no error report, low 32 bits.
int parse_number(const char *text);
