// Character sets as demo coders and editors keep them: 2,048 bytes for one set or 4,096 for
// both (the upper case/graphics set first), 8 bytes a glyph with the top row first and bit 7
// the leftmost pixel, as the ROM holds them; bare, or behind the two bytes of a PRG's load
// address.
#include <cstdio>

#include "core/font.h"
#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"

namespace {

constexpr std::size_t load_address_bytes = 2;
constexpr std::size_t largest_prg_bytes = load_address_bytes + 0x10000;  // all of the C64's memory

// $3000: in the VIC-II's first bank and clear of BASIC programs up to 10 KB; $D018 = $1C shows
// the first set, and a second one lands at $3800 ($D018 = $1E).
constexpr unsigned font_load_address = 0x3000;

// The font bytes of a file of `size` bytes, past a load address where there is one; 0 when the
// size is no font's.
std::size_t font_bytes_in(std::size_t size)
{
    for (const std::size_t bytes : {font_set_bytes, font_bytes})
        if (size == bytes || size == bytes + load_address_bytes)
            return bytes;
    return 0;
}

int sets_of(std::size_t bytes)
{
    return static_cast<int>(bytes / font_set_bytes);
}

}  // namespace

int load_font(const char *path)
{
    input_content content;
    const int read = input_read_all(path, content, largest_prg_bytes);
    if (read != result_ok)
        return read;
    const std::size_t bytes = font_bytes_in(content.size);
    if (bytes == 0) {
        warning(path,
                "error: %zu bytes are no font (2048 for one character set, 4096 for both, each "
                "with or without a 2-byte load address), nothing loaded\n",
                content.size);
        return result_reported;
    }
    (void)font_use(content.data + (content.size - bytes), bytes);
    if (sets_of(bytes) == 1)
        progress(path, "loaded font: 1 character set, shown for both cases\n");
    else
        progress(path, "loaded font: 2 character sets\n");
    return result_ok;
}

int save_font(const char *path)
{
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    // The ROM sets are saved as both sets, as a loaded 4 KB font is.
    const std::size_t bytes = fontsize == static_cast<int>(font_set_bytes) ? font_set_bytes : font_bytes;
    std::fputc(font_load_address & 0xff, out.stream);
    std::fputc(font_load_address >> 8, out.stream);
    std::fwrite(font.data(), 1, bytes, out.stream);
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, "saved font: %d character set%s at $%04X-$%04zX\n", sets_of(bytes),
                 sets_of(bytes) == 1 ? "" : "s", font_load_address, font_load_address + bytes - 1);
    return result;
}
