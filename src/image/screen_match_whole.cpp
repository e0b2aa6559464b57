// The search for a screen at a whole scale: every scale whose blocks are even, every text area
// the border leaves, each read with the ROM sets (or the font in force) and, when those leave
// cells no glyph draws, with the picture's own font.
#include <vector>

#include "core/palettes.h"
#include "core/store.h"
#include "image/screen_match_choice.h"
#include "image/screen_match_whole.h"

namespace whole_screen {

namespace {

constexpr int max_scale = 8;

}  // namespace

recovered_screen recover_whole_scale(const picture &source, jpeg_source *file)
{
    recovered_screen none;
    if (source.width < text_width || source.height < cell_pixels)
        return none;
    static thread_local nearest_cache cache;
    const int palette = choose_palette(source);
    if (palette < 0)
        return none;
    const jpeg_blocks *jpeg = file != nullptr ? jpeg_source_blocks(*file) : nullptr;
    cache_reset(cache, palettes[palette].rgb);
    for (int scale = max_scale; scale >= 1; scale--) {
        if (source.width % scale != 0 || source.height % scale != 0 ||
            !fits_screen(source.width / scale, source.height / scale))
            continue;
        if (scale > 1 && !blocks_even(source, scale, cache))
            continue;
        pixel_grid grid = make_grid(source, scale, cache);
        const border_runs runs = survey(grid);
        grid.noisy |= jpeg != nullptr;  // a JPEG is lossy, however clean its pixels look
        screen_layout layout;
        layout.palette = palette;
        layout.scale = scale;
        std::vector<text_area> areas;
        if (grid.width == text_width)
            areas.push_back({0, 0, grid.height / cell_pixels});
        else {
            layout.border = runs.colour;
            areas = bordered_areas(grid, runs);
        }
        for (const text_area &area : areas) {
            if (layout.border >= 0 && !border_even(grid, area, layout.border))
                continue;
            layout.left = area.left;
            layout.top = area.top;
            layout.rows = area.rows;
            recovered_screen screen = match_area(source, grid, layout, true, jpeg);
            // cells no ROM glyph draws, and no font given: the picture's own font may draw them
            if ((!screen.is_screen || screen.misfit > 0) && !grid.noisy && fontsize == 0) {
                recovered_screen own = match_unknown_font(grid, layout);
                if (own.is_screen && (!screen.is_screen || own.misfit < screen.misfit))
                    return own;
            }
            if (screen.is_screen)
                return screen;
            keep_likelier(none, screen);
        }
    }
    return none;
}

recovered_screen recover_whole_with_layout(const picture &source, const screen_layout &layout)
{
    recovered_screen none;
    const int scale = layout.scale;
    if (source.width % scale != 0 || source.height % scale != 0 ||
        layout.left + text_width > source.width / scale ||
        layout.top + layout.rows * cell_pixels > source.height / scale)
        return none;
    static thread_local nearest_cache cache;
    cache_reset(cache, palettes[layout.palette].rgb);
    pixel_grid grid = make_grid(source, scale, cache);
    survey(grid);
    recovered_screen screen = match_area(source, grid, layout, false, nullptr);
    screen.is_screen = true;
    return screen;
}

}  // namespace whole_screen
