/*
 * Checks a SEQ stream by playing it into the same global store it was saved from and comparing
 * cell by cell. The saved cells and run settings are copied out first, because play_seq overwrites
 * them. Repeated frames are dropped from the copy in two ways, strictly equal and merely alike,
 * and the number of frames played picks the list to compare with. The comparison and the delays
 * read the globals the play left, so both come before the old state is put back.
 */
#include "support/played_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/font.h"
#include "core/store.h"
#include "petscii/petscii.h"

namespace {

constexpr unsigned char blank_code = 32;

struct cell {
    unsigned char code;
    unsigned char colour;
};

// A glyph is 8 bytes and a character set 256 glyphs, so set 1, code 1 starts at byte 2048 + 8 =
// 2056. Comparing bytes instead of codes lets two codes of one shape match; colour counts only by
// its low four bits.
bool looks_alike(cell a, cell b, int charset)
{
    const unsigned char *glyph_a = &chargen[static_cast<std::size_t>(charset * 2048 + a.code * 8)];
    const unsigned char *glyph_b = &chargen[static_cast<std::size_t>(charset * 2048 + b.code * 8)];
    if (!std::equal(glyph_a, glyph_a + 8, glyph_b))
        return false;
    const bool has_pixels = std::any_of(glyph_a, glyph_a + 8, [](unsigned char bits) { return bits != 0; });
    return !has_pixels || (a.colour & 0x0f) == (b.colour & 0x0f);
}

std::string cell_text(cell c)
{
    return "code " + std::to_string(c.code) + " colour " + std::to_string(c.colour);
}

using frame_cells = std::vector<cell>;

// Compares whole bytes, so colours 0x01 and 0x11 differ here but not in looks_alike.
bool same_cell(cell a, cell b, int)
{
    return a.code == b.code && a.colour == b.colour;
}

// The store's frames as saved, each one that is `same` as the frame before left out.
std::vector<frame_cells> saved_frames(int charset, bool (*same)(cell, cell, int))
{
    const int frames = animframes > 0 ? animframes : 1;
    const std::size_t cells = static_cast<std::size_t>(inheight) * screen_columns;
    std::vector<frame_cells> shown;
    for (int f = 0; f < frames; f++) {
        frame_cells frame(cells);
        for (std::size_t i = 0; i < cells; i++)
            frame[i] = {screen[f * cells + i], colors[f * cells + i]};
        const auto is_same = [&](std::size_t i) { return same(shown.back()[i], frame[i], charset); };
        std::size_t i = 0;
        // The first frame has nothing before it, and shown.back() needs a non-empty list. Stopping
        // short of `cells` means a difference was found.
        if (!shown.empty())
            while (i < cells && is_same(i))
                i++;
        if (shown.empty() || i < cells)
            shown.push_back(frame);
    }
    return shown;
}

struct run_state {
    int inwidth, inheight, inchar, numframes, animframes, bgcolor, bordercolor, initdelayms, framedelayms;
};

run_state current_state()
{
    // The values are matched to run_state by position and all are int, so a swapped pair would
    // still compile.
    return {inwidth, inheight, inchar, numframes, animframes, bgcolor, bordercolor, initdelayms, framedelayms};
}

void restore(const run_state &s)
{
    inwidth = s.inwidth;
    inheight = s.inheight;
    inchar = s.inchar;
    numframes = s.numframes;
    animframes = s.animframes;
    bgcolor = s.bgcolor;
    bordercolor = s.bordercolor;
    initdelayms = s.initdelayms;
    framedelayms = s.framedelayms;
}

// A stream that prints nothing between two homes ends no frame there: a frame equal to the one
// before, and with --shortest one that looks alike, is left out of what is played.
std::string differences_after_play(const std::vector<frame_cells> &equal_left_out,
                                   const std::vector<frame_cells> &alike_left_out, int rows, int charset)
{
    if (inchar != charset)
        return "played in character set " + std::to_string(inchar);
    // With 5 saved frames, 4 after dropping equal ones and 3 after dropping alike ones, a play of
    // 3 is judged by the alike list, 4 by the equal list, and 5 fails.
    const bool alike_count = numframes == static_cast<int>(alike_left_out.size());
    const std::vector<frame_cells> &saved = alike_count ? alike_left_out : equal_left_out;
    const int frames = static_cast<int>(saved.size());
    if (numframes != frames)
        return "played " + std::to_string(numframes) + " frames of " + std::to_string(frames);
    const int played_rows = inheight;
    // Several frames are compared over the whole screen. A still goes down to the taller side, so
    // with 25 rows saved and 20 played, rows 20 to 24 are checked against blanks.
    const int compared = frames > 1 ? screen_rows : std::max(rows, played_rows);
    const cell blank = {blank_code, 0};
    for (int f = 0; f < frames; f++)
        for (int r = 0; r < compared; r++)
            for (int x = 0; x < screen_columns; x++) {
                const cell want = r < rows ? saved[f][static_cast<std::size_t>(r) * screen_columns + x] : blank;
                // Played frames lie played_rows apart, which may differ from the saved height.
                // Past that height the index would run into the next frame, so a blank stands in.
                const std::size_t at = (static_cast<std::size_t>(f) * played_rows + r) * screen_columns + x;
                const cell got = r < played_rows ? cell{screen[at], colors[at]} : blank;
                if (!looks_alike(want, got, charset))
                    return "frame " + std::to_string(f) + " row " + std::to_string(r) + " column " +
                           std::to_string(x) + ": saved " + cell_text(want) + ", played " + cell_text(got);
            }
    return "";
}

}  // namespace

std::string played_back_differences(const bytes &stream, delays *played_delays)
{
    const run_state before = current_state();
    const std::size_t cells =
        static_cast<std::size_t>(animframes > 0 ? animframes : 1) * inheight * screen_columns;
    const std::vector<unsigned char> codes(screen, screen + cells), colours(colors, colors + cells);
    const std::vector<frame_cells> equal_left_out = saved_frames(inchar, same_cell);
    const std::vector<frame_cells> alike_left_out = saved_frames(inchar, looks_alike);
    temp_dir dir;
    const std::string path = dir.file("played.seq");
    write_file(path, stream);
    testing::internal::CaptureStdout();
    const int result = play_seq(path.c_str());
    (void)testing::internal::GetCapturedStdout();
    // The saved height and character set come from `before`, since inheight and inchar now
    // describe the play.
    const std::string differences =
        result != 0 ? "play_seq failed" : differences_after_play(equal_left_out, alike_left_out, before.inheight, before.inchar);
    if (played_delays != nullptr)
        *played_delays = {initdelayms, framedelayms};
    restore(before);
    std::copy(codes.begin(), codes.end(), screen);
    std::copy(colours.begin(), colours.end(), colors);
    return differences;
}
