// A strict GIF reader of the tests' own, and the real decoders (giflib's tools, Pillow)
// run on a file, so that every GIF a test writes is read back independently.
#pragma once

#include <string>
#include <vector>

#include "support/fixtures.h"

struct gif_image {
    int delay = -1;                      // from the graphic control extension before it
    int disposal = 0;                    // from it as well
    int transparent = -1;                // its transparent index, -1 for none
    int left = 0, top = 0, width = 0, height = 0;
    int packed = 0;                      // image descriptor flags
    int min_code_size = 0;
    std::vector<std::size_t> sub_blocks; // length of each data sub-block
    bytes indices;                       // the decoded pixels, rows from the top
};

struct gif_file {
    std::string error;                   // empty when the whole file was read without fault
    int width = 0, height = 0;
    int packed = 0;                      // logical screen descriptor flags
    bytes table;                         // global colour table
    int loop = -1;                       // NETSCAPE2.0 loop count; -1 without the block
    int loop_blocks = 0;
    int table_position = -1;             // block number of the table (always 0 when present)
    int loop_position = -1;              // number of images before the looping block
    std::vector<gif_image> images;
};

// Reads a whole GIF file, decoding every image's LZW data strictly (a code that cannot occur,
// a missing end code, too many or too few pixels are all errors); interlaced images are given
// in screen order.
gif_file read_gif(const bytes &data);

// Decodes a GIF LZW code stream (already joined from its sub-blocks) into `out`, expecting
// exactly `count` pixels; returns "" or what went wrong.
std::string lzw_decode(const bytes &codes, int min_code_size, std::size_t count, bytes &out);

// The rows of an interlaced image, coded in its four passes, in their order on the screen.
bytes deinterlaced(const bytes &coded, int width, int height);

// The red, green, blue pixels of image `i` through the global table.
bytes image_rgb(const gif_file &gif, std::size_t i);

// The screen after each image, red, green, blue through the global table: image i's pixels
// (`indices[i]`, as our reader or another decoder gave them) drawn at its place over the
// screen before, its transparent pixels leaving that screen showing. Every image is left in
// place for the next, as glyphor's disposals say; the screen starts black.
std::vector<bytes> composed_screens(const gif_file &gif, const std::vector<bytes> &indices);

// What a real decoder made of a file; `ran` is false when the tool is not installed.
struct decoder_report {
    bool ran = false;
    std::string complaint;               // anything the tool said was wrong, empty if nothing
    int width = 0, height = 0, frames = 0, loop = -1;
    std::vector<int> delays;             // hundredths of a second
    std::vector<bytes> indices;          // per frame, where the tool gives them
    std::vector<bytes> rgb;              // per frame
};

// Pillow (python3-pil), every frame: size, frame count, loop, delays, indices and colours.
decoder_report pillow_read(const std::string &gif_path);
// giftext: size, image count, delays, loop count.
decoder_report giftext_read(const std::string &gif_path);
// gif2rgb: the colours of the screen after every image is drawn (the last image, where each
// covers the whole screen).
decoder_report gif2rgb_read(const std::string &gif_path);
// gifsicle --info: the image count.
decoder_report gifsicle_read(const std::string &gif_path);
