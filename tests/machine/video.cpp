// What a person would see: the VIC-II's view of memory and the picture it makes from it.
#include "machine/c64.h"
#include "machine/vic_registers.h"

#include <algorithm>

namespace c64test {

namespace {

constexpr uint8_t den = 0x10;  // $D011: display enable
constexpr uint8_t bmm = 0x20;  // $D011: bitmap mode
constexpr uint8_t ecm = 0x40;  // $D011: extended colour mode
constexpr uint8_t mcm = 0x10;  // $D016: multicolour mode
constexpr int text_columns = 40;
constexpr int text_rows = 25;
constexpr uint8_t black = 0;

}  // namespace

// Returns the CPU address where the 16K bank seen by the VIC starts. Port A bits set as inputs
// count as 1, and the two bits select banks in reverse: 3 gives $0000, 1 gives (3 - 1) * $4000 =
// $8000.
uint16_t Machine::vic_bank_base() const
{
    const uint8_t bits = (cia2_.pra | ~cia2_.ddra) & 3;
    return static_cast<uint16_t>((3 - bits) * 0x4000);
}

uint8_t Machine::vic_read(uint16_t vic_address) const
{
    // The VIC has 14 address lines, so addresses wrap inside the bank; this also keeps base plus
    // address within 64K.
    vic_address &= 0x3fff;
    const uint16_t base = vic_bank_base();
    // Banks 0 and 2 see the character ROM instead of RAM at $1000-$1FFF.
    if ((base & 0x4000) == 0 && (vic_address & 0x3000) == 0x1000)
        return chargen_[vic_address & 0x0fff];
    return ram_[base + vic_address];
}

// A CPU address, bank included, whereas render() and screen_code() work with bank-relative offsets
// and leave the bank to vic_read(). With $D018 = $14 in bank 2 it is $8000 + 1 * $400 = $8400.
uint16_t Machine::video_matrix() const
{
    return static_cast<uint16_t>(vic_bank_base() + (vic_[vic_memory] >> 4) * 0x400);
}

uint8_t Machine::screen_code(int row, int column) const
{
    const int matrix = (vic_[vic_memory] >> 4) * 0x400;
    // Going through vic_read() applies the bank and the character ROM overlay, so the code is the
    // one the VIC would fetch. Row and column are not range-checked: column 40 of row 0 is column
    // 0 of row 1.
    return vic_read(static_cast<uint16_t>(matrix + row * text_columns + column));
}

uint8_t Machine::color(int row, int column) const
{
    // Colour RAM lies outside the VIC banks, so no bank base is added. The mask keeps the index
    // within 1K, and only the low four bits are colour.
    return color_ram_[(row * text_columns + column) & 0x3ff] & 0x0f;
}

uint8_t Machine::border() const
{
    return vic_[vic_border] & 0x0f;
}

uint8_t Machine::background() const
{
    return vic_[vic_background0] & 0x0f;
}

// One colour index (0-15) per pixel, row by row. Registers and memory are taken as they stand at
// the call, so changes made during a frame do not show.
std::vector<uint8_t> Machine::render() const
{
    // Filling with the border colour first makes this the finished picture when the display is
    // off.
    std::vector<uint8_t> picture(render_width * render_height, border());
    const uint8_t control1 = vic_[vic_control1];
    if (!(control1 & den))
        return picture;
    const bool extended = control1 & ecm;
    const bool bitmap = control1 & bmm;
    const bool multicolour = vic_[vic_control2] & mcm;
    if (extended && (bitmap || multicolour)) {
        std::fill(picture.begin(), picture.end(), black);  // the invalid modes show black
        return picture;
    }
    const uint16_t matrix = static_cast<uint16_t>((vic_[vic_memory] >> 4) * 0x400);
    // Bits 1-3 choose a 2K block: $18 gives 4 * $800 = $2000. The offset is bank-relative, so
    // $1000 and $1800 reach the character ROM in banks 0 and 2.
    const uint16_t characters = static_cast<uint16_t>(((vic_[vic_memory] >> 1) & 7) * 0x800);
    const uint16_t bitmap_base = (vic_[vic_memory] & 0x08) ? 0x2000 : 0;
    auto reg_colour = [this](unsigned reg) { return static_cast<uint8_t>(vic_[reg] & 0x0f); };

    for (int row = 0; row < text_rows; ++row) {
        for (int column = 0; column < text_columns; ++column) {
            const int cell = row * text_columns + column;
            // In text modes this is a screen code; in bitmap modes the same byte holds two
            // colours, one per nybble.
            const uint8_t code = vic_read(static_cast<uint16_t>(matrix + cell));
            const uint8_t colour = color_ram_[cell] & 0x0f;
            for (int line = 0; line < 8; ++line) {
                uint8_t bits;
                // A bitmap has its own eight bytes for each cell, text shares them by code.
                // Extended colour leaves six bits for the character, as the top two select the
                // background.
                if (bitmap)
                    bits = vic_read(static_cast<uint16_t>(bitmap_base + cell * 8 + line));
                else
                    bits = vic_read(static_cast<uint16_t>(
                        characters + (extended ? code & 0x3f : code) * 8 + line));
                uint8_t *out = &picture[(row * 8 + line) * render_width + column * 8];
                // Two-bit pixels: multicolour bitmaps always, multicolour text where colour bit 3
                // is set.
                const bool wide = multicolour && (bitmap || (colour & 0x08));
                if (wide) {
                    uint8_t pair_colour[4];
                    // Bitmap example: code $72, colour 5, background 6 and bits $1B (pairs 00 01
                    // 10 11) give pixels 66772255.
                    if (bitmap) {
                        pair_colour[0] = reg_colour(vic_background0);
                        pair_colour[1] = code >> 4;
                        pair_colour[2] = code & 0x0f;
                        pair_colour[3] = colour;
                    } else {
                        pair_colour[0] = reg_colour(vic_background0);
                        pair_colour[1] = reg_colour(vic_background0 + 1);
                        pair_colour[2] = reg_colour(vic_background0 + 2);
                        // Bit 3 has already marked the cell as multicolour, so only colours 0-7
                        // remain: $0D draws in 5.
                        pair_colour[3] = colour & 0x07;
                    }
                    for (int x = 0; x < 8; x += 2)
                        out[x] = out[x + 1] = pair_colour[(bits >> (6 - x)) & 3];
                } else {
                    uint8_t foreground = colour;
                    uint8_t back = reg_colour(vic_background0);
                    if (bitmap) {
                        foreground = code >> 4;
                        back = code & 0x0f;
                    } else if (extended) {
                        // Code $81 draws character 1 on the background from $D023 (register 2).
                        back = reg_colour(vic_background0 + (code >> 6));
                    }
                    for (int x = 0; x < 8; ++x)
                        out[x] = (bits & (0x80 >> x)) ? foreground
                                                      : back;  // bit 7 is the leftmost pixel
                }
            }
        }
    }
    return picture;
}

// Reads the video matrix as text whatever the display mode, and gives 25 lines, each ended by a
// newline even when blank.
std::string Machine::screen_text() const
{
    // The lower/upper case set is the second half of the character ROM.
    const bool lower_case = (vic_[vic_memory] & 0x02) != 0;
    std::string text;
    for (int row = 0; row < text_rows; ++row) {
        std::string line;
        for (int column = 0; column < text_columns; ++column) {
            const uint8_t code = screen_code(row, column) & 0x7f;  // reversed cells read the same
            char c;
            if (code == 0)
                c = '@';
            else if (code <= 26)
                c = static_cast<char>((lower_case ? 'a' : 'A') + code - 1);
            else if (code == 27)
                c = '[';
            else if (code == 29)
                c = ']';
            else if (code == 28)
                c = '#';  // pound sign
            else if (code == 30)
                c = '^';  // up arrow
            else if (code == 31)
                c = '_';  // left arrow
            else if (code < 64)
                c = static_cast<char>(code);  // codes 32-63 are ASCII's
            else if (lower_case && code >= 65 && code <= 90)
                c = static_cast<char>('A' + code - 65);
            else
                c = '~';  // a graphics character
            line += c;
        }
        // On a blank row the search returns npos, and npos + 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace c64test
