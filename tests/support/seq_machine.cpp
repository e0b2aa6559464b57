/*
 * Makes SEQ streams from the store, boots the machine that plays them, and reports where the
 * resulting screen departs from the store. Screens are compared by the pixels of their glyphs in
 * the character ROM, so two codes that look alike count as equal. Findings come back as text that
 * is empty when nothing differs, ready to serve as a failure message. The comparison reads the
 * global screen and colors arrays, so the store must still hold the expected picture when it runs.
 */
#include "support/seq_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "core/store.h"
#include "petscii/petscii.h"

namespace {

constexpr int glyph_bytes = 8;
constexpr int set_bytes = 2048;
constexpr unsigned char blank_code = 32;
constexpr unsigned char lower_case_bit = 0x02;  // $D018 bit 1: character base $1800

const bytes &chargen_rom()
{
    // Read on the first call only; later calls share the same bytes, which matters because every
    // cell compared looks up glyphs here.
    static const bytes rom = read_file(rom_path("chargen.bin"));
    return rom;
}

bool same_glyph(int charset, unsigned char a, unsigned char b)
{
    const bytes &rom = chargen_rom();
    // A set is 256 glyphs of 8 bytes, so code 1 of set 1 starts at 2048 + 8 = 2056.
    for (int i = 0; i < glyph_bytes; i++)
        if (rom[charset * set_bytes + a * glyph_bytes + i] != rom[charset * set_bytes + b * glyph_bytes + i])
            return false;
    return true;
}

bool blank_glyph(int charset, unsigned char code)
{
    const bytes &rom = chargen_rom();
    for (int i = 0; i < glyph_bytes; i++)
        if (rom[charset * set_bytes + code * glyph_bytes + i] != 0)
            return false;
    return true;
}

}  // namespace

std::unique_ptr<c64test::Machine> booted_machine(std::string *why)
{
    if (!c64test::roms_available(why))
        return nullptr;
    auto machine = std::make_unique<c64test::Machine>();
    if (!machine->boot()) {
        *why = "the test machine did not boot";
        // The reason is stored without a null check, so callers must pass a valid string.
        return nullptr;
    }
    return machine;
}

bytes seq_stream_of_store()
{
    temp_dir dir;
    const std::string path = dir.file("picture.seq");
    testing::internal::CaptureStdout();
    const int result = save_seq(path.c_str(), 0);
    (void)testing::internal::GetCapturedStdout();
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void;
    // after a failed save the read below still runs.
    EXPECT_EQ(result, 0);
    return read_file(path);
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
            // -1 marks the rows below the picture, where a blank is wanted in whatever colour.
            int want_colour = -1;
            if (row < rows) {
                // `first` counts rows, not cells: with first 25, row 2, column 3 is cell 27 * 40 +
                // 3 = 1083.
                const long long index = (first + row) * screen_columns + column;
                want = screen[index];
                want_colour = colors[index] & 0x0f;
            }
            const unsigned char got = machine.screen_code(row, column);
            const bool glyph_ok = same_glyph(charset, want, got);
            const bool colour_ok = want_colour < 0 || blank_glyph(charset, want) ||
                                   machine.color(row, column) == want_colour;
            // The short circuit raises `shown` only for differing cells. Ten of them give eight
            // lines, yet the total below still says 10.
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

std::string editor_state_differences(const c64test::Machine &machine)
{
    std::string report;
    // Zero page $D4 is the KERNAL editor's quote flag, and $D8 counts the inserts still pending.
    if (machine.ram(0xd4) != 0)
        report += "quote mode is on\n";
    if (machine.ram(0xd8) != 0)
        report += std::to_string(machine.ram(0xd8)) + " inserted spaces are pending\n";
    return report;
}

std::vector<bytes> split_at_homes(const bytes &stream)
{
    // Starting with one empty part keeps back() valid before any home code, so an empty stream
    // yields one empty element.
    std::vector<bytes> parts(1);
    for (unsigned char byte : stream) {
        if (byte == petscii_home)
            parts.emplace_back();
        parts.back().push_back(byte);
    }
    return parts;
}
