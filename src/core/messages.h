// Progress lines and warnings: each is one line, written in one piece, starting with the
// base name of the file it concerns.
#pragma once

// The path without its directories, as POSIX basename gives it (a trailing slash is dropped).
const char *base_name(const char *path, char (&buffer)[4096]);

// Prints "<base name>: <text>" to standard output.
void progress(const char *path, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Prints "<base name>: <text>" to standard error; the text carries its own "warn:"/"warning:".
void warning(const char *path, const char *format, ...) __attribute__((format(printf, 2, 3)));
