#include <algorithm>

#include "core/messages.h"
#include "core/store.h"
#include "dirart/dirart.h"
#include "petscii/petscii.h"

namespace {

// Name bytes the C64 cannot take inside a quoted name: return (either case), zero, delete,
// the quote itself and the shifted space that pads names.
bool illegal_charcode(unsigned char name_byte)
{
    return (name_byte & 0x7f) == 0x0d || name_byte == 0x00 || name_byte == 0x14 ||
           name_byte == 0x22 || name_byte == shifted_space;
}

// LIST prints a header's ID field outside the quotes: there a byte of $80 or above is
// expanded into a BASIC keyword, a control code is carried out and a quote turns quote mode on.
bool illegal_id_byte(unsigned char name_byte)
{
    return name_byte < 0x20 || name_byte >= 0x80 || name_byte == 0x22;
}

// Reverse-video screen codes $A0-$BF and $E0-$FF have no quote-mode PETSCII form.
bool illegal_screencode(unsigned char code)
{
    return (code & 0xa0) == 0xa0;
}

// The columns checked on `row`: the name, and on row 0 of a D64 header the ID field too.
int checked_columns(int row, bool id_field)
{
    const int columns = row == 0 && id_field
                            ? header_id_column + static_cast<int>(header_id_bytes)
                            : static_cast<int>(dir_name_bytes);
    return inwidth < columns ? inwidth : columns;
}

}  // namespace

int dir_rows(const char *path)
{
    if (inheight < 1)
        return 0;
    // Without a width there are no cells, only fill bytes; the rows are still bounded as if
    // each held one cell, so a huge --lines cannot ask for a file of gigabytes.
    const long long width = inwidth < 1 ? 1 : inwidth;
    return static_cast<int>(store_cells(path, 0, width * inheight, width) / static_cast<std::size_t>(width));
}

unsigned char dir_name_byte(int row, int column, unsigned char fill)
{
    if (column >= inwidth)
        return fill;
    const std::size_t cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(inwidth) +
                             static_cast<std::size_t>(column);
    return screentopetscii_quotemode[screen[cell]];
}

dir_frame_kept::dir_frame_kept()
{
    // check_dir_rows changes no cell past inheight rows of inwidth, nor past the store.
    const long long cells = inwidth < 1 || inheight < 1 ? 0 : static_cast<long long>(inwidth) * inheight;
    codes_.assign(screen, screen + std::min(cells, static_cast<long long>(store_bytes)));
}

dir_frame_kept::~dir_frame_kept()
{
    std::copy(codes_.begin(), codes_.end(), screen);
}

void check_dir_rows(const char *path, int rows, bool id_field)
{
    // An ordinary picture has hundreds of cells a name cannot hold: the first of each kind
    // show where they are, a count tells the rest.
    warning_flood charcodes;
    warning_flood screencodes;
    for (int row = 0; row < rows; row++)
        for (int column = 0; column < checked_columns(row, id_field); column++) {
            unsigned char &code = screen[static_cast<std::size_t>(row) * inwidth + column];
            const unsigned char name_byte = screentopetscii_quotemode[code];
            const bool in_name = column < static_cast<int>(dir_name_bytes);
            if (in_name ? illegal_charcode(name_byte) : illegal_id_byte(name_byte))
                flood_warning(charcodes, path, "warn: illegal charcode %02x at pos %d in line %d.\n",
                              name_byte, column, row);
            else if (in_name && illegal_screencode(code))
                flood_warning(screencodes, path,
                              "warn: illegal screencode %02x at pos %d in line %d.\n", code, column,
                              row);
            else
                continue;
            code = 0;  // the at-sign: legal everywhere
        }
    flood_summary(charcodes, path, "illegal charcodes");
    flood_summary(screencodes, path, "illegal screencodes");
}

int check_dir(const char *path)
{
    check_dir_rows(path, dir_rows(path), false);
    return 0;
}
