// The proof of a --shortest stream: played through the model of the screen editor as a board
// shows it, it must draw what the store holds, frame after frame.
#include <memory>
#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"
#include "petscii/seq_editor.h"

namespace {

constexpr unsigned char mci_lead = 92;

// Store rows from `first_row` on shown on screen rows from 0 on, the rows from `shown` on as a
// clear leaves them, first row cleared after --clr2: every cell the glyph the store holds, and
// its colour wherever the glyph has pixels.
bool rows_show(const unsigned char *codes, const unsigned char *colours, long long first_row,
               int shown, int total, bool blank_first_row)
{
    // Held here: the glyph keys of the whole row are then worked out many cells at a time.
    const seq_look look = seqlook;
    const unsigned char space_colour = look.space_blank ? 0 : 0x0f;
    for (int r = 0; r < total; r++) {
        const long long row = first_row + r;
        const unsigned char *code = codes + r * screen_columns;
        const unsigned char *colour = colours + r * screen_columns;
        unsigned char wrong = 0;
        if (r >= shown || (blank_first_row && row == 0)) {
            for (int x = 0; x < screen_columns; x++)
                wrong |= (seq_glyph_key(code[x], look) ^ space_screen_code) |
                         ((colour[x] ^ seq_clear_colour) & space_colour);
        } else {
            const unsigned char *want = screen + row * screen_columns;
            const unsigned char *want_colour = colors + row * screen_columns;
            for (int x = 0; x < screen_columns; x++) {
                // Bits set where the glyph differs, or the colour where it shows.
                const unsigned char key = seq_glyph_key(want[x], look);
                const unsigned char shows_colour = key == space_screen_code ? space_colour : 0x0f;
                wrong |= (seq_glyph_key(code[x], look) ^ key) | ((colour[x] ^ want_colour[x]) & shows_colour);
            }
        }
        if (wrong != 0)
            return false;
    }
    return true;
}

bool screen_shows(const screen_editor &e, long long first_row, int rows, bool blank_first_row)
{
    const int cell = editor_cell(e, 0, 0);
    return rows_show(&e.codes[cell], &e.colours[cell], first_row, rows, screen_rows, blank_first_row);
}

// The MCI command at i, if any: its length.
std::size_t mci_length(const unsigned char *stream, std::size_t size, std::size_t i)
{
    if (stream[i] != mci_lead || i + 1 >= size)
        return 0;
    if (stream[i + 1] == 'N')
        return 2;
    return stream[i + 1] == 'S' ? 3 : 0;
}

}  // namespace

bool seq_stream_draws_store(const std::vector<unsigned char> &stream, int units)
{
    const std::unique_ptr<screen_editor> editor(new screen_editor);  // editor_start fills it
    screen_editor &e = *editor;
    editor_start(e);
    // The screen as the SEQ player leaves it before the stream.
    editor_print(e, colortopetscii[seq_clear_colour]);
    editor_print(e, petscii_clear);
    const bool animation = animframes != 0;
    const int rows = animation ? inheight : units;
    const long long above = !animation && rows > screen_rows ? rows - screen_rows : 0;
    std::vector<unsigned char> kept_codes(static_cast<std::size_t>(above) * screen_columns);
    std::vector<unsigned char> kept_colours(kept_codes.size());
    e.kept_codes = kept_codes.data();
    e.kept_colours = kept_colours.data();
    e.kept_rows = above;
    const bool blank_first_row = !animation && clrbeforeseq == 2;

    long long frame = -1;
    // Held here: the editor's calls cannot make the compiler fetch them again.
    const unsigned char *bytes = stream.data();
    const std::size_t size = stream.size();
    const bool mci = usemci != 0;
    for (std::size_t i = 0; i < size; i++) {
        const std::size_t command = mci ? mci_length(bytes, size, i) : 0;
        if (command > 0) {
            i += command - 1;
            continue;
        }
        if (animation && bytes[i] == petscii_home && editor_homes(e, bytes[i])) {
            if (frame >= 0 && !screen_shows(e, frame * inheight, inheight, false))
                return false;
            frame++;
        }
        editor_print(e, bytes[i]);
    }
    if (e.quote || e.inserts != 0)
        return false;
    if (animation)
        return frame == units - 1 && screen_shows(e, frame * inheight, inheight, false);
    if (e.scrolled != above)
        return false;
    const int shown = rows < screen_rows ? rows : screen_rows;
    return screen_shows(e, above, shown, blank_first_row) &&
           rows_show(kept_codes.data(), kept_colours.data(), 0, static_cast<int>(above),
                     static_cast<int>(above), blank_first_row);
}
