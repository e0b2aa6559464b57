/*
 * Fills the store with a test pattern, copies 1,000-cell windows out of it and finds which of them
 * the machine shows. Both sides keep codes and colours row by row, so whole windows compare as
 * byte strings.
 */
#include "support/shown_store.h"

#include "core/store.h"

namespace {

constexpr int window_cells = screen_columns * screen_rows;

}  // namespace

void draw_distinct_store(int cells)
{
    for (int i = 0; i < cells; i++) {
        const int row = i / screen_columns;
        screen[i] = static_cast<unsigned char>((row * 37 + i * 11 + i / 7) & 0xff);
        // Colours run from 1 to 15, and the high bits set here are masked off by store_window:
        // cell 0 is stored as 0xe1 and read back as 1.
        colors[i] = static_cast<unsigned char>(((row * 5 + i) % 15 + 1) | 0xe0);
    }
}

shown_screen store_window(std::size_t first)
{
    shown_screen s;
    for (int i = 0; i < window_cells; i++) {
        s.codes.push_back(screen[first + i]);
        s.colours.push_back(colors[first + i] & 0x0f);
    }
    return s;
}

int shown_window(const c64test::Machine &machine, const std::vector<shown_screen> &candidates)
{
    const bytes codes = machine.peek_range(machine.video_matrix(), window_cells);
    bytes colours;
    for (int row = 0; row < screen_rows; row++)
        for (int column = 0; column < screen_columns; column++)
            colours.push_back(machine.color(row, column));
    // Codes and colours must both match; of equal candidates the first is returned.
    for (std::size_t k = 0; k < candidates.size(); k++)
        if (codes == candidates[k].codes && colours == candidates[k].colours)
            return static_cast<int>(k);
    return -1;
}
