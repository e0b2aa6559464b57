/*
 * Fills the global screen and colors arrays with test pictures, either drawn from strings or made
 * at random. Random choices come from the caller's generator, which each random call advances. An
 * animation is built in order: its first frame has to be in the store before random_changes
 * derives the next one from it. Indices are not checked, so the store must be allocated and large
 * enough for the rows written.
 */
#include "support/seq_pictures.h"

#include "core/store.h"

namespace {

constexpr unsigned char quote_code = 34;
constexpr unsigned char space_code = 32;

// A cell of the kinds that make the encoder work: blanks, quotes, reversed cells, the codes
// that print as spaces, any other glyph.
unsigned char random_code(std::mt19937 &rng)
{
    // The limits are cumulative: 25% blanks, 8% quotes, 4% code 96 or 224, 5% code 160, and the
    // remaining 58% any code, those kinds included.
    const int kind = static_cast<int>(rng() % 100);
    if (kind < 25)
        return space_code;
    if (kind < 33)
        return static_cast<unsigned char>(rng() % 4 == 0 ? quote_code | 0x80 : quote_code);
    if (kind < 37)
        return rng() % 2 ? 96 : 224;
    if (kind < 42)
        return 160;
    return static_cast<unsigned char>(rng() % 256);
}

}  // namespace

void put_cell(long long index, unsigned char code, int colour)
{
    screen[index] = code;
    colors[index] = static_cast<unsigned char>(colour);
}

void draw(const std::vector<std::string> &rows, int colour, long long first_row)
{
    for (std::size_t r = 0; r < rows.size(); r++)
        for (int x = 0; x < screen_columns; x++) {
            // Short strings are padded with blanks to 40 cells and longer ones are cut there.
            const char ch = x < static_cast<int>(rows[r].size()) ? rows[r][x] : ' ';
            unsigned char code = static_cast<unsigned char>(ch);
            // 'C' becomes 3 and 'c' becomes 0x83; digits and common punctuation keep their ASCII
            // values, which are also their screen codes.
            if (ch >= 'A' && ch <= 'Z')
                code = static_cast<unsigned char>(ch - 'A' + 1);
            else if (ch >= 'a' && ch <= 'z')
                code = static_cast<unsigned char>(0x80 | (ch - 'a' + 1));
            put_cell((first_row + static_cast<long long>(r)) * screen_columns + x, code, colour);
        }
}

void random_rows(std::mt19937 &rng, long long first_row, int rows)
{
    // Kept across cells and rows, so runs of one colour can continue over a line end.
    int colour = static_cast<int>(rng() % 16);
    for (int r = 0; r < rows; r++) {
        const int shape = static_cast<int>(rng() % 10);
        // One row in ten is empty and three are full; the others get 0 to 40 cells before the
        // blank tail.
        const int length = shape == 0 ? 0 : shape < 4 ? screen_columns
                                                      : static_cast<int>(rng() % (screen_columns + 1));
        for (int x = 0; x < screen_columns; x++) {
            if (rng() % 3 == 0)
                colour = static_cast<int>(rng() % 16);
            put_cell((first_row + r) * screen_columns + x, x < length ? random_code(rng) : space_code,
                     colour);
        }
    }
}

void random_changes(std::mt19937 &rng, int frame)
{
    const long long frame_cells = static_cast<long long>(inheight) * screen_columns;
    // `frame` must be at least 1, since the copy reads the frame before. With 25 rows, frame 2
    // starts at cell 2000 and copies cells 1000 to 1999.
    const long long first = frame * frame_cells;
    for (long long i = 0; i < frame_cells; i++) {
        screen[first + i] = screen[first - frame_cells + i];
        colors[first + i] = colors[first - frame_cells + i];
    }
    // 0 to 39 changes, which may hit one cell twice, so a frame can also equal its predecessor.
    const int changes = static_cast<int>(rng() % 40);
    for (int i = 0; i < changes; i++) {
        const int row = static_cast<int>(rng() % inheight);
        const int column = rng() % 3 == 0 ? screen_columns - 1 - static_cast<int>(rng() % 2)
                                          : static_cast<int>(rng() % screen_columns);
        put_cell(first + row * screen_columns + column, random_code(rng), static_cast<int>(rng() % 16));
    }
}
