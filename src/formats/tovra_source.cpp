#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/fields.h"
#include "formats/formats.h"

namespace {

constexpr const char *upper_type = "C64 upper";
constexpr const char *lower_type = "C64 lower";
// The largest file read: 32 characters for each cell of both buffers of a full store, where
// the editor's own files take at most 4 (the whole file is held in memory, as the META line
// that sizes the frames may come last).
constexpr std::size_t largest_source_bytes = 2 * store_bytes * 32;

enum class number_read { input_ended, not_a_number, converted };

int next_non_space(text_memory &in)
{
    int c;
    do
        c = text_get(in);
    while (c == ' ' || (c >= '\t' && c <= '\r'));
    return c;
}

// Puts back the character just taken, so that the next text_get returns it again. The whole
// file is in memory, so the step back never leaves it.
void put_back(text_memory &in, int c)
{
    if (c != EOF)
        in.next--;
}

// One "%d" of scanf: white space skipped, optional sign, digits. A value beyond the range of
// int is held at its limit, so a huge META number stays huge instead of wrapping around.
number_read read_decimal(text_memory &in, int *target)
{
    int c = next_non_space(in);
    if (c == EOF)
        return number_read::input_ended;
    const bool negative = c == '-';
    if (c == '-' || c == '+')
        c = text_get(in);
    if (!is_digit(c)) {
        put_back(in, c);
        return number_read::not_a_number;
    }
    long long value = 0;
    for (; is_digit(c); c = text_get(in))
        if (value <= INT_MAX)
            value = value * 10 + (c - '0');
    put_back(in, c);
    if (negative)
        value = -value;
    *target = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return number_read::converted;
}

// The type text runs to the line end; what does not fit in intype is left unread.
void read_type_text(text_memory &in)
{
    std::size_t length = 0;
    for (int c = text_get(in); c != EOF && !is_line_break(c) && length < intype_bytes - 1;
         c = text_get(in))
        intype[length++] = static_cast<char>(c);
    intype[length] = '\0';
}

// Moves past the next `wanted` character, or to the end; returns it, or EOF.
int find_character(text_memory &in, int wanted)
{
    if (in.next == in.end)
        return EOF;
    const auto *found = static_cast<const unsigned char *>(
        std::memchr(in.next, wanted, static_cast<std::size_t>(in.end - in.next)));
    in.next = found == nullptr ? in.end : found + 1;
    return found == nullptr ? EOF : wanted;
}

// The META line: the first capital M of the file, the first colon after it, then width,
// height and type text.
void read_meta(const char *path, text_memory &in)
{
    int c = find_character(in, 'M');
    if (c != EOF)
        c = find_character(in, ':');
    const number_read got = c == EOF ? number_read::input_ended : read_decimal(in, &inwidth);
    if (got == number_read::input_ended) {
        warning(path, "warn: META comment not found, using defaults\n");
        inwidth = screen_columns;
        inheight = screen_rows;
        inchar = 0;
        return;
    }
    if (got == number_read::converted && read_decimal(in, &inheight) == number_read::converted)
        put_back(in, next_non_space(in));
    read_type_text(in);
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

inline int next_character(text_memory &in)
{
    int c;
    do
        c = text_get(in);
    while (is_line_break(c));
    return c;
}

// Moves past the next opening brace and the rest of its line; returns the first character of
// the frame's numbers, or EOF when there is no further frame.
int find_frame(text_memory &in)
{
    if (find_character(in, '{') == EOF)
        return EOF;
    int c;
    do
        c = text_get(in);
    while (c != EOF && !is_line_break(c));
    return c == EOF ? EOF : next_character(in);
}

template <class Text>
inline int read_field(Text &in, int c)
{
    int value = 0;
    if (!is_field_end(c))
        parse_getnumber(&value, in, c);
    return value;
}

// A field reads at most three characters after its first, and the next field's first comes
// after them: four in all.
constexpr std::ptrdiff_t field_reach = 4;

// A cursor that never looks for the end of the text, for where the text surely holds
// field_reach more characters.
struct text_unchecked {
    const unsigned char *next;
};

inline int text_get(text_unchecked &in)
{
    return *in.next++;
}

// Reads `count` fields starting with the character c into target, low eight bits each;
// returns the character after the last field. Past the end of the file every field is 0.
int read_cells(text_memory &in, unsigned char *target, std::size_t count, int c)
{
    // A byte stored to target could be the cursor for all the compiler knows; a copy of it
    // whose address is never taken stays in registers.
    text_memory cursor = in;
    unsigned char *cell = target;
    unsigned char *const cells_end = target + count;
    // All but the last few fields of the file are read without a check of the end at every
    // character: a field that starts before near_end has all it may read in the text.
    const unsigned char *const near_end =
        cursor.end - cursor.next >= field_reach ? cursor.end - field_reach + 1 : cursor.next;
    for (; cell != cells_end && cursor.next < near_end; cell++) {
        text_unchecked near{cursor.next};
        *cell = static_cast<unsigned char>(read_field(near, c));
        c = text_get(near);
        cursor.next = near.next;
        if (c <= '\r' && is_line_break(c))  // a digit, the common case, fails the first test
            c = next_character(cursor);
    }
    for (; cell != cells_end; cell++) {
        *cell = static_cast<unsigned char>(read_field(cursor, c));
        c = next_character(cursor);
    }
    in = cursor;
    return c;
}

// The end of a frame's numbers in the text from `first` to `end`: a closing brace, or the
// opening brace of the next frame when the closing one is missing; `end` without either.
const unsigned char *numbers_end(const unsigned char *first, const unsigned char *end)
{
    const auto *closing = static_cast<const unsigned char *>(std::memchr(first, '}', end - first));
    const auto *opening = static_cast<const unsigned char *>(std::memchr(first, '{', end - first));
    const unsigned char *found = closing == nullptr ? opening
                                 : opening == nullptr ? closing
                                                      : std::min(closing, opening);
    return found == nullptr ? end : found;
}

// How many of a frame's `wanted` fields begin before `limit`, read again from the frame's first
// character c, the one just taken from `in`.
std::size_t fields_before(text_memory in, int c, const unsigned char *limit, std::size_t wanted)
{
    std::size_t count = 0;
    for (; count < wanted && c != EOF && in.next - 1 < limit; count++) {
        read_field(in, c);
        c = next_character(in);
    }
    return count;
}

// A frame read whole, border, background, cells and colours. A frame whose numbers end before
// it is full, at the end of the text or at a brace, keeps those it has and 0 for the rest, and
// the next frame starts at its own brace instead of lending this one its text. Returns the
// numbers the frame held.
std::size_t read_frame(text_memory &in, int c, std::size_t cells, unsigned char *codes,
                       unsigned char *colours, int &border, int &background)
{
    const text_memory start = in;
    const int first = c;
    border = read_field(in, c);
    // Line breaks may stand between any two values, border and background included.
    background = read_field(in, next_character(in));
    c = next_character(in);
    c = read_cells(in, codes, cells, c);
    c = read_cells(in, colours, cells, c);
    const std::size_t wanted = 2 + 2 * cells;
    const unsigned char *read_end = c == EOF ? in.end : in.next - 1;
    const unsigned char *limit = numbers_end(start.next - 1, read_end);
    if (limit == read_end && c != EOF)
        return wanted;
    const std::size_t held = fields_before(start, first, limit, wanted);
    if (held < 1)
        border = 0;
    if (held < 2)
        background = 0;
    for (std::size_t i = held < 2 ? 0 : held - 2; i < 2 * cells; i++)
        (i < cells ? codes[i] : colours[i - cells]) = 0;
    if (limit != read_end)
        in.next = limit;
    return held;
}

// Why a file is no C source to load from, or nullptr: binary data, or not one frame's array.
const char *not_c_source(const input_content &content)
{
    if (looks_binary(content))
        return "binary data, not c-source";
    text_memory in = text_in_memory(content.data, content.size);
    return find_frame(in) == EOF ? "no frame in the c-source" : nullptr;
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
    input_content content;
    const int read = input_read_all(path, content, largest_source_bytes);
    if (read != result_ok)
        return read;
    const char *refusal = not_c_source(content);
    if (refusal != nullptr) {
        warning(path, "error: %s, nothing loaded\n", refusal);
        return result_reported;
    }
    text_memory in = text_in_memory(content.data, content.size);
    read_meta(path, in);
    in = text_in_memory(content.data, content.size);
    const long long frame_cells = static_cast<long long>(inwidth) * inheight;
    long long offset = 0;
    int frames = 0;
    bool told_short = false;
    hold_progress();  // a line a frame
    for (;;) {
        const unsigned char *looked_from = in.next;
        const int c = find_frame(in);
        if (c == EOF)
            break;
        if (frames == store_frames || offset + frame_cells > static_cast<long long>(store_bytes)) {
            const auto *brace = static_cast<const unsigned char *>(
                std::memchr(looked_from, '{', static_cast<std::size_t>(in.end - looked_from)));
            warn_store_full(path, frames, "position " + std::to_string(brace - content.data + 1),
                            "loaded");
            break;
        }
        const auto cells = static_cast<std::size_t>(frame_cells);
        int border = 0;
        int background = 0;
        const std::size_t held =
            read_frame(in, c, cells, screen + offset, colors + offset, border, background);
        bordercolor = border;
        bgcolor = background;
        frames++;
        progress(path, "frame %d: border:%2d background:%2d\n", frames, bordercolor, bgcolor);
        if (held < 2 + 2 * cells && !told_short) {
            warning(path, "warning: frame %d holds %zu of %zu numbers; the rest are 0\n", frames,
                    held, 2 + 2 * cells);
            told_short = true;
        }
        offset += frame_cells;
    }
    progress(path, "%d frames loaded.\n", frames);
    release_progress();
    store_loaded(frames);
    return result_ok;
}

int save_tovra(const char *path)
{
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    warn_font_not_carried(path);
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
