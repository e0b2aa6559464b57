// What glyphor's Petmate workspace reader and writer share, and the reader's parse.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The charset names of the two ROM sets, indexed by inchar.
constexpr const char *petmate_charsets[] = {"upper", "lower"};

constexpr int petmate_default_code = 32;    // space
constexpr int petmate_default_colour = 14;  // light blue, the C64's power-on text colour

// The cells of one framebuf's "framebuf" list, kept flat: a tree node for every cell would
// make a parse of a hundred screens several times slower.
struct petmate_grid {
    bool present = false;                  // the framebuf had a list of rows
    std::vector<long long> row_cells;      // cells of each row; -1 for an entry that is no list
    std::vector<unsigned char> codes;      // every cell in order, the default where one is missing
    std::vector<unsigned char> colours;    // colour bytes 0-255 as written
    std::string fault;                     // the first cell that is no cell of codes 0-255, or ""
};

// A workspace as parsed: the tree of everything but the cells, with the cells of framebufs[i]
// in grids[i].
struct petmate_tree {
    nlohmann::json rest;
    std::vector<petmate_grid> grids;
    std::size_t error_at = 0;  // where the text stops being JSON, when parse_petmate fails
    bool too_many = false;     // parse_petmate stopped: the values cost more than the text warrants
};

// A value as JSON writes it (escapes and all, so a message stays one line), cut short.
std::string petmate_shown(const nlohmann::json &value);

// Parses JSON text; false when it is not JSON (error_at set) or would take more memory than
// petmate_memory_per_byte times its size (too_many set). Values the reader never looks at
// (the bits of custom fonts, screen names and the like) are skipped, not kept.
bool parse_petmate(const unsigned char *text, std::size_t size, petmate_tree &tree);

// What the parse may keep in memory for each byte of text, besides a small allowance.
constexpr std::size_t petmate_memory_per_byte = 6;
