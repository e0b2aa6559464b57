// --save-utf8 and --save-ansi: the picture as text, each cell the Unicode character of its glyph;
// in colour for a terminal, where an animation plays.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/font.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "core/palettes.h"
#include "petscii/text.h"

namespace {

constexpr unsigned char reverse_bit = 0x80;
constexpr unsigned char colour_mask = 0x0f;
constexpr char frame_break[] = "\f\n";      // the line between two frames
constexpr char line_reset[] = "\x1b[0m\n";  // every colour off before the line feed
constexpr char cursor_home[] = "\x1b[H";
constexpr char clear_screen[] = "\x1b[2J";

// The border in cells, as the C64 shows it: 32 pixels left and right, 35 above and 37 below
// (together nine rows).
constexpr int border_columns = 4;
constexpr int border_rows_above = 4;
constexpr int border_rows_below = 5;

// The ROM glyph that stands for a cell's glyph in text, whose character it is written as.
struct text_glyph {
    int set = 0;
    unsigned char code = 0;
    bool exact = true;  // the ROM glyph is the cell's glyph
};
using text_glyphs = text_glyph[screen_codes];

int pixels_apart(const unsigned char *a, const unsigned char *b)
{
    int pixels = 0;
    for (int row = 0; row < 8; row++)
        pixels += __builtin_popcount(static_cast<unsigned>(a[row] ^ b[row]));
    return pixels;
}

// Each code of the art's set as a ROM glyph: the code itself while the set is the ROM's; in a
// font of its own the same code where the glyph is the ROM's, else the ROM glyph nearest by
// pixels (the art's set searched first, codes upwards: the first of equals is taken).
void find_text_glyphs(text_glyphs &glyphs)
{
    const int set = inchar != 0 ? 1 : 0;
    const bool rom = font_set_is_rom(set);
    for (int code = 0; code < screen_codes; code++) {
        const unsigned char *glyph = font_set(set) + code * 8;
        text_glyph &best = glyphs[code];
        best = {set, static_cast<unsigned char>(code), true};
        if (rom || pixels_apart(glyph, chargen.data() + set * font_set_bytes + code * 8) == 0)
            continue;
        int nearest = 65;
        for (const int rom_set : {set, 1 - set})
            for (int rom_code = 0; rom_code < screen_codes && nearest > 0; rom_code++) {
                const int apart =
                    pixels_apart(glyph, chargen.data() + rom_set * font_set_bytes + rom_code * 8);
                if (apart < nearest) {
                    nearest = apart;
                    best = {rom_set, static_cast<unsigned char>(rom_code), apart == 0};
                }
            }
    }
}

void put_utf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

std::size_t cell_index(int frame, int row)
{
    return (static_cast<std::size_t>(frame) * static_cast<std::size_t>(inheight) +
            static_cast<std::size_t>(row)) * static_cast<std::size_t>(inwidth);
}

void put_plain_frame(std::string &out, int frame, int rows, const text_glyphs &glyphs)
{
    for (int row = 0; row < rows; row++) {
        const std::size_t line = cell_index(frame, row);
        for (int column = 0; column < inwidth; column++) {
            const text_glyph &g = glyphs[screen[line + static_cast<std::size_t>(column)]];
            put_utf8(out, screentounicode[g.set][g.code]);
        }
        out += '\n';
    }
}

// The colours of the text in one line of SGR codes: only what changed since the cell before;
// a blank cell shows no foreground, so its foreground is left as it was.
struct ansi_pen {
    int foreground = -1;  // colour index set, -1 none since the line began
    int background = -1;
};

void put_colour(std::string &out, int selector, int index)
{
    const unsigned char *rgb = palettes[paletteindex].rgb[index];
    out += std::to_string(selector) + ";2;" + std::to_string(rgb[0]) + ';' +
           std::to_string(rgb[1]) + ';' + std::to_string(rgb[2]);
}

void put_cell(std::string &out, ansi_pen &pen, char32_t character, int foreground, int background)
{
    const bool new_foreground = character != U' ' && foreground != pen.foreground;
    const bool new_background = background != pen.background;
    if (new_foreground || new_background) {
        out += "\x1b[";
        if (new_foreground)
            put_colour(out, 38, foreground);
        if (new_foreground && new_background)
            out += ';';
        if (new_background)
            put_colour(out, 48, background);
        out += 'm';
        if (new_foreground)
            pen.foreground = foreground;
        pen.background = background;
    }
    put_utf8(out, character);
}

void put_border_cells(std::string &out, ansi_pen &pen, int count)
{
    for (int i = 0; i < count; i++)
        put_cell(out, pen, U' ', 0, bordercolor & colour_mask);
}

void put_border_rows(std::string &out, int rows)
{
    for (int row = 0; row < rows; row++) {
        ansi_pen pen;
        put_border_cells(out, pen, inwidth + 2 * border_columns);
        out += line_reset;
    }
}

// Reversed cells are their glyph's character with the colours swapped: a terminal fills the
// whole cell with the background, so every reversed glyph comes out exact.
void put_ansi_frame(std::string &out, int frame, int rows, const text_glyphs &glyphs)
{
    const int sides = useborder != 0 ? border_columns : 0;
    const int background = bgcolor & colour_mask;
    if (useborder != 0)
        put_border_rows(out, border_rows_above);
    for (int row = 0; row < rows; row++) {
        ansi_pen pen;
        put_border_cells(out, pen, sides);
        const std::size_t line = cell_index(frame, row);
        for (int column = 0; column < inwidth; column++) {
            const text_glyph &g = glyphs[screen[line + static_cast<std::size_t>(column)]];
            const int colour = colors[line + static_cast<std::size_t>(column)] & colour_mask;
            const char32_t character = screentounicode[g.set][g.code & ~reverse_bit];
            if (g.code & reverse_bit)
                put_cell(out, pen, character, background, colour);
            else
                put_cell(out, pen, character, colour, background);
        }
        put_border_cells(out, pen, sides);
        out += line_reset;
    }
    if (useborder != 0)
        put_border_rows(out, border_rows_below);
}

int frame_delay_ms(int frame)
{
    return frame == 0 ? initdelayms : framedelayms;
}

enum class text_kind { plain, ansi };

// One warning when glyphs of the frames have no ROM glyph of their own.
void warn_nearest_glyphs(const char *path, int frames, int rows, const text_glyphs &glyphs)
{
    bool used[screen_codes] = {};
    const std::size_t cells = static_cast<std::size_t>(frames) * static_cast<std::size_t>(rows) *
                              static_cast<std::size_t>(inwidth);
    for (std::size_t i = 0; i < cells; i++)
        used[screen[i]] = true;
    int nearest = 0;
    for (int code = 0; code < screen_codes; code++)
        nearest += used[code] && !glyphs[code].exact;
    if (nearest > 0)
        warning(path,
                "warning: %d glyph%s of the font %s no ROM glyph, written as the character of "
                "the nearest\n",
                nearest, nearest == 1 ? "" : "s", nearest == 1 ? "is" : "are");
}

int save_text(const char *path, text_kind kind)
{
    const int frames = frames_to_save(path);
    if (frames == 0)
        return result_reported;
    const int rows = rows_to_save();
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    text_glyphs glyphs;
    find_text_glyphs(glyphs);
    warn_nearest_glyphs(path, frames, rows, glyphs);
    // In a terminal an animation plays: each frame drawn from the top-left corner over the one
    // before, after that one's delay. Anywhere else the frames follow each other.
    const bool play = kind == text_kind::ansi && frames > 1 && isatty(fileno(out.stream));
    std::string text;
    if (play)
        text = std::string(clear_screen) + cursor_home;
    for (int frame = 0; frame < frames; frame++) {
        if (frame > 0 && play) {
            std::fflush(out.stream);
            std::this_thread::sleep_for(std::chrono::milliseconds(frame_delay_ms(frame - 1)));
            text += cursor_home;
        } else if (frame > 0) {
            text += frame_break;
        }
        if (kind == text_kind::ansi)
            put_ansi_frame(text, frame, rows, glyphs);
        else
            put_plain_frame(text, frame, rows, glyphs);
        // Written a frame at a time, so a full store needs no second copy in memory.
        std::fwrite(text.data(), 1, text.size(), out.stream);
        text.clear();
    }
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, "saved %d frame%s of %dx%d as %s (%s).\n", frames, frames == 1 ? "" : "s",
                 inwidth, rows, kind == text_kind::ansi ? "ansi text" : "utf-8 text",
                 inchar != 0 ? "lowercase" : "uppercase");
    return result;
}

}  // namespace

int save_utf8(const char *path)
{
    return save_text(path, text_kind::plain);
}

int save_ansi(const char *path)
{
    return save_text(path, text_kind::ansi);
}
