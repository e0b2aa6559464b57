// The fitter of one geometry and resampling: the Gram matrices of every row and kind of
// column of cells, every pair of glyph row bytes through them, and the estimate of the source
// picture through the horizontal weights, kept as cells are drawn into it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "image/screen_match_model.h"

namespace resized_screen {

namespace {

// Counted in floats, three a picture pixel for each source row: 25,165,824 of them. Above this the
// rows stay empty and residual_of sums the weights itself from the image.
constexpr std::size_t most_across_values = 24u << 20;  // of fitter::across_rows

// Entry g[i][j] sums, over the picture pixels the cell reaches, the weight of source pixel i times
// that of source pixel j. Where the cell reaches no picture pixel the loop does not run and
// everything stays zero.
cell_gram gram_of(const axis_map &axis, int first)
{
    cell_gram gram{};
    int low, high;
    reach_of(axis, first, cell_pixels, low, high);
    for (int p = low; p <= high; p++) {
        double w[cell_pixels];
        for (int i = 0; i < cell_pixels; i++)
            w[i] = axis.weight(p, first + i);
        for (int i = 0; i < cell_pixels; i++)
            for (int j = 0; j < cell_pixels; j++)
                gram.g[i][j] += w[i] * w[j];
    }
    // The band is the widest offset |i - j| with a non-zero entry. terms_of looks no further than
    // this from the diagonal, so a band too narrow would drop part of a glyph's q.
    for (int i = 0; i < cell_pixels; i++) {
        for (int j = 0; j < cell_pixels; j++) {
            gram.ones[i] += gram.g[i][j];
            if (gram.g[i][j] != 0)
                gram.band = std::max(gram.band, std::abs(i - j));
        }
        gram.total += gram.ones[i];
    }
    return gram;
}

// Only g is compared, as the other fields are derived from it. The tolerance lets columns at the
// same phase match despite rounding in their weights.
bool same_gram(const cell_gram &a, const cell_gram &b)
{
    for (int i = 0; i < cell_pixels; i++)
        for (int j = 0; j < cell_pixels; j++)
            if (std::fabs(a.g[i][j] - b.g[i][j]) > 1e-9)
                return false;
    return true;
}

// For row bytes a and b, by their index in row_bytes, pairs[a * n + b] is the sum of g over a's
// set pixels times b's, and singles[a] the same against a full row. Byte 0x18 sets pixels 3 and 4,
// so its single is ones[3] + ones[4].
column_pairs pairs_of(const cell_gram &g, const glyph_set &glyphs)
{
    const std::size_t n = glyphs.row_bytes.size();
    column_pairs out;
    out.pairs.resize(n * n);
    out.singles.resize(n);
    for (std::size_t a = 0; a < n; a++) {
        double through[cell_pixels] = {};
        for (int i = 0; i < cell_pixels; i++)
            if ((glyphs.row_bytes[a] >> (7 - i)) & 1) {
                out.singles[a] += g.ones[i];
                for (int j = 0; j < cell_pixels; j++)
                    through[j] += g.g[i][j];
            }
        // With a's pixels already summed into `through`, each b costs its nibble sums instead of a
        // walk over its eight bits.
        const nibble_sums sums = nibbles_of(through);
        for (std::size_t b = 0; b < n; b++)
            out.pairs[a * n + b] = sums.of(glyphs.row_bytes[b]);
    }
    return out;
}

// Source row y of the estimate through the horizontal weights of picture columns
// [x0, x1), into fit.across_rows.
void pass_across(fitter &fit, int y, int x0, int x1)
{
    // The sums are made afresh from the image, not adjusted by differences, so repeated drawing
    // builds up no rounding error.
    const axis_map &ax = fit.across;
    const unsigned char *line = &fit.image[static_cast<std::size_t>(y) * fit.shape.width];
    float *out = &fit.across_rows[(static_cast<std::size_t>(y) * fit.source->width + x0) * 3];
    for (int px = x0; px < x1; px++, out += 3) {
        double sum[3] = {0, 0, 0};
        const double *w = &ax.weights[ax.at[px]];
        for (int i = 0; i < ax.count[px]; i++) {
            const double *c = fit.rgb[line[ax.first[px] + i]];
            for (int k = 0; k < 3; k++)
                sum[k] += w[i] * c[k];
        }
        for (int k = 0; k < 3; k++)
            out[k] = static_cast<float>(sum[k]);
    }
}

}  // namespace

void make_fitter(fitter &fit, const picture &source, const geometry &shape, const picture_colours &colours,
                 int kernel_index, const std::vector<unsigned char> &estimate, double noise)
{
    // The fitter keeps pointers to the picture and the font, so both must outlive its use; the
    // colours and the estimate are copied.
    fit.source = &source;
    fit.tolerance = std::max(fit_tolerance, noise);
    fit.font = &screen_font_in_force();
    fit.shape = shape;
    fit.palette = colours.palette;
    fit.kernel_index = kernel_index;
    std::memcpy(fit.rgb, colours.rgb, sizeof fit.rgb);
    fit.across = make_axis(shape.width, source.width, kernel_index);
    fit.down = make_axis(shape.height, source.height, kernel_index);
    // cells whose pixels share picture pixels: as far as a picture pixel's weights spread
    int span = 1;
    for (const axis_map *axis : {&fit.across, &fit.down})
        for (int count : axis->count)
            span = std::max(span, count);
    // Half the span plus one pixel, rounded up to whole cells: a span of 4 gives 3 pixels and a
    // reach of 1, a span of 16 gives 9 pixels and a reach of 2.
    fit.reach = (span / 2 + 1 + cell_pixels - 1) / cell_pixels;
    fit.row_grams.clear();
    for (int r = 0; r < shape.rows; r++)
        fit.row_grams.push_back(gram_of(fit.down, shape.top + r * cell_pixels));
    fit.column_grams.clear();
    fit.column_kind.clear();
    for (int set = 0; set < 2; set++)
        fit.pairs[set].clear();
    for (int c = 0; c < text_columns; c++) {
        // Columns that meet the picture grid alike share one kind, and so one pair table: at a
        // factor of 1.5 a cell advances exactly 12 picture pixels, so columns away from the edges
        // match.
        const cell_gram gram = gram_of(fit.across, shape.left + c * cell_pixels);
        std::size_t kind = 0;
        while (kind < fit.column_grams.size() && !same_gram(fit.column_grams[kind], gram))
            kind++;
        if (kind == fit.column_grams.size()) {
            fit.column_grams.push_back(gram);
            for (int set = 0; set < 2; set++)
                fit.pairs[set].push_back(pairs_of(gram, fit.font->sets[set]));
        }
        fit.column_kind.push_back(static_cast<int>(kind));
    }
    // Sized only now, as the index row * kinds + kind needs the final number of kinds. The entries
    // start empty, which tells choose_cell to compute them on first use.
    for (int set = 0; set < 2; set++)
        fit.terms[set].assign(static_cast<std::size_t>(shape.rows) * fit.column_grams.size(), {});
    fit.image = estimate;
    // Emptiness means "not kept" to residual_of and draw_cell, so rows from an earlier use must go
    // even when the new ones are too large to keep.
    fit.across_rows.clear();
    const std::size_t values = static_cast<std::size_t>(shape.height) * source.width * 3;
    if (values <= most_across_values) {
        fit.across_rows.resize(values);
        for (int y = 0; y < shape.height; y++)
            pass_across(fit, y, 0, source.width);
    }
}

// Returns whether any pixel of the estimate changed. Column and row must lie within the text area,
// as neither is checked.
bool draw_cell(fitter &fit, int column, int row, int set, int background, int code, int colour)
{
    const geometry &g = fit.shape;
    bool changed = false;
    for (int y = 0; y < cell_pixels; y++) {
        const unsigned byte = fit.font->sets[set].bytes[code][y];
        unsigned char *line = &fit.image[static_cast<std::size_t>(g.top + row * cell_pixels + y) * g.width +
                                         g.left + column * cell_pixels];
        for (int x = 0; x < cell_pixels; x++) {
            const unsigned char value = static_cast<unsigned char>((byte >> (7 - x)) & 1 ? colour : background);
            changed |= line[x] != value;
            line[x] = value;
        }
    }
    // residual_of takes the cell's own pixels out of these rows by reading the image, so the two
    // must agree. Only the cell's eight source rows and the picture columns it reaches can have
    // changed.
    if (changed && !fit.across_rows.empty()) {
        int low, high;
        reach_of(fit.across, g.left + column * cell_pixels, cell_pixels, low, high);
        // `high` is inclusive while pass_across stops before its end, hence the + 1; a cell that
        // reaches no picture column skips the loop.
        for (int y = 0; y < cell_pixels && high >= low; y++)
            pass_across(fit, g.top + row * cell_pixels + y, low, high + 1);
    }
    return changed;
}

}  // namespace resized_screen
