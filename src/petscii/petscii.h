// The PETSCII stream: the tables between PETSCII and screen codes, the control codes the
// screen editor follows, and the SEQ stream reader.
#pragma once

#include <vector>

// PETSCII code -> the screen code the C64 shows for it. Control codes 0-31 and 128-159 map to
// the reversed glyphs quote mode shows for them; no other entry has bit 7 set.
extern const unsigned char petsciitoscreen[];
// The same table under the name the directory-name readers use: quote mode shows every code
// the way petsciitoscreen maps it.
inline constexpr const unsigned char (&petsciitoscreen_quotemode)[] = petsciitoscreen;

// Screen code -> the PETSCII code that prints it in normal mode. Bit 7 (reverse) is ignored:
// reverse video is written with petscii_reverse_on/off. Screen codes 96 and 224 give 32.
extern const unsigned char screentopetscii[];

// Screen code -> the PETSCII code that produces it inside a quoted directory name: like
// screentopetscii, except that reversed 0-31 and 64-95 become the control codes 0-31, 128-159.
extern const unsigned char screentopetscii_quotemode[];

// Colour index 0-15 -> its colour control code. Index with the low four bits of a colour byte.
extern const unsigned char colortopetscii[];

constexpr int petscii_table_size = 256;  // entries of the three code tables
constexpr int petscii_colors = 16;       // entries of colortopetscii

// Control and special codes the program reads or writes.
constexpr unsigned char petscii_return = 13;          // next line, column 0, reverse off
constexpr unsigned char petscii_shifted_return = 141; // same cursor effect as return
constexpr unsigned char petscii_lower_case = 14;      // switch to the lower/upper-case set
constexpr unsigned char petscii_upper_case = 142;     // switch to the upper-case/graphics set
constexpr unsigned char petscii_cursor_down = 17;
constexpr unsigned char petscii_cursor_up = 145;
constexpr unsigned char petscii_cursor_right = 29;
constexpr unsigned char petscii_cursor_left = 157;
constexpr unsigned char petscii_reverse_on = 18;
constexpr unsigned char petscii_reverse_off = 146;
constexpr unsigned char petscii_home = 19;            // cursor to row 0, column 0
constexpr unsigned char petscii_clear = 147;          // clear the screen and home
constexpr unsigned char petscii_delete = 20;
constexpr unsigned char petscii_insert = 148;
constexpr unsigned char petscii_quote = 34;           // printable; toggles the editor's quote mode
constexpr unsigned char petscii_space = 32;
constexpr unsigned char petscii_shifted_space = 160;

// The longest PETSCII stream read or played: the store's million cells take a few MB of stream
// at most, and an endless input (/dev/zero) must end. What passes it is not read.
constexpr unsigned long long seq_stream_limit = 64ULL << 20;

// Replays a PETSCII stream (a SEQ file) like the C64 screen editor and stores the screen it
// draws as one picture 40 columns wide. result_cannot_open when the file cannot be read.
[[nodiscard]] int load_seq(const char *path);

// Plays a PETSCII stream through a model of the C64 screen editor's printing path and stores
// what the screen shows: one still (with the rows that scrolled off above it) or one frame
// per home or clear that follows a change. result_cannot_open when the file cannot be read.
[[nodiscard]] int play_seq(const char *path);

// ---- SEQ line encoder and SEQ writer ----

// Appends the PETSCII bytes that draw store rows first ... end - 1 when printed from the
// top-left cell of those rows. frame is the animation frame these rows belong to: 0 writes
// every cell and rebuilds the logical-line tables, later frames write only what changed since
// the frame before. Line ends still pending at the end stay for the next call. Returns 0.
int save_seq_lines(std::vector<unsigned char> &out, int first, int end, int frame);

// Drops the deferred line ends, as at the start of a file and after each frame's home code.
void seq_drop_line_ends();

// Defers one return (13), written before whatever is printed next.
void seq_defer_return();

// ---- how the codes a stream prints look where it is shown ----

constexpr unsigned char space_screen_code = 32;  // what a clear fills the screen with

// What the encoders may take for granted about the glyphs of the set a stream is shown in:
// whether 96 shows the glyph of 32 and 224 that of 160 (so either may be printed for the
// other), and whether the space shows no pixels (so its colour is free and a clear shows
// nothing). The ROM's two sets say yes to all three; a font of the art's own may not.
struct seq_look {
    unsigned char mask_96;   // seq_glyph_key's mask for 96: 0xbf where it shows 32's glyph, else 0xff
    unsigned char mask_224;  // the same for 224 and 160
    bool space_blank;
};
constexpr seq_look seq_rom_look{0xbf, 0xbf, true};

// The look the encoders and the proof of their streams go by: the ROM's, except while a save
// that carries the font to the C64 encodes its stream (--save-seq-prg, --save-basic).
extern seq_look seqlook;

// The look of a character set of 256 glyphs of 8 bytes.
seq_look seq_look_of(const unsigned char *set);

// The colour of the cells a clear leaves (the text colour at the clear): the SEQ player prints
// white before its clear, and a stream's own clear is preceded by white where the space shows
// pixels.
constexpr int seq_clear_colour = 1;

// Appends a clear screen, with the colour code of seq_clear_colour before it where the space
// shows pixels.
void seq_put_clear(std::vector<unsigned char> &out);

// Screen codes that show the same glyph share a key: 96 that of 32 and 224 that of 160, where
// the look says they show the same. Without branches, so that whole rows are compared many
// cells at a time: 96 and 224 are the codes whose low seven bits are 0x60.
constexpr unsigned char seq_glyph_key(unsigned char s, seq_look look)
{
    const unsigned char mask = (s & 0x7f) != 0x60 ? 0xff : (s & 0x80) != 0 ? look.mask_224 : look.mask_96;
    return static_cast<unsigned char>(s & mask);
}
static_assert(seq_glyph_key(96, seq_rom_look) == 32 && seq_glyph_key(224, seq_rom_look) == 160 &&
              seq_glyph_key(32, seq_rom_look) == 32 && seq_glyph_key(96, {0xff, 0xff, false}) == 96);

// Whether screen code s shows no pixels, so that its colour is free: the space and what shows
// its glyph, where the space is blank.
constexpr bool seq_blank(unsigned char s, seq_look look)
{
    return look.space_blank && seq_glyph_key(s, look) == space_screen_code;
}

// The PETSCII code that prints screen code s (reverse video aside): screentopetscii's, but 96
// and 224 that do not show the space's glyph are printed as themselves, by the shifted space.
inline unsigned char seq_print_code(unsigned char s, seq_look look)
{
    return (s & 0x7f) == 0x60 && seq_glyph_key(s, look) == s ? petscii_shifted_space : screentopetscii[s];
}

// ---- the shortest encoder (--shortest) ----

// A fresh model of the C64 screen for pictures or frames of this many rows: as the SEQ player's
// clear leaves it, no joined rows, reverse flag and colour unknown.
void seq_shortest_begin(int rows);
// The screen and joined rows as seq_put_clear leaves them; reverse flag kept, and the colour
// too unless the clear set it.
void seq_shortest_clear();
// Reverse flag and colour unknown again, as after MCI delay commands.
void seq_shortest_forget_state();
// Whether pictures (or animation frames) of this many rows can be encoded (the width is
// inwidth).
bool seq_shortest_supported(int rows, bool animation);
// Appends the fewest bytes it finds that make the screen show store rows first ... end - 1, with
// the cursor at the top-left cell; blank_first_row shows the first of them blank. Only what
// differs from what the screen shows is printed, in the order of a short tour where that is
// shorter than reading order (stills and first frames too). False, with the model unchanged,
// for a frame it cannot encode.
bool seq_shortest_frame(std::vector<unsigned char> &out, int first, int end, bool blank_first_row);

// Whether the stream, played through the model of the screen editor as a board shows it (MCI
// commands left out), draws the store's picture or every frame of its animation and ends with
// quote and insert mode off. `units` is the rows of a still or the frames of an animation.
bool seq_stream_draws_store(const std::vector<unsigned char> &stream, int units);

// Writes the picture or the animation as a PETSCII stream (viewer 0), or behind the SEQ player
// program (viewer 1). result_cannot_open when it cannot create the file.
[[nodiscard]] int save_seq(const char *path, int viewer);

// The two options: --save-seq and --save-seq-prg.
[[nodiscard]] int save_seq_plain(const char *path);
[[nodiscard]] int save_seq_with_player(const char *path);
