// Petmate workspaces, written: version 2, one screen per frame, on one line as the editor
// writes them. Only numbers and fixed names go out, so the text is put together directly.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"
#include "formats/petmate.h"

namespace {

constexpr int colour_index_mask = 15;

void append_number(std::string &text, long long number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

// One framebuf: frame `frame` of the store, named screen_001 for frame 0.
void append_screen(std::string &text, int frame, int rows)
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
    text += petmate_charsets[inchar != 0 ? 1 : 0];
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
    for (int f = 0; f < screens; f++) {
        if (f > 0)
            text += ',';
        append_screen(text, f, rows);
        // Written a screen at a time, so a full store needs no second copy in memory.
        std::fwrite(text.data(), 1, text.size(), out.stream);
        text.clear();
    }
    text += "],\"customFonts\":{}}\n";
    std::fwrite(text.data(), 1, text.size(), out.stream);
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, "saved %d screen%s of %dx%d (%s).\n", screens, screens == 1 ? "" : "s",
                 inwidth, rows, inchar != 0 ? "lowercase" : "uppercase");
    return result;
}
