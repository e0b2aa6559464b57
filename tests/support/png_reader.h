// Real PNG decoders (Pillow, netpbm's pngtopnm, pngcheck) run on a file, so that every PNG a
// test writes is read back by code that is not glyphor's.
#pragma once

#include <string>

#include "support/fixtures.h"

struct png_report {
    bool ran = false;       // false when the tool is not installed
    std::string complaint;  // anything the tool said was wrong, empty if nothing
    int width = 0, height = 0;
    std::string mode;       // Pillow's mode ("P" for a palette picture)
    bytes indices;          // Pillow: one palette index a pixel, row by row
    bytes palette;          // Pillow: red, green, blue of each palette entry
    std::string software;   // Pillow: the "Software" text chunk
    bytes rgb;              // pngtopnm: red, green, blue a pixel, row by row
    std::string summary;    // pngcheck: its one-line verdict, and the text chunks with -t
};

png_report pillow_png_read(const std::string &png_path);
png_report pngtopnm_read(const std::string &png_path);
// pngcheck -v -t: validity of every chunk and CRC, the header's summary, the text chunks.
png_report pngcheck_read(const std::string &png_path);
