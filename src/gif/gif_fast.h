// The stages of the parallel GIF export. They give exactly what dither_frame and lzw_encode
// give, but draw, map and code a frame row by row in small buffers that each worker owns and
// reuses from frame to frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gif/code_stream.h"
#include "gif/gif.h"

// Where the nearest palette entries lie: the colour cube cut into 16 x 16 x 16 boxes, and for
// each box the entries that are nearest to at least one colour in it, in index order. Built
// once the palette is learnt, read-only afterwards.
struct nearest_map {
    const unsigned char *palette;           // red, green, blue of each entry
    int colorcount;
    std::vector<std::uint32_t> boxes;       // first candidate << 8 | number of candidates
    std::vector<unsigned char> candidates;  // entry indices, each box's run in index order
};

void build_nearest_map(nearest_map &map, const unsigned char *palette, int colorcount);

// The entry an exhaustive search of the palette picks for `rgb`: the least sum of squared
// differences, the lowest index among equal sums.
int map_nearest(const nearest_map &map, const unsigned char *rgb);

// One worker's work memory, allocated once for a whole export.
struct frame_coder {
    std::vector<unsigned char> rows;          // three pixel rows in a ring, 4 bytes a pixel
    lzw_tables lzw;                           // the image's LZW strings
    std::vector<std::uint32_t> cache_colours; // colours mapped lately, as their 4 pixel bytes
    std::vector<std::uint16_t> cache_entries; // and the entries they mapped to, with a flag
};

void frame_coder_init(frame_coder &coder, int width);

// Appends image `frame` of the export to `out`: its head, its code stream in sub-blocks and
// the block terminator, byte for byte what gif_frame writes for it.
void code_frame(frame_coder &coder, const nearest_map &map, const GifWriter &writer,
                const gif_extent &extent, int frame, std::vector<unsigned char> &out);

// The most an image of `pixels` pixels can take: at most one code of at most 12 bits per
// pixel, a clear code every 3,838 codes, a length byte every 255 bytes, the head and last codes.
std::size_t worst_output(std::size_t pixels);

// An image of coded frames in a round's batch, on a cache line of its own: its coder appends
// to it byte by byte while other workers fill the images beside it.
struct alignas(64) coded_image {
    std::vector<unsigned char> bytes;
};

// How an export of `frames` images of `pixels` pixels each is cut into rounds: the frames
// coded side by side in one round, within a bounded memory, and the workers that code them.
struct gif_rounds {
    int batch;
    int workers;
};
gif_rounds plan_rounds(std::size_t pixels, int threads, int frames);

// Runs job(worker, k) once for every k = 0 ... count - 1 on `workers` threads, the calling
// thread being worker 0; returns when every job is done. Fewer threads run when no more can
// be made.
void run_workers(int workers, int count, const std::function<void(int worker, int k)> &job);
