// One image of the parallel export, drawn, mapped and coded a pixel row at a time. The error
// diffusion needs only the row being mapped, the next one and the first pixel of the one after,
// and the LZW coder takes the indices as they come, so a frame never exists whole.
#include <algorithm>
#include <cstring>

#include "gif/code_stream.h"
#include "gif/gif_fast.h"

namespace {

constexpr int channels = 3;
constexpr int pixel_bytes = 4;
constexpr int ring_rows = 3;

constexpr int full_code_size = 8;  // 8-bit indices: any of the 256 table entries

// Colours seen lately and their entries: within a frame the same few colours come again and
// again, most of all where no error is left to spread.
constexpr int cache_bits = 12;
constexpr std::uint32_t no_colour = 0xffffffffu;  // packed colours never reach bit 24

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
        code_index(stream, coder.lzw, mapping & 0xff);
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
    lzw_tables_init(coder.lzw);
    coder.cache_colours.assign(std::size_t{1} << cache_bits, no_colour);
    coder.cache_entries.assign(std::size_t{1} << cache_bits, 0);
}

void code_frame(frame_coder &coder, const nearest_map &map, const GifWriter &writer,
                const gif_extent &extent, int frame, std::vector<unsigned char> &out)
{
    gif_put_image_head(out, writer, gif_frame_delay(frame));
    code_stream stream = start_code_stream(out, full_code_size);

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
    finish_stream(stream, coder.lzw, true);
}
