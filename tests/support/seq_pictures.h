// Pictures in the store that make the SEQ encoder work: drawn rows and random rows of blanks,
// quotes, reversed cells and codes that print as spaces, in any colour.
#pragma once

#include <random>
#include <string>
#include <vector>

void put_cell(long long index, unsigned char code, int colour);

// Drawn rows: letters, digits and punctuation as their screen codes, '"' the quote; lower
// case letters stand for the same letters reversed. Every cell gets `colour`.
void draw(const std::vector<std::string> &rows, int colour, long long first_row = 0);

// Rows first_row ... first_row + rows - 1 filled at random, each 40 cells.
void random_rows(std::mt19937 &rng, long long first_row, int rows);

// Frame `frame` of inheight rows: the frame before with a few cells changed, some in the last
// two columns.
void random_changes(std::mt19937 &rng, int frame);
