// Reading UTF-8 one character at a time, for the text loads and for showing a word of the
// command line.
#pragma once

#include <cstddef>

constexpr char32_t utf8_replacement = 0xfffd;  // what a byte that is no UTF-8 reads as

// Reads one UTF-8 character at `at`, moving past it; a malformed sequence (overlong, a
// surrogate, past U+10FFFF, cut short) reads as its first byte alone, which gives
// utf8_replacement.
inline char32_t next_utf8_character(const unsigned char *data, std::size_t size, std::size_t &at)
{
    const unsigned char lead = data[at++];
    if (lead < 0x80)
        return lead;
    const int length = lead >= 0xf0 && lead < 0xf5 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc2 ? 1 : -1;
    if (lead >= 0xf5 || length < 0 || at + static_cast<std::size_t>(length) > size)
        return utf8_replacement;
    char32_t c = lead & (0x3f >> length);
    for (int k = 0; k < length; k++) {
        if ((data[at + static_cast<std::size_t>(k)] & 0xc0) != 0x80)
            return utf8_replacement;
        c = c << 6 | (data[at + static_cast<std::size_t>(k)] & 0x3f);
    }
    constexpr char32_t shortest[] = {0, 0x80, 0x800, 0x10000};
    if (c < shortest[length] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000))
        return utf8_replacement;
    at += static_cast<std::size_t>(length);
    return c;
}
