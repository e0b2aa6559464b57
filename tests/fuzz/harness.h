// Drives glyphor's whole command line from fuzz input, in a scratch folder of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// The loader each harness feeds, by the harness's name; a harness without one runs its own
// function ("sequence", "board").
struct fuzz_target {
    const char *name;
    const char *load_option;
    void (*run)(const std::uint8_t *data, std::size_t size);
};
extern const fuzz_target fuzz_targets[];
extern const std::size_t fuzz_target_count;

// Runs one input through the harness called `name`; false when there is no such harness.
bool fuzz_run(const char *name, const std::uint8_t *data, std::size_t size);

// Writes `data` to a file and runs `glyphor <load_option> <file>`, then every saver of the
// option table but --save-gif on what was loaded.
void fuzz_loader(const char *load_option, const std::uint8_t *data, std::size_t size);

// Reads a random sequence of loads, transforms and saves from the head of `data`; the rest is
// the content of the input file the loads read.
void fuzz_sequence(const std::uint8_t *data, std::size_t size);

// A board stream (--mci): the rest of `data` after two head bytes (settings, delays) played with
// --play-seq and loaded with --load-seq, each result saved as SEQ, BASIC and ANSI text, then
// played again for the shortest SEQ and BASIC saves.
void fuzz_board(const std::uint8_t *data, std::size_t size);
