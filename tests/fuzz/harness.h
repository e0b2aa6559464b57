// Drives glyphor's whole command line from fuzz input, in a scratch folder of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// The loader each harness feeds, by the harness's name; "sequence" is fuzz_sequence.
struct fuzz_target {
    const char *name;
    const char *load_option;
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
