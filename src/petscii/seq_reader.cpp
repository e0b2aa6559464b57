#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "petscii/mci.h"
#include "petscii/petscii.h"

namespace {

constexpr unsigned char no_color = 255;                    // stored until a colour code comes
constexpr long long store_rows = store_bytes / screen_columns;

// The screen editor's state while one stream is replayed.
struct editor {
    const char *path;              // for the messages
    unsigned long long position;   // 1-based position of the byte being handled
    long long row;                 // may pass the store's last row; nothing is stored there
    int column;                    // 0-39
    unsigned char color;
    bool reverse;
    int case_switches;
    bool below_store;              // the cursor has left the store once (warned)
    warning_flood quotes, clears, unhandled;
};

// Colour index of a colour control code, or -1.
int color_index(int code)
{
    for (int i = 0; i < petscii_colors; i++)
        if (colortopetscii[i] == code)
            return i;
    return -1;
}

bool printable(int code)
{
    return (code >= 32 && code < 128) || code >= 160;
}

void next_row(editor &e)
{
    e.row++;
    if (e.row < inheight)
        return;
    if (e.row < store_rows) {
        inheight = static_cast<int>(e.row + 1);
    } else if (!e.below_store) {
        // Rows below the store are followed but not kept; the picture ends at the last row.
        e.below_store = true;
        (void)store_cells(e.path, 0, (e.row + 1) * screen_columns, screen_columns);
    }
}

void wrap(editor &e)
{
    e.column = 0;
    next_row(e);
}

void print_char(editor &e, int code)
{
    if (e.row < store_rows) {
        const std::size_t cell = static_cast<std::size_t>(e.row) * screen_columns + e.column;
        screen[cell] = petsciitoscreen[code] | (e.reverse ? 0x80 : 0);
        colors[cell] = e.color;
    }
    if (++e.column == screen_columns)
        wrap(e);
}

void switch_case(editor &e, int set)
{
    inchar = set;
    if (++e.case_switches == 2)
        warning(e.path, "warn: more than one case switch control char in file\n");
}

void handle(editor &e, int code)
{
    if (printable(code)) {
        if (code == petscii_quote)
            flood_warning(e.quotes, e.path, "warn: quote mode not implemented yet.\n");
        print_char(e, code);
        return;
    }
    const int color = color_index(code);
    if (color >= 0) {
        e.color = static_cast<unsigned char>(color);
        return;
    }
    switch (code) {
    case petscii_cursor_right:
        if (++e.column == screen_columns)
            wrap(e);
        break;
    case petscii_cursor_left:
        if (e.column > 0) {
            e.column--;
        } else if (e.row > 0) {
            e.row--;
            e.column = screen_columns - 1;
        }
        break;
    case petscii_cursor_down:
        next_row(e);
        break;
    case petscii_cursor_up:
        if (e.row > 0)
            e.row--;
        break;
    case petscii_return:
    case petscii_shifted_return:  // the editor treats both alike; other editors end lines with it
        e.reverse = false;
        wrap(e);
        break;
    case petscii_reverse_on:
        e.reverse = true;
        break;
    case petscii_reverse_off:
        e.reverse = false;
        break;
    case petscii_lower_case:
        switch_case(e, 1);
        break;
    case petscii_upper_case:
        switch_case(e, 0);
        break;
    case petscii_clear:
        if (e.row > 0)
            flood_warning(e.clears, e.path, "warn: clr/home occured at position %llu.\n",
                          e.position);
        break;
    default:
        flood_warning(e.unhandled, e.path, "warn: unhandled petscii code $%02x at position %llu.\n",
                      static_cast<unsigned>(code), e.position);
        break;
    }
}

// With --mci the board's commands are taken out first; the picture has no use for its pauses.
// At the end of the stream (code EOF) a command left incomplete is handled as it stands.
void handle_from_board(editor &e, mci_reader &mci, int code)
{
    unsigned char shown[mci_shown_max];
    int pause_ms;
    const int n = code == EOF ? mci_finish(mci, shown)
                              : mci_read(mci, static_cast<unsigned char>(code), shown, &pause_ms);
    for (int i = 0; i < n; i++)
        handle(e, shown[i]);
}

}  // namespace

int load_seq(const char *path)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    store_start_listing();

    editor e = {path, 0, 0, 0, no_color, false, 0, false, {}, {}, {}};
    mci_reader mci = {};
    for (;;) {
        e.position++;
        int code = std::fgetc(file);
        if (code != EOF && e.position > seq_stream_limit) {
            warning(path, "warn: more than %llu MiB of stream, the rest is not loaded.\n",
                    seq_stream_limit >> 20);
            code = EOF;  // the stream ends here
        }
        if (usemci != 0)
            handle_from_board(e, mci, code);
        else if (code != EOF)
            handle(e, code);
        if (code == EOF)
            break;
    }
    flood_summary(e.quotes, path, "quote warnings");
    flood_summary(e.clears, path, "clr/home warnings");
    flood_summary(e.unhandled, path, "unhandled petscii codes");
    if (std::ferror(file))
        warning(path, "warn: read error at position %llu (%s), the rest is not loaded.\n",
                e.position, std::strerror(errno));
    std::fclose(file);
    progress(path, "loaded %d lines.\n", inheight);
    return result_ok;
}
