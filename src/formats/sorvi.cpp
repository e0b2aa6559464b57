#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/fields.h"
#include "formats/formats.h"

int load_sorvi(const char *path, unsigned char *target)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    text_input in = text_in_blocks(file);
    int rows = 0;
    int c = text_get(in);
    for (bool full = false; !full;) {
        // A row's heading (anything before its first digit) is skipped.
        while (c != EOF && !is_digit(c))
            c = text_get(in);
        const long long first = static_cast<long long>(screen_columns) * rows;
        if (store_cells(path, first, screen_columns, screen_columns) == 0)
            break;
        // A row of more than 40 values runs on into the next row's cells.
        for (long long cell = first; c != EOF; cell++) {
            int value = 0;
            if (!is_field_end(c))
                c = parse_getnumber(&value, in, c);
            if (cell >= static_cast<long long>(store_bytes)) {
                (void)store_cells(path, first, cell - first + 1, 1);  // its one warning
                full = true;
                break;
            }
            target[cell] = static_cast<unsigned char>(value);
            if (is_line_break(c))
                break;
            c = text_get(in);
        }
        while (is_line_break(c))
            c = text_get(in);
        // The character that ends the line breaks starts the search for the next row, so a
        // row that begins with a digit keeps it.
        if (rows == 0)
            inwidth = screen_columns;
        rows++;
        if (c == EOF)
            break;
    }
    std::fclose(file);
    if (in.error != 0) {
        warning(path, "error: read error (%s), the rest is not loaded\n", std::strerror(in.error));
        return result_reported;
    }
    inheight = rows;
    progress(path, "%d frames loaded (width: %d, height: %d).\n", 1, inwidth, rows);
    store_loaded(1);
    return result_ok;
}

int load_sorvi_screen(const char *path)
{
    return load_sorvi(path, screen);
}

int load_sorvi_colors(const char *path)
{
    return load_sorvi(path, colors);
}
