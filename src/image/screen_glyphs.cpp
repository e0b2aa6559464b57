/*
 * Turns raw font bytes into two sets of lookup forms and finds a glyph's code from its 64-bit
 * pixel mask. Building and lookup share one hash and one probing step, so they must change
 * together. One font is built on first use, shared behind a mutex and rebuilt when the store's
 * bytes differ.
 */
#include "image/screen_glyphs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/store.h"

namespace {

int slot_of(std::uint64_t mask)
{
    // The top 9 bits of the product give 0 to 511, so the shift must agree with glyph_set::slots.
    return static_cast<int>((mask * 0x9E3779B97F4A7C15ull) >> (64 - 9));
}

void make_set(glyph_set &set, const unsigned char *bytes)
{
    // A negative code marks a free slot; keys stay unset until their slot is taken.
    std::fill(std::begin(set.codes), std::end(set.codes), -1);
    set.blank = -1;
    set.row_bytes.clear();
    set.shapes.clear();
    std::vector<std::uint64_t> seen;
    for (int code = 0; code < 256; code++) {
        std::uint64_t mask = 0;
        for (int y = 0; y < 8; y++) {
            const unsigned char byte = bytes[code * 8 + y];
            set.bytes[code][y] = byte;
            mask |= static_cast<std::uint64_t>(byte) << (8 * y);
            auto found = std::find(set.row_bytes.begin(), set.row_bytes.end(), byte);
            if (found == set.row_bytes.end())
                found = set.row_bytes.insert(set.row_bytes.end(), byte);
            // At most 256 distinct bytes exist, so the index fits a byte.
            set.rows[code][y] = static_cast<unsigned char>(found - set.row_bytes.begin());
        }
        set.masks[code] = mask;
        int slot = slot_of(mask);
        // At most 256 of the 512 slots fill, so probing always reaches a free one.
        while (set.codes[slot] >= 0 && set.keys[slot] != mask)
            slot = (slot + 1) % glyph_set::slots;
        if (set.codes[slot] < 0) {  // codes rise, so the first one stays: the lowest
            set.keys[slot] = mask;
            set.codes[slot] = static_cast<short>(code);
            if (mask == 0)
                set.blank = code;
            else
                set.shapes.push_back(code);
        }
    }
}

}  // namespace

void make_screen_font(screen_font &made, const unsigned char *bytes)
{
    for (int set = 0; set < 2; set++)
        make_set(made.sets[set], bytes + set * 2048);
}

const screen_font &screen_font_in_force()
{
    static std::mutex guard;
    static std::unique_ptr<screen_font> made;
    static std::array<unsigned char, font_bytes> made_from;
    const std::lock_guard<std::mutex> hold(guard);
    if (made == nullptr || made_from != font) {
        if (made == nullptr)
            made = std::make_unique<screen_font>();
        // Rebuilt in place: references returned earlier stay valid but show the new font.
        make_screen_font(*made, font.data());
        made_from = font;
    }
    return *made;
}

int glyph_code(const glyph_set &set, std::uint64_t mask)
{
    for (int slot = slot_of(mask); set.codes[slot] >= 0; slot = (slot + 1) % glyph_set::slots)
        if (set.keys[slot] == mask)
            return set.codes[slot];
    return -1;
}
