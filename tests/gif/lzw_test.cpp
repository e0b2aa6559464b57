// The LZW stage and the sub-block cutter, each alone: exact code streams at the width edges
// and the dictionary reset, and round trips through our own decoder, giflib and Pillow. Then
// the fast coder as the --shortest export runs it: narrow codes, no zero code after the end
// code, and a full dictionary kept while it codes well.
#include <gtest/gtest.h>

#include <random>

#include "gif/code_stream.h"
#include "gif/gif.h"
#include "support/fixtures.h"
#include "support/gif_reader.h"

namespace {

// Indices in which no two neighbours ever repeat as a pair, so that every index after the
// first makes the coder write one code and enter one new string.
bytes distinct_pairs(std::size_t count)
{
    std::vector<bool> used(256 * 256);
    bytes indices{0};
    while (indices.size() < count) {
        const unsigned a = indices.back();
        unsigned b = (a * 37 + 11) % 256;
        while (used[a * 256 + b])
            b = (b + 1) % 256;
        used[a * 256 + b] = true;
        indices.push_back(static_cast<std::uint8_t>(b));
    }
    return indices;
}

int bit_length(unsigned value)
{
    int bits = 0;
    while (value >> bits)
        bits++;
    return bits;
}

struct code {
    unsigned value;
    int width;
};

// The codes a GIF coder must write for distinct_pairs input, worked out from the decoder's
// side: the j-th code after a clear is read when the decoder's next free code is 257 + j, at
// the width that code needs (9 ... 12). The end code and the zero after it keep the width of
// the last data code, even where a decoder would already read one bit more.
std::vector<code> expected_codes(const bytes &indices)
{
    const auto width_of = [](unsigned j) {
        if (j == 0)
            return 9;
        const int bits = bit_length(257 + j);
        return bits < 9 ? 9 : bits > 12 ? 12 : bits;
    };
    std::vector<code> codes{{256, 9}};
    unsigned j = 0;
    for (std::size_t k = 1; k < indices.size(); k++) {
        codes.push_back({indices[k - 1], width_of(j)});
        if (j == 3838) {           // codes 258 ... 4095 are all taken: clear at 12 bits
            codes.push_back({256, 12});
            j = 0;
        } else {
            j++;
        }
    }
    const int last = width_of(j);
    codes.push_back({indices.back(), last});
    codes.push_back({257, last});
    codes.push_back({0, last});
    return codes;
}

unsigned read_bits(const bytes &data, std::size_t &bit, int width)
{
    unsigned value = 0;
    for (int i = 0; i < width; i++, bit++)
        value |= ((data.at(bit / 8) >> (bit % 8)) & 1u) << i;
    return value;
}

struct edge_case {
    const char *why;
    std::size_t indices;
    int end_width;        // the width of the final prefix, the end code and the zero
};

const edge_case edge_cases[] = {
    {"last entry 511: end still written at 9 bits", 255, 9},
    {"one entry more: codes have grown to 10 bits", 256, 10},
    {"last entry 1023: end still written at 10 bits", 767, 10},
    {"last entry 2047: end still written at 11 bits", 1791, 11},
    {"last entry 4095 without a reset", 3839, 12},
    {"the next new string writes its prefix and a clear code at 12 bits", 3840, 9},
    {"coding goes on at 9 bits after the reset", 3850, 9},
};

TEST(Lzw, CodeWidthEdgesAndDictionaryReset)
{
    for (const edge_case &row : edge_cases) {
        SCOPED_TRACE(row.why);
        const bytes indices = distinct_pairs(row.indices);
        const bytes stream = lzw_encode(indices.data(), indices.size());
        const std::vector<code> codes = expected_codes(indices);
        EXPECT_EQ(codes.back().width, row.end_width);
        std::size_t bits = 0;
        for (const code &c : codes)
            bits += static_cast<std::size_t>(c.width);
        // Whole bytes only: the zero code's last bits that do not fill a byte are dropped.
        ASSERT_EQ(stream.size(), bits / 8);
        std::size_t bit = 0;
        for (std::size_t i = 0; i + 1 < codes.size(); i++) {
            SCOPED_TRACE("code " + std::to_string(i));
            ASSERT_EQ(read_bits(stream, bit, codes[i].width), codes[i].value);
        }
        bytes decoded;
        EXPECT_EQ(lzw_decode(stream, 8, indices.size(), decoded), "");
        EXPECT_EQ(decoded, indices);
    }
}

bytes random_indices(std::size_t count, unsigned values, unsigned seed)
{
    std::mt19937 random(seed);
    bytes indices(count);
    for (std::uint8_t &index : indices)
        index = static_cast<std::uint8_t>(random() % values);
    return indices;
}

bytes ramp(std::size_t count)
{
    bytes indices(count);
    for (std::size_t i = 0; i < count; i++)
        indices[i] = static_cast<std::uint8_t>(i % 256);
    return indices;
}

struct round_trip_case {
    const char *why;
    bytes indices;
    int width;   // as an image, for the real decoders
    int height;
};

const std::vector<round_trip_case> &round_trip_cases()
{
    static const std::vector<round_trip_case> cases = {
        {"one pixel", {7}, 1, 1},
        {"two equal pixels", {7, 7}, 2, 1},
        {"a long run of one index", bytes(100000, 5), 400, 250},
        {"noise over 256 values, many dictionary resets", random_indices(20000, 256, 1), 200, 100},
        {"noise over 4 values", random_indices(50000, 4, 2), 250, 200},
        {"a ramp that repeats", ramp(70000), 350, 200},
        {"last entry 511", distinct_pairs(255), 255, 1},
        {"last entry 1023", distinct_pairs(767), 767, 1},
        {"last entry 2047", distinct_pairs(1791), 1791, 1},
        {"last entry 4095", distinct_pairs(3839), 3839, 1},
        {"reset after 4095", distinct_pairs(3850), 3850, 1},
    };
    return cases;
}

TEST(Lzw, RoundTripThroughOurDecoder)
{
    for (const round_trip_case &row : round_trip_cases()) {
        SCOPED_TRACE(row.why);
        const bytes stream = lzw_encode(row.indices.data(), row.indices.size());
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(stream[0], 0x00);  // the low 8 bits of the clear code
        bytes decoded;
        EXPECT_EQ(lzw_decode(stream, 8, row.indices.size(), decoded), "");
        EXPECT_EQ(decoded, row.indices);
    }
}

TEST(Lzw, NoIndicesGiveClearAndEndOnly)
{
    const bytes stream = lzw_encode(nullptr, 0);
    bytes decoded{1};
    EXPECT_EQ(lzw_decode(stream, 8, 0, decoded), "");
    EXPECT_TRUE(decoded.empty());
    EXPECT_EQ(stream.size(), 27u / 8);  // clear, end and zero at 9 bits
}

// A colour for each of the 256 indices, all different and not grey (a grey table makes
// Pillow hand out grey levels instead of indices).
bytes table_colour(std::uint8_t index)
{
    return {index, static_cast<std::uint8_t>(255 - index), static_cast<std::uint8_t>(index * 7)};
}

// One image of width x height indices below 2^code_size, on a table of as many entries, so
// that real decoders can read a code stream (already in sub-blocks) as a file would carry it.
bytes stream_as_gif(int width, int height, int code_size, const std::vector<unsigned char> &blocks)
{
    bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    const auto le16 = [&gif](int v) {
        gif.push_back(static_cast<std::uint8_t>(v & 0xff));
        gif.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    le16(width);
    le16(height);
    gif.insert(gif.end(), {static_cast<std::uint8_t>(0xf0 | (code_size - 1)), 0x00, 0x00});
    for (int i = 0; i < 1 << code_size; i++) {
        const bytes colour = table_colour(static_cast<std::uint8_t>(i));
        gif.insert(gif.end(), colour.begin(), colour.end());
    }
    gif.push_back(0x2c);
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    gif.insert(gif.end(), {0x00, static_cast<std::uint8_t>(code_size)});
    gif.insert(gif.end(), blocks.begin(), blocks.end());
    gif.push_back(0x3b);
    return gif;
}

// The row's indices as the file writer carries them: 8-bit codes in sub-blocks.
bytes indices_as_gif(const round_trip_case &row)
{
    const std::vector<unsigned char> stream = lzw_encode(row.indices.data(), row.indices.size());
    std::vector<unsigned char> blocks;
    put_sub_blocks(blocks, stream.data(), stream.size());
    return stream_as_gif(row.width, row.height, 8, blocks);
}

bytes table_rgb(const bytes &indices)
{
    bytes rgb;
    for (const std::uint8_t index : indices) {
        const bytes colour = table_colour(index);
        rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
    return rgb;
}

// Pillow, giftext and gif2rgb read the one image of the GIF file at `path` as `indices`;
// false when none of them is installed.
bool real_decoders_read(const std::string &path, const bytes &indices)
{
    bool any_ran = false;
    const decoder_report pillow = pillow_read(path);
    if (pillow.ran) {
        any_ran = true;
        EXPECT_EQ(pillow.complaint, "");
        EXPECT_EQ(pillow.indices.size(), 1u);
        if (pillow.indices.size() == 1) {
            EXPECT_EQ(pillow.indices[0], indices);
        }
    }
    const decoder_report giftext = giftext_read(path);
    if (giftext.ran) {
        any_ran = true;
        EXPECT_EQ(giftext.complaint, "");
        EXPECT_EQ(giftext.frames, 1);
        EXPECT_EQ(giftext.indices.size(), 1u);
        if (giftext.indices.size() == 1) {
            EXPECT_EQ(giftext.indices[0], indices);
        }
    }
    const decoder_report gif2rgb = gif2rgb_read(path);
    if (gif2rgb.ran) {
        any_ran = true;
        EXPECT_EQ(gif2rgb.complaint, "");
        EXPECT_EQ(gif2rgb.rgb.size(), 1u);
        if (gif2rgb.rgb.size() == 1) {
            EXPECT_EQ(gif2rgb.rgb[0], table_rgb(indices));
        }
    }
    return any_ran;
}

TEST(Lzw, RealDecodersReadTheCodeStreams)
{
    temp_dir dir;
    bool any_ran = false;
    for (const round_trip_case &row : round_trip_cases()) {
        SCOPED_TRACE(row.why);
        ASSERT_EQ(static_cast<std::size_t>(row.width) * row.height, row.indices.size());
        const std::string path = dir.file("codes.gif");
        write_file(path, indices_as_gif(row));
        any_ran = real_decoders_read(path, row.indices) || any_ran;
    }
    if (!any_ran)
        GTEST_SKIP() << "neither python3-pil nor giflib-tools installed";
}

// `indices` coded as a --shortest image codes them, in sub-blocks with their terminator.
std::vector<unsigned char> shortest_stream(lzw_tables &tables, const bytes &indices, int code_size,
                                           clear_rule rule)
{
    std::vector<unsigned char> out;
    code_stream stream = start_code_stream(out, code_size, rule);
    for (const std::uint8_t index : indices)
        code_index(stream, tables, index);
    finish_stream(stream, tables, false);
    return out;
}

bytes joined_sub_blocks(const std::vector<unsigned char> &blocks)
{
    bytes joined;
    for (std::size_t at = 0; blocks.at(at) != 0; at += 1 + blocks[at])
        joined.insert(joined.end(), blocks.begin() + static_cast<std::ptrdiff_t>(at + 1),
                      blocks.begin() + static_cast<std::ptrdiff_t>(at + 1 + blocks[at]));
    return joined;
}

// Without the zero code after it, the end code must be written as wide as the decoder reads
// it: one bit wider than the last data code where the decoder's last string needs the wider
// codes. The beginnings of some noise, of every length up to a few hundred indices, at every
// code size, meet that edge with the last byte full as well as with bits to spare.
TEST(CodeStream, TheEndCodeIsReadWhereverTheLastCodeEnds)
{
    lzw_tables tables;
    lzw_tables_init(tables);
    for (int code_size = 2; code_size <= 8; code_size++) {
        const bytes noise = random_indices(300, 1u << code_size, static_cast<unsigned>(code_size));
        for (std::size_t count = 1; count <= noise.size(); count++) {
            const bytes indices(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(count));
            const bytes codes =
                joined_sub_blocks(shortest_stream(tables, indices, code_size, clear_rule::when_full));
            bytes decoded;
            ASSERT_EQ(lzw_decode(codes, code_size, count, decoded), "")
                << count << " indices at code size " << code_size;
            ASSERT_EQ(decoded, indices);
        }
    }
}

bytes concatenated(const bytes &first, const bytes &second)
{
    bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    return both;
}

struct kept_case {
    const char *why;
    bytes indices;
    int code_size;
    int width, height;  // as an image, for the real decoders
};

// Pictures whose dictionary fills: one that goes on as it began codes shorter with the full
// dictionary kept, one that changes halfway (where the kept strings code nothing of the new
// half) still codes shorter than with a clear code whenever the dictionary is full.
const std::vector<kept_case> &kept_cases()
{
    static const std::vector<kept_case> cases = {
        {"noise over 16 values", random_indices(30000, 16, 3), 4, 200, 150},
        {"noise over 4 values", random_indices(30000, 4, 2), 2, 200, 150},
        {"noise over 4 values, then over 4 others",
         concatenated(random_indices(20000, 4, 5),
                      [] {
                          bytes others = random_indices(20000, 4, 6);
                          for (std::uint8_t &index : others)
                              index = static_cast<std::uint8_t>(index + 4);
                          return others;
                      }()),
         3, 200, 200},
    };
    return cases;
}

TEST(CodeStream, AFullDictionaryIsKeptWhileItCodesShorter)
{
    temp_dir dir;
    bool any_ran = false;
    lzw_tables tables;
    lzw_tables_init(tables);
    for (const kept_case &row : kept_cases()) {
        SCOPED_TRACE(row.why);
        const std::vector<unsigned char> kept =
            shortest_stream(tables, row.indices, row.code_size, clear_rule::when_fresh_is_shorter);
        const std::vector<unsigned char> cleared =
            shortest_stream(tables, row.indices, row.code_size, clear_rule::when_full);
        EXPECT_LT(kept.size(), cleared.size());
        bytes decoded;
        EXPECT_EQ(lzw_decode(joined_sub_blocks(kept), row.code_size, row.indices.size(), decoded), "");
        EXPECT_EQ(decoded, row.indices);
        const std::string path = dir.file("kept.gif");
        write_file(path, stream_as_gif(row.width, row.height, row.code_size, kept));
        any_ran = real_decoders_read(path, row.indices) || any_ran;
    }
    if (!any_ran)
        GTEST_SKIP() << "neither python3-pil nor giflib-tools installed";
}

struct sub_block_case {
    const char *why;
    std::size_t size;
    std::vector<std::size_t> lengths;
};

const sub_block_case sub_block_cases[] = {
    {"nothing: the terminator alone", 0, {}},
    {"one byte", 1, {1}},
    {"one full block", 255, {255}},
    {"one byte past a full block", 256, {255, 1}},
    {"exactly two full blocks, no empty block between them and the terminator", 510, {255, 255}},
    {"two full blocks and a byte", 511, {255, 255, 1}},
};

TEST(SubBlocks, CutAt255BytesAndTerminated)
{
    for (const sub_block_case &row : sub_block_cases) {
        SCOPED_TRACE(row.why);
        bytes data(row.size);
        for (std::size_t i = 0; i < data.size(); i++)
            data[i] = static_cast<std::uint8_t>(i * 7 + 1);
        std::vector<unsigned char> out{0xaa};  // something before: appended after it
        put_sub_blocks(out, data.data(), data.size());
        ASSERT_EQ(out.size(), 1 + row.size + row.lengths.size() + 1);
        EXPECT_EQ(out[0], 0xaa);
        std::size_t at = 1;
        std::size_t taken = 0;
        for (const std::size_t length : row.lengths) {
            ASSERT_EQ(out[at], length);
            EXPECT_TRUE(std::equal(data.begin() + taken, data.begin() + taken + length,
                                   out.begin() + at + 1));
            at += 1 + length;
            taken += length;
        }
        EXPECT_EQ(out[at], 0x00);
    }
}

}  // namespace
