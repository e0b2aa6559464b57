// Assembler source of the store for the five assemblers C64 coders use: per frame a labelled
// block of screen codes and one of colours, one line per row of up to 40 cells, the values
// for the VIC-II's border, background and memory registers as named constants, and for an
// animation a table of its frames' addresses and delays. Art in a font of its own starts with
// the glyphs of its set, and the memory register's value follows from where the coder puts them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/delays.h"
#include "core/messages.h"
#include "core/named_setting.h"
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
    const char *constant;  // a named constant: the name padded to a width, then the value
};

const assembler_dialect dialects[] = {
    {"64tass",  ";",  ".byte", "%s\n",  "%-*s = %s"},
    {"acme",    ";",  "!byte", "%s\n",  "%-*s = %s"},
    {"ca65",    ";",  ".byte", "%s:\n", "%-*s = %s"},
    {"kickass", "//", ".byte", "%s:\n", ".const %-*s = %s"},
    {"dasm",    ";",  "dc.b",  "%s\n",  "%-*s = %s"},
};
constexpr std::size_t dialect_count = sizeof dialects / sizeof dialects[0];

// A row longer than this goes on over several lines: dasm takes lines of at most 512
// characters, which 126 values already fill.
constexpr int values_per_line = 40;

// The delays of an animation's frames go into 16-bit table entries.
constexpr delay_format frame_table_delays = {"frame table delays", 1, 0, 0xffff};
constexpr int ms_per_pal_frame = 20;  // the C64 programs count delays in PAL video frames

// $D018 with the video matrix at $0400, as the KERNAL sets it: character ROM at $1000 for the
// upper case/graphics set, $1800 for the lower/upper case set.
constexpr unsigned vic_memory_upper_case = 0x15;
constexpr unsigned vic_memory_lower_case = 0x17;
constexpr int glyph_rows = 8;

std::string hex_byte(unsigned value)
{
    char text[4];
    std::snprintf(text, sizeof text, "$%02x", value & 0xff);
    return text;
}

// A label or constant as the source names it: --asmprefix first.
std::string named(const std::string &name)
{
    return asmprefix + name;
}

void put_constant(std::FILE *out, const assembler_dialect &d, const char *name,
                  const std::string &value, const char *why)
{
    // Values padded so that the comments after them line up.
    std::string shown = value;
    if (why != nullptr && shown.size() < 3)
        shown.resize(3, ' ');
    // Names padded so that the values line up, the prefix counted in.
    const int width = 16 + static_cast<int>(std::strlen(asmprefix));
    std::fprintf(out, d.constant, width, named(name).c_str(), shown.c_str());
    if (why != nullptr)
        std::fprintf(out, "  %s %s", d.comment, why);
    std::fputc('\n', out);
}

// The data lines of `values`, values_per_line to a line.
void put_data(std::FILE *out, const assembler_dialect &d, const std::vector<std::string> &values)
{
    for (std::size_t first = 0; first < values.size(); first += values_per_line) {
        std::string line = std::string("\t") + d.data + " ";
        const std::size_t end = std::min(values.size(), first + values_per_line);
        for (std::size_t i = first; i < end; i++)
            line += (i > first ? "," : "") + values[i];
        line += '\n';
        std::fputs(line.c_str(), out);
    }
}

std::string frame_label(const char *kind, int frame)
{
    return named(std::string(kind) + "_" + std::to_string(frame));
}

// One block: the label, then a line of bytes for each row of the frame (several for a row of
// more than values_per_line cells).
void put_block(std::FILE *out, const assembler_dialect &d, const char *kind, int frame,
               const unsigned char *cells, int rows)
{
    std::fprintf(out, d.label, frame_label(kind, frame).c_str());
    std::vector<std::string> row(static_cast<std::size_t>(inwidth));
    for (int r = 0; r < rows; r++) {
        for (int column = 0; column < inwidth; column++)
            row[static_cast<std::size_t>(column)] =
                hex_byte(cells[static_cast<std::size_t>(r) * inwidth + column]);
        put_data(out, d, row);
    }
}

// The glyphs of the art's set under the label font, a line each, where the coder places them,
// and the value of $D018 with the screen at $0400 of their bank and the glyphs at the label: a
// low byte, which ca65 needs to see a byte.
void put_font(std::FILE *out, const assembler_dialect &d)
{
    std::fprintf(out,
                 "%s %s: the glyphs of the set, a line each. Place it at a multiple of $0800 in "
                 "the VIC-II's bank\n%s (not at $1000 or $9000, where the VIC-II sees the ROM); "
                 "%s follows from where it lies\n",
                 d.comment, named("font").c_str(), d.comment, named("charset").c_str());
    std::fprintf(out, d.label, named("font").c_str());
    const unsigned char *glyphs = font_set(inchar);
    std::vector<std::string> rows(glyph_rows);
    for (std::size_t at = 0; at < font_set_bytes; at += glyph_rows) {
        for (int row = 0; row < glyph_rows; row++)
            rows[static_cast<std::size_t>(row)] = hex_byte(glyphs[at + static_cast<std::size_t>(row)]);
        put_data(out, d, rows);
    }
    std::fputc('\n', out);
}

std::string vic_memory_of_font()
{
    return "<($10 | ((" + named("font") + " >> 10) & $0e))";
}

// A table of one byte a frame, under its label.
void put_table(std::FILE *out, const assembler_dialect &d, const char *label,
               const std::vector<std::string> &values)
{
    std::fprintf(out, d.label, named(label).c_str());
    put_data(out, d, values);
}

// An animation's table: four lists of 16-bit values, one a frame, each as a list of low bytes
// and one of high bytes, so that a player indexes them with the frame number.
struct frame_list {
    const char *label;  // the low bytes' label: <label>_lo; the high bytes' <label>_hi
    const char *what;   // the comment that says what the values are
};

const frame_list frame_lists[] = {
    {"frame_screen", "the address of frame n's screen codes"},
    {"frame_colors", "the address of its colours"},
    {"frame_delay_ms", "how long it shows, in ms"},
    {"frame_delay_pal", "the same in PAL video frames of 20 ms"},
};

// Byte `high` (0 the low byte, 1 the high one) of frame f's value in list `list`: the labels
// of its blocks are left to the assembler, the delays are written out.
std::string frame_entry(int list, int f, int high)
{
    if (list < 2)
        return (high == 0 ? "<" : ">") + frame_label(list == 0 ? "screen" : "colors", f);
    const int ms = static_cast<int>(delay_units(frame_table_delays, f == 0 ? initdelayms : framedelayms));
    const unsigned value = static_cast<unsigned>(list == 2 ? ms : ms / ms_per_pal_frame);
    return hex_byte(value >> (8 * high));
}

void put_frame_table(std::FILE *out, const assembler_dialect &d, int frames)
{
    std::fputc('\n', out);
    for (const frame_list &list : frame_lists)
        std::fprintf(out, "%s %s_lo, _hi: %s, low and high byte\n", d.comment,
                     named(list.label).c_str(), list.what);
    for (int list = 0; list < 4; list++)
        for (int high = 0; high < 2; high++) {
            std::vector<std::string> values;
            for (int f = 0; f < frames; f++)
                values.push_back(frame_entry(list, f, high));
            put_table(out, d, (std::string(frame_lists[list].label) + (high == 0 ? "_lo" : "_hi")).c_str(),
                      values);
        }
}

}  // namespace

const char *assembler_name(std::size_t i)
{
    return i < dialect_count ? dialects[i].name : nullptr;
}

int set_assembler(const char *name)
{
    return choose_by_name("assembler", name, dialect_count, assembler_name, assemblerindex)
               ? result_ok
               : result_reported;
}

int set_asmprefix(const char *prefix)
{
    const std::size_t length = std::strlen(prefix);
    bool label = length < asmprefix_bytes &&
                 (length == 0 || std::isalpha(static_cast<unsigned char>(prefix[0])));
    for (std::size_t i = 0; label && i < length; i++)
        label = std::isalnum(static_cast<unsigned char>(prefix[i])) || prefix[i] == '_';
    if (!label) {
        std::fprintf(stderr,
                     "error: --asmprefix takes up to %zu letters, digits and _ from a letter, not '%s'\n",
                     asmprefix_bytes - 1, shown_word(prefix).c_str());
        return result_reported;
    }
    std::memcpy(asmprefix, prefix, length + 1);
    return result_ok;
}

int save_asm(const char *path)
{
    const int frames = frames_to_save(path);
    if (frames == 0)
        return result_reported;
    const int rows = rows_to_save();
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    if (animframes > 0)
        warn_delays_held(path, frame_table_delays, true, frames > 1);
    const assembler_dialect &d = dialects[assemblerindex];
    const char *set_name = inchar == 1 ? "lower/upper case" : "upper case/graphics";
    std::fprintf(out.stream, "%s %dx%d cells, %d frame%s, %s set; written by glyphor for %s\n",
                 d.comment, inwidth, rows, frames, frames == 1 ? "" : "s", set_name, d.name);
    std::fprintf(out.stream,
                 "%s %s: screen codes of frame n, %s: its colour memory, one line a row\n\n",
                 d.comment, named("screen_<n>").c_str(), named("colors_<n>").c_str());
    // The glyphs come first, so that the font lies where the coder puts the source.
    const bool with_font = !font_set_is_rom(inchar);
    if (with_font)
        put_font(out.stream, d);
    put_constant(out.stream, d, "border_color", hex_byte(bordercolor & 0x0f), "$d020");
    put_constant(out.stream, d, "background_color", hex_byte(bgcolor & 0x0f), "$d021");
    if (with_font)
        put_constant(out.stream, d, "charset", vic_memory_of_font(),
                     "$d018: the screen $0400 into the bank, the font where it lies");
    else
        put_constant(out.stream, d, "charset",
                     hex_byte(inchar == 1 ? vic_memory_lower_case : vic_memory_upper_case),
                     (std::string("$d018 with the screen at $0400: ") + set_name).c_str());
    put_constant(out.stream, d, "picture_width", std::to_string(inwidth), "cells a row");
    put_constant(out.stream, d, "picture_height", std::to_string(rows), "rows a frame");
    put_constant(out.stream, d, "frame_count", std::to_string(frames), nullptr);
    for (int f = 0; f < frames; f++) {
        const std::size_t first = static_cast<std::size_t>(f) * inwidth * inheight;
        std::fputc('\n', out.stream);
        put_block(out.stream, d, "screen", f, screen + first, rows);
        put_block(out.stream, d, "colors", f, colors + first, rows);
    }
    if (animframes > 0)
        put_frame_table(out.stream, d, frames);
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, "saved %d frame%s of %dx%d as %s source\n", frames, frames == 1 ? "" : "s",
                 inwidth, rows, d.name);
    return result;
}
