#include <algorithm>

#include "gif/gif.h"

namespace {

// With 8-bit indices the first 256 codes stand for themselves; two control codes follow.
constexpr unsigned clear_code = 256;
constexpr unsigned end_code = 257;
constexpr unsigned first_free_code = 258;
constexpr unsigned code_limit = 4096;       // codes are at most 12 bits wide
constexpr int first_width = 9;

// Open-addressing table of (prefix, index) -> code. 5003 is a prime a little above the
// 3,838 codes 258 ... 4095 that can be live at once, so a probe always finds an empty slot.
constexpr int dictionary_slots = 5003;
constexpr std::int32_t empty_slot = -1;

struct dictionary {
    std::vector<std::int32_t> keys = std::vector<std::int32_t>(dictionary_slots, empty_slot);
    std::vector<std::uint16_t> codes = std::vector<std::uint16_t>(dictionary_slots);
};

void empty_dictionary(dictionary &d)
{
    std::fill(d.keys.begin(), d.keys.end(), empty_slot);
}

std::int32_t pair_key(unsigned prefix, unsigned index)
{
    return static_cast<std::int32_t>(index * code_limit + prefix);
}

// The slot holding (prefix, index), or the empty slot where it would go.
int find_slot(const dictionary &d, unsigned prefix, unsigned index)
{
    const std::int32_t key = pair_key(prefix, index);
    int slot = static_cast<int>((index * 16) ^ prefix);
    while (d.keys[slot] != empty_slot && d.keys[slot] != key)
        slot = slot + 1 == dictionary_slots ? 0 : slot + 1;
    return slot;
}

// Packs codes least significant bit first into whole bytes.
struct bit_sink {
    std::vector<unsigned char> &bytes;
    std::uint32_t held;
    int count;
};

void put_code(bit_sink &sink, unsigned code, int width)
{
    sink.held |= static_cast<std::uint32_t>(code) << sink.count;
    sink.count += width;
    while (sink.count >= 8) {
        sink.bytes.push_back(static_cast<unsigned char>(sink.held & 0xff));
        sink.held >>= 8;
        sink.count -= 8;
    }
}

}  // namespace

std::vector<unsigned char> lzw_encode(const unsigned char *indices, std::size_t count)
{
    std::vector<unsigned char> bytes;
    bit_sink sink{bytes, 0, 0};
    dictionary table;
    int width = first_width;
    unsigned width_limit = (1u << first_width) - 1;
    unsigned next_code = first_free_code;
    put_code(sink, clear_code, width);
    unsigned prefix = count > 0 ? indices[0] : 0;
    for (std::size_t p = 1; p < count; p++) {
        const unsigned index = indices[p];
        const int slot = find_slot(table, prefix, index);
        if (table.keys[slot] != empty_slot) {
            prefix = table.codes[slot];
            continue;
        }
        put_code(sink, prefix, width);
        if (next_code < code_limit) {
            // Entering code 2^width widens the codes that follow; the decoder, which enters
            // each string one code later than the coder, widens at the same place.
            if (next_code > width_limit) {
                width++;
                width_limit = width == 12 ? code_limit : (1u << width) - 1;
            }
            table.keys[slot] = pair_key(prefix, index);
            table.codes[slot] = static_cast<std::uint16_t>(next_code++);
        } else {
            // The dictionary is full: start afresh rather than code on with stale strings.
            put_code(sink, clear_code, width);
            empty_dictionary(table);
            width = first_width;
            width_limit = (1u << first_width) - 1;
            next_code = first_free_code;
        }
        prefix = index;
    }
    if (count > 0)
        put_code(sink, prefix, width);
    put_code(sink, end_code, width);
    // A zero code after the end code: a decoder that has already widened its codes reads the
    // end code with these zero bits on top and still sees 257.
    put_code(sink, 0, width);
    return bytes;
}

void put_sub_blocks(std::vector<unsigned char> &out, const unsigned char *data, std::size_t size)
{
    constexpr std::size_t sub_block_bytes = 255;
    for (std::size_t start = 0; start < size; start += sub_block_bytes) {
        const std::size_t length = size - start < sub_block_bytes ? size - start : sub_block_bytes;
        out.push_back(static_cast<unsigned char>(length));
        out.insert(out.end(), data + start, data + start + length);
    }
    out.push_back(0x00);  // block terminator
}
