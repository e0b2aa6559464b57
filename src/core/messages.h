// Progress lines and warnings: each is one line, written in one piece, starting with the
// base name of the file it concerns.
#pragma once

#include <cstddef>
#include <string>

// The path without its directories, as POSIX basename gives it (a trailing slash is dropped).
const char *base_name(const char *path, char (&buffer)[4096]);

// A word of the command line as it may be shown on a terminal: control characters and bytes
// that are no UTF-8 as C escapes (\e, \x9b), so that a word cannot clear the screen or retitle
// the window, and a word of more than shown_word_characters characters cut with "…".
constexpr std::size_t shown_word_characters = 64;
std::string shown_word(const char *word);

// Prints "<base name>: <text>" to standard output.
void progress(const char *path, const char *format, ...) __attribute__((format(printf, 2, 3)));

// A progress line without a file name ("mergeanim: ..."), to standard output.
void progress_line(const char *format, ...) __attribute__((format(printf, 1, 2)));

// --quiet: while on, progress lines are not printed; warnings and errors are, as ever.
void quiet_progress(bool on);

// Prints "<base name>: <text>" to standard error; the text carries its own "warn:"/"warning:".
void warning(const char *path, const char *format, ...) __attribute__((format(printf, 2, 3)));

// A warning that a file can give millions of times (every byte of a noise stream): the first
// shown_warnings of its kind are printed, the rest only counted.
struct warning_flood {
    unsigned long long count = 0;
};
constexpr unsigned long long shown_warnings = 10;

// Prints the warning as warning() does while fewer than shown_warnings of its kind came before.
void flood_warning(warning_flood &kind, const char *path, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// After the last warning of the kind: when some were not printed, one line that counts them,
// "<base name>: warn: <n> more <what> not shown.".
void flood_summary(const warning_flood &kind, const char *path, const char *what);

// Progress lines printed from here to release_progress wait in standard output's buffer instead
// of going out one write each: loading a thousand frames with the lines going to a pipe took
// longer for those writes than for the reading. A warning writes the waiting lines first, so
// that the two streams keep their order.
void hold_progress();

// Writes out the waiting lines; every progress line is written at once again.
void release_progress();
