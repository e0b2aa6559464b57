#include <climits>
#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/fields.h"
#include "formats/formats.h"

namespace {

constexpr const char *upper_type = "C64 upper";
constexpr const char *lower_type = "C64 lower";

enum class number_read { input_ended, not_a_number, converted };

int next_non_space(std::FILE *file)
{
    int c;
    do
        c = std::fgetc(file);
    while (c == ' ' || (c >= '\t' && c <= '\r'));
    return c;
}

// One "%d" of scanf: white space skipped, optional sign, digits. A value beyond the range of
// int is held at its limit, so a huge META number stays huge instead of wrapping around.
number_read read_decimal(std::FILE *file, int *target)
{
    int c = next_non_space(file);
    if (c == EOF)
        return number_read::input_ended;
    const bool negative = c == '-';
    if (c == '-' || c == '+')
        c = std::fgetc(file);
    if (!is_digit(c)) {
        std::ungetc(c, file);
        return number_read::not_a_number;
    }
    long long value = 0;
    for (; is_digit(c); c = std::fgetc(file))
        if (value <= INT_MAX)
            value = value * 10 + (c - '0');
    std::ungetc(c, file);
    if (negative)
        value = -value;
    *target = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return number_read::converted;
}

// The type text runs to the line end; what does not fit in intype is left unread.
void read_type_text(std::FILE *file)
{
    std::size_t length = 0;
    for (int c = std::fgetc(file); c != EOF && !is_line_break(c) && length < intype_bytes - 1;
         c = std::fgetc(file))
        intype[length++] = static_cast<char>(c);
    intype[length] = '\0';
}

// The META line: the first capital M of the file, the first colon after it, then width,
// height and type text.
void read_meta(const char *path, std::FILE *file)
{
    int c;
    do
        c = std::fgetc(file);
    while (c != EOF && c != 'M');
    while (c != EOF && c != ':')
        c = std::fgetc(file);
    const number_read got = c == EOF ? number_read::input_ended : read_decimal(file, &inwidth);
    if (got == number_read::input_ended) {
        warning(path, "warn: META comment not found, using defaults\n");
        inwidth = screen_columns;
        inheight = screen_rows;
        inchar = 0;
        return;
    }
    if (got == number_read::converted && read_decimal(file, &inheight) == number_read::converted)
        std::ungetc(next_non_space(file), file);
    read_type_text(file);
    progress(path, "width: %d height: %d type: %s\n", inwidth, inheight, intype);
    if (std::strcmp(intype, upper_type) == 0) {
        inchar = 0;
    } else if (std::strcmp(intype, lower_type) == 0) {
        inchar = 1;
    } else {
        inchar = 0;
        warning(path, "warn: unknown type '%s', using uppercase\n", intype);
    }
    // Without a usable size no frame can be placed in the store.
    if (inwidth < 1 || inheight < 1 ||
        static_cast<long long>(inwidth) * inheight > static_cast<long long>(store_bytes)) {
        warning(path, "warn: META size %dx%d unusable, using %dx%d\n", inwidth, inheight,
                screen_columns, screen_rows);
        inwidth = screen_columns;
        inheight = screen_rows;
    }
}

int next_character(std::FILE *file)
{
    int c;
    do
        c = std::fgetc(file);
    while (is_line_break(c));
    return c;
}

// Moves past the next opening brace and the rest of its line; returns the first character of
// the frame's numbers, or EOF when there is no further frame.
int find_frame(std::FILE *file)
{
    int c;
    do
        c = std::fgetc(file);
    while (c != EOF && c != '{');
    while (c != EOF && !is_line_break(c))
        c = std::fgetc(file);
    return c == EOF ? EOF : next_character(file);
}

int read_field(std::FILE *file, int c)
{
    int value = 0;
    if (!is_field_end(c))
        parse_getnumber(&value, file, c);
    return value;
}

// Reads `count` fields starting with the character c into target, low eight bits each;
// returns the character after the last field. Past the end of the file every field is 0.
int read_cells(std::FILE *file, unsigned char *target, std::size_t count, int c)
{
    for (std::size_t i = 0; i < count; i++) {
        target[i] = static_cast<unsigned char>(read_field(file, c));
        c = next_character(file);
    }
    return c;
}

void write_rows(std::FILE *file, const unsigned char *cells, std::size_t rows, unsigned mask)
{
    for (std::size_t r = 0; r < rows; r++) {
        for (int column = 0; column < inwidth; column++)
            std::fprintf(file, "%u,", cells[r * static_cast<std::size_t>(inwidth) + column] & mask);
        std::fputc('\n', file);
    }
}

}  // namespace

int load_tovra(const char *path)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    read_meta(path, file);
    std::rewind(file);
    const long long frame_cells = static_cast<long long>(inwidth) * inheight;
    long long offset = 0;
    int frames = 0;
    while (!std::feof(file)) {
        int c = find_frame(file);
        if (c == EOF)
            break;
        const int border = read_field(file, c);
        // Line breaks may stand between any two values, border and background included.
        const int background = read_field(file, next_character(file));
        c = next_character(file);
        if (store_cells(path, offset, frame_cells, frame_cells) == 0)
            break;
        bordercolor = border;
        bgcolor = background;
        frames++;
        progress(path, "frame %d: border:%2d background:%2d\n", frames, bordercolor, bgcolor);
        const auto cells = static_cast<std::size_t>(frame_cells);
        c = read_cells(file, screen + offset, cells, c);
        read_cells(file, colors + offset, cells, c);
        offset += frame_cells;
    }
    progress(path, "%d frames loaded.\n", frames);
    std::fclose(file);
    numframes = frames;
    return result_ok;
}

int save_tovra(const char *path)
{
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    std::fprintf(out.stream, "unsigned char frame0000[]={// border,bg,chars,colors\n%d,%d,\n",
                 bordercolor, bgcolor);
    const std::size_t cells =
        store_cells(path, 0, static_cast<long long>(inwidth) * inheight, inwidth);
    const std::size_t rows = cells == 0 ? 0 : cells / static_cast<std::size_t>(inwidth);
    write_rows(out.stream, screen, rows, 0xff);
    write_rows(out.stream, colors, rows, 0x0f);  // colour indices only
    std::fprintf(out.stream, "};\n// META: %d %d %s\n", inwidth, inheight,
                 inchar != 0 ? lower_type : upper_type);
    return output_finish(out);
}
