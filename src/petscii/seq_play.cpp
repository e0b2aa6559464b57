// --play-seq: a PETSCII stream through the model of the screen editor, into the store as a
// still (with the rows that scrolled off the top above the screen) or as animation frames
// cut at the homes and clears that follow a change.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "petscii/mci.h"
#include "petscii/petscii.h"
#include "petscii/seq_editor.h"

namespace {

constexpr std::size_t read_chunk = 1 << 16;
constexpr long long store_rows = static_cast<long long>(store_bytes) / screen_columns;
constexpr int played_bgcolor = 6;       // blue, as after power-on
constexpr int played_bordercolor = 14;  // light blue
// A board stream has an MCI command every few hundred bytes at most (a still one at its start);
// in binary noise a pound sign and N come by chance once in 64 KiB.
constexpr unsigned long long board_bytes_a_command = 4096;

static_assert(editor_columns == screen_columns);
static_assert(static_cast<long long>(store_frames) * editor_cells <= static_cast<long long>(store_bytes));

struct player {
    screen_editor editor;
    long long frames;                      // frames ended so far
    unsigned char first_codes[editor_cells];  // frame 0, kept aside until a second one comes
    unsigned char first_colours[editor_cells];
    long long first_scrolled;              // rows that scrolled off the top in frame 0
    int first_lowest;                      // lowest row frame 0 touched
    bool case_set;                         // a case code took effect
    bool full;                             // the store holds all the frames it can: no byte
                                           // that follows can change them
    mci_reader mci;                        // with --mci: the board's commands, taken out
    mci_reader mci_seen;                   // without --mci: looks for such commands
    unsigned long long mci_commands;       // without --mci: the commands seen
    long long pause_frame;                 // the frame shown during the pauses summed, or -1
    long long pause_ms;
    int first_pause_ms;                    // the pause of frame 0, or mci_no_pause
    int later_pause_ms;                    // the pause of the first later frame, or mci_no_pause
    bool pauses_differ;                    // a later frame paused for another time
    unsigned char buffer[read_chunk];
};

const unsigned char *visible_codes(const screen_editor &e)
{
    return &e.codes[editor_cell(e, 0, 0)];
}

const unsigned char *visible_colours(const screen_editor &e)
{
    return &e.colours[editor_cell(e, 0, 0)];
}

void store_frame(long long frame, const unsigned char *codes, const unsigned char *colours)
{
    if (frame >= store_frames)
        return;
    std::memcpy(&screen[frame * editor_cells], codes, editor_cells);
    std::memcpy(&colors[frame * editor_cells], colours, editor_cells);
}

void end_frame(player &p)
{
    screen_editor &e = p.editor;
    if (p.frames == 0) {
        std::memcpy(p.first_codes, visible_codes(e), editor_cells);
        std::memcpy(p.first_colours, visible_colours(e), editor_cells);
        p.first_scrolled = e.scrolled;
        p.first_lowest = e.lowest_row;
        e.kept_codes = nullptr;  // the rows scrolled off belong to frame 0 only
        e.kept_colours = nullptr;
    } else {
        if (p.frames == 1)
            store_frame(0, p.first_codes, p.first_colours);
        store_frame(p.frames, visible_codes(e), visible_colours(e));
    }
    p.frames++;
    e.changed = false;
}

// Frame 0 alone: the rows that scrolled off the top (kept in the store as they left), then
// the screen down to the lowest row the stream touched, as far as the store reaches.
void store_still(const char *path, const player &p)
{
    const long long wanted = p.first_scrolled + p.first_lowest + 1;
    const long long rows =
        static_cast<long long>(store_cells(path, 0, wanted * screen_columns, screen_columns)) / screen_columns;
    if (rows > p.first_scrolled) {
        const std::size_t visible = static_cast<std::size_t>(rows - p.first_scrolled) * screen_columns;
        std::memcpy(&screen[p.first_scrolled * screen_columns], p.first_codes, visible);
        std::memcpy(&colors[p.first_scrolled * screen_columns], p.first_colours, visible);
    }
    inheight = static_cast<int>(rows);
    store_loaded(1);
}

void store_animation(const char *path, const player &p)
{
    const long long cells = static_cast<long long>(store_cells(path, 0, p.frames * editor_cells, editor_cells));
    inheight = editor_rows;
    store_loaded(static_cast<int>(cells / editor_cells));
}

void print_code(player &p, unsigned char code)
{
    screen_editor &e = p.editor;
    if (editor_homes(e, code) && e.changed) {
        end_frame(p);
        p.full = p.frames >= store_frames;
        if (p.full)
            return;
    }
    if ((code == petscii_lower_case || code == petscii_upper_case) && !e.quote && e.inserts == 0)
        p.case_set = true;
    editor_print(e, code);
}

// Plays the bytes; returns how many, fewer when the store became full.
std::size_t play(player &p, const unsigned char *bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; i++) {
        i += editor_print_plain(p.editor, bytes + i, count - i);
        if (i == count)
            break;
        print_code(p, bytes[i]);
        if (p.full)
            return i;
    }
    return count;
}

void end_pause(player &p)
{
    if (p.pause_frame == 0) {
        p.first_pause_ms = static_cast<int>(p.pause_ms);
    } else if (p.pause_frame > 0) {
        if (p.later_pause_ms == mci_no_pause)
            p.later_pause_ms = static_cast<int>(p.pause_ms);
        else if (p.later_pause_ms != p.pause_ms)
            p.pauses_differ = true;
    }
    p.pause_frame = -1;
    p.pause_ms = 0;
}

// A pause shows the frame being drawn, or after a home the frame before; one before the first
// change shows nothing.
void pause(player &p, int ms)
{
    const long long frame = p.editor.changed ? p.frames : p.frames - 1;
    if (frame < 0)
        return;
    if (frame != p.pause_frame)
        end_pause(p);
    p.pause_frame = frame;
    p.pause_ms = std::min(p.pause_ms + ms, static_cast<long long>(INT_MAX));
}

// The stream as a C*Base board sends it on: its MCI commands carried out.
std::size_t play_from_board(player &p, const unsigned char *bytes, std::size_t count)
{
    unsigned char shown[mci_shown_max];
    for (std::size_t i = 0; i < count; i++) {
        int ms;
        const int n = mci_read(p.mci, bytes[i], shown, &ms);
        for (int k = 0; k < n && !p.full; k++)
            print_code(p, shown[k]);
        if (p.full)
            return i;
        if (ms != mci_no_pause)
            pause(p, ms);
    }
    return count;
}

void finish_board_stream(player &p)
{
    unsigned char shown[mci_shown_max];
    const int n = mci_finish(p.mci, shown);
    for (int k = 0; k < n && !p.full; k++)
        print_code(p, shown[k]);
    end_pause(p);
}

// The pauses between the frames become the animation's delays.
void take_board_pauses(const char *path, const player &p)
{
    if (p.frames < 2)
        return;  // the pauses of a still separate no frames
    if (p.first_pause_ms != mci_no_pause)
        initdelayms = p.first_pause_ms;
    if (p.later_pause_ms != mci_no_pause)
        framedelayms = p.later_pause_ms;
    if (p.pauses_differ)
        warning(path, "warn: the frames pause for different times, the later ones all %d ms\n",
                framedelayms);
}

}  // namespace

int play_seq(const char *path)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    const std::unique_ptr<player> p(new player());
    screen_editor &e = p->editor;
    editor_start(e);
    e.kept_codes = screen;
    e.kept_colours = colors;
    e.kept_rows = store_rows;
    p->pause_frame = -1;
    p->first_pause_ms = mci_no_pause;
    p->later_pause_ms = mci_no_pause;

    unsigned long long played = 0;
    for (;;) {
        const std::size_t got = std::fread(p->buffer, 1, read_chunk, file);
        if (got == 0)
            break;
        const unsigned long long room = seq_stream_limit - played;
        const std::size_t count = got < room ? got : static_cast<std::size_t>(room);
        if (usemci == 0)
            p->mci_commands += mci_count(p->mci_seen, p->buffer, count);
        played += usemci != 0 ? play_from_board(*p, p->buffer, count) : play(*p, p->buffer, count);
        if (p->full) {
            warn_store_full(path, p->frames, "position " + std::to_string(played + 1), "played");
            break;
        }
        if (count < got) {
            warning(path, "warn: more than %llu MiB of stream, the rest is not played.\n",
                    seq_stream_limit >> 20);
            break;
        }
    }
    if (std::ferror(file))
        warning(path, "warn: read error at position %llu (%s), the rest is not played.\n",
                played + 1, std::strerror(errno));
    std::fclose(file);

    if (usemci != 0)
        finish_board_stream(*p);
    if (p->frames == 0 || e.changed)
        end_frame(*p);
    if (p->frames == 1)
        store_still(path, *p);
    else
        store_animation(path, *p);
    inwidth = screen_columns;
    if (p->case_set)
        inchar = e.charset;
    bgcolor = played_bgcolor;
    bordercolor = played_bordercolor;
    if (usemci != 0)
        take_board_pauses(path, *p);
    progress(path, "played %llu bytes: %d frames, %d rows\n", played, numframes, inheight);
    if (p->mci_commands > 0 && p->mci_commands * board_bytes_a_command >= played)
        warning(path, "looks like a board stream with MCI commands: add --mci before --play-seq\n");
    return result_ok;
}
