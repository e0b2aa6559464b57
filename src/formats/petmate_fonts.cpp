// Screens of a Petmate workspace in several fonts, as one font for the store: glyphor keeps one
// font and one character set for all frames.
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "core/font.h"
#include "core/store.h"
#include "formats/petmate.h"

namespace {

// Merges the glyphs shown by all frames into one font of 256 codes and rewrites the screen codes
// to match. A first pass over the cells claims codes in frame order and queues glyphs whose code
// holds another glyph. The queue then gets leftover codes, and a second pass recodes the cells.
// The store is written only in that last pass, after the one failure exit.
constexpr int glyph_rows = 8;
constexpr int codes = 256;

const unsigned char *glyph_of(const petmate_font &font, int code)
{
    const unsigned char *set = font.bits != nullptr ? font.bits
                                                    : chargen.data() + font.rom_set * font_set_bytes;
    return set + code * glyph_rows;
}

std::uint64_t key_of(const unsigned char *glyph)
{
    // All eight rows fit the key exactly; it is only compared, hashed and copied back, so byte
    // order does not matter.
    std::uint64_t key = 0;
    std::memcpy(&key, glyph, sizeof key);
    return key;
}

}  // namespace

bool join_petmate_fonts(const std::vector<petmate_font> &fonts, std::size_t frame_cells,
                        petmate_joined &joined)
{
    bool taken[codes] = {};
    std::uint64_t glyph_at[codes] = {};
    std::unordered_map<std::uint64_t, int> code_of;  // each glyph's first code; -1 until it has one
    std::vector<std::uint64_t> waiting;              // glyphs that need a code nobody uses
    for (std::size_t f = 0; f < fonts.size(); f++)
        for (std::size_t i = 0; i < frame_cells; i++) {
            const int code = screen[f * frame_cells + i];
            const std::uint64_t glyph = key_of(glyph_of(fonts[f], code));
            // Without the taken test a blank glyph, whose key is 0, would match an unclaimed code.
            if (taken[code] && glyph_at[code] == glyph)
                continue;
            if (!taken[code]) {
                taken[code] = true;
                glyph_at[code] = glyph;
                const auto found = code_of.emplace(glyph, code).first;
                if (found->second < 0)
                    found->second = code;  // a waiting glyph needs no code of its own now
            } else if (code_of.emplace(glyph, -1).second) {
                // Queued once, as emplace inserts only a new glyph: if frame 0 shows A at code 1
                // and frame 1 shows B there, B waits at -1.
                waiting.push_back(glyph);
            }
        }
    int free_code = 0;
    for (const std::uint64_t glyph : waiting) {
        // A later cell showed this glyph at a free code.
        if (code_of[glyph] >= 0)
            continue;
        while (free_code < codes && taken[free_code])
            free_code++;
        if (free_code == codes)
            return false;
        taken[free_code] = true;
        glyph_at[free_code] = glyph;
        code_of[glyph] = free_code;
    }
    joined.glyphs = static_cast<int>(code_of.size());
    joined.recoded = 0;
    for (std::size_t f = 0; f < fonts.size(); f++)
        for (std::size_t i = 0; i < frame_cells; i++) {
            unsigned char &code = screen[f * frame_cells + i];
            // Looked up by the old code, so this must precede the overwrite below.
            const std::uint64_t glyph = key_of(glyph_of(fonts[f], code));
            if (glyph_at[code] == glyph)
                continue;
            code = static_cast<unsigned char>(code_of[glyph]);
            joined.recoded++;
        }
    // Needs at least one font, as fonts[0] fills the unclaimed codes.
    for (int code = 0; code < codes; code++)
        std::memcpy(joined.font.data() + code * glyph_rows,
                    taken[code] ? reinterpret_cast<const unsigned char *>(&glyph_at[code])
                                : glyph_of(fonts[0], code),
                    glyph_rows);
    return true;
}
