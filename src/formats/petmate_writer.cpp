// Petmate workspaces, written: version 2, one screen per frame, on one line as the editor
// writes them. Only numbers and fixed names go out, so the text is put together directly. Art
// in a font of its own names it as the custom font it carries.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "core/font.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"
#include "formats/petmate.h"

namespace {

constexpr int colour_index_mask = 15;
constexpr char custom_font_key[] = "custom_1";  // the editor's key for its first custom font
constexpr char custom_font_name[] = "glyphor";
constexpr int font_codes = 256;

void append_number(std::string &text, long long number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

// The custom font: the glyphs of the art's set as bits, shown in the editor's picker in the
// order of their screen codes.
void append_custom_font(std::string &text)
{
    text += std::string("\"") + custom_font_key + "\":{\"name\":\"" + custom_font_name +
            "\",\"font\":{\"bits\":[";
    const unsigned char *bits = font_set(inchar);
    for (std::size_t i = 0; i < font_set_bytes; i++) {
        if (i > 0)
            text += ',';
        append_number(text, bits[i]);
    }
    text += "],\"charOrder\":[";
    for (int code = 0; code < font_codes; code++) {
        if (code > 0)
            text += ',';
        append_number(text, code);
    }
    text += "]}}";
}

// One framebuf: frame `frame` of the store, named screen_001 for frame 0.
void append_screen(std::string &text, int frame, int rows, const char *charset)
{
    char name[32];
    std::snprintf(name, sizeof name, "screen_%03d", frame + 1);
    text += "{\"width\":";
    append_number(text, inwidth);
    text += ",\"height\":";
    append_number(text, rows);
    text += ",\"backgroundColor\":";
    append_number(text, bgcolor & colour_index_mask);
    text += ",\"borderColor\":";
    append_number(text, bordercolor & colour_index_mask);
    text += ",\"charset\":\"";
    text += charset;
    text += "\",\"name\":\"";
    text += name;
    text += "\",\"framebuf\":[";
    std::size_t i = static_cast<std::size_t>(frame) * inwidth * inheight;
    for (int r = 0; r < rows; r++) {
        text += r == 0 ? "[" : ",[";
        for (int c = 0; c < inwidth; c++, i++) {
            text += c == 0 ? "{\"code\":" : ",{\"code\":";
            append_number(text, screen[i]);
            text += ",\"color\":";
            append_number(text, colors[i] & colour_index_mask);
            text += '}';
        }
        text += ']';
    }
    text += "]}";
}

}  // namespace

int save_petmate(const char *path)
{
    const long long cells = static_cast<long long>(inwidth) * inheight;
    const long long frames = numframes > 1 ? numframes : 1;
    // Of one screen larger than the store, the whole rows that fit.
    const bool rows_cut = frames == 1 && cells > static_cast<long long>(store_bytes);
    const long long fitting = inwidth < 1 || inheight < 1
                                  ? 0
                                  : static_cast<long long>(
                                        store_cells(path, 0, frames * cells, rows_cut ? inwidth : cells));
    const int screens = static_cast<int>(rows_cut ? (fitting > 0 ? 1 : 0) : fitting / std::max(cells, 1LL));
    const int rows = rows_cut ? static_cast<int>(fitting / inwidth) : inheight;
    if (screens == 0) {
        warning(path, "error: no picture to save (width %d, height %d)\n", inwidth, inheight);
        return result_reported;
    }
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    std::string text = "{\"version\":2,\"screens\":[";
    for (int f = 0; f < screens; f++) {
        if (f > 0)
            text += ',';
        append_number(text, f);
    }
    text += "],\"framebufs\":[";
    const bool with_font = !font_set_is_rom(inchar);
    const char *charset = with_font ? custom_font_key : petmate_charsets[inchar != 0 ? 1 : 0];
    for (int f = 0; f < screens; f++) {
        if (f > 0)
            text += ',';
        append_screen(text, f, rows, charset);
        // Written a screen at a time, so a full store needs no second copy in memory.
        std::fwrite(text.data(), 1, text.size(), out.stream);
        text.clear();
    }
    text += "],\"customFonts\":{";
    if (with_font)
        append_custom_font(text);
    text += "}}\n";
    std::fwrite(text.data(), 1, text.size(), out.stream);
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, "saved %d screen%s of %dx%d (%s).\n", screens, screens == 1 ? "" : "s",
                 inwidth, rows,
                 with_font ? "custom font" : inchar != 0 ? "lowercase" : "uppercase");
    return result;
}
