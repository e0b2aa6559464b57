// A GIF89a writer: one global colour table learnt from the first frame, every frame a full
// image shown for its own delay, the sequence looped by a NETSCAPE2.0 block.
#include <cstdio>

#include "gif/gif.h"

namespace {

constexpr int min_colors = 2;
// learn_palette holds at most 255 neurons and sizes its weights to match, so a larger count would
// overrun its arrays.
constexpr int max_colors = 255;

constexpr unsigned char gif_signature[] = {'G', 'I', 'F', '8', '9', 'a'};
constexpr unsigned char global_table_flags = 0xf0;   // table present, 8 bits per primary, unsorted
constexpr unsigned char extension_introducer = 0x21;
constexpr unsigned char application_label = 0xff;
constexpr unsigned char graphic_control_label = 0xf9;
constexpr unsigned char image_separator = 0x2c;
constexpr unsigned char trailer = 0x3b;
constexpr unsigned char netscape_id[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
// The encoder treats all 256 byte values as literal codes and starts at 9 bits, so this stays 8
// even when the colour table is smaller.
constexpr unsigned char lzw_minimum_code_size = 8;
constexpr unsigned char interlaced_flag = 0x40;       // in an image descriptor

// Low byte first, as GIF stores its numbers: 320 becomes 0x40 0x01. Only the low 16 bits survive.
void put_le16(std::vector<unsigned char> &out, int value)
{
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

template <std::size_t n>
void put_bytes(std::vector<unsigned char> &out, const unsigned char (&bytes)[n])
{
    out.insert(out.end(), bytes, bytes + n);
}

// The value must not be negative, since that would never shift down to zero. 255 gives 7, 16 gives
// 4, and 0 and 1 both give 0.
int floor_log2(int value)
{
    int bits = 0;
    while (value >> (bits + 1))
        bits++;
    return bits;
}

}  // namespace

// Needs an open stream. gif_open calls it only after output_open succeeds, and gif_frame returns
// early on a null stream.
void gif_write(GifWriter &writer, const std::vector<unsigned char> &bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), writer.file.stream);
}

// The global colour table and the looping block, written once before the first image.
void gif_put_table_and_loop(std::vector<unsigned char> &out, const GifWriter &writer)
{
    // A size field of n means 2^(n + 1) entries, so the table always has room for more than
    // colorcount colours. With 16 colours tablebits is 4 and 32 entries (96 bytes) are written, of
    // which learn_palette fills the first 16.
    const std::size_t table_bytes = 3u << (writer.tablebits + 1);
    out.insert(out.end(), writer.palette, writer.palette + table_bytes);
    // A negative count leaves the block out, so the file asks for no repeat.
    if (writer.loopcount < 0)
        return;
    out.push_back(extension_introducer);
    out.push_back(application_label);
    out.push_back(sizeof netscape_id);              // block size
    put_bytes(out, netscape_id);
    out.push_back(0x03);                            // sub-block size
    out.push_back(0x01);                            // sub-block id: loop count
    put_le16(out, writer.loopcount);                // 0 loops for ever
    out.push_back(0x00);                            // block terminator
}

// Everything of one image that precedes its compressed data; the LZW sub-blocks must follow
// directly. A negative transparent index means that the image has none.
void gif_put_head(std::vector<unsigned char> &out, const gif_image_head &head)
{
    const bool see_through = head.transparent >= 0;
    out.push_back(extension_introducer);
    out.push_back(graphic_control_label);
    out.push_back(0x04);                            // block size
    // Disposal in bits 2-4, no user input, the transparency flag in bit 0.
    out.push_back(static_cast<unsigned char>(head.disposal << 2 | (see_through ? 1 : 0)));
    put_le16(out, head.delay);                      // hundredths of a second
    // The index byte has a fixed place in the block, so it is written even when the flag says to
    // ignore it.
    out.push_back(static_cast<unsigned char>(see_through ? head.transparent : 0));
    out.push_back(0x00);                            // block terminator

    out.push_back(image_separator);
    put_le16(out, head.left);
    put_le16(out, head.top);
    put_le16(out, head.width);
    put_le16(out, head.height);
    out.push_back(head.interlaced ? interlaced_flag : 0x00);  // no local table
    out.push_back(static_cast<unsigned char>(head.code_size));
}

// Describes a frame that covers the whole screen from its top left corner; the -1 means no
// transparent index.
void gif_put_image_head(std::vector<unsigned char> &out, const GifWriter &writer, int delay)
{
    gif_put_head(out, {delay, 0, 0, writer.width, writer.height, gif_no_disposal, -1,
                       lzw_minimum_code_size});
}

// Writes only the signature and screen descriptor, because the palette is not learnt yet. The
// colour table they announce must be the next thing written, which gif_put_table_and_loop does
// before the first image.
bool gif_open(GifWriter &writer, const char *path)
{
    if (!output_open(writer.file, path))
        return false;
    std::vector<unsigned char> head;
    put_bytes(head, gif_signature);
    put_le16(head, writer.width);
    put_le16(head, writer.height);
    // The low three bits take tablebits: 255 colours give 7 and a byte of 0xf7, announcing 256
    // entries.
    head.push_back(static_cast<unsigned char>(global_table_flags | writer.tablebits));
    head.push_back(0x00);                           // background colour index
    head.push_back(0x00);                           // pixel aspect ratio: none
    gif_write(writer, head);
    return true;
}

// A failed open is not reported here: gif_frame then finds a null stream and does nothing, and
// gif_end returns result_cannot_open. Sizes and loop count are narrowed to signed 16 bits, so they
// must not exceed 32767.
GifWriter gif_start(const char *path, int width, int height, int loopcount, int colorcount)
{
    GifWriter writer{};
    writer.width = static_cast<std::int16_t>(width);
    writer.height = static_cast<std::int16_t>(height);
    writer.loopcount = static_cast<std::int16_t>(loopcount);
    // Clamped before use, because learn_palette divides by this count and tablebits is derived
    // from it.
    writer.colorcount = colorcount < min_colors ? min_colors
                        : colorcount > max_colors ? max_colors : colorcount;
    writer.tablebits = floor_log2(writer.colorcount);
    // Opening comes last, since the descriptor takes its size and table bits from the writer.
    gif_open(writer, path);
    return writer;
}

void gif_frame(GifWriter &writer, const unsigned char *pixels, std::int16_t delay)
{
    if (writer.file.stream == nullptr)
        return;
    // A negative size becomes 0 here, as the conversion to std::size_t would otherwise make it
    // enormous.
    const int width = writer.width < 0 ? 0 : writer.width;
    const int height = writer.height < 0 ? 0 : writer.height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The flag may already be set by learn_picture_palette, in which case that palette is kept.
    // Later frames are dithered to the same colours, since the file has a single table.
    if (!writer.learnt) {
        learn_palette(pixels, count, writer.palette, writer.colorcount);
        writer.learnt = true;
    }
    std::vector<unsigned char> indices(count);
    dither_frame(pixels, width, height, writer.palette, writer.colorcount,
                 indices.data());

    std::vector<unsigned char> out;
    // gif_frames_parallel writes this part itself and then raises framesdone, so it is not
    // repeated here.
    if (writer.framesdone == 0)
        gif_put_table_and_loop(out, writer);
    // Going through 16 unsigned bits keeps the delay's bit pattern: 40000 arrives as -25536 and is
    // written as 40000 again.
    gif_put_image_head(out, writer, static_cast<std::uint16_t>(delay));
    const std::vector<unsigned char> codes = lzw_encode(indices.data(), count);
    put_sub_blocks(out, codes.data(), codes.size());
    gif_write(writer, out);
    writer.framesdone++;
}

// The trailer byte ends the GIF, so no frame may be added after this call.
int gif_end(GifWriter &writer)
{
    if (writer.file.stream == nullptr)
        return result_cannot_open;
    std::fputc(trailer, writer.file.stream);
    return output_finish(writer.file);
}
