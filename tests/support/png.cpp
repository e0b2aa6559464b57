/*
 * Writes PNG files byte by byte without a compression library. png_indexed and png_rgb pack the
 * pixels into rows, and png_file wraps these in the signature and the chunks from IHDR to IEND.
 * put_chunk gives a chunk its length and CRC, while zlib_stored frames the pixel data as
 * uncompressed deflate blocks closed by an Adler-32. Integers go out big-endian through put_u32,
 * except the block lengths, which deflate wants little-endian.
 */
#include "support/png.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace {

constexpr std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t bit_depth = 4;
constexpr std::uint8_t color_type_palette = 3;
constexpr std::uint8_t rgb_bit_depth = 8;
constexpr std::uint8_t color_type_rgb = 2;
constexpr std::uint8_t filter_none = 0;
// The length field of a stored block has 16 bits.
constexpr std::size_t stored_block_max = 65535;
constexpr std::uint8_t zlib_header[] = {0x78, 0x01};  // deflate, 32 KB window, no preset dictionary
constexpr std::uint32_t adler_modulus = 65521;

// Works a byte at a time: table[n] holds the effect of eight single-bit steps on the byte n, and
// is built once, at the first call. The register starts with all bits set and is inverted at the
// end, as PNG asks, so empty input gives 0.
std::uint32_t crc32(const bytes &data)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; n++) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::uint8_t byte : data)
        c = table[(c ^ byte) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// a is 1 plus the sum of the bytes, b the sum of the successive values of a. For the single byte
// 0x61 both are 98, which gives 0x00620062. Reducing at every step keeps the sums far from
// overflowing.
std::uint32_t adler32(const bytes &data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % adler_modulus;
        b = (b + a) % adler_modulus;
    }
    return (b << 16) | a;
}

void put_u32(bytes &out, std::uint32_t value)
{
    // The most significant byte goes first: 0x00000102 becomes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Writes exactly four characters of type, so it must have at least that many.
void put_chunk(bytes &out, const char *type, const bytes &data)
{
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the CRC covers the type and the data but not the
    // length.
    const std::size_t crc_from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    bytes covered(out.begin() + static_cast<std::ptrdiff_t>(crc_from), out.end());
    put_u32(out, crc32(covered));
}

bytes zlib_stored(const bytes &raw)
{
    bytes out(std::begin(zlib_header), std::end(zlib_header));
    std::size_t at = 0;
    // Runs once even for empty input, since the stream needs a final block, here one of length 0.
    // 70000 bytes make blocks of 65535 and 4465, only the second marked last; exactly 65535 bytes
    // make a single block.
    do {
        const std::size_t length = std::min(stored_block_max, raw.size() - at);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        // The length is followed by its complement, which a decoder checks against it: a length of
        // 5 is written as 05 00 fa ff.
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    put_u32(out, adler32(raw));
    return out;
}

// A PNG file of `raw` (the rows, each behind its filter byte), with a palette when `palette`
// is given.
bytes png_file(int width, int height, std::uint8_t depth, std::uint8_t color_type,
               const unsigned char (*palette)[3], const bytes &raw)
{
    bytes out(std::begin(png_signature), std::end(png_signature));

    bytes header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {depth, color_type, 0, 0, 0});  // deflate, no interlace
    put_chunk(out, "IHDR", header);

    if (palette != nullptr) {
        bytes colours;
        // Sixteen entries are read whatever the pixels use, so the palette must hold that many.
        for (int i = 0; i < 16; i++)
            colours.insert(colours.end(), palette[i], palette[i] + 3);
        put_chunk(out, "PLTE", colours);
    }
    put_chunk(out, "IDAT", zlib_stored(raw));
    put_chunk(out, "IEND", {});
    return out;
}

}  // namespace

bytes png_indexed(const std::vector<std::uint8_t> &indices, int width, int height,
                  const unsigned char (*palette)[3])
{
    assert(indices.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Each row: its filter byte, then two pixels a byte, the left one in the high nibble.
    bytes raw;
    for (int y = 0; y < height; y++) {
        raw.push_back(filter_none);
        for (int x = 0; x < width; x += 2) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            // An odd width leaves the last low nibble 0: the pixels 1 2 3 become the bytes 0x12
            // 0x30.
            const std::uint8_t right = x + 1 < width ? indices[at + 1] & 0x0f : 0;
            raw.push_back(static_cast<std::uint8_t>((indices[at] & 0x0f) << 4 | right));
        }
    }
    return png_file(width, height, bit_depth, color_type_palette, palette, raw);
}

bytes png_rgb(const std::vector<std::uint8_t> &rgb, int width, int height)
{
    assert(rgb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    bytes raw;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; y++) {
        raw.push_back(filter_none);
        const auto row = rgb.begin() + static_cast<std::ptrdiff_t>(y * row_bytes);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
    }
    return png_file(width, height, rgb_bit_depth, color_type_rgb, nullptr, raw);
}

bytes png_chunk(const char *type, const bytes &data)
{
    bytes out;
    put_chunk(out, type, data);
    return out;
}
