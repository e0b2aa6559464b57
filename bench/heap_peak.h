// The bytes the program holds on the heap, counted by the benchmarks' own operator new: the
// peak since the last reset, so that a benchmark can report the memory one call needs.
#pragma once

#include <cstddef>

std::size_t heap_in_use();
std::size_t heap_peak();
// Starts a new peak at the bytes in use now.
void heap_peak_reset();
