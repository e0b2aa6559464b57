// GIF export: the screen rasteriser, the GIF89a stream writer and its stages (palette
// learning, error diffusion, LZW coding, sub-blocks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/output.h"
#include "core/palettes.h"

// Draws frame 0, or every animation frame, into a GIF file; result_ok or a failure result.
// Uses every core the process may run on.
[[nodiscard]] int save_gif(const char *path);

// The same export with `threads` workers coding frames side by side (gif_frames_parallel);
// 0 runs the reference stages one frame after another (draw_frame, gif_frame). Every thread
// count writes the same bytes.
[[nodiscard]] int save_gif_threads(const char *path, int threads);

// The cores this process may run on, at least 1, and no more than --threads allows: the threads
// of the GIF export and the best fit.
int gif_cores();

// How much of the store one picture save draws, and the picture it draws it in, after every
// bound has been applied.
struct gif_extent {
    int columns;  // cells read per row, 0 ... 40; the rest of the row is background
    int rows;     // text rows: 8 pixel rows each before scaling
    int frames;   // frames written, at least 1 when rows > 0
    int border = 0;  // 1: the border in bordercolor surrounds the text area
    int scale = 1;   // each pixel drawn as scale x scale pixels, 1 ... 8
    int width = 0;   // the whole picture in pixels, border and scale included
    int height = 0;
    const unsigned char (*palette)[3] = cbmcolors;  // red, green, blue of the 16 colours
};

// What a picture file can hold.
struct picture_format {
    const char *name;  // as the warnings call it
    int max_height;    // pixels, border and scale included
    bool animated;     // holds every animation frame, not frame 0 alone
};

// Works out the extent for the current run state (the store's shape, useborder, pixelscale,
// paletteindex), warning once for each bound that cuts. rows is 0 when there is nothing to draw.
gif_extent picture_extent(const char *path, const picture_format &format);
// The extent of a GIF: animated, at most 32,767 pixels high.
gif_extent gif_export_extent(const char *path);

// False, after one error line, when the extent has nothing to draw.
[[nodiscard]] bool picture_drawable(const char *path, const gif_extent &extent);

// The export of --shortest: the extent's colours exactly, each frame after the first only
// where it differs from the one before; the same bytes for any number of threads (below 1
// counts as 1).
[[nodiscard]] int save_gif_shortest(const char *path, const gif_extent &extent, int threads);

// Draws pixel row y (0 ... extent.height - 1) of frame `frame` as extent.width colour indices
// 0-15: the border, the text area, every pixel repeated extent.scale times.
void draw_index_row(const gif_extent &extent, int frame, int y, unsigned char *row);
// Adds to counts[i] the pixels of frame `frame` that draw_index_row draws in colour index i,
// without drawing them.
void count_frame_colours(const gif_extent &extent, int frame, unsigned long long *counts);
// The same row as extent.width pixels of red, green, blue, 0 in the extent's palette.
void draw_pixel_row(const gif_extent &extent, int frame, int y, unsigned char *row);
// Draws frame `frame` into `pixels` (extent.width x extent.height pixels of red, green, blue, 0).
void draw_frame(const gif_extent &extent, int frame, unsigned char *pixels);

// Display time of frame `frame` in hundredths of a second, held within the file's 16 bits.
int gif_frame_delay(int frame);

// The state of one GIF file being written; a plain record that the three calls below share.
struct GifWriter {
    output_file file;                  // file.stream is null when the file could not be created
    unsigned char palette[768];        // 256 entries of red, green, blue; unlearnt entries stay 0
    std::int16_t width;                // picture size in pixels
    std::int16_t height;
    std::int16_t loopcount;            // NETSCAPE2.0 loop count; below 0 writes no looping block
    std::int32_t colorcount;           // palette entries learnt and searched, 2 ... 255
    std::int32_t tablebits;            // floor(log2(colorcount)): the colour table's size field
    std::int32_t framesdone;           // images written so far
    bool learnt;                       // the palette is learnt: by the first image, or before it
};

// Creates the file and writes the header and logical screen descriptor; on failure returns a
// writer without a file.
GifWriter gif_start(const char *path, int width, int height, int loopcount, int colorcount);

// Appends one image of width x height pixels (4 bytes each, the 4th ignored) shown for
// `delay` hundredths of a second; the first call also learns the palette from it.
void gif_frame(GifWriter &writer, const unsigned char *pixels, std::int16_t delay);

// Writes bytes made by the pieces below to the file as they are.
void gif_write(GifWriter &writer, const std::vector<unsigned char> &bytes);

// Writes the trailer and finishes the file: result_ok, or a failure result.
[[nodiscard]] int gif_end(GifWriter &writer);

// The pieces of the file around the images: the global colour table with the looping block
// (before the first image), and the head of one image (control block, descriptor, code size).
void gif_put_table_and_loop(std::vector<unsigned char> &out, const GifWriter &writer);
void gif_put_image_head(std::vector<unsigned char> &out, const GifWriter &writer, int delay);

// Learns the writer's palette from frame 0 as drawn at scale 1: a scaled picture has the same
// colours in the same shares, and the quantiser's sampling is tuned to unscaled pictures.
void learn_picture_palette(GifWriter &writer, const gif_extent &extent);

// Creates the file and writes the header and the logical screen descriptor of `writer`'s size
// and table size; on failure prints what gif_start prints and returns false.
bool gif_open(GifWriter &writer, const char *path);

// The loop count of an animation that never ends.
constexpr int gif_loop_for_ever = 0;

// What an image's graphic control block and descriptor say about it.
constexpr int gif_no_disposal = 0;       // the decoder may do as it likes
constexpr int gif_do_not_dispose = 1;    // the next image is drawn over this one
struct gif_image_head {
    int delay;                  // hundredths of a second
    int left, top, width, height;
    int disposal;               // gif_no_disposal or gif_do_not_dispose
    int transparent;            // the index that leaves the pixel below showing; -1 for none
    int code_size;              // LZW minimum code size, 2 ... 8
    bool interlaced = false;    // rows coded in the four passes of an interlaced image
};
// Appends the graphic control block, the image descriptor and the code size byte.
void gif_put_head(std::vector<unsigned char> &out, const gif_image_head &head);

// Writes all extent.frames images after gif_start, as gif_frame would one by one: learns the
// palette as learn_picture_palette does, then draws, maps and codes the frames on `threads` threads at once and
// writes them in order. Memory stays bounded whatever the number of frames.
void gif_frames_parallel(GifWriter &writer, const gif_extent &extent, int threads);

// Learns `colorcount` palette entries (red, green, blue) from `count` pixels of 4 bytes.
void learn_palette(const unsigned char *pixels, std::size_t count, unsigned char *palette,
                   int colorcount);

// The quantiser's training schedule, exposed so that its decay can be checked alone.
struct learning_phase {
    int rate;    // pull of the winning neuron, in 1/1024
    int radius;  // neighbourhood radius, in 1/64 of a neuron position
    int size;    // neighbours pulled on each side; 0 when radius / 64 is 1 or less
};
learning_phase first_phase(int colorcount);
learning_phase next_phase(const learning_phase &phase);
// Pull of a neighbour `distance` neurons from the winner, in 1/262144.
int neighbour_weight(const learning_phase &phase, int distance);
// Pixels between samples, so that `count` samples visit every pixel once.
std::size_t sampling_step(std::size_t count);
// Samples between two decays.
std::size_t phase_length(std::size_t count);

// Maps `width` x `height` pixels to the nearest of `colorcount` palette entries with
// Floyd-Steinberg error diffusion in storage order; one index per pixel into `indices`.
void dither_frame(const unsigned char *pixels, int width, int height,
                  const unsigned char *palette, int colorcount, unsigned char *indices);

// LZW-codes `count` 8-bit indices as a GIF code stream (minimum code size 8), packed
// least significant bit first; the bytes are not yet cut into sub-blocks.
std::vector<unsigned char> lzw_encode(const unsigned char *indices, std::size_t count);

// Appends `data` to `out` as GIF data sub-blocks of at most 255 bytes and the terminator.
void put_sub_blocks(std::vector<unsigned char> &out, const unsigned char *data, std::size_t size);
