// --load-utf8: PETSCII pictures as Unicode text, plain or with the colour codes of a terminal
// (24-bit SGR), back into the store.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "core/palettes.h"
#include "petscii/text.h"

namespace {

// A full store as text in colour takes 7 to 40 bytes a cell: a colour code where colours change.
constexpr std::size_t largest_text_bytes = std::size_t{64} << 20;
constexpr unsigned char reverse_bit = 0x80;
constexpr unsigned char blank_code = 0x20;
constexpr char32_t replacement = 0xfffd;  // what a byte that is no UTF-8 reads as
constexpr char32_t byte_order_mark = 0xfeff;
constexpr std::size_t most_parameters = 32;  // of one control sequence; the rest are passed over
constexpr int no_colour = -1;             // the terminal's own colour: no SGR code set one
constexpr unsigned char colour_mask = 0x0f;

struct text_cell {
    char32_t character;
    int foreground;  // colour index, or no_colour
    int background;
};

// The text read: frames of rows of cells.
struct text_picture {
    std::vector<std::vector<std::vector<text_cell>>> frames;
    std::size_t cells = 0;  // cells, rows and frames kept: each at most store_bytes
    std::size_t rows = 0;
    std::size_t frame_count = 0;
    bool cut = false;       // the text holds more than that
    bool coloured = false;  // an SGR code set a colour somewhere
};

// Reads one UTF-8 character at `at`, moving past it; a malformed sequence reads as one byte.
char32_t next_character(const unsigned char *data, std::size_t size, std::size_t &at)
{
    const unsigned char lead = data[at++];
    if (lead < 0x80)
        return lead;
    int length = lead >= 0xf0 && lead < 0xf5 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc2 ? 1 : -1;
    if (lead >= 0xf5 || length < 0 || at + static_cast<std::size_t>(length) > size)
        return replacement;
    char32_t c = lead & (0x3f >> length);
    for (int k = 0; k < length; k++) {
        if ((data[at + static_cast<std::size_t>(k)] & 0xc0) != 0x80)
            return replacement;
        c = c << 6 | (data[at + static_cast<std::size_t>(k)] & 0x3f);
    }
    static constexpr char32_t shortest[] = {0, 0x80, 0x800, 0x10000};
    if (c < shortest[length] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000))
        return replacement;
    at += static_cast<std::size_t>(length);
    return c;
}

// The palette colour nearest to red, green, blue.
int nearest_colour(long red, long green, long blue)
{
    const unsigned char (*rgb)[3] = palettes[paletteindex].rgb;
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < c64_colors; i++) {
        const long dr = rgb[i][0] - red, dg = rgb[i][1] - green, db = rgb[i][2] - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

struct pen_state {
    int foreground = no_colour;
    int background = no_colour;
};

// Follows one SGR code's parameters: resets and 24-bit colours; the rest are passed over.
void follow_sgr(const std::vector<long> &parameters, pen_state &pen, bool &coloured)
{
    if (parameters.empty())
        pen = pen_state{};
    for (std::size_t i = 0; i < parameters.size(); i++) {
        const long p = parameters[i];
        if (p == 0) {
            pen = pen_state{};
        } else if (p == 39) {
            pen.foreground = no_colour;
        } else if (p == 49) {
            pen.background = no_colour;
        } else if ((p == 38 || p == 48) && i + 1 < parameters.size()) {
            const long form = parameters[i + 1];
            if (form == 2 && i + 4 < parameters.size()) {
                int &colour = p == 38 ? pen.foreground : pen.background;
                colour = nearest_colour(parameters[i + 2], parameters[i + 3], parameters[i + 4]);
                coloured = true;
                i += 4;
            } else if (form == 5) {
                i += 2;  // a colour of the 256-colour palette: not ours
            } else {
                i += 1;
            }
        }
    }
}

// Reads a control sequence that begins at `at` (just past ESC); returns its final byte, 0 for
// anything that is no control sequence. SGR codes change the pen.
char read_escape(const unsigned char *data, std::size_t size, std::size_t &at, pen_state &pen,
                 bool &coloured)
{
    if (at >= size || data[at] != '[') {
        if (at < size)
            at++;
        return 0;
    }
    at++;
    std::vector<long> parameters;
    long value = 0;
    bool digits = false;
    while (at < size && data[at] >= 0x20 && data[at] < 0x40) {
        const unsigned char c = data[at++];
        if (c >= '0' && c <= '9') {
            if (value < 100000)
                value = value * 10 + (c - '0');
            digits = true;
        } else if ((c == ';' || c == ':') && parameters.size() < most_parameters) {
            parameters.push_back(digits ? value : 0);
            value = 0;
            digits = false;
        }
    }
    if (digits || !parameters.empty())
        parameters.push_back(value);
    if (at >= size)
        return 0;
    const char final_byte = static_cast<char>(data[at++]);
    if (final_byte == 'm')
        follow_sgr(parameters, pen, coloured);
    return final_byte;
}

// Whether one more cell, row or frame may be kept: no more than the store can take, so that a
// text of nothing but line feeds costs no more memory than a full picture.
bool keep_one(text_picture &picture, std::size_t &kept)
{
    if (kept >= store_bytes) {
        picture.cut = true;
        return false;
    }
    kept++;
    return true;
}

// Cuts the text into frames, rows and cells: a form feed, or a cursor home after something was
// drawn (as a terminal animation has it), begins a new frame.
void read_text(const unsigned char *data, std::size_t size, text_picture &picture)
{
    pen_state pen;
    std::vector<std::vector<text_cell>> frame;
    std::vector<text_cell> row;
    bool row_open = false;
    const auto end_row = [&] {
        if (keep_one(picture, picture.rows))
            frame.push_back(std::move(row));
        row = {};
        row_open = false;
    };
    const auto end_frame = [&] {
        if (row_open)
            end_row();
        if (!frame.empty() && keep_one(picture, picture.frame_count))
            picture.frames.push_back(std::move(frame));
        frame = {};
    };
    std::size_t at = 0;
    while (at < size) {
        const char32_t c = next_character(data, size, at);
        if (c == '\n') {
            end_row();
        } else if (c == '\f') {
            end_frame();
            if (at < size && data[at] == '\n')
                at++;
        } else if (c == 0x1b) {
            const char final_byte = read_escape(data, size, at, pen, picture.coloured);
            if ((final_byte == 'H' || final_byte == 'f') && (!frame.empty() || row_open))
                end_frame();
        } else if (c == '\r' || (c == byte_order_mark && at <= 3)) {
            continue;
        } else {
            row_open = true;
            if (keep_one(picture, picture.cells))
                row.push_back({c, pen.foreground, pen.background});
        }
    }
    end_frame();
}

// The character set whose table holds the most of the text's characters; the upper case set
// when both hold as many.
int choose_set(const text_picture &picture, std::map<char32_t, unsigned char> (&codes)[2])
{
    std::size_t unknown[2] = {0, 0};
    for (const auto &frame : picture.frames)
        for (const auto &row : frame)
            for (const text_cell &cell : row)
                for (int set = 0; set < 2; set++)
                    unknown[set] += codes[set].count(cell.character) == 0 ? 1 : 0;
    return unknown[1] < unknown[0] ? 1 : 0;
}

// The background of the whole picture: the colour every cell shows as its background or its
// text, as --save-ansi writes them; where several do, the one most often the background.
int choose_background(const text_picture &picture)
{
    std::array<std::size_t, c64_colors> in_cells{};
    std::array<std::size_t, c64_colors> as_background{};
    for (const auto &frame : picture.frames)
        for (const auto &row : frame)
            for (const text_cell &cell : row) {
                if (cell.background != no_colour) {
                    in_cells[static_cast<std::size_t>(cell.background)]++;
                    as_background[static_cast<std::size_t>(cell.background)]++;
                }
                if (cell.foreground != no_colour && cell.foreground != cell.background &&
                    cell.character != U' ')
                    in_cells[static_cast<std::size_t>(cell.foreground)]++;
            }
    std::size_t best = 0;
    for (std::size_t i = 1; i < in_cells.size(); i++)
        if (in_cells[i] > in_cells[best] ||
            (in_cells[i] == in_cells[best] && as_background[i] > as_background[best]))
            best = i;
    return static_cast<int>(best);
}

struct load_counts {
    std::size_t unknown = 0;     // characters no glyph of the set draws
    char32_t first_unknown = 0;
    std::size_t two_colours = 0; // cells with neither colour the picture's background
};

// One cell into the store: reversed when its background is not the picture's. A cell that no
// colour code coloured keeps the colour the store has there.
void store_cell(const text_cell &cell, std::size_t index,
                const std::map<char32_t, unsigned char> &codes, int background, load_counts &counts)
{
    const auto found = codes.find(cell.character);
    unsigned char code = blank_code;
    if (found != codes.end()) {
        code = found->second;
    } else {
        if (counts.unknown++ == 0)
            counts.first_unknown = cell.character;
    }
    int colour = cell.foreground != no_colour ? cell.foreground : colors[index] & colour_mask;
    const int shown_background = cell.background != no_colour ? cell.background : background;
    const bool reversed = shown_background != background;
    if (reversed) {
        if (colour != background && code != blank_code)
            counts.two_colours++;
        code = static_cast<unsigned char>(code ^ reverse_bit);
        colour = shown_background;
    }
    screen[index] = code;
    if (cell.foreground != no_colour || reversed)
        colors[index] = static_cast<unsigned char>(colour);
}

}  // namespace

int load_utf8(const char *path)
{
    input_content content;
    const int read = input_read_all(path, content, largest_text_bytes);
    if (read != result_ok)
        return read;
    text_picture picture;
    read_text(content.data, content.size, picture);
    if (picture.cut)
        warning(path, "warning: more text than the store holds (%zu cells), the rest not loaded\n",
                store_bytes);
    std::size_t width = 0;
    std::size_t height = 0;
    for (const auto &frame : picture.frames) {
        height = std::max(height, frame.size());
        for (const auto &row : frame)
            width = std::max(width, row.size());
    }
    const long long frame_cells = static_cast<long long>(width) * static_cast<long long>(height);
    const long long all_cells = frame_cells * static_cast<long long>(picture.frames.size());
    const std::size_t cells = frame_cells == 0 ? 0 : store_cells(path, 0, all_cells, frame_cells);
    if (cells == 0) {
        warning(path, "error: no picture in the text (width %zu, height %zu), nothing loaded\n",
                width, height);
        return result_reported;
    }
    const int frames = static_cast<int>(cells / static_cast<std::size_t>(frame_cells));

    // Each character as the lowest screen code that draws it.
    std::map<char32_t, unsigned char> codes[2];
    for (int set = 0; set < 2; set++)
        for (int code = screen_codes - 1; code >= 0; code--)
            codes[set][screentounicode[set][code]] = static_cast<unsigned char>(code);
    const int set = choose_set(picture, codes);
    const int background = picture.coloured ? choose_background(picture) : bgcolor & colour_mask;
    load_counts counts;
    const text_cell padding = {U' ', no_colour, no_colour};
    for (int f = 0; f < frames; f++) {
        const auto &frame = picture.frames[static_cast<std::size_t>(f)];
        for (std::size_t r = 0; r < height; r++)
            for (std::size_t c = 0; c < width; c++) {
                const bool inside = r < frame.size() && c < frame[r].size();
                const std::size_t index = (static_cast<std::size_t>(f) * height + r) * width + c;
                store_cell(inside ? frame[r][c] : padding, index, codes[set], background, counts);
            }
    }
    if (counts.unknown > 0)
        warning(path, "warning: %zu character%s without a glyph in the %s set, loaded as blanks "
                      "(the first is U+%04X)\n",
                counts.unknown, counts.unknown == 1 ? "" : "s",
                set != 0 ? "lowercase" : "uppercase", static_cast<unsigned>(counts.first_unknown));
    if (counts.two_colours > 0)
        warning(path, "warning: %zu cell%s with neither colour the background, loaded in their "
                      "background colour reversed\n",
                counts.two_colours, counts.two_colours == 1 ? "" : "s");
    inwidth = static_cast<int>(width);
    inheight = static_cast<int>(height);
    inchar = set;
    bgcolor = background;
    store_loaded(frames);
    progress(path, "loaded %d frame%s of %dx%d (%s).\n", frames, frames == 1 ? "" : "s", inwidth,
             inheight, set != 0 ? "lowercase" : "uppercase");
    return result_ok;
}
