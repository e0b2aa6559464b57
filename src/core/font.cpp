#include "core/font.h"

#include <algorithm>

#include "core/messages.h"
#include "core/store.h"

bool font_use(const unsigned char *bytes, std::size_t size)
{
    if (size != font_set_bytes && size != font_bytes)
        return false;
    // One set is both: the case switch changes nothing on a C64 whose VIC-II reads a RAM font
    // of 2 KB, so --upper and --lower show the same glyphs.
    for (std::size_t at = 0; at < font_bytes; at += size)
        std::copy(bytes, bytes + size, font.begin() + static_cast<std::ptrdiff_t>(at));
    fontsize = static_cast<int>(size);
    return true;
}

void font_use_rom()
{
    font = chargen;
    fontsize = 0;
}

const unsigned char *font_set(int set)
{
    return font.data() + (set != 0 ? font_set_bytes : 0);
}

bool font_set_is_rom(int set)
{
    const unsigned char *rom = chargen.data() + (set != 0 ? font_set_bytes : 0);
    return std::equal(rom, rom + font_set_bytes, font_set(set));
}

void warn_font_not_carried(const char *path)
{
    if (!font_set_is_rom(inchar))
        warning(path, "warning: the format holds no font: the art is shown in the ROM set there\n");
}
