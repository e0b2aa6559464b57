// The reader of screenshots at a whole scale (each C64 pixel a square block of picture
// pixels, as emulators save them): the picture seen as C64 pixels (screen_match_grid.cpp), the
// layout found in it (screen_match_layout.cpp), the cells read (screen_match_cells.cpp) and
// the whole search (screen_match_whole.cpp). Internal to image.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/decode.h"
#include "image/picture.h"
#include "image/screen_glyphs.h"
#include "image/screen_match.h"

namespace whole_screen {

constexpr int cell_pixels = 8;
constexpr int text_columns = 40;
constexpr int text_width = text_columns * cell_pixels;  // 320 C64 pixels
constexpr int pixel_tolerance = 32 * 32; // squared RGB distance within which a pixel shows a colour

using palette_rgb = const unsigned char (*)[3];

int distance(const unsigned char *a, const unsigned char *b);

// Nearest palette colour of recently seen pixel values: pictures of screens hold few colours,
// most of them in runs, so the latest answer is kept apart as well.
struct nearest_cache {
    static constexpr int slots = 1024;
    palette_rgb rgb = nullptr;
    std::uint32_t keys[slots];
    unsigned char index[slots];
    int dist[slots];
    std::uint32_t last_key = 0;
    int last_index = 0, last_dist = 0;
};

void cache_reset(nearest_cache &cache, palette_rgb rgb);
void nearest(nearest_cache &cache, const unsigned char *pixel, int &index, int &dist);

// The picture at one pixel per C64 pixel: each pixel's nearest palette colour and how far it
// is from it. A band of rows is held at a time (all of them for pictures of ordinary height),
// so that a screen thousands of rows tall needs no more than grid_bytes beside the picture;
// every pass over a tall grid maps its pixels again.
struct pixel_grid {
    const picture *source = nullptr;
    const screen_font *font = nullptr;  // the glyphs cells are matched against
    int scale = 1;
    nearest_cache *cache = nullptr;
    int width = 0;
    int height = 0;
    int capacity = 0;             // rows held at most, at least a text row's
    int first = 0, count = 0;     // the rows held
    long long unclean = 0;        // pixels mapped so far that lie farther than clean_distance
    bool noisy = false;           // set by survey()
    std::vector<unsigned char> index;
    std::vector<int> dist;
};

// The mean of the scale x scale block that shows C64 pixel (x, y).
void c64_pixel(const picture &source, int scale, int x, int y, unsigned char *rgb);

// A grid of the picture at `scale` with no rows held yet.
pixel_grid make_grid(const picture &source, int scale, nearest_cache &cache);

// Makes rows first ... first + rows - 1 (rows <= capacity) held, mapping them when they are not.
void hold_rows(pixel_grid &grid, int first, int rows);

const unsigned char *index_row(const pixel_grid &grid, int y);
const int *dist_row(const pixel_grid &grid, int y);

// Calls visit(y) for rows first ... first + rows - 1, each held when it is visited.
template <typename Visit>
void for_rows(pixel_grid &grid, int first, int rows, Visit visit)
{
    for (int band = first; band < first + rows; band += grid.capacity) {
        const int count = std::min(grid.capacity, first + rows - band);
        hold_rows(grid, band, count);
        for (int y = band; y < band + count; y++)
            visit(y);
    }
}

// How far the colour of the top left pixel reaches in from each side of the grid: the rows
// above and below, the columns left and right that show nothing else. top is the height when
// every pixel shows it.
struct border_runs {
    int colour, top, bottom, left, right;
};

// Maps the whole grid once: whether the picture is noisy, and its border runs.
border_runs survey(pixel_grid &grid);

// The palette whose own colours (all but black and white, which every palette shares) the
// picture's pixels show most nearly, judged on a sample of them; -1 when too few pixels lie
// near any of its colours. A JPEG at its own size smears the colours of busy screens, so the
// nearer a pixel the more it counts, and half the pixels near the palette will do.
int choose_palette(const picture &source);

// Whether the picture is made of scale x scale blocks of one colour each, bar some noise.
bool blocks_even(const picture &source, int scale, nearest_cache &cache);

struct text_area {
    int left, top, rows;
};

// Whether everything outside the area shows the border colour, bar some noise. In a noisy
// picture the border next to the text is left out: a JPEG smears the text's colours over the
// blocks it shares with the border (16 picture pixels at most).
bool border_even(pixel_grid &grid, const text_area &area, int border);

// Where the text area of a bordered picture may lie, most likely first: the emulator's
// geometry, an even border all round, and the area the border leaves free. Whether the
// border around one is even is left to the caller, who stops at the first that shows a screen.
std::vector<text_area> bordered_areas(const pixel_grid &grid, const border_runs &runs);

// Whether a picture of width x height C64 pixels can show a text screen: the text area alone,
// or with a border around it.
bool fits_screen(int width, int height);

// Recovers the area with the background and set that show the most cells exactly (or with
// the layout's own when `choose` is false); a noisy JPEG's cells are then decided again by the
// file's coefficients.
recovered_screen match_area(const picture &source, pixel_grid &grid, screen_layout layout, bool choose,
                            const jpeg_blocks *jpeg);

// The area read without the font (with none loaded and no ROM set drawing it): each cell's
// pixels against the background are its glyph (see font_from_cells). For clean pictures alone:
// noise would make a glyph of every smear. The background is the commonest colour under which
// the most cells show one colour.
recovered_screen match_unknown_font(pixel_grid &grid, screen_layout layout);

// Whole scales first: they are the common case, and the fastest to find.
recovered_screen recover_whole_scale(const picture &source, jpeg_source *file);

// A later frame of an animation at a whole scale, read with the first frame's layout.
recovered_screen recover_whole_with_layout(const picture &source, const screen_layout &layout);

}  // namespace whole_screen
