// What a C64 text screen shows for cells of the screen store, drawn with the font in force
// (glyphor's own character generator table until a font is loaded): the reference that the
// test machine's rendered picture is compared with, pixel by pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int picture_width = 320;   // pixels of the C64's display window, without the border
constexpr int picture_height = 200;

// 320 x 200 colour indices, row by row. Text rows 0 .. rows - 1 (at most 25) show each cell's
// glyph from character set `charset` (0 upper case, 1 lower case) in the cell's colour (low four
// bits) on `background`; the rows below show only the background. Cell (r, c) is taken from
// screen and colors at index first + r * stride + c, which must lie inside the store.
std::vector<std::uint8_t> store_picture(std::size_t first, int stride, int rows, int charset,
                                        int background);

// The 25 rows of 40 cells that start at cell `first`, as a 40-column text screen shows them.
std::vector<std::uint8_t> store_screen(std::size_t first, int charset, int background);

// Empty when both pictures are equal; otherwise how many pixels differ and in which text
// cells (row, column), for a failure message.
std::string picture_difference(const std::vector<std::uint8_t> &expected,
                               const std::vector<std::uint8_t> &got);
