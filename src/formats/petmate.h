// What glyphor's Petmate workspace reader and writer share, and the reader's parse.
#pragma once

#include <array>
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

constexpr std::size_t petmate_font_bits = 2048;  // a custom font: 256 glyphs of 8 rows

// The "bits" list of a custom font, kept flat as the cells are.
struct petmate_bits {
    std::string id;                  // the font's key in customFonts
    std::vector<unsigned char> bits; // the first petmate_font_bits values that are bytes
    std::size_t count = 0;           // entries of the list
    bool fault = false;              // an entry is no whole number 0-255
};

// A workspace as parsed: the tree of everything but the cells and the bits of custom fonts,
// with the cells of framebufs[i] in grids[i] and the bits of the fonts in fonts.
struct petmate_tree {
    nlohmann::json rest;
    std::vector<petmate_grid> grids;
    std::vector<petmate_bits> fonts;
    std::size_t error_at = 0;  // where the text stops being JSON, when parse_petmate fails
    bool too_many = false;     // parse_petmate stopped: the values cost more than the text warrants
};

// A value as JSON writes it (escapes and all, so a message stays one line), cut short.
std::string petmate_shown(const nlohmann::json &value);

// Parses JSON text; false when it is not JSON (error_at set) or would take more memory than
// petmate_memory_per_byte times its size (too_many set). Values the reader never looks at
// (the fonts' charOrder, screen names and the like) are skipped, not kept.
bool parse_petmate(const unsigned char *text, std::size_t size, petmate_tree &tree);

// What the parse may keep in memory for each byte of text, besides a small allowance.
constexpr std::size_t petmate_memory_per_byte = 6;

// The glyphs a screen is drawn with: a ROM set, or the bits of a custom font.
struct petmate_font {
    int rom_set = 0;                      // 0 upper case, 1 lower case, where bits is null
    const unsigned char *bits = nullptr;  // petmate_font_bits of a custom font
    bool operator==(const petmate_font &other) const
    {
        return bits == other.bits && (bits != nullptr || rom_set == other.rom_set);
    }
};

// What joining the fonts of several screens gives.
struct petmate_joined {
    std::array<unsigned char, petmate_font_bits> font{};
    int glyphs = 0;          // different glyphs the screens show
    long long recoded = 0;   // cells that now have another screen code
};

// One font for frames 0 .. fonts.size() - 1 of the store (frame f drawn in fonts[f], of
// frame_cells cells each), with every cell recoded where its glyph needs another code in it:
// frame 0 keeps its codes, a later cell keeps its code where the glyph is the same or the
// code is free, else takes a code with the same glyph or one no cell uses. Codes left over hold
// frame 0's glyphs. False, with the store unchanged, when the glyphs are more than 256.
bool join_petmate_fonts(const std::vector<petmate_font> &fonts, std::size_t frame_cells,
                        petmate_joined &joined);
