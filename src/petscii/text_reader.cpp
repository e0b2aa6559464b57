// --load-utf8: PETSCII pictures as Unicode text, plain or with the colour codes of a terminal
// (24-bit SGR), back into the store.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "core/palettes.h"
#include "core/utf8.h"
#include "petscii/text.h"

namespace {

// A full store as text in colour takes 7 to 40 bytes a cell: a colour code where colours change.
constexpr std::size_t largest_text_bytes = std::size_t{64} << 20;
constexpr unsigned char reverse_bit = 0x80;
constexpr unsigned char blank_code = 0x20;
constexpr char32_t byte_order_mark = 0xfeff;
constexpr std::size_t most_parameters = 32;  // of one control sequence; the rest are passed over
constexpr int no_colour = -1;             // the terminal's own colour: no SGR code set one
constexpr unsigned char colour_mask = 0x0f;

struct text_cell {
    char32_t character;
    int foreground;  // colour index, or no_colour
    int background;
};

// The text read: frames of rows of cells. Cells and rows are kept up to what the store holds,
// so that a text of nothing but line feeds costs no more memory than a full picture; the size
// counts them all.
struct text_picture {
    std::vector<std::vector<std::vector<text_cell>>> frames;
    std::size_t width = 0;       // characters of the longest line
    std::size_t height = 0;      // lines of the tallest frame
    std::size_t rest_from = 0;   // where the frame after the store's last begins (1-based), or 0
    bool coloured = false;       // an SGR code set a colour somewhere
};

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

// One parameter of a control sequence; after a colon it is a part of the one before, as the
// colon form of a colour has them (38:2::200:40:40).
struct sequence_parameter {
    long value;
    bool part;
};

// Follows one SGR code's parameters: resets and 24-bit colours; the rest are passed over.
void follow_sgr(const std::vector<sequence_parameter> &parameters, pen_state &pen, bool &coloured)
{
    if (parameters.empty())
        pen = pen_state{};
    for (std::size_t i = 0; i < parameters.size(); i++) {
        const long p = parameters[i].value;
        if (p == 0) {
            pen = pen_state{};
        } else if (p == 39) {
            pen.foreground = no_colour;
        } else if (p == 49) {
            pen.background = no_colour;
        } else if ((p == 38 || p == 48) && i + 1 < parameters.size()) {
            int &colour = p == 38 ? pen.foreground : pen.background;
            const long form = parameters[i + 1].value;
            std::size_t parts = 0;
            while (i + 1 + parts < parameters.size() && parameters[i + 1 + parts].part)
                parts++;
            // The colon form: 2, a colour space (mostly left empty), red, green, blue; or
            // without the colour space, as many terminals write it.
            std::size_t red = 0;
            if (parts > 0)
                red = form != 2 ? 0 : parts >= 5 ? i + 3 : parts == 4 ? i + 2 : 0;
            else if (form == 2 && i + 4 < parameters.size())
                red = i + 2;
            if (red != 0) {
                colour = nearest_colour(parameters[red].value, parameters[red + 1].value,
                                        parameters[red + 2].value);
                coloured = true;
            }
            // A colour of the 256-colour palette (5) is not ours.
            i += parts > 0 ? parts : form == 2 ? 4 : form == 5 ? 2 : 1;
        }
    }
}

// Reads an escape sequence that begins at `at` (just past ESC); SGR codes change the pen.
// Returns whether it puts the cursor home (row 1, column 1). A sequence that a line feed or
// another control character cuts short ends before it, so that the line still ends there.
bool read_escape(const unsigned char *data, std::size_t size, std::size_t &at, pen_state &pen,
                 bool &coloured)
{
    if (at < size && data[at] != '[') {
        if (data[at] >= 0x20 && data[at] < 0x7f)
            at++;  // an escape of one character (ESC 7, ESC c ...)
        return false;
    }
    if (at >= size)
        return false;
    at++;
    std::vector<sequence_parameter> parameters;
    long value = 0;
    bool digits = false;
    bool part = false;
    while (at < size && data[at] >= 0x20 && data[at] < 0x40) {
        const unsigned char c = data[at++];
        if (c >= '0' && c <= '9') {
            if (value < 100000)
                value = value * 10 + (c - '0');
            digits = true;
        } else if ((c == ';' || c == ':') && parameters.size() < most_parameters) {
            parameters.push_back({digits ? value : 0, part});
            value = 0;
            digits = false;
            part = c == ':';
        }
    }
    if (digits || !parameters.empty())
        parameters.push_back({value, part});
    if (at >= size || data[at] < 0x40 || data[at] > 0x7e)
        return false;
    const char final_byte = static_cast<char>(data[at++]);
    if (final_byte == 'm')
        follow_sgr(parameters, pen, coloured);
    // Row and column count from 1; 0 or nothing given means 1.
    const auto first = [&](std::size_t k) { return k >= parameters.size() || parameters[k].value <= 1; };
    return (final_byte == 'H' || final_byte == 'f') && first(0) && first(1);
}

// Cuts the text into frames, rows and cells: a form feed, or a cursor home after something was
// drawn (as a terminal animation has it), begins a new frame. Reading stops where a frame after
// the store's last would begin.
void read_text(const unsigned char *data, std::size_t size, text_picture &picture)
{
    pen_state pen;
    std::vector<std::vector<text_cell>> frame;
    std::vector<text_cell> row;
    bool row_open = false;
    std::size_t cells_kept = 0, rows_kept = 0, row_length = 0, frame_rows = 0, frame_start = 0;
    const auto end_row = [&] {
        if (rows_kept < store_bytes) {
            frame.push_back(std::move(row));
            rows_kept++;
        }
        picture.width = std::max(picture.width, row_length);
        frame_rows++;
        row = {};
        row_length = 0;
        row_open = false;
    };
    const auto end_frame = [&](std::size_t next_start) {
        if (row_open)
            end_row();
        if (frame_rows > 0)
            picture.frames.push_back(std::move(frame));
        picture.height = std::max(picture.height, frame_rows);
        frame = {};
        frame_rows = 0;
        frame_start = next_start;
    };
    // A line or a character of the frame after the store's last.
    const auto full = [&] {
        if (picture.frames.size() < static_cast<std::size_t>(store_frames))
            return false;
        picture.rest_from = frame_start + 1;
        return true;
    };
    std::size_t at = 0;
    while (at < size) {
        const std::size_t position = at;
        const char32_t c = next_utf8_character(data, size, at);
        if (c == '\n') {
            if (full())
                break;
            end_row();
        } else if (c == '\f') {
            if (at < size && data[at] == '\n')
                at++;
            end_frame(at);
        } else if (c == 0x1b) {
            if (read_escape(data, size, at, pen, picture.coloured) && (frame_rows > 0 || row_open))
                end_frame(position);
        } else if (c == '\r' || (c == byte_order_mark && at <= 3)) {
            continue;
        } else {
            if (full())
                break;
            row_open = true;
            row_length++;
            if (cells_kept < store_bytes) {
                row.push_back({c, pen.foreground, pen.background});
                cells_kept++;
            }
        }
    }
    if (picture.rest_from == 0)
        end_frame(at);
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
    if (looks_binary(content)) {
        warning(path, "error: binary data, not utf-8 text, nothing loaded\n");
        return result_reported;
    }
    text_picture picture;
    read_text(content.data, content.size, picture);
    if (picture.frames.empty()) {
        warning(path, "error: no picture in the text (width 0, height 0), nothing loaded\n");
        return result_reported;
    }
    if (picture.width > store_bytes) {
        warning(path, "error: a line of %zu characters, more than the store's %zu cells; nothing "
                      "loaded\n", picture.width, store_bytes);
        return result_reported;
    }
    // Lines without a character are a picture of blanks, as wide as the screen.
    const std::size_t width = picture.width > 0 ? picture.width : screen_columns;
    // The frames that fit whole, or of a first frame larger than the store its whole rows.
    const long long frame_cells = static_cast<long long>(width * picture.height);
    const long long all_cells = frame_cells * static_cast<long long>(picture.frames.size());
    const long long unit = frame_cells <= static_cast<long long>(store_bytes) ? frame_cells
                                                                             : static_cast<long long>(width);
    const auto cells = static_cast<long long>(store_cells(path, 0, all_cells, unit));
    const int frames = static_cast<int>(unit == frame_cells ? cells / frame_cells : 1);
    const std::size_t height = unit == frame_cells ? picture.height : static_cast<std::size_t>(cells) / width;
    if (cells == all_cells && picture.rest_from != 0)
        warn_store_full(path, frames, "position " + std::to_string(picture.rest_from), "loaded");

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
