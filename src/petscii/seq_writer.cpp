// The SEQ file and animation writer: frames the encoder's bytes with the character-set switch,
// optional clear screen, home codes between animation frames and C*Base MCI commands, and puts
// the SEQ player program in front of the stream for --save-seq-prg.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/delays.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "petscii/mci.h"
#include "petscii/petscii.h"
#include "programs/seqviewer_image.inc"

namespace {

constexpr unsigned player_load_address = 0x0801;
constexpr unsigned player_read_limit = 0xa000;  // $A000: BASIC ROM hides the RAM from here on

using byte_list = std::vector<unsigned char>;

// The end address follows the image, and the stream follows the end address.
static_assert(seqviewer_end_address == sizeof seqviewer);
static_assert(seqviewer_stream == seqviewer_end_address + 2);

// C64 address of a byte at this file offset of the player's file.
constexpr unsigned player_address(std::size_t offset)
{
    return static_cast<unsigned>(player_load_address - 2 + offset);
}
constexpr unsigned stream_address = player_address(seqviewer_stream);
// Where the player has the VIC-II read a font from: the stream runs up to it and goes on behind.
constexpr unsigned font_address = player_address(seqviewer_font_home);
static_assert(font_address % font_set_bytes == 0 && font_address > stream_address);

unsigned char case_byte()
{
    return inchar == 1 ? petscii_lower_case : petscii_upper_case;
}

// An MCI command: the backslash, its letter, and a digit unless digit is 0.
void put_mci(byte_list &out, unsigned char command, unsigned char digit)
{
    out.push_back(mci_command);
    out.push_back(command);
    if (digit != 0)
        out.push_back(digit);
}

// Pauses of 300 ms (S9), one shorter pause in steps of 33 ms, then the end of the pause.
void put_delay(byte_list &out, unsigned ms)
{
    for (; ms >= mci_long_step_ms; ms -= mci_long_step_ms) {
        put_mci(out, mci_sleep, mci_digit_zero + 9);
        out.push_back(case_byte());  // the set already in use: keeps the screen unchanged
    }
    if (ms >= mci_short_step_ms) {
        put_mci(out, mci_sleep, static_cast<unsigned char>(mci_digit_zero + ms / mci_short_step_ms));
        out.push_back(case_byte());
    }
    put_mci(out, mci_sleep, mci_digit_zero);
    put_mci(out, mci_normal, 0);
}

// Rows of the still picture, or frames of the animation, that lie inside the store.
int stored_units(const char *path)
{
    const long long frame_cells = static_cast<long long>(inwidth) * inheight;
    if (animframes == 0)
        return inwidth < 1 ? 0
                           : static_cast<int>(store_cells(path, 0, frame_cells, inwidth) / inwidth);
    // A frame larger than the store is cut to nothing; the product cannot overflow then.
    const long long cells = frame_cells > static_cast<long long>(store_bytes)
                                ? frame_cells
                                : frame_cells * animframes;
    return frame_cells < 1
               ? 0
               : static_cast<int>(static_cast<long long>(store_cells(path, 0, cells, frame_cells)) /
                                  frame_cells);
}

// One picture or frame by the default encoder, or by the shortest one (false when it cannot).
bool put_rows(byte_list &out, int first, int end, int frame, bool shortest_form)
{
    if (shortest_form)
        return seq_shortest_frame(out, first, end, false);
    save_seq_lines(out, first, end, frame);
    return true;
}

bool put_still(byte_list &out, int rows, bool shortest_form)
{
    if (clrbeforeseq == 2) {
        // Row 0 is drawn, then cleared away; the rest is drawn below a blank first row.
        const int first_rows = rows < 1 ? rows : 1;
        if (!shortest_form) {
            save_seq_lines(out, 0, first_rows, 0);
            seq_put_clear(out);
            out.push_back(case_byte());
            // The clear homes the cursor and parts joined rows: whatever line end row 0 left
            // pending, one return reaches row 1 now.
            seq_drop_line_ends();
            seq_defer_return();
            save_seq_lines(out, 1, rows, 0);
            return true;
        }
        if (!seq_shortest_frame(out, 0, first_rows, false))
            return false;
        seq_put_clear(out);
        out.push_back(case_byte());
        seq_shortest_clear();
        return rows < 2 || seq_shortest_frame(out, 0, rows, true);
    }
    if (clrbeforeseq == 1)
        seq_put_clear(out);
    out.push_back(case_byte());
    return put_rows(out, 0, rows, 0, shortest_form);
}

bool put_animation(byte_list &out, int frames, bool shortest_form)
{
    if (clrbeforeseq == 1 || clrbeforeseq == 2)
        seq_put_clear(out);
    out.push_back(case_byte());
    for (int f = 0; f < frames; f++) {
        out.push_back(petscii_home);
        seq_drop_line_ends();
        const int first = f * inheight;
        if (!put_rows(out, first, first + inheight, f, shortest_form))
            return false;
        if (usemci != 0) {
            put_delay(out, static_cast<unsigned>(
                               delay_units(mci_pauses, f == 0 ? initdelayms : framedelayms)));
            seq_shortest_forget_state();  // what a BBS makes of the commands is its own
        }
    }
    return true;
}

// The whole stream by one encoder; false when the shortest one cannot draw it, or its stream
// is not proven on the model of the screen editor.
bool put_stream(const byte_list &prefix, int units, bool shortest_form, byte_list &out)
{
    out = prefix;
    seq_drop_line_ends();
    const bool animation = animframes != 0;
    if (shortest_form) {
        const int rows = animation ? inheight : units;
        if (!seq_shortest_supported(rows, animation))
            return false;
        seq_shortest_begin(rows);
    }
    const bool drawn = animation ? put_animation(out, units, shortest_form)
                                 : put_still(out, units, shortest_form);
    return drawn && (!shortest_form || seq_stream_draws_store(out, units));
}

void put_le16(std::FILE *out, unsigned value)
{
    std::fputc(value & 0xff, out);
    std::fputc((value >> 8) & 0xff, out);
}

// The stream as the player reads it: with a font, the stream runs up to the font's place, the
// font follows (behind zeros when the stream ends short of it), then the rest of the stream.
void write_player_stream(std::FILE *out, const byte_list &stream, bool with_font)
{
    const std::size_t before =
        with_font ? std::min<std::size_t>(stream.size(), font_address - stream_address) : stream.size();
    std::fwrite(stream.data(), 1, before, out);
    if (!with_font)
        return;
    for (unsigned address = stream_address + static_cast<unsigned>(before); address < font_address;
         address++)
        std::fputc(0, out);
    std::fwrite(font.data(), 1, font.size(), out);
    std::fwrite(stream.data() + before, 1, stream.size() - before, out);
}

void write_player(const char *path, std::FILE *out, const byte_list &stream)
{
    unsigned char image[sizeof seqviewer];
    for (std::size_t i = 0; i < sizeof seqviewer; i++)
        image[i] = seqviewer[i];
    // Only the low bytes are read by the player, 0 waiting 256 frames: 256 is stored as $0100.
    const auto frame_delay = static_cast<unsigned>(delay_units(seq_player_delays, framedelayms));
    const auto init_delay = static_cast<unsigned>(delay_units(seq_player_delays, initdelayms));
    image[seqviewer_frame_delay] = frame_delay & 0xff;
    image[seqviewer_frame_delay + 1] = (frame_delay >> 8) & 0xff;
    image[seqviewer_init_delay] = init_delay & 0xff;
    image[seqviewer_init_delay + 1] = (init_delay >> 8) & 0xff;
    const bool with_font = !font_set_is_rom(inchar);
    image[seqviewer_font_page] = with_font ? font_address >> 8 : 0;
    std::fwrite(image, 1, sizeof image, out);

    unsigned long long end_address = stream_address + static_cast<unsigned long long>(stream.size());
    if (with_font && end_address > font_address)
        end_address += font_bytes;  // the part behind the font
    if (end_address > player_read_limit)
        warning(path, "warning: stream of %zu bytes too long for the player: it ends at $%llx, "
                      "the player reads only below $a000\n",
                stream.size(), end_address);
    put_le16(out, static_cast<unsigned>(end_address));
    write_player_stream(out, stream, with_font);
}

}  // namespace

int save_seq(const char *path, int viewer)
{
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    const int units = stored_units(path);
    const bool animation = animframes != 0;
    if (viewer == 1)
        warn_delays_held(path, seq_player_delays, true, animation);
    if (usemci != 0 && animation && units > 0)
        warn_delays_held(path, mci_pauses, true, units > 1);
    byte_list prefix;
    if (usemci != 0)
        put_mci(prefix, mci_normal, 0);
    // The player shows the art in the font it carries; a board shows it in the ROM's sets.
    if (viewer == 1)
        seqlook = seq_look_of(font_set(inchar));
    byte_list stream;
    put_stream(prefix, units, false, stream);
    byte_list shorter;
    if (shortest && put_stream(prefix, units, true, shorter) && shorter.size() < stream.size())
        stream.swap(shorter);
    seqlook = seq_rom_look;

    if (viewer == 1) {
        write_player(path, out.stream, stream);
    } else {
        warn_font_not_carried(path);
        std::fwrite(stream.data(), 1, stream.size(), out.stream);
    }
    const int result = output_finish(out);
    if (result != result_ok)
        return result;
    const char *suffix = viewer == 1 ? " (including viewer prg)" : "";
    if (animframes != 0)
        progress(path, "saving %d frames as petscii/seq animation, height: %d width: %d%s\n",
                 animframes, inheight, inwidth, suffix);
    else
        progress(path, "saving %d frames as petscii/seq, height: %d width: %d%s\n", numframes,
                 inheight, inwidth, suffix);
    return result_ok;
}

int save_seq_plain(const char *path)
{
    return save_seq(path, 0);
}

int save_seq_with_player(const char *path)
{
    return save_seq(path, 1);
}
