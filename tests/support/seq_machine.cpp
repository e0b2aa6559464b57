/*
 * Gets streams out of save_seq and judges what the test machine shows against the screen store.
 * Both stream getters go through saved_stream, which saves to a temporary file and reads it back;
 * the player's program is then cut down to its stream. screen_differences and
 * editor_state_differences only read the machine, so the stream must have been printed before they
 * are called. The store's arrays are shared by both halves and must hold the same picture when the
 * stream is saved and when the screen is compared.
 */
#include "support/seq_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "core/font.h"
#include "core/store.h"
#include "petscii/petscii.h"
#include "programs/seqviewer_image.inc"

namespace {

constexpr int glyph_bytes = 8;
constexpr unsigned char blank_code = 32;
constexpr int cleared_colour = 1;  // the SEQ player's clear leaves white
// $D018 bits 1-3: where the VIC-II reads the glyphs, in 2 KB steps. The odd steps are the lower
// case halves: the ROM's at $1800, a font's 2 KB above its upper case half.
constexpr unsigned char lower_case_bit = 0x02;

// Compares the eight glyph rows, not the codes, so a stream may print a different code that looks
// the same.
bool same_glyph(int charset, unsigned char a, unsigned char b)
{
    const unsigned char *set = font_set(charset);
    for (int i = 0; i < glyph_bytes; i++)
        if (set[a * glyph_bytes + i] != set[b * glyph_bytes + i])
            return false;
    return true;
}

bool blank_glyph(int charset, unsigned char code)
{
    const unsigned char *set = font_set(charset);
    for (int i = 0; i < glyph_bytes; i++)
        if (set[code * glyph_bytes + i] != 0)
            return false;
    return true;
}

// Low byte first: the bytes 01 08 give 0x0801. Both `at` and `at + 1` must lie inside `b`.
unsigned little_endian(const bytes &b, std::size_t at)
{
    return b[at] | b[at + 1] << 8;
}

}  // namespace

std::unique_ptr<c64test::Machine> booted_machine(std::string *why)
{
    if (!c64test::roms_available(why))
        return nullptr;
    auto machine = std::make_unique<c64test::Machine>();
    if (!machine->boot()) {
        *why = "the test machine did not boot";
        return nullptr;
    }
    return machine;
}

namespace {

bytes saved_stream(int viewer)
{
    temp_dir dir;
    const std::string path = dir.file("picture.seq");
    testing::internal::CaptureStdout();
    const int result = save_seq(path.c_str(), viewer);
    (void)testing::internal::GetCapturedStdout();
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed save is
    // recorded and reading goes on.
    EXPECT_EQ(result, 0);
    return read_file(path);
}

}  // namespace

bytes seq_stream_of_store()
{
    return saved_stream(0);
}

// The end address held in the program becomes a file offset by taking off 0x0801, the load
// address, and adding 2 for the two bytes that store it at the head of the file: 0x1001 gives
// 0x0800 + 2 = 2050.
bytes player_stream_of_store()
{
    const bytes prg = saved_stream(1);
    if (prg.size() < seqviewer_stream)
        return {};
    // File offsets of the stream's end, and of where the font lies when it carries one.
    const std::size_t end = little_endian(prg, seqviewer_end_address) - 0x0801 + 2;
    const bool with_font = prg[seqviewer_font_page] != 0;
    const std::size_t font_end = seqviewer_font_home + font_bytes;
    if (!with_font || end <= seqviewer_font_home)
        return bytes(prg.begin() + seqviewer_stream, prg.begin() + static_cast<long>(std::min(end, prg.size())));
    // The stream runs on behind the font, so the piece before the font and the piece after it are
    // joined.
    bytes stream(prg.begin() + seqviewer_stream, prg.begin() + seqviewer_font_home);
    stream.insert(stream.end(), prg.begin() + font_end, prg.begin() + static_cast<long>(end));
    return stream;
}

const bytes &player_start()
{
    static const bytes start = {petscii_upper_case, colortopetscii[cleared_colour], petscii_clear};
    return start;
}

std::string screen_differences(const c64test::Machine &machine, long long first, int rows,
                               int charset)
{
    std::ostringstream report;
    const bool lower = (machine.peek(0xd018) & lower_case_bit) != 0;
    if (lower != (charset == 1))
        report << "the machine shows character set " << (lower ? 1 : 0) << "\n";
    int shown = 0;
    for (int row = 0; row < screen_rows; row++)
        for (int column = 0; column < screen_columns; column++) {
            unsigned char want = blank_code;
            int want_colour = cleared_colour;
            if (row < rows) {
                // `first` counts rows, not cells: first 40, row 2, column 3 is cell 42 * 40 + 3 =
                // 1683.
                const long long index = (first + row) * screen_columns + column;
                want = screen[index];
                want_colour = colors[index] & 0x0f;
            }
            const unsigned char got = machine.screen_code(row, column);
            const bool glyph_ok = same_glyph(charset, want, got);
            // A blank glyph has no foreground pixel, so its colour cannot be seen and is not
            // compared.
            const bool colour_ok = blank_glyph(charset, want) ||
                                   machine.color(row, column) == want_colour;
            // `++shown` is reached only for a cell that differs, so it counts them all while only
            // the first eight are listed.
            if ((glyph_ok && colour_ok) || ++shown > 8)
                continue;
            char line[160];
            std::snprintf(line, sizeof line,
                          "row %d column %d: want code %d colour %d, got code %d colour %d\n", row,
                          column, want, want_colour, got, machine.color(row, column));
            report << line;
        }
    if (shown > 0)
        report << shown << " cells differ\n" << machine.screen_text();
    return report.str();
}

// $D4 is the KERNAL's quote mode flag and $D8 its count of pending inserts.
std::string editor_state_differences(const c64test::Machine &machine)
{
    std::string report;
    if (machine.ram(0xd4) != 0)
        report += "quote mode is on\n";
    if (machine.ram(0xd8) != 0)
        report += std::to_string(machine.ram(0xd8)) + " inserted spaces are pending\n";
    return report;
}

// Each home code stays at the head of its part, so the parts joined give the stream again. A,
// home, B becomes {A} and {home, B}; a stream that begins with home has an empty element 0.
std::vector<bytes> split_at_homes(const bytes &stream)
{
    std::vector<bytes> parts(1);
    for (unsigned char byte : stream) {
        if (byte == petscii_home)
            parts.emplace_back();
        parts.back().push_back(byte);
    }
    return parts;
}
