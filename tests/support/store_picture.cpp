/*
 * Draws store cells as colour indices, one byte a pixel, and describes how two such pictures
 * differ. store_picture does the drawing from the store and the font in force at the time of the
 * call, and store_screen is its case of 25 full rows. picture_difference works on the finished
 * pictures alone, grouping pixels by text cell.
 */
#include "support/store_picture.h"

#include <cassert>

#include "core/font.h"
#include "core/store.h"

namespace {

constexpr int cell_pixels = 8;
constexpr int text_columns = picture_width / cell_pixels;
constexpr int text_rows = picture_height / cell_pixels;
constexpr std::size_t charset_bytes = 2048;
constexpr int cells_listed = 12;  // enough to see the pattern of a failure

}  // namespace

std::vector<std::uint8_t> store_picture(std::size_t first, int stride, int rows, int charset,
                                        int background)
{
    // Everything starts as background, so only foreground pixels are drawn below and rows past
    // `rows` need no work.
    std::vector<std::uint8_t> picture(picture_width * picture_height,
                                      static_cast<std::uint8_t>(background & 0x0f));
    const unsigned char *set = font.data() + (charset != 0 ? charset_bytes : 0);
    for (int row = 0; row < rows && row < text_rows; row++)
        for (int column = 0; column < text_columns; column++) {
            // A stride above 40 cuts a window out of a wider picture: with first 0 and stride 80,
            // row 2, column 5 is cell 165.
            const std::size_t cell = first + static_cast<std::size_t>(row) * stride + column;
            assert(cell < store_bytes);
            const unsigned char *glyph = set + screen[cell] * cell_pixels;
            const auto foreground = static_cast<std::uint8_t>(colors[cell] & 0x0f);
            for (int y = 0; y < cell_pixels; y++)
                for (int x = 0; x < cell_pixels; x++)
                    if (glyph[y] & (0x80 >> x))  // bit 7 is the leftmost pixel
                        picture[(row * cell_pixels + y) * picture_width + column * cell_pixels + x] =
                            foreground;
        }
    return picture;
}

std::vector<std::uint8_t> store_screen(std::size_t first, int charset, int background)
{
    return store_picture(first, text_columns, text_rows, charset, background);
}

std::string picture_difference(const std::vector<std::uint8_t> &expected,
                               const std::vector<std::uint8_t> &got)
{
    // The loops below index both pictures by the same position, so unequal sizes must be turned
    // away first.
    if (expected.size() != got.size())
        return "the pictures have " + std::to_string(expected.size()) + " and " +
               std::to_string(got.size()) + " pixels";
    int pixels = 0;
    int cells = 0;
    std::string listed;
    for (int row = 0; row < text_rows; row++)
        for (int column = 0; column < text_columns; column++) {
            int differing = 0;
            for (int y = 0; y < cell_pixels; y++)
                for (int x = 0; x < cell_pixels; x++) {
                    const std::size_t at =
                        (row * cell_pixels + y) * picture_width + column * cell_pixels + x;
                    differing += expected[at] != got[at];
                }
            if (differing == 0)
                continue;
            pixels += differing;
            // `cells` goes up for each differing cell even when the list is full, which is how the
            // return line knows to add the dots from the 13th on.
            if (cells++ < cells_listed)
                listed += " (" + std::to_string(row) + ", " + std::to_string(column) + ")";
        }
    if (pixels == 0)
        return "";
    return std::to_string(pixels) + " pixels differ in " + std::to_string(cells) +
           " cells:" + listed + (cells > cells_listed ? " ..." : "");
}
