/*
 * Saves the directory rows as a bare list of names or as a screen-code file, cleaning cells in the
 * shared store first and restoring them on return.
 */
#include <cstdio>
#include <vector>

#include "core/font.h"
#include "core/output.h"
#include "dirart/dirart.h"
#include "formats/formats.h"

int save_dir_raw(const char *path)
{
    const dir_frame_kept kept;
    const int rows = dir_rows(path);
    check_dir_rows(path, rows, false);
    std::vector<unsigned char> names;
    names.reserve(static_cast<std::size_t>(rows) * dir_name_bytes);
    // Rows narrower than 16 cells are padded, so 25 rows give 400 bytes at any width.
    for (int row = 0; row < rows; row++)
        for (int column = 0; column < static_cast<int>(dir_name_bytes); column++)
            names.push_back(dir_name_byte(row, column, shifted_space));
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    warn_font_not_carried(path);
    std::fwrite(names.data(), 1, names.size(), out.stream);
    return output_finish(out);
}

int save_dir_scr(const char *path)
{
    const dir_frame_kept kept;
    (void)check_dir(path);
    // The cells are restored only after this call returns.
    return save_screen(path);
}
