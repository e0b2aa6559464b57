#include "image/fit_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/font.h"

namespace {

constexpr int set_codes = 256;
constexpr unsigned char space_code = 32;

std::uint64_t key_of(const glyph_rows &rows)
{
    std::uint64_t key = 0;
    for (unsigned char row : rows)
        key = key << 8 | row;
    return key;
}

// Where the ROM keeps blocks, lines and dither patterns: the space, and from code 64 (upper
// case/graphics set) or 96 (lower/upper case set) on, in both halves.
bool graphic_position(int set, int code)
{
    const int plain = code & 0x7f;
    return plain == space_code || (set == 0 ? plain >= 64 : plain >= 96);
}

// The glyphs the ROM draws as letters, digits and punctuation and nowhere as graphics, sorted.
const std::vector<std::uint64_t> &letter_glyphs()
{
    static const std::vector<std::uint64_t> letters = [] {
        std::vector<std::uint64_t> text, graphics;
        for (int set = 0; set < 2; set++)
            for (int code = 0; code < set_codes; code++)
                (graphic_position(set, code) ? graphics : text)
                    .push_back(key_of(glyph_at(chargen.data(), set, code)));
        std::sort(graphics.begin(), graphics.end());
        std::vector<std::uint64_t> only_text;
        for (std::uint64_t key : text)
            if (!std::binary_search(graphics.begin(), graphics.end(), key))
                only_text.push_back(key);
        std::sort(only_text.begin(), only_text.end());
        return only_text;
    }();
    return letters;
}

// The spread (standard deviation) of the eye's blur of lightness at the distance a screen is
// seen from, in pixels: that of the main lobe of Zhang and Wandell's filter at 40 samples per
// degree.
constexpr double blur_spread = 1.4;

void add_detail(glyph_shapes &glyphs, const glyph_rows &rows)
{
    std::array<float, glyph_area> detail;
    float energy;
    detail_of(rows, detail, energy);
    glyphs.detail.push_back(detail);
    glyphs.detail_energy.push_back(energy);
}

}  // namespace

void detail_of(const glyph_rows &rows, std::array<float, glyph_area> &detail, float &energy)
{
    const cell_blur &blur = detail_blur();
    float pixels[glyph_side][glyph_side], across[glyph_side][glyph_side];
    for (int y = 0; y < glyph_side; y++)
        for (int x = 0; x < glyph_side; x++)
            pixels[y][x] = static_cast<float>(rows[static_cast<std::size_t>(y)] >> (7 - x) & 1);
    for (int y = 0; y < glyph_side; y++)
        for (int x = 0; x < glyph_side; x++) {
            float sum = 0;
            for (int j = 0; j < glyph_side; j++)
                sum += blur.weight[x][j] * pixels[y][j];
            across[y][x] = sum;
        }
    float mean = 0;
    for (int y = 0; y < glyph_side; y++)
        for (int x = 0; x < glyph_side; x++) {
            float sum = 0;
            for (int j = 0; j < glyph_side; j++)
                sum += blur.weight[y][j] * across[j][x];
            detail[static_cast<std::size_t>(y * glyph_side + x)] = sum;
            mean += sum;
        }
    mean /= glyph_area;
    energy = 0;
    for (float &value : detail) {
        value -= mean;
        energy += value * value;
    }
}

glyph_rows glyph_at(const unsigned char *font, int set, int code)
{
    glyph_rows rows{};
    for (int y = 0; y < glyph_side; y++)
        rows[static_cast<std::size_t>(y)] =
            font[static_cast<std::size_t>(set) * font_set_bytes +
                 static_cast<std::size_t>(code) * glyph_side + static_cast<std::size_t>(y)];
    return rows;
}

int glyph_coverage(const glyph_rows &rows)
{
    int n = 0;
    for (unsigned char row : rows)
        n += __builtin_popcount(row);
    return n;
}

const cell_blur &detail_blur()
{
    static const cell_blur blur = [] {
        // The cell wraps around, so that a pattern that tiles (a checkerboard, a line across)
        // blurs the same at the cell's edges as inside.
        cell_blur b{};
        for (int i = 0; i < glyph_side; i++) {
            double sum = 0, weights[glyph_side] = {};
            for (int d = -3 * glyph_side; d <= 3 * glyph_side; d++) {
                const double w = std::exp(-d * d / (2 * blur_spread * blur_spread));
                weights[((i + d) % glyph_side + glyph_side) % glyph_side] += w;
                sum += w;
            }
            for (int j = 0; j < glyph_side; j++)
                b.weight[i][j] = static_cast<float>(weights[j] / sum);
        }
        return b;
    }();
    return blur;
}

glyph_shapes shapes_of(const unsigned char *font, int sets, bool graphics_only)
{
    glyph_shapes glyphs;
    glyphs.sets = sets;
    const std::vector<std::uint64_t> &letters = letter_glyphs();
    // shape keys, sorted, each with its index: a shape and its complement are found by key
    std::vector<std::pair<std::uint64_t, int>> known;
    for (int set = 0; set < sets; set++) {
        std::vector<std::uint64_t> drawn;  // the glyphs of this set met so far, sorted
        int blank = -1;
        for (int code = 0; code < set_codes; code++) {
            const glyph_rows rows = glyph_at(font, set, code);
            const std::uint64_t key = key_of(rows);
            const auto place = std::lower_bound(drawn.begin(), drawn.end(), key);
            if (place != drawn.end() && *place == key)
                continue;  // a lower code draws the same pixels and wins the tie
            drawn.insert(place, key);
            if (key == 0 && blank < 0)
                blank = code;
            if (graphics_only && key != 0 &&
                std::binary_search(letters.begin(), letters.end(), key))
                continue;
            code_entry entry{code, -1, false};
            const std::uint64_t inverse = ~key;
            for (const std::uint64_t want : {key, inverse}) {
                const auto found = std::lower_bound(
                    known.begin(), known.end(), std::make_pair(want, -1));
                if (entry.shape < 0 && found != known.end() && found->first == want)
                    entry = {code, found->second, want != key};
            }
            if (entry.shape < 0) {
                entry.shape = static_cast<int>(glyphs.shapes.size());
                glyphs.shapes.push_back(rows);
                add_detail(glyphs, rows);
                known.insert(std::lower_bound(known.begin(), known.end(),
                                              std::make_pair(key, -1)),
                             {key, entry.shape});
            }
            glyphs.codes[set].push_back(entry);
        }
        if (blank < 0) {
            // No glyph of the set is blank: a space drawn in the background colour is one.
            glyphs.blank_by_colour[set] = true;
            blank = space_code;
        }
        glyphs.blank_code[set] = blank;
        if (glyphs.blank_shape < 0) {
            for (const auto &[key, shape] : known)
                if (key == 0 || key == ~std::uint64_t{0}) {
                    glyphs.blank_shape = shape;
                    glyphs.blank_inverse = key != 0;
                }
            if (glyphs.blank_shape < 0) {
                glyphs.blank_shape = static_cast<int>(glyphs.shapes.size());
                glyphs.shapes.push_back(glyph_rows{});
                add_detail(glyphs, glyph_rows{});
                known.insert(known.begin(), {0, glyphs.blank_shape});
            }
        }
        if (glyphs.blank_by_colour[set]) {
            std::vector<code_entry> &codes = glyphs.codes[set];
            const auto place = std::find_if(codes.begin(), codes.end(), [&](const code_entry &e) {
                return e.code > blank;
            });
            codes.insert(place, {blank, glyphs.blank_shape, glyphs.blank_inverse});
        }
    }
    return glyphs;
}
