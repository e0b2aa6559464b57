// The fast LZW coder of one GIF image, writing its codes straight into data sub-blocks. Shared
// by the frame coders of both exports; inline, since it runs once for every pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The dictionary: open addressing over slots of (index << 12 | prefix) << 12 | code, small
// enough to stay near the core. A slot of 0 is empty, since no code is 0. In front of it, for
// every code, the last string found or made with it as prefix: index << 12 | code. A run of
// one colour finds its next string there with one load instead of a hash and a probe.
// Beside them, for clear_rule::when_fresh_is_shorter, the indices coded since the stretch now
// being judged began, and a dictionary of the same form on which a fresh start is tried.
struct lzw_tables {
    std::vector<std::uint32_t> dictionary;
    std::vector<std::uint32_t> last_string;
    std::vector<unsigned char> stretch;
    std::vector<std::uint32_t> fresh;
};

namespace code_stream_limits {
constexpr unsigned code_limit = 4096;  // codes are at most 12 bits wide
constexpr unsigned dictionary_bits = 13;
constexpr std::uint32_t dictionary_mask = (1u << dictionary_bits) - 1;
constexpr std::size_t sub_block_bytes = 255;
// A full dictionary that is kept is judged on stretches of at least this many indices.
constexpr std::size_t judged_indices = 256;
}  // namespace code_stream_limits

// What happens once the dictionary is full. when_full empties it at once. when_fresh_is_shorter
// codes on with the strings it holds, and empties it only after a stretch that a dictionary
// started afresh on that stretch alone would have coded in fewer bits: a picture that goes on
// as it began is best coded by the long strings of its beginning, one that changes gets a
// fresh dictionary once the old strings stop fitting.
enum class clear_rule { when_full, when_fresh_is_shorter };

// One image's code stream. Indices are below 2^code_size; the clear code is 2^code_size, the
// end code one more, and codes start one bit wider than the indices.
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
    unsigned clear_code;
    clear_rule rule;
    bool filled;               // the dictionary was full at least once
    bool kept;                 // it is full now and kept, its indices going into the stretch
    std::uint64_t bits;        // bits of codes written so far
    std::uint64_t stretch_bits;  // bits written when the stretch being judged began
};

inline void lzw_tables_init(lzw_tables &tables)
{
    tables.dictionary.assign(std::size_t{1} << code_stream_limits::dictionary_bits, 0);
    tables.last_string.assign(code_stream_limits::code_limit, 0);
}

inline void reset_dictionary(lzw_tables &tables)
{
    std::fill(tables.dictionary.begin(), tables.dictionary.end(), 0u);
    std::fill(tables.last_string.begin(), tables.last_string.end(), 0u);
}

inline void put_byte(code_stream &s, unsigned char byte)
{
    s.out.push_back(byte);
    if (++s.block_fill == code_stream_limits::sub_block_bytes) {
        s.out[s.block_start] = static_cast<unsigned char>(code_stream_limits::sub_block_bytes);
        s.block_start = s.out.size();
        s.out.push_back(0);
        s.block_fill = 0;
    }
}

inline void put_code(code_stream &s, unsigned code)
{
    s.held |= static_cast<std::uint64_t>(code) << s.count;
    s.count += s.width;
    s.bits += static_cast<std::uint64_t>(s.width);
    while (s.count >= 8) {
        put_byte(s, static_cast<unsigned char>(s.held & 0xff));
        s.held >>= 8;
        s.count -= 8;
    }
}

inline void restart_codes(code_stream &s)
{
    s.width = 1 + static_cast<int>(__builtin_ctz(s.clear_code));
    s.width_limit = (1u << s.width) - 1;
    s.next_code = s.clear_code + 2;
}

// Opens the stream after the image head (whose last byte is `code_size`) and writes the clear
// code.
inline code_stream start_code_stream(std::vector<unsigned char> &out, int code_size,
                                     clear_rule rule = clear_rule::when_full)
{
    code_stream s{out, out.size(), 0, 0, 0, 0, 0, 0, 0, false, 1u << code_size, rule,
                  false, false, 0, 0};
    restart_codes(s);
    out.push_back(0);  // the first sub-block's length, filled in when known
    put_code(s, s.clear_code);
    return s;
}

// The dictionary code of the string `prefix` + index, or 0 when there is none yet; `slot` is
// where the string goes then.
inline unsigned find_string(unsigned prefix, lzw_tables &tables, unsigned index,
                            std::uint32_t &slot)
{
    using namespace code_stream_limits;
    std::uint32_t &last = tables.last_string[prefix];
    if (last >> 12 == index && last != 0)
        return last & (code_limit - 1);
    const std::uint32_t *dictionary = tables.dictionary.data();
    const std::uint32_t key = index << 12 | prefix;
    slot = (key * 2654435761u) >> (32 - dictionary_bits);
    while (dictionary[slot] != 0 && dictionary[slot] >> 12 != key)
        slot = (slot + 1) & dictionary_mask;
    if (dictionary[slot] == 0)
        return 0;
    last = index << 12 | (dictionary[slot] & (code_limit - 1));
    return dictionary[slot] & (code_limit - 1);
}

// Writes the clear code and starts afresh.
inline void clear_dictionary(code_stream &s, lzw_tables &tables)
{
    put_code(s, s.clear_code);
    reset_dictionary(tables);
    restart_codes(s);
    s.kept = false;
}

// The bits a fresh dictionary codes `indices` in (below 2^code_size with `clear_code` =
// 2^code_size), the clear code before them and the end code after them left out.
inline std::uint64_t fresh_start_bits(const std::vector<unsigned char> &indices,
                                      unsigned clear_code, std::vector<std::uint32_t> &fresh)
{
    using namespace code_stream_limits;
    // At most 3,838 strings are made, so twice the indices or the main dictionary's size will do.
    unsigned slot_bits = 1;
    while ((std::size_t{1} << slot_bits) < 2 * indices.size() && slot_bits < dictionary_bits)
        slot_bits++;
    const std::size_t slots = std::size_t{1} << slot_bits;
    fresh.assign(slots, 0);
    int width = 1 + static_cast<int>(__builtin_ctz(clear_code));
    unsigned next = clear_code + 2;
    std::uint64_t bits = 0;
    unsigned prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); i++) {
        const std::uint32_t key = static_cast<std::uint32_t>(indices[i]) << 12 | prefix;
        std::size_t slot = (key * 2654435761u) >> (32 - slot_bits);
        while (fresh[slot] != 0 && fresh[slot] >> 12 != key)
            slot = (slot + 1) & (slots - 1);
        if (fresh[slot] != 0) {
            prefix = fresh[slot] & (code_limit - 1);
            continue;
        }
        bits += static_cast<std::uint64_t>(width);
        if (next < code_limit) {
            if (next >> width != 0 && width < 12)
                width++;
            fresh[slot] = key << 12 | next++;
        }
        prefix = indices[i];
    }
    return bits + static_cast<std::uint64_t>(width);
}

// A string that the full dictionary cannot take has ended, and `index` starts the next one:
// clears the dictionary or keeps it, as the rule says.
inline void judge_full_dictionary(code_stream &s, lzw_tables &tables, unsigned index)
{
    using namespace code_stream_limits;
    s.filled = true;
    if (s.rule == clear_rule::when_full) {
        clear_dictionary(s, tables);
        return;
    }
    // The stretch holds the indices coded since it began, `index` last: that one starts the
    // next stretch, whose bits are counted from here.
    if (s.kept) {
        if (tables.stretch.size() <= judged_indices)
            return;
        tables.stretch.pop_back();
        if (fresh_start_bits(tables.stretch, s.clear_code, tables.fresh) < s.bits - s.stretch_bits) {
            clear_dictionary(s, tables);
            return;
        }
    }
    s.kept = true;
    s.stretch_bits = s.bits;
    tables.stretch.assign(1, static_cast<unsigned char>(index));
}

// Writes the prefix, enters prefix + index at `slot` and starts the next string with index.
inline void end_string(code_stream &s, lzw_tables &tables, unsigned index, std::uint32_t slot)
{
    using namespace code_stream_limits;
    put_code(s, s.prefix);
    if (s.next_code < code_limit) {
        // Entering code 2^width widens the codes that follow; the decoder, which enters each
        // string one code later than the coder, widens at the same place.
        if (s.next_code > s.width_limit) {
            s.width++;
            s.width_limit = s.width == 12 ? code_limit : (1u << s.width) - 1;
        }
        tables.last_string[s.prefix] = index << 12 | s.next_code;
        tables.dictionary[slot] = (index << 12 | s.prefix) << 12 | s.next_code++;
    } else {
        judge_full_dictionary(s, tables, index);
    }
    s.prefix = index;
}

// Codes one more index.
inline void code_index(code_stream &s, lzw_tables &tables, unsigned index)
{
    if (s.kept)
        tables.stretch.push_back(static_cast<unsigned char>(index));
    if (!s.started) {
        s.prefix = index;
        s.started = true;
        return;
    }
    std::uint32_t slot = 0;
    const unsigned code = find_string(s.prefix, tables, index, slot);
    if (code != 0) {
        s.prefix = code;
        return;
    }
    end_string(s, tables, index, slot);
}

// Codes `count` more pixels of one index; a long run mostly follows the last strings made.
inline void code_run(code_stream &s, lzw_tables &tables, unsigned index, int count)
{
    for (; count > 0; count--) {
        const std::uint32_t last = tables.last_string[s.prefix];
        if (s.started && last >> 12 == index && last != 0) {
            s.prefix = last & (code_stream_limits::code_limit - 1);
            if (s.kept)
                tables.stretch.push_back(static_cast<unsigned char>(index));
        } else {
            code_index(s, tables, index);
        }
    }
}

// Writes the last string and the end code, closes the last sub-block and writes the block
// terminator; the dictionary is left empty for the next image. `pad_end` writes a zero code
// after the end code, of which the bits past the last whole byte are dropped: a decoder that
// has already widened its codes reads the end code with these zero bits on top and still sees
// it. Without it the end code is written as wide as the decoder then reads it, and the last
// byte is filled up with zero bits.
inline void finish_stream(code_stream &s, lzw_tables &tables, bool pad_end)
{
    if (s.started)
        put_code(s, s.prefix);
    // The decoder has entered as many strings as the coder by now, and it widens its codes as
    // soon as its next free code needs more bits: one string before the coder would.
    if (!pad_end && s.next_code > s.width_limit && s.width < 12)
        s.width++;
    put_code(s, s.clear_code + 1);
    if (pad_end) {
        put_code(s, 0);
    } else if (s.count > 0) {
        put_byte(s, static_cast<unsigned char>(s.held & 0xff));
        s.held = 0;
        s.count = 0;
    }
    // The open sub-block gets its length; an empty one's length byte is the terminator.
    if (s.block_fill > 0) {
        s.out[s.block_start] = static_cast<unsigned char>(s.block_fill);
        s.out.push_back(0x00);
    }
    reset_dictionary(tables);
}
