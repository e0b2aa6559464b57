#include "image/screen_match_font.h"

#include <algorithm>
#include <map>

#include "core/font.h"
#include "image/screen_glyphs.h"

namespace {

constexpr int glyphs = 256;

std::uint64_t mask_of(const unsigned char *rows)
{
    std::uint64_t mask = 0;
    for (int y = 0; y < 8; y++)
        mask |= static_cast<std::uint64_t>(rows[y]) << (8 * y);
    return mask;
}

void put_mask(unsigned char *rows, std::uint64_t mask)
{
    for (int y = 0; y < 8; y++)
        rows[y] = static_cast<unsigned char>(mask >> (8 * y));
}

// The code of the glyph nearest a mask (the fewest pixels apart), the lowest of equals.
int nearest_code(const unsigned char *font, std::uint64_t mask)
{
    int best = 0, best_distance = 65;
    for (int code = 0; code < glyphs; code++) {
        const int distance = __builtin_popcountll(mask_of(font + code * 8) ^ mask);
        if (distance < best_distance) {
            best = code;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

found_font font_from_cells(const std::vector<cell_shape> &cells, double ok_share)
{
    found_font made;
    std::map<std::uint64_t, long long> uses;  // each glyph's cells
    long long ok = 0;
    for (const cell_shape &cell : cells)
        if (cell.colour != -2) {
            uses[cell.mask]++;
            ok++;
        }
    if (cells.empty() || ok < ok_share * static_cast<double>(cells.size()) || uses.size() > glyphs)
        return made;
    // the ROM set that has the most of the cells' glyphs lends its codes
    screen_font rom;
    make_screen_font(rom, chargen.data());
    long long best = -1;
    for (int set = 0; set < 2; set++) {
        long long have = 0;
        for (const auto &[mask, count] : uses)
            have += glyph_code(rom.sets[set], mask) >= 0 ? count : 0;
        if (have > best) {
            best = have;
            made.set = set;
        }
    }
    const glyph_set &lender = rom.sets[made.set];
    std::copy(chargen.begin() + made.set * 2048, chargen.begin() + (made.set + 1) * 2048, made.bytes.begin());
    bool used[glyphs] = {};
    std::map<std::uint64_t, int> code_of;
    for (const auto &[mask, count] : uses) {
        const int code = glyph_code(lender, mask);
        if (code >= 0) {
            code_of[mask] = code;
            used[code] = true;
        }
    }
    // the new glyphs, most used first, in the unused codes from the lowest up
    std::vector<std::pair<long long, std::uint64_t>> unknown;
    for (const auto &[mask, count] : uses)
        if (code_of.count(mask) == 0)
            unknown.push_back({-count, mask});
    std::sort(unknown.begin(), unknown.end());
    if (unknown.empty())
        return made;  // the ROM set draws it: no font of its own
    int free = 0;
    for (const auto &[count, mask] : unknown) {
        while (used[free])
            free++;  // there are enough: at most 256 glyphs in all
        put_mask(&made.bytes[static_cast<std::size_t>(free) * 8], mask);
        code_of[mask] = free;
        used[free] = true;
    }
    made.new_glyphs = static_cast<int>(unknown.size());
    for (const cell_shape &cell : cells)
        made.codes.push_back(static_cast<unsigned char>(
            cell.colour != -2 ? code_of[cell.mask] : nearest_code(made.bytes.data(), cell.mask)));
    made.found = true;
    return made;
}
