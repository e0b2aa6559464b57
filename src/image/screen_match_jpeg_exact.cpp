// The exact test: a drawing encoded as the encoder did it and judged by the coefficients the
// file holds, and the search made ready (which DCT made the file, how the resampler made its
// passes).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/screen_match_jpeg_search.h"

namespace jpeg_match {

void draw(canvas_screen &c, int column, int row, int code, int colour)
{
    for (int y = 0; y < cell_pixels; y++) {
        const unsigned byte = c.glyphs->bytes[code][y];
        unsigned char *line = &c.pixels[static_cast<std::size_t>(c.top + row * cell_pixels + y) * c.width +
                                        c.left + column * cell_pixels];
        for (int x = 0; x < cell_pixels; x++)
            line[x] = static_cast<unsigned char>((byte >> (7 - x)) & 1 ? colour : c.background);
    }
}

void measure(jpeg_search &s, const std::vector<block_at> &blocks, drawing &d)
{
    d.mismatch = d.distance = 0;
    const double slack = s.exact ? 0 : s.screen->scale > 0 ? loose_slack : resampled_slack;
    for (const block_at &b : blocks)
        block_error(s, b, d.mismatch, d.distance, slack);
}

double tie_of(const jpeg_search &s)
{
    return s.exact ? exact_tie : loose_tie;
}

// The better of two drawings that the file allows: the one that fits, then the nearer.
bool better(const jpeg_search &s, const drawing &a, const drawing &b)
{
    const double tie = tie_of(s);
    if (a.mismatch < b.mismatch - tie || b.mismatch < a.mismatch - tie)
        return a.mismatch < b.mismatch;
    return a.distance < b.distance;
}

// The better of two drawings of one cell: as better(), except that a cell of one colour (blank,
// or a solid block) wins over a glyph the file allows as well. Such a glyph differs from it
// by a few pixels in a colour as bright as the other (a dot, a notch), which live only in
// chroma, below the quantisation's steps: where the encoder is known both give the file's very
// coefficients, and which lies nearer their values is a matter of rounding; elsewhere the
// plain cell wins when about as near. It is by far the likelier (and stays counted uncertain,
// its rival lying nearer).
bool preferred(const jpeg_search &s, const drawing &a, const drawing &b)
{
    const glyph_set &set = *s.screen->glyphs;
    const auto plain = [&](const drawing &d) { return set.masks[d.code] == 0 || set.masks[d.code] == ~std::uint64_t{0}; };
    if (plain(a) != plain(b) && std::fabs(a.mismatch - b.mismatch) <= tie_of(s) &&
        (s.exact || std::fabs(a.distance - b.distance) < tie_distance))
        return plain(a);
    return better(s, a, b);
}

// How near the nearest rival of the best drawing comes: the distance by which the nearest of
// the drawings that miss the file by at most `tie` more lies behind it (the same glyph in
// another colour scaled down: where the colours are subsampled, a colour as bright as its
// rival differs only in them, and needs a wider margin).
double rival_margin(const std::vector<drawing> &tried, const drawing &best, double tie)
{
    double margin = 1e30;
    for (const drawing &d : tried)
        if ((d.code != best.code || d.colour != best.colour) && d.mismatch <= best.mismatch + tie) {
            const double apart = d.distance - best.distance;
            margin = std::min(margin, d.code == best.code ? apart * tie_distance / colour_tie_distance : apart);
        }
    return margin;
}

// A cell is certain when its drawing fits (exactly, where the encoder is known) and no rival
// lies about as near.
cell_verdict verdict_of(const jpeg_search &s, const drawing &best, double margin, std::size_t blocks)
{
    // the rounding a drawing is off by adds up over the blocks a cell reaches
    if (best.mismatch > fit_mismatch * std::max<double>(1, static_cast<double>(blocks) / fit_blocks))
        return cell_verdict::misfit;
    if ((s.exact && best.mismatch > exact_tie) || margin < tie_distance)
        return cell_verdict::uncertain;
    return cell_verdict::certain;
}

void use_method(jpeg_search &s, dct_method method)
{
    s.method = method;
    for (std::size_t k = 0; k < s.file->components.size(); k++)
        s.divisors[k] = make_divisors(method, s.file->components[k].quant);
}

// Which DCT made the file: the one under which the canvas as it stands gives the most blocks
// exactly (a block the canvas draws wrong seldom matches under any). Sets s.exact by the
// share of blocks it gives exactly.
dct_method choose_method(jpeg_search &s)
{
    long long most = -1, blocks = 0;
    dct_method chosen = dct_method::accurate;
    for (int m = 0; m < dct_method_count; m++) {
        use_method(s, static_cast<dct_method>(m));
        long long exact = 0;
        for (int k = 0; k < static_cast<int>(s.file->components.size()); k++) {
            const jpeg_component &c = s.file->components[static_cast<std::size_t>(k)];
            for (int y = 0; y < c.height_blocks; y++)
                for (int x = 0; x < c.width_blocks; x++) {
                    double mismatch = 0, distance = 0;
                    block_error(s, {k, x, y}, mismatch, distance);
                    exact += mismatch == 0;
                    blocks += m == 0;
                }
        }
        if (exact > most) {
            most = exact;
            chosen = static_cast<dct_method>(m);
        }
    }
    s.exact = s.screen->scale > 0 && most >= exact_blocks * static_cast<double>(blocks);
    return chosen;
}

// How the resampler made its passes: the way whose clipping and rounding the file shows. Leaves
// the picture drawn that way.
void choose_passes(jpeg_search &s)
{
    const jpeg_blocks &file = *s.file;
    double least = -1;
    int chosen = 0;
    for (int way = 0; way < 3; way++) {
        s.down_first = way == 1;
        s.round_between = way == 2;
        synthesize(s, 0, 0, file.width, file.height);
        double mismatch = 0, distance = 0;
        for (int k = 0; k < static_cast<int>(file.components.size()); k++)
            for (int y = 0; y < file.components[static_cast<std::size_t>(k)].height_blocks; y++)
                for (int x = 0; x < file.components[static_cast<std::size_t>(k)].width_blocks; x++)
                    block_error(s, {k, x, y}, mismatch, distance, resampled_slack);
        if (least < 0 || mismatch < least) {
            least = mismatch;
            chosen = way;
        }
    }
    s.down_first = chosen == 1;
    s.round_between = chosen == 2;
    synthesize(s, 0, 0, file.width, file.height);
}

// The search over the file and the canvas, nothing drawn yet; false when they do not fit.
bool prepare_search(jpeg_search &s, const jpeg_blocks &file, canvas_screen &screen)
{
    s.file = &file;
    s.screen = &screen;
    if ((screen.scale == 0) != (screen.across != nullptr && screen.down != nullptr) ||
        file.width != picture_width(s) || file.height != picture_height(s) || file.components.empty() ||
        file.components.size() > 3)
        return false;
    s.colours = colours_of(file, screen.rgb);
    std::size_t base = 0;
    for (std::size_t k = 0; k < file.components.size(); k++) {
        const jpeg_component &c = file.components[k];
        if (c.h < 1 || c.v < 1 || file.max_h % c.h != 0 || file.max_v % c.v != 0 ||
            static_cast<long long>(c.width_blocks) * 8 * (file.max_h / c.h) < file.width ||
            static_cast<long long>(c.height_blocks) * 8 * (file.max_v / c.v) < file.height)
            return false;
        s.sub_x[k] = file.max_h / c.h;
        s.sub_y[k] = file.max_v / c.v;
        s.block_base[k] = base;
        base += static_cast<std::size_t>(c.width_blocks) * c.height_blocks;
    }
    s.changed.assign(base, 0);
    for (int u = 0; u < 8; u++)
        for (int x = 0; x < 8; x++)
            s.basis[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16);
    use_method(s, dct_method::accurate);
    if (screen.scale == 0)
        s.synth.resize(static_cast<std::size_t>(file.width) * file.height * 3);
    return true;
}

bool start_search(jpeg_search &s, const jpeg_blocks &file, canvas_screen &screen)
{
    if (!prepare_search(s, file, screen))
        return false;
    if (screen.scale == 0)
        choose_passes(s);
    use_method(s, choose_method(s));
    return true;
}

}  // namespace jpeg_match
