/*
 * Loads and saves one buffer of the store, screen codes or colours, as a two-byte load address
 * followed by bare cells. The four public functions pass a raw_kind to load_raw or save_raw, which
 * do the work for both buffers. The data carries no size, so a load divides by the current width
 * to get its rows and keeps a height that is already set.
 */
#include <cstdio>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"

namespace {

constexpr unsigned screen_load_address = 0x0400;  // $0400: the C64's default video matrix
constexpr unsigned colors_load_address = 0xd800;  // $D800: colour memory

struct raw_kind {
    // Bound to the store's pointer itself, so a change of that pointer after start-up is seen
    // here.
    unsigned char *&buffer;
    unsigned load_address;
    const char *loaded_message;
    const char *mismatch_warning;
    const char *saved_message;
};

const raw_kind screen_kind = {screen, screen_load_address, "loaded %dx%d screen\n",
                              "warn: screen width does not match previously loaded colors\n",
                              "saved %dx%d screen\n"};
const raw_kind colors_kind = {colors, colors_load_address, "loaded %dx%d colors\n",
                              "warn: colors width does not match previously loaded screen\n",
                              "saved %dx%d colors\n"};

int load_raw(const raw_kind &kind, const char *path)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    unsigned char load_address[2];
    (void)std::fread(load_address, 1, sizeof load_address, file);  // not checked: any address loads
    // The width must be at least 1 before the division below.
    if (inwidth < 1) {
        std::fprintf(stderr, "warn: width not set, using %d\n", screen_columns);
        inwidth = screen_columns;
    }
    const std::size_t cells = std::fread(kind.buffer, 1, store_bytes, file);
    std::fclose(file);
    // Whole rows only: 1010 bytes at width 40 give 25 rows.
    const int rows = static_cast<int>(cells / static_cast<std::size_t>(inwidth));
    // By now the cells are in the buffer, so a differing height brings only a warning.
    if (inheight < 1)
        inheight = rows;
    else if (inheight != rows)
        std::fputs(kind.mismatch_warning, stderr);
    progress_line(kind.loaded_message, inwidth, inheight);
    return result_ok;
}

int save_raw(const raw_kind &kind, const char *path)
{
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    warn_font_not_carried(path);
    // Low byte first: $D800 goes out as 00, D8.
    std::fputc(kind.load_address & 0xff, out.stream);
    std::fputc(kind.load_address >> 8, out.stream);
    // Widened before multiplying, so the product cannot overflow int.
    const long long cells = static_cast<long long>(inwidth) * inheight;
    std::fwrite(kind.buffer, 1, store_cells(path, 0, cells, inwidth), out.stream);
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, kind.saved_message, inwidth, inheight);
    return result;
}

}  // namespace

int load_screen(const char *path)
{
    return load_raw(screen_kind, path);
}

int load_colors(const char *path)
{
    return load_raw(colors_kind, path);
}

int save_screen(const char *path)
{
    return save_raw(screen_kind, path);
}

int save_colors(const char *path)
{
    return save_raw(colors_kind, path);
}
