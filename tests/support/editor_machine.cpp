/*
 * Compares the screen editor of the emulated C64 with a model of it. kernal_editor_of takes a
 * snapshot of the KERNAL's variables, and editor_differences checks it against the model field by
 * field, then checks the screen cell by cell. The two can agree only if both began in the same
 * state and received the same bytes; start_machine_editor sets that state on the machine's side.
 */
#include "support/editor_machine.h"

#include <sstream>

namespace {

// Where the KERNAL keeps the editor's state.
constexpr uint16_t reverse_flag = 0xc7;    // RVS
constexpr uint16_t cursor_column = 0xd3;   // PNTR: column in the logical line
constexpr uint16_t quote_flag = 0xd4;      // QTSW
constexpr uint16_t cursor_row = 0xd6;      // TBLX
constexpr uint16_t pending_inserts = 0xd8; // INSRT
constexpr uint16_t line_links = 0xd9;      // LDTB1: bit 7 set where a row starts a line
constexpr uint16_t text_colour = 0x0286;
constexpr uint16_t case_lock = 0x0291;
constexpr uint16_t vic_memory_setup = 0xd018;
constexpr uint8_t upper_case_setup = 0x15;  // screen at $0400, upper-case character set
constexpr uint8_t lower_case_bit = 0x02;
constexpr uint8_t start_colour = 14;
constexpr uint8_t clear_code = 147;

// Writes nothing when the values match, so an empty report means agreement. Flags arrive here as 0
// or 1.
void note(std::ostringstream &report, const char *what, int got, int want)
{
    if (got != want)
        report << what << ": machine " << got << ", model " << want << "\n";
}

}  // namespace

kernal_editor kernal_editor_of(const c64test::Machine &machine)
{
    kernal_editor k{};
    k.row = machine.ram(cursor_row);
    k.column = machine.ram(cursor_column);
    // Any nonzero byte counts as set, here and for the reverse flag.
    k.quote = machine.ram(quote_flag) != 0;
    k.inserts = machine.ram(pending_inserts);
    k.reverse = machine.ram(reverse_flag) != 0;
    k.colour = machine.ram(text_colour) & 0x0f;
    // The lower bits of a link byte belong to the row's screen address, so only bit 7 is tested.
    for (int row = 0; row < editor_rows; row++)
        k.line_start[row] = (machine.ram(static_cast<uint16_t>(line_links + row)) & 0x80) != 0;
    return k;
}

void start_machine_editor(c64test::Machine &machine)
{
    // The flags are cleared before the clear code is printed. In quote or insert mode the editor
    // would put that code on the screen as a reversed character instead of carrying it out.
    machine.poke(reverse_flag, 0);
    machine.poke(quote_flag, 0);
    machine.poke(pending_inserts, 0);
    machine.poke(text_colour, start_colour);
    machine.poke(case_lock, 0);
    machine.poke(vic_memory_setup, upper_case_setup);
    machine.print_raw({clear_code});
}

std::string editor_differences(const c64test::Machine &machine, const screen_editor &model)
{
    std::ostringstream report;
    const kernal_editor k = kernal_editor_of(machine);
    note(report, "cursor row", k.row, model.row);
    note(report, "cursor column", k.column, model.column);
    note(report, "quote mode", k.quote, model.quote);
    note(report, "inserts", k.inserts, model.inserts);
    note(report, "reverse", k.reverse, model.reverse);
    note(report, "colour", k.colour, model.colour);
    // This is a VIC register, not RAM, hence peek. The setup 0x15 has bit 1 clear and gives 0 for
    // upper case, while 0x17 gives 1.
    note(report, "character set", (machine.peek(vic_memory_setup) & lower_case_bit) != 0, model.charset);
    for (int row = 0; row < editor_rows; row++)
        note(report, ("line start of row " + std::to_string(row)).c_str(), k.line_start[row],
             model.line_start[row]);
    int shown = 0;
    for (int row = 0; row < editor_rows; row++)
        for (int column = 0; column < editor_columns; column++) {
            const int cell = editor_cell(model, row, column);
            const int code = machine.screen_code(row, column);
            const int colour = machine.color(row, column);
            // The counter goes up only for cells that differ, because a match settles the
            // condition first. The first six differences are written out and later ones are passed
            // over.
            if ((code == model.codes[cell] && colour == model.colours[cell]) || ++shown > 6)
                continue;
            report << "row " << row << " column " << column << ": machine code " << code
                   << " colour " << colour << ", model code " << int(model.codes[cell])
                   << " colour " << int(model.colours[cell]) << "\n";
        }
    // The screen dump is added only to a report that already names a difference, which keeps the
    // empty result for agreement.
    if (!report.str().empty())
        report << machine.screen_text();
    return report.str();
}

std::string byte_list_text(const std::vector<unsigned char> &stream)
{
    // The bytes 147 and 14 become "147, 14".
    std::string text;
    for (unsigned char byte : stream)
        text += (text.empty() ? "" : ", ") + std::to_string(byte);
    return text;
}
