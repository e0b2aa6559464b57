// C*Base MCI commands: the pound sign (a backslash in ASCII) and a letter, which the board
// carries out instead of sending them on. glyphor writes \N (back to normal output) and \S with
// a digit (a pause); reading a stream as the board sends it drops them and times the pauses.
#pragma once

#include <cstddef>

constexpr unsigned char mci_command = 92;  // backslash in ASCII, the pound sign in PETSCII
constexpr unsigned char mci_normal = 78;   // N: back to normal output
constexpr unsigned char mci_sleep = 83;    // S and a digit: pause
constexpr unsigned char mci_digit_zero = 48;
constexpr unsigned mci_long_step_ms = 300;  // one S9
constexpr unsigned mci_short_step_ms = 33;  // one step of the digit of a shorter pause

// The bytes of a command not complete yet, between two calls.
struct mci_reader {
    unsigned char held[2];
    int count;
};

constexpr int mci_shown_max = 3;  // bytes one call of mci_read can pass on
constexpr int mci_no_pause = -1;

// Takes the stream's next byte; puts the bytes the board sends on into shown and returns
// their number. A complete pause command sets *pause_ms to its length, else mci_no_pause.
int mci_read(mci_reader &r, unsigned char byte, unsigned char shown[mci_shown_max], int *pause_ms);

// At the end of the stream: a command left incomplete is sent on as it stands.
int mci_finish(mci_reader &r, unsigned char shown[mci_shown_max]);

// How many commands that mci_read carries out (a pound sign and N, or S and a digit) `bytes`
// hold: a stream full of them comes from a board, to be played with --mci. `r` holds a command
// begun at the end of the bytes before.
unsigned long long mci_count(mci_reader &r, const unsigned char *bytes, std::size_t count);
