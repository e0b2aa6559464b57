// One image of the parallel export, drawn, mapped and coded a pixel row at a time. The error
// diffusion needs only the row being mapped, the next one and the first pixel of the one after,
// and the LZW coder takes the indices as they come, so a frame never exists whole.
#include <algorithm>
#include <cstring>

#include "gif/gif_fast.h"

namespace {

constexpr int channels = 3;
constexpr int pixel_bytes = 4;
constexpr int ring_rows = 3;

constexpr unsigned clear_code = 256;
constexpr unsigned end_code = 257;
constexpr unsigned first_free_code = 258;
constexpr unsigned code_limit = 4096;
constexpr int first_width = 9;
constexpr std::size_t sub_block_bytes = 255;

// Colours seen lately and their entries: within a frame the same few colours come again and
// again, most of all where no error is left to spread.
constexpr int cache_bits = 12;
constexpr std::uint32_t no_colour = 0xffffffffu;  // packed colours never reach bit 24

// The LZW coder of one image, writing straight into sub-blocks of `out`.
struct code_stream {
    std::vector<unsigned char> &out;
    std::size_t block_start;   // where the open sub-block's length byte stands
    std::size_t block_fill;    // bytes in the open sub-block
    std::uint64_t held;        // bits not yet written, least significant first
    int count;                 // how many bits are held
    int width;                 // current code width
    unsigned width_limit;      // the last code that still fits in `width` bits
    unsigned next_code;
    unsigned prefix;
    bool started;              // the first index is the first prefix
};

void put_byte(code_stream &s, unsigned char byte)
{
    s.out.push_back(byte);
    if (++s.block_fill == sub_block_bytes) {
        s.out[s.block_start] = static_cast<unsigned char>(sub_block_bytes);
        s.block_start = s.out.size();
        s.out.push_back(0);
        s.block_fill = 0;
    }
}

void put_code(code_stream &s, unsigned code)
{
    s.held |= static_cast<std::uint64_t>(code) << s.count;
    s.count += s.width;
    while (s.count >= 8) {
        put_byte(s, static_cast<unsigned char>(s.held & 0xff));
        s.held >>= 8;
        s.count -= 8;
    }
}

// The dictionary: open addressing over slots of (index << 12 | prefix) << 12 | code, small
// enough to stay near the core. A slot of 0 is empty, since no code is 0. In front of it, for
// every code, the last string found or made with it as prefix: index << 12 | code. A run of
// one colour finds its next string there with one load instead of a hash and a probe.
constexpr unsigned dictionary_bits = 13;
constexpr std::uint32_t dictionary_mask = (1u << dictionary_bits) - 1;

void reset_dictionary(frame_coder &coder)
{
    std::fill(coder.dictionary.begin(), coder.dictionary.end(), 0u);
    std::fill(coder.last_string.begin(), coder.last_string.end(), 0u);
}

// Codes one more index.
inline void code_index(code_stream &s, frame_coder &coder, unsigned index)
{
    if (!s.started) {
        s.prefix = index;
        s.started = true;
        return;
    }
    std::uint32_t &last = coder.last_string[s.prefix];
    if (last >> 12 == index && last != 0) {
        s.prefix = last & (code_limit - 1);
        return;
    }
    std::uint32_t *dictionary = coder.dictionary.data();
    const std::uint32_t key = index << 12 | s.prefix;
    std::uint32_t slot = (key * 2654435761u) >> (32 - dictionary_bits);
    while (dictionary[slot] != 0 && dictionary[slot] >> 12 != key)
        slot = (slot + 1) & dictionary_mask;
    if (dictionary[slot] != 0) {
        last = index << 12 | (dictionary[slot] & (code_limit - 1));
        s.prefix = dictionary[slot] & (code_limit - 1);
        return;
    }
    put_code(s, s.prefix);
    if (s.next_code < code_limit) {
        if (s.next_code > s.width_limit) {
            s.width++;
            s.width_limit = s.width == 12 ? code_limit : (1u << s.width) - 1;
        }
        last = index << 12 | s.next_code;
        dictionary[slot] = key << 12 | s.next_code++;
    } else {
        put_code(s, clear_code);
        reset_dictionary(coder);
        s.width = first_width;
        s.width_limit = (1u << first_width) - 1;
        s.next_code = first_free_code;
    }
    s.prefix = index;
}

void finish_stream(code_stream &s, frame_coder &coder)
{
    if (s.started)
        put_code(s, s.prefix);
    put_code(s, end_code);
    put_code(s, 0);
    // The open sub-block gets its length; an empty one's length byte is the terminator.
    if (s.block_fill > 0) {
        s.out[s.block_start] = static_cast<unsigned char>(s.block_fill);
        s.out.push_back(0x00);
    }
    reset_dictionary(coder);
}

// An error of at most 2 either way rounds to nothing in every share of it (7/16 of 2 is 0).
bool spreads_nothing(int error)
{
    return error >= -2 && error <= 2;
}

// The entry of a pixel's colour, with quiet_mapping added when its error spreads nothing.
constexpr unsigned quiet_mapping = 0x100;

unsigned pixel_mapping(frame_coder &coder, const nearest_map &map, const unsigned char *pixel)
{
    std::uint32_t colour;  // the fourth byte is always 0
    std::memcpy(&colour, pixel, sizeof colour);
    const std::uint32_t slot = (colour * 2654435761u) >> (32 - cache_bits);
    if (coder.cache_colours[slot] == colour)
        return coder.cache_entries[slot];
    const int i = map_nearest(map, pixel);
    const unsigned char *entry = map.palette + 3 * i;
    unsigned mapping = static_cast<unsigned>(i);
    if (spreads_nothing(pixel[0] - entry[0]) && spreads_nothing(pixel[1] - entry[1]) &&
        spreads_nothing(pixel[2] - entry[2]))
        mapping |= quiet_mapping;
    coder.cache_colours[slot] = colour;
    coder.cache_entries[slot] = static_cast<std::uint16_t>(mapping);
    return mapping;
}

void add_error(unsigned char &value, int error)
{
    const int sum = value + error;
    value = static_cast<unsigned char>(sum < 0 ? 0 : sum > 255 ? 255 : sum);
}

// Maps pixel row y, whose pixels are at `row`, the next row's at `below` and the one after's
// at `after`, with the diffusion of dither_frame (the pixels form one sequence of `count`),
// and codes each index as soon as it is known: the two chains of work overlap in the core.
void map_and_code_row(frame_coder &coder, const nearest_map &map, code_stream &stream,
                      unsigned char *row, unsigned char *below, unsigned char *after, std::size_t y,
                      int width, std::size_t count)
{
    const std::size_t w = static_cast<std::size_t>(width);
    for (int x = 0; x < width; x++) {
        unsigned char *pixel = row + pixel_bytes * x;
        const unsigned mapping = pixel_mapping(coder, map, pixel);
        code_index(stream, coder, mapping & 0xff);
        if (mapping & quiet_mapping)
            continue;
        const unsigned char *entry = map.palette + 3 * (mapping & 0xff);
        const int errors[channels] = {pixel[0] - entry[0], pixel[1] - entry[1],
                                      pixel[2] - entry[2]};
        const std::size_t p = y * w + static_cast<std::size_t>(x);
        const bool last_in_row = x + 1 == width;
        // In storage order a row's last pixel is followed by the next row's first, and the
        // lower left of a row's first pixel is that row's last.
        unsigned char *right = last_in_row ? below : pixel + pixel_bytes;
        unsigned char *lower_left = x == 0 ? row + pixel_bytes * (w - 1)
                                           : below + pixel_bytes * (x - 1);
        unsigned char *lower = below + pixel_bytes * x;
        unsigned char *lower_right = last_in_row ? after : lower + pixel_bytes;
        const bool has_right = p + 1 < count;
        const bool has_lower = p + w + 1 < count;
        for (int c = 0; c < channels; c++) {
            const int e = errors[c];
            if (spreads_nothing(e))
                continue;
            if (has_right)
                add_error(right[c], e * 7 / 16);
            if (has_lower) {
                add_error(lower_left[c], e * 3 / 16);
                add_error(lower[c], e * 5 / 16);
                add_error(lower_right[c], e * 1 / 16);
            }
        }
    }
}

}  // namespace

void frame_coder_init(frame_coder &coder, int width)
{
    const std::size_t w = static_cast<std::size_t>(width);
    coder.rows.assign(ring_rows * w * pixel_bytes, 0);
    coder.dictionary.assign(std::size_t{1} << dictionary_bits, 0);
    coder.last_string.assign(code_limit, 0);
    coder.cache_colours.assign(std::size_t{1} << cache_bits, no_colour);
    coder.cache_entries.assign(std::size_t{1} << cache_bits, 0);
}

void code_frame(frame_coder &coder, const nearest_map &map, const GifWriter &writer,
                const gif_extent &extent, int frame, std::vector<unsigned char> &out)
{
    gif_put_image_head(out, writer, gif_frame_delay(frame));
    code_stream stream{out, out.size(), 0, 0, 0, first_width, (1u << first_width) - 1,
                       first_free_code, 0, false};
    out.push_back(0);  // the first sub-block's length, filled in when known
    put_code(stream, clear_code);

    const int width = writer.width;
    const int height = writer.height;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * pixel_bytes;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    auto ring_row = [&](int y) {
        return coder.rows.data() + static_cast<std::size_t>(y % ring_rows) * row_bytes;
    };
    for (int y = 0; y < 2 && y < height; y++)
        draw_pixel_row(extent, frame, y, ring_row(y));
    for (int y = 0; y < height; y++) {
        if (y + 2 < height)
            draw_pixel_row(extent, frame, y + 2, ring_row(y + 2));
        map_and_code_row(coder, map, stream, ring_row(y), ring_row(y + 1), ring_row(y + 2),
                         static_cast<std::size_t>(y), width, count);
    }
    finish_stream(stream, coder);
}
