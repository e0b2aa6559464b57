// The screen store and the run state: the process-wide picture being converted and the
// settings that tell the savers how to write it. Every operation reads and writes these directly.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/font.h"

constexpr std::size_t store_bytes = 1024000;  // cells in each buffer: 1,024 frames of 40 x 25
constexpr int screen_columns = 40;             // cells per row of the C64 text screen
constexpr int screen_rows = 25;                // rows of the C64 text screen
constexpr std::size_t intype_bytes = 256;      // room for the META line's type text, NUL included
constexpr std::size_t asmprefix_bytes = 33;    // room for an --asmprefix of 32 characters and NUL
// Frames the store keeps at most, whatever their size: as many as 40 x 25 frames fill it. Smaller
// frames would let a short file make a million of them, each a line of progress and a delay.
constexpr int store_frames = 1024;
static_assert(store_frames == store_bytes / (screen_columns * screen_rows));

extern unsigned char *screen;       // screen codes, frames one after another
extern unsigned char *colors;       // colour bytes, same layout as screen
extern int inwidth;                 // cells per row; below 1 means not set
extern int inheight;                // rows per frame; below 1 means not set
extern int inchar;                  // character set: 0 upper case/graphics, 1 lower/upper case
extern int bordercolor;             // border colour index, as loaded
extern int bgcolor;                 // background colour index, as loaded
extern int numframes;               // frames the last frame-aware loader stored; 0 a single picture
extern int animframes;              // frames to save as an animation; 0 saves frame 0 as a still
extern int initdelayms;             // delay after the first frame of an animation, in ms
extern int framedelayms;            // delay between the other frames, in ms
extern int usemci;                  // 1: SEQ output uses C*Base MCI commands
extern int clrbeforeseq;            // 0 none, 1 clear/home first, 2 clear/home first in line 2
extern bool shortest;               // SEQ and GIF saves write the shortest output that draws the same
extern char intype[intype_bytes];   // type text of the last META line read, NUL-terminated
extern int useborder;               // 1: PNG and GIF saves draw the border around the text area
extern int pixelscale;              // PNG and GIF saves draw each pixel this many times over, 1-8
extern int paletteindex;            // colours of PNG and GIF saves: an entry of palettes[]
extern int fitpaletteindex;         // colours --load-image fits pictures in: an entry of palettes[],
                                    // measured_palette until --palette chooses one
extern int fitmethodindex;          // how --load-image fits pictures: an entry of fit_methods[]
extern bool fitcrop;                // --load-image's best fits fill the screen, the picture's
                                    // longer side cut, instead of showing all of it
extern int assemblerindex;          // dialect of --save-asm: an entry of the assembler table
// What --save-d64 puts in the listing, as PETSCII bytes; empty until a setting gives them.
extern std::string diskname;        // the disk name, up to 16 bytes
extern std::string diskid;          // the ID field after it: ID, separator, DOS type (5 bytes)
extern std::string prgname;         // the program's name, up to 16 bytes
extern std::vector<std::string> dirartentries;  // --dirart: each listed entry's file type
                                                // byte, then its 16 name bytes
extern int saveframe;               // --frame: frame the one-picture saves write, from 1; -1 the
                                    // last; 0 not chosen (the first, with a warning)
extern int heldbackground;          // --background: every frame's background colour; -1 not given
extern int heldbordercolor;         // --bordercolor: every frame's border colour; -1 not given
extern int maxthreads;              // --threads: at most this many threads; 0 every CPU we may use
extern char asmprefix[asmprefix_bytes];  // --asmprefix: before every label and constant of --save-asm
extern std::array<unsigned char, font_bytes> font;  // glyphs every picture is drawn with,
                                    // chargen's layout: the ROM sets until a font is loaded
extern int fontsize;                // bytes of the font loaded: 2048 (one set serving both) or
                                    // 4096; 0 while font holds the ROM sets

// Allocates both buffers and fills them (screen codes 32, colour 1); false when memory is short.
bool store_allocate();

// What every load that replaces the picture does: the store now holds `frames` frames
// (0 for a single picture the loader does not count), and an earlier --mergeanim or
// --mergeloops no longer marks them as an animation.
void store_loaded(int frames);

// Lays blank cells without a colour (screen code 32, colour 255) over the first 256 rows of
// 40 cells, and makes the picture 40 wide and 1 high, a single one: the start of a stream or
// directory load.
void store_start_listing();

// The one warning of a load that stops at the store's frame limit, or where its next frame no
// longer fits: "the store is full with <frames> frames, the rest from <rest> is not <verb>."
void warn_store_full(const char *path, long long frames, const std::string &rest, const char *verb);

// Releases both buffers and puts the run state back to its initial values.
void store_release();

// Cells of the span [first, first + count) that lie inside the store, rounded down to whole
// units (a row or a frame). Prints one warning naming `who` when the span had to be cut.
// Negative or empty spans give 0 without a warning.
std::size_t store_cells(const char *who, long long first, long long count, long long unit);

// The frames a save of every frame writes: animframes of them, else frame 0 alone, as many as
// lie inside the store; of a still larger than the store, the whole rows that fit. 0, with one
// error line for `path`, when there is no picture or an animation's frames are larger than the
// store.
int frames_to_save(const char *path);

// The rows of each frame frames_to_save counted: inheight, or as many as the store holds of a
// still larger than it.
int rows_to_save();
