// Nearest palette entry without searching the whole palette. Within a box of the colour cube
// an entry whose least possible distance exceeds some other entry's greatest possible distance
// can never be nearest, not even tied, so only the others need to be searched; searching them
// in index order with the same strict comparison keeps the exhaustive search's choice.
#include "gif/gif_fast.h"

namespace {

constexpr int channels = 3;
constexpr int box_shift = 4;                      // boxes of 16 values along each channel
constexpr int box_span = 1 << box_shift;
constexpr int boxes_per_side = 256 / box_span;
constexpr int count_bits = 8;                     // a box's candidate count, 1 ... 255
constexpr int best_start = 2147483647;

int square(int d)
{
    return d * d;
}

// Least and greatest squared distance from `value` to the values low ... low + box_span - 1.
int least_on_axis(int value, int low)
{
    const int high = low + box_span - 1;
    return value < low ? square(low - value) : value > high ? square(value - high) : 0;
}

int greatest_on_axis(int value, int low)
{
    const int high = low + box_span - 1;
    return value - low > high - value ? square(value - low) : square(high - value);
}

int box_of(const unsigned char *rgb)
{
    return ((rgb[0] >> box_shift) * boxes_per_side + (rgb[1] >> box_shift)) * boxes_per_side +
           (rgb[2] >> box_shift);
}

}  // namespace

void build_nearest_map(nearest_map &map, const unsigned char *palette, int colorcount)
{
    map.palette = palette;
    map.colorcount = colorcount;
    map.boxes.assign(boxes_per_side * boxes_per_side * boxes_per_side, 0);
    map.candidates.clear();
    int least[256];
    for (int box = 0; box < static_cast<int>(map.boxes.size()); box++) {
        const int low[channels] = {(box / (boxes_per_side * boxes_per_side)) * box_span,
                                   (box / boxes_per_side % boxes_per_side) * box_span,
                                   (box % boxes_per_side) * box_span};
        int bound = best_start;  // no colour of the box is farther than this from its nearest
        for (int i = 0; i < colorcount; i++) {
            least[i] = 0;
            int greatest = 0;
            for (int c = 0; c < channels; c++) {
                least[i] += least_on_axis(palette[3 * i + c], low[c]);
                greatest += greatest_on_axis(palette[3 * i + c], low[c]);
            }
            if (greatest < bound)
                bound = greatest;
        }
        const std::size_t first = map.candidates.size();
        for (int i = 0; i < colorcount; i++)
            if (least[i] <= bound)
                map.candidates.push_back(static_cast<unsigned char>(i));
        map.boxes[box] = static_cast<std::uint32_t>(first << count_bits |
                                                    (map.candidates.size() - first));
    }
}

int map_nearest(const nearest_map &map, const unsigned char *rgb)
{
    const std::uint32_t box = map.boxes[box_of(rgb)];
    const unsigned char *candidate = map.candidates.data() + (box >> count_bits);
    const int count = static_cast<int>(box & ((1u << count_bits) - 1));
    if (count == 1)
        return candidate[0];
    int best = 0;
    int best_sum = best_start;
    for (int k = 0; k < count; k++) {
        const unsigned char *entry = map.palette + 3 * candidate[k];
        int sum = 0;
        for (int c = 0; c < channels; c++)
            sum += square(entry[c] - rgb[c]);
        if (sum < best_sum) {
            best_sum = sum;
            best = candidate[k];
        }
    }
    return best;
}
