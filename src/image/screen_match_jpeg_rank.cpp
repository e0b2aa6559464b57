// The ranking: a block's coefficients are linear in a cell's drawing, so with the cell's
// glyphs transformed once per place in the MCU, every glyph in every colour is ranked by a few
// sums against the file's coefficients.
#include <algorithm>
#include <vector>

#include "image/screen_match_jpeg_search.h"

namespace jpeg_match {

namespace {

// The transform of a block's 64 values (row by row) in steps of the file's quantisation:
// what a float drawing of the block would quantise near.
void float_transform(const jpeg_search &s, const block_at &b, const double *values, double *out)
{
    const unsigned short *quant = s.file->components[static_cast<std::size_t>(b.component)].quant;
    double rows[8][8];
    for (int y = 0; y < 8; y++)
        for (int u = 0; u < 8; u++) {
            double sum = 0;
            for (int x = 0; x < 8; x++)
                sum += s.basis[u][x] * values[y * 8 + x];
            rows[y][u] = sum;
        }
    for (int v = 0; v < 8; v++)
        for (int u = 0; u < 8; u++) {
            double sum = 0;
            for (int y = 0; y < 8; y++)
                sum += s.basis[v][y] * rows[y][u];
            out[v * 8 + u] = sum / quant[v * 8 + u];
        }
}

int mcu_width(const jpeg_search &s)
{
    return 8 * s.file->max_h;
}

int mcu_height(const jpeg_search &s)
{
    return 8 * s.file->max_v;
}

// The blocks relative to the MCU of the cell at (x0, y0).
std::vector<block_at> relative_blocks(const jpeg_search &s, const std::vector<block_at> &absolute, int x0, int y0)
{
    std::vector<block_at> relative;
    const int mx = x0 - x0 % mcu_width(s), my = y0 - y0 % mcu_height(s);
    for (const block_at &b : absolute) {
        const int k = b.component;
        relative.push_back({k, b.x - mx / (8 * s.sub_x[k]), b.y - my / (8 * s.sub_y[k])});
    }
    return relative;
}

}  // namespace

bool same_blocks(const std::vector<block_at> &a, const std::vector<block_at> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const block_at &p, const block_at &q) {
               return p.component == q.component && p.x == q.x && p.y == q.y;
           });
}

namespace {

// The 64 values of block b (row by row), each the average of `value` over the picture pixels
// its sample covers.
template <typename pixel_value>
void average_samples(const jpeg_search &s, const block_at &b, double *samples, pixel_value value)
{
    const int sx = s.sub_x[b.component], sy = s.sub_y[b.component];
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            double sum = 0;
            for (int dy = 0; dy < sy; dy++)
                for (int dx = 0; dx < sx; dx++)
                    sum += value((b.x * 8 + x) * sx + dx, sample_row(s, b, y) * sy + dy);
            samples[y * 8 + x] = sum / (sx * sy);
        }
}

placement make_placement(const jpeg_search &s, const std::vector<block_at> &absolute, int x0, int y0)
{
    placement p;
    const canvas_screen &c = *s.screen;
    const int size = cell_pixels * c.scale;
    p.x = x0 % mcu_width(s);
    p.y = y0 % mcu_height(s);
    p.blocks = relative_blocks(s, absolute, x0, y0);
    const glyph_set &set = *c.glyphs;
    p.parts.resize(set.shapes.size() * absolute.size() * 64);
    float *out = p.parts.data();
    for (int code : set.shapes)
        for (const block_at &b : absolute) {
            double samples[64];
            average_samples(s, b, samples, [&](int px, int py) {
                px -= x0, py -= y0;
                if (px < 0 || py < 0 || px >= size || py >= size)
                    return 0.0;
                return static_cast<double>((set.bytes[code][py / c.scale] >> (7 - px / c.scale)) & 1);
            });
            double part[64];
            float_transform(s, b, samples, part);
            std::copy(part, part + 64, out);
            out += 64;
        }
    for (std::size_t g = 0; g < set.shapes.size(); g++) {
        double norm[3] = {0, 0, 0};
        for (std::size_t i = 0; i < absolute.size(); i++)
            for (int k = 0; k < 64; k++) {
                const double v = p.parts[(g * absolute.size() + i) * 64 + static_cast<std::size_t>(k)];
                norm[absolute[i].component] += v * v;
            }
        p.norms.insert(p.norms.end(), norm, norm + 3);
    }
    return p;
}

}  // namespace

const placement &placement_of(const jpeg_search &s, std::vector<placement> &known,
                              const std::vector<block_at> &blocks, int x0, int y0)
{
    const std::vector<block_at> relative = relative_blocks(s, blocks, x0, y0);
    for (const placement &p : known)
        if (p.x == x0 % mcu_width(s) && p.y == y0 % mcu_height(s) && same_blocks(p.blocks, relative))
            return p;
    known.push_back(make_placement(s, blocks, x0, y0));
    return known.back();
}

void add_drawing(std::vector<drawing> &list, int code, int colour)
{
    for (const drawing &d : list)
        if (d.code == code && d.colour == colour)
            return;
    list.push_back({code, colour});
}

// The drawings the file's terms rank best for the cell at picture pixel (x0, y0), against the
// rest of its blocks as the canvas draws them.
// Returns how far the best ranks ahead of the blank cell.
double rank_drawings(const jpeg_search &s, const placement &p, const std::vector<block_at> &blocks, int x0,
                     int y0, std::vector<drawing> &out)
{
    const canvas_screen &c = *s.screen;
    const int size = cell_pixels * c.scale;
    const int components = static_cast<int>(s.file->components.size());
    // the rest: the cell's pixels in the background
    std::vector<float> residuals(blocks.size() * 64);
    double rest[3] = {0, 0, 0};
    for (std::size_t i = 0; i < blocks.size(); i++) {
        const block_at &b = blocks[i];
        double samples[64];
        average_samples(s, b, samples, [&](int px, int py) {
            const bool inside = px >= x0 && py >= y0 && px < x0 + size && py < y0 + size;
            return s.colours.exact[inside ? c.background : colour_at(s, px, py)][b.component];
        });
        for (double &v : samples)
            v -= 128;
        double transformed[64];
        float_transform(s, b, samples, transformed);
        const short *want = file_block(s, b);
        float *r = &residuals[i * 64];
        for (int k = 0; k < 64; k++) {
            r[k] = static_cast<float>(transformed[k] - want[k]);
            rest[b.component] += r[k] * r[k];
        }
    }
    const glyph_set &set = *c.glyphs;
    double lift[16][3];
    for (int f = 0; f < 16; f++)
        for (int k = 0; k < 3; k++)
            lift[f][k] = s.colours.exact[f][k] - s.colours.exact[c.background][k];
    const double blank = rest[0] + rest[1] + rest[2];
    std::vector<drawing> best;  // sorted, at most `ranked`
    const auto offer = [&](int code, int colour, double rank) {
        if (static_cast<int>(best.size()) == ranked && rank >= best.back().rank)
            return;
        drawing d{code, colour};
        d.rank = rank;
        best.insert(std::upper_bound(best.begin(), best.end(), d,
                                     [](const drawing &a, const drawing &b) { return a.rank < b.rank; }),
                    d);
        if (static_cast<int>(best.size()) > ranked)
            best.pop_back();
    };
    offer(blank_code_of(set), c.background, blank);
    const float *part = p.parts.data();
    const double *norms = p.norms.data();
    for (int code : set.shapes) {
        double dot[3] = {0, 0, 0};
        for (std::size_t i = 0; i < blocks.size(); i++, part += 64) {
            const float *r = &residuals[i * 64];
            float d[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // eight sums side by side, for the vector unit
            for (int k = 0; k < 64; k += 8)
                for (int j = 0; j < 8; j++)
                    d[j] += r[k + j] * part[k + j];
            dot[blocks[i].component] += ((d[0] + d[1]) + (d[2] + d[3])) + ((d[4] + d[5]) + (d[6] + d[7]));
        }
        const double *norm = norms;
        norms += 3;
        for (int f = 0; f < 16; f++) {
            if (f == c.background)
                continue;
            double rank = blank;
            for (int k = 0; k < components; k++)
                rank += 2 * lift[f][k] * dot[k] + lift[f][k] * lift[f][k] * norm[k];
            offer(code, f, rank);
        }
    }
    for (const drawing &d : best)
        add_drawing(out, d.code, d.colour);
    return blank - best.front().rank;
}

}  // namespace jpeg_match
