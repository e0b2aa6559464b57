// The picture decoders: PNG, GIF (frame by frame) and JPEG files into glyphor's plain picture.
// Each checks the size a header promises before it allocates the pixels, and turns every
// library error into the text of one error line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "image/picture.h"

// Pictures larger than this are refused before their pixels are allocated.
constexpr long long max_picture_pixels = 64LL * 1000 * 1000;

// "" when width x height pixels may be decoded, else the error text that refuses them.
std::string picture_size_error(long long width, long long height);

// Decode the whole file (open for reading, at its start) into `out`; "" on success, else the
// error text ("damaged or truncated png picture" and the like) and `out` is unspecified.
std::string decode_png(std::FILE *file, picture &out);
std::string decode_jpeg(std::FILE *file, picture &out);

// A JPEG file's coefficients as its encoder quantised them, before any decoding: what a
// picture drawn and saved the same way must give again.
struct jpeg_component {
    int h = 1, v = 1;                      // sampling factors
    int width_blocks = 0, height_blocks = 0;
    unsigned short quant[64] = {};         // the quantisation table, natural order
    std::vector<short> coefficients;       // 64 a block in natural order, blocks row by row
};

enum class jpeg_colours { grey, ycc, rgb };  // one component, or three: YCbCr or untransformed

struct jpeg_blocks {
    int width = 0, height = 0;             // pixels
    jpeg_colours colours = jpeg_colours::ycc;
    int max_h = 1, max_v = 1;              // the largest sampling factors
    std::vector<jpeg_component> components;
};

// Reads the coefficients of the file (open for reading, at its start); "" on success, else why
// not (a damaged file, CMYK, more than max_jpeg_block_pixels).
std::string decode_jpeg_blocks(std::FILE *file, jpeg_blocks &out);
constexpr long long max_jpeg_block_pixels = 16LL * 1000 * 1000;

// The JPEG file a picture was decoded from, whose coefficients are read when they are first
// asked for (most JPEG pictures are photos, which never need them).
struct jpeg_source {
    std::FILE *file = nullptr;  // open for reading, at any place
    bool read = false;
    bool usable = false;
    jpeg_blocks blocks;
};

// The file's coefficients, read on the first call; null when they cannot be read.
const jpeg_blocks *jpeg_source_blocks(jpeg_source &source);

struct GifFileType;

// An animated GIF read one frame at a time: each frame is drawn over the ones before it as the
// file's disposal methods ask, transparent pixels over black.
struct gif_frames {
    GifFileType *gif = nullptr;
    picture canvas;                      // the whole logical screen after the latest frame
    std::vector<unsigned char> saved;    // the canvas before a frame that restores it after
    std::vector<unsigned char> line;     // one row of colour indices
    int transparent = -1;                // transparent index of the next frame, -1 none
    int disposal = 0;                    // disposal method of the next frame
    int frames = 0;                      // frames read so far
    int restore_left = 0, restore_top = 0, restore_width = 0, restore_height = 0;
    int restore_disposal = 0;            // what to undo before the next frame is drawn
};

// Opens the GIF (file open for reading, at its start; gif_close closes it); "" or the error.
std::string gif_open(std::FILE *file, gif_frames &frames);
// Reads the next frame into frames.canvas: 1 a frame, 0 the end of the file; on an error
// returns -1 with the text in `error`.
int gif_next_frame(gif_frames &frames, std::string &error);
void gif_close(gif_frames &frames);
