// Holding glyphor's model of the screen editor against the real KERNAL on the test machine.
#pragma once

#include <string>

#include "machine/c64.h"
#include "petscii/seq_editor.h"

// The KERNAL screen editor's state, read from the machine's memory.
struct kernal_editor {
    int row;                         // physical cursor row
    int column;                      // cursor column in its logical line
    bool quote;                      // quote mode
    int inserts;                     // inserted spaces still to fill
    bool reverse;
    int colour;                      // text colour
    bool line_start[editor_rows];    // the row begins a logical line
};

kernal_editor kernal_editor_of(const c64test::Machine &machine);

// Puts the machine's screen editor into the state after power-on and a clear screen (home,
// light blue, upper case, no reverse, quote or insert mode, every row a line of its own).
void start_machine_editor(c64test::Machine &machine);

// What differs between the machine's screen, colour memory and editor state and the model's;
// empty when they agree.
std::string editor_differences(const c64test::Machine &machine, const screen_editor &model);

// Bytes as decimal numbers, for failure messages and table rows.
std::string byte_list_text(const std::vector<unsigned char> &stream);
