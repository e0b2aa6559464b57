// PNG files of pictures in the 16 C64 colours, for the screenshots committed under docs/, and
// of true-colour pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "support/fixtures.h"

// A PNG image (4-bit palette) of width x height colour indices 0-15, row by row, with the
// palette's red, green and blue per index. The pixel data is deflated as stored blocks only:
// the file is larger than it could be, but needs no compression library.
bytes png_indexed(const std::vector<std::uint8_t> &indices, int width, int height,
                  const unsigned char (*palette)[3]);

// One PNG chunk: length, type, data and CRC, for hand-made files.
bytes png_chunk(const char *type, const bytes &data);

// A PNG image (8-bit red, green, blue) of width x height pixels, row by row, stored the same way.
bytes png_rgb(const std::vector<std::uint8_t> &rgb, int width, int height);
