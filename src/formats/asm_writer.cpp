// Assembler source of the store for the five assemblers C64 coders use: per frame a labelled
// block of screen codes and one of colours, one line per row of up to 40 cells, and the values
// for the VIC-II's border, background and memory registers as named constants. Art in a font of
// its own starts with the glyphs of its set, and the memory register's value follows from where
// the coder puts them.
#include <cstdio>
#include <string>

#include "core/messages.h"
#include "core/options.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"

namespace {

// How each assembler writes what the source needs, as its manual shows it.
struct assembler_dialect {
    const char *name;
    const char *comment;   // starts a comment that runs to the end of the line
    const char *data;      // the directive for a line of bytes
    const char *label;     // a label alone on its line: the name goes into %s
    const char *constant;  // a named constant: name padded to 16, then the value
};

const assembler_dialect dialects[] = {
    {"64tass",  ";",  ".byte", "%s\n",  "%-16s = %s"},
    {"acme",    ";",  "!byte", "%s\n",  "%-16s = %s"},
    {"ca65",    ";",  ".byte", "%s:\n", "%-16s = %s"},
    {"kickass", "//", ".byte", "%s:\n", ".const %-16s = %s"},
    {"dasm",    ";",  "dc.b",  "%s\n",  "%-16s = %s"},
};
constexpr std::size_t dialect_count = sizeof dialects / sizeof dialects[0];

// A row longer than this goes on over several lines: dasm takes lines of at most 512
// characters, which 126 values already fill.
constexpr int values_per_line = 40;

// $D018 with the video matrix at $0400, as the KERNAL sets it: character ROM at $1000 for the
// upper case/graphics set, $1800 for the lower/upper case set.
constexpr unsigned vic_memory_upper_case = 0x15;
constexpr unsigned vic_memory_lower_case = 0x17;
// The same with the glyphs at the font label: its 2 KB step in the VIC-II's bank in bits 1-3.
constexpr char vic_memory_of_font[] = "<($10 | ((font >> 10) & $0e))";  // ca65 needs "<" to see a byte
constexpr int glyph_rows = 8;

std::string hex_byte(unsigned value)
{
    char text[4];
    std::snprintf(text, sizeof text, "$%02x", value & 0xff);
    return text;
}

void put_constant(std::FILE *out, const assembler_dialect &d, const char *name,
                  const std::string &value, const char *why)
{
    // Values padded so that the comments after them line up.
    std::string shown = value;
    if (why != nullptr && shown.size() < 3)
        shown.resize(3, ' ');
    std::fprintf(out, d.constant, name, shown.c_str());
    if (why != nullptr)
        std::fprintf(out, "  %s %s", d.comment, why);
    std::fputc('\n', out);
}

// One block: the label, then a line of bytes for each of `rows` rows of `width` (several for a
// row of more than values_per_line).
void put_bytes(std::FILE *out, const assembler_dialect &d, const std::string &label,
               const unsigned char *cells, int rows, int width)
{
    std::fprintf(out, d.label, label.c_str());
    for (int row = 0; row < rows; row++)
        for (int first = 0; first < width; first += values_per_line) {
            std::string line = std::string("\t") + d.data + " ";
            for (int column = first; column < width && column < first + values_per_line; column++) {
                if (column > first)
                    line += ',';
                line += hex_byte(cells[static_cast<std::size_t>(row) * width + column]);
            }
            line += '\n';
            std::fputs(line.c_str(), out);
        }
}

// A frame's block of screen codes or colours.
void put_block(std::FILE *out, const assembler_dialect &d, const char *kind, int frame,
               const unsigned char *cells)
{
    put_bytes(out, d, std::string(kind) + "_" + std::to_string(frame), cells, inheight, inwidth);
}

// The glyphs of the art's set, a line each, where the coder places them.
void put_font(std::FILE *out, const assembler_dialect &d)
{
    std::fprintf(out,
                 "%s font: the glyphs of the set, a line each. Place it at a multiple of $0800 "
                 "in the VIC-II's bank\n%s (not at $1000 or $9000, where the VIC-II sees the "
                 "ROM); charset follows from where it lies\n",
                 d.comment, d.comment);
    put_bytes(out, d, "font", font_set(inchar), static_cast<int>(font_set_bytes) / glyph_rows,
              glyph_rows);
    std::fputc('\n', out);
}

}  // namespace

const char *assembler_name(std::size_t i)
{
    return i < dialect_count ? dialects[i].name : nullptr;
}

int set_assembler(const char *name)
{
    choose_by_name("assembler", name, dialect_count, assembler_name, assemblerindex);
    return result_ok;
}

int save_asm(const char *path)
{
    const int frames = frames_to_save(path);
    if (frames == 0)
        return result_reported;
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    warn_frames_not_merged(path);
    const assembler_dialect &d = dialects[assemblerindex];
    const char *set_name = inchar == 1 ? "lower/upper case" : "upper case/graphics";
    std::fprintf(out.stream, "%s %dx%d cells, %d frame%s, %s set; written by glyphor for %s\n",
                 d.comment, inwidth, inheight, frames, frames == 1 ? "" : "s", set_name, d.name);
    std::fprintf(out.stream,
                 "%s screen_<n>: screen codes of frame n, colors_<n>: its colour memory, one line "
                 "a row\n\n",
                 d.comment);
    // The glyphs come first, so that the font lies where the coder puts the source.
    const bool with_font = !font_set_is_rom(inchar);
    if (with_font)
        put_font(out.stream, d);
    put_constant(out.stream, d, "border_color", hex_byte(bordercolor & 0x0f), "$d020");
    put_constant(out.stream, d, "background_color", hex_byte(bgcolor & 0x0f), "$d021");
    if (with_font)
        put_constant(out.stream, d, "charset", vic_memory_of_font,
                     "$d018: the screen $0400 into the bank, the font where it lies");
    else
        put_constant(out.stream, d, "charset",
                     hex_byte(inchar == 1 ? vic_memory_lower_case : vic_memory_upper_case),
                     (std::string("$d018 with the screen at $0400: ") + set_name).c_str());
    put_constant(out.stream, d, "picture_width", std::to_string(inwidth), "cells a row");
    put_constant(out.stream, d, "picture_height", std::to_string(inheight), "rows a frame");
    put_constant(out.stream, d, "frame_count", std::to_string(frames), nullptr);
    for (int f = 0; f < frames; f++) {
        const std::size_t first = static_cast<std::size_t>(f) * inwidth * inheight;
        std::fputc('\n', out.stream);
        put_block(out.stream, d, "screen", f, screen + first);
        put_block(out.stream, d, "colors", f, colors + first);
    }
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, "saved %d frame%s of %dx%d as %s source\n", frames, frames == 1 ? "" : "s",
                 inwidth, inheight, d.name);
    return result;
}
