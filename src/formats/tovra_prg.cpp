#include <climits>
#include <cstdio>
#include <cstring>

#include "c64/tovra_viewer_image.inc"
#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"

namespace {

constexpr std::size_t picture_offset = std::size(tovra_viewer);  // cells follow the program
constexpr std::size_t picture_cells = screen_columns * screen_rows;
constexpr unsigned char charset_upper = 0x14;  // $D018: screen at $0400, upper case/graphics
constexpr unsigned char charset_lower = 0x16;  // $D018: screen at $0400, lower/upper case
constexpr unsigned char charset_bit_mask = 0xfe;  // bit 0 of $D018 is unused

long file_length(std::FILE *file)
{
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::rewind(file);
    return length;
}

}  // namespace

int load_tovra_prg(const char *path)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    unsigned char program[std::size(tovra_viewer)];
    const long length = file_length(file);
    if (length < static_cast<long>(sizeof program) ||
        std::fread(program, 1, sizeof program, file) != sizeof program) {
        warning(path, "warning: %ld bytes are too short for a Tovra PRG, nothing loaded\n",
                length);
        std::fclose(file);
        return result_ok;
    }
    if (inwidth < 1) {
        warning(path, "warning: width not set, using %d\n", screen_columns);
        inwidth = screen_columns;
    }
    if (inheight < 1) {
        // A file with less than one row of cells gives height 0, never a negative one.
        const long rows = (length - static_cast<long>(picture_offset)) / 2 / inwidth;
        inheight = rows > INT_MAX ? INT_MAX : static_cast<int>(rows);
        warning(path, "warning: height not set, using %d\n", inheight);
    }
    inchar = (program[tovra_viewer_charset] & charset_bit_mask) == charset_lower ? 1 : 0;
    bordercolor = program[tovra_viewer_border];
    bgcolor = program[tovra_viewer_background];
    const long long cells = static_cast<long long>(inwidth) * inheight;
    const std::size_t fitting = store_cells(path, 0, cells, inwidth);
    (void)std::fread(screen, 1, fitting, file);  // a short file fills fewer cells
    if (std::fseek(file, static_cast<long>(picture_offset + cells), SEEK_SET) == 0)
        (void)std::fread(colors, 1, fitting, file);
    std::fclose(file);
    progress(path, "loaded %dx%d screen+colors\n", inwidth, inheight);
    return result_ok;
}

int save_tovra_prg(const char *path)
{
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    unsigned char program[std::size(tovra_viewer)];
    std::memcpy(program, tovra_viewer, sizeof program);
    program[tovra_viewer_charset] = inchar != 0 ? charset_lower : charset_upper;
    program[tovra_viewer_border] = static_cast<unsigned char>(bordercolor);
    program[tovra_viewer_background] = static_cast<unsigned char>(bgcolor);
    std::fwrite(program, 1, sizeof program, out.stream);
    if (inwidth != screen_columns) {
        warning(path, "warning: width set to %d, using %d\n", inwidth, screen_columns);
        inwidth = screen_columns;
    }
    if (inheight != screen_rows) {
        warning(path, "warning: height set to %d, using %d\n", inheight, screen_rows);
        inheight = screen_rows;
    }
    // The cells go out as they lie: with another width the rows are not re-cut.
    std::fwrite(screen, 1, picture_cells, out.stream);
    std::fwrite(colors, 1, picture_cells, out.stream);
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, "saved %dx%d colors+screen with displayer (%s).\n", screen_columns,
                 screen_rows, inchar != 0 ? "lowercase" : "uppercase");
    return result;
}
