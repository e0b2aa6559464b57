/*
 * Decodes GIF89a data into palette indices and gathers what other decoders make of the same file.
 * read_gif walks the blocks through one byte_reader, joins each image's sub-blocks, has lzw_decode
 * unpack them and stops at the first fault with a message in gif.error. image_rgb and
 * composed_screens turn indices into colours through the file's global table. The functions that
 * take a path run an outside tool and fill a decoder_report; without the tool's macro at compile
 * time they return the report as it was constructed.
 */
#include "support/gif_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "support/run.h"

namespace {

// A read past the end yields 0 and sets short_read, which stays set, so callers can read several
// fields and check once afterwards. The reader holds a reference, so the data must outlive it.
struct byte_reader {
    const bytes &data;
    std::size_t position = 0;
    bool short_read = false;

    int u8()
    {
        if (position >= data.size()) {
            short_read = true;
            return 0;
        }
        return data[position++];
    }
    int le16()
    {
        // The low byte gets a statement of its own because C++ does not fix the order in which the
        // two operands of | are evaluated.
        const int low = u8();
        return low | u8() << 8;
    }
};

// Joins a run of data sub-blocks up to their terminator, noting each length.
bytes read_sub_blocks(byte_reader &in, std::vector<std::size_t> *lengths)
{
    bytes joined;
    // If the data runs out inside a sub-block, its missing bytes are filled with zeros and the
    // next length ends the loop.
    for (int length = in.u8(); length != 0 && !in.short_read; length = in.u8()) {
        if (lengths != nullptr)
            lengths->push_back(static_cast<std::size_t>(length));
        for (int i = 0; i < length; i++)
            joined.push_back(static_cast<std::uint8_t>(in.u8()));
    }
    return joined;
}

// Codes are packed from the lowest bit up and may cross byte borders. At width 3 the bytes 0x84
// 0x01 give 4, then 0, then 6, the last one made of the top two bits of the first byte and the
// lowest bit of the second.
struct code_reader {
    const bytes &data;
    std::size_t bit = 0;

    // Returns false, with the position and code unchanged, when fewer than width bits are left.
    bool read(int width, int &code)
    {
        if (bit + static_cast<std::size_t>(width) > 8 * data.size())
            return false;
        code = 0;
        for (int i = 0; i < width; i++, bit++)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        return true;
    }
};

// Pulls every "<key> ... = <number>" value out of giftext's report.
std::vector<int> values_after(const std::string &text, const std::string &key)
{
    std::vector<int> values;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        // The search starts behind the key, so digits within the key itself are not taken for the
        // value. atoi stops at the first character after the number.
        const std::size_t digits = text.find_first_of("-0123456789", at + key.size());
        values.push_back(std::atoi(text.c_str() + digits));
    }
    return values;
}

// Warnings are raised as errors, so a file that Pillow only grumbles about makes the script fail.
// The loading strategy keeps later frames as palette indices where the palette allows it, and
// Pillow releases without that setting are left as they are. A missing loop count is written as -1
// and a missing duration as -10, which pillow_read divides down to -1.
const char pillow_script[] = R"(
import sys, warnings
warnings.simplefilter('error')
from PIL import Image, GifImagePlugin
try:
    GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY
except AttributeError:
    pass
path, out = sys.argv[1], sys.argv[2]
def put(name, data, mode='wb'):
    with open(out + '/' + name, mode) as f:
        f.write(data)
with Image.open(path) as im:
    lines = ['size %d %d' % im.size, 'frames %d' % im.n_frames, 'loop %d' % im.info.get('loop', -1)]
    for i in range(im.n_frames):
        im.seek(i)
        im.load()
        lines.append('delay %d' % im.info.get('duration', -10))
        if im.mode == 'P':
            put('frame%d.idx' % i, im.tobytes())
        put('frame%d.rgb' % i, im.convert('RGB').tobytes())
put('info.txt', '\n'.join(lines) + '\n', 'w')
)";

}  // namespace

// Returns an empty string when the codes yield exactly count pixels, otherwise a description of
// the fault. A table entry stores only its last pixel, the code of the string before it and its
// first pixel; whole strings are rebuilt by following the prefixes.
std::string lzw_decode(const bytes &codes, int min_code_size, std::size_t count, bytes &out)
{
    if (min_code_size < 2 || min_code_size > 8)
        return "minimum code size " + std::to_string(min_code_size);
    const int clear = 1 << min_code_size;
    const int end = clear + 1;
    // Codes have at most 12 bits, hence 4096 entries. The prefix -1 of the single-pixel codes ends
    // the walk that rebuilds a string.
    std::vector<int> prefix(4096, -1), suffix(4096, 0), first(4096, 0);
    for (int i = 0; i < clear; i++) {
        suffix[i] = i;
        first[i] = i;
    }
    int width = min_code_size + 1;
    int next = clear + 2;
    int previous = -1;
    code_reader in{codes};
    out.clear();
    bytes string;
    for (;;) {
        int code = 0;
        if (!in.read(width, code))
            return "code stream ends without an end code after " + std::to_string(out.size()) +
                   " pixels";
        // Old entries need not be wiped: lowering next makes their codes invalid until they are
        // defined again.
        if (code == clear) {
            width = min_code_size + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        // The first code after a clear has no predecessor, so it must be a single pixel, and it
        // adds no entry to the table.
        if (previous < 0 && code >= clear)
            return "code " + std::to_string(code) + " right after a clear code";
        if (code > next || (code == next && previous < 0))
            return "code " + std::to_string(code) + " not yet defined (next " +
                   std::to_string(next) + ")";
        // Once all 4096 entries are in use, decoding goes on with the table as it stands until a
        // clear code comes.
        if (previous >= 0 && next < 4096) {
            prefix[next] = previous;
            // A code may name the very entry being defined here; its string is then the previous
            // one plus that string's own first pixel. With minimum size 2, the codes 4 (clear), 1,
            // 6, 5 (end) define entry 6 as 1, 1 and give three pixels of 1.
            suffix[next] = code < next ? first[code] : first[previous];
            first[next] = first[previous];
            next++;
            // At width 3, defining entry 7 brings next to 8, and the following code is read with 4
            // bits. The width must change at exactly this point, or every later code is cut from
            // the wrong bits.
            if (next == 1 << width && width < 12)
                width++;
        }
        string.clear();
        // The prefixes lead from the last pixel back to the first, so the string is appended in
        // reverse.
        for (int c = code; c >= 0; c = prefix[c])
            string.push_back(static_cast<std::uint8_t>(suffix[c]));
        out.insert(out.end(), string.rbegin(), string.rend());
        // Checked after every code, so that a faulty stream cannot grow the output far beyond the
        // image.
        if (out.size() > count)
            return "more pixels than the image holds";
        previous = code;
    }
    if (out.size() != count)
        return std::to_string(out.size()) + " pixels instead of " + std::to_string(count);
    return "";
}

// Interlaced rows are stored in four passes. For a height of 10 the stored order is 0, 8, then 4,
// then 2, 6, then 1, 3, 5, 7, 9. Each stored row is copied to its place on the screen, and copying
// stops when no full row is left.
bytes deinterlaced(const bytes &coded, int width, int height)
{
    const std::size_t w = static_cast<std::size_t>(width);
    bytes rows(coded.size());
    std::size_t from = 0;
    for (const auto &[first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = first; y < height && from + w <= coded.size(); y += step, from += w)
            std::copy(coded.begin() + static_cast<std::ptrdiff_t>(from),
                      coded.begin() + static_cast<std::ptrdiff_t>(from + w),
                      rows.begin() + static_cast<std::ptrdiff_t>(y * w));
    return rows;
}

gif_file read_gif(const bytes &data)
{
    gif_file gif;
    byte_reader in{data};
    // The signature takes 6 bytes and the screen descriptor 7. The size is tested first, so memcmp
    // has enough bytes to compare.
    if (data.size() < 13 || std::memcmp(data.data(), "GIF89a", 6) != 0) {
        gif.error = "no GIF89a header";
        return gif;
    }
    in.position = 6;
    gif.width = in.le16();
    gif.height = in.le16();
    gif.packed = in.u8();
    in.u8();  // background colour index
    in.u8();  // aspect ratio
    if (gif.packed & 0x80) {
        // A size field of 3 means 16 colours, that is 48 bytes of table.
        const std::size_t entries = std::size_t{2} << (gif.packed & 7);
        for (std::size_t i = 0; i < 3 * entries; i++)
            gif.table.push_back(static_cast<std::uint8_t>(in.u8()));
        gif.table_position = 0;
    }
    // A graphic control block describes the image that follows it. Its values wait here until that
    // image takes them and are then reset, so an image without such a block gets delay -1 and no
    // transparent index.
    int pending_delay = -1;
    int pending_disposal = 0;
    int pending_transparent = -1;
    for (;;) {
        if (in.short_read) {
            gif.error = "file ends without a trailer";
            return gif;
        }
        const int introducer = in.u8();
        if (introducer == 0x3b)
            break;
        if (introducer == 0x21) {
            const int label = in.u8();
            if (label == 0xf9) {
                if (in.u8() != 4) {
                    gif.error = "graphic control block size";
                    return gif;
                }
                const int packed = in.u8();
                pending_delay = in.le16();
                const int transparent = in.u8();
                // Bits 2 to 4 hold the disposal method, and bit 0 says whether the transparent
                // index counts. A packed byte of 0x05 means disposal 1 with transparency.
                pending_disposal = packed >> 2 & 7;
                pending_transparent = packed & 1 ? transparent : -1;
                if (in.u8() != 0) {
                    gif.error = "graphic control block not terminated";
                    return gif;
                }
            } else if (label == 0xff) {
                const int size = in.u8();
                std::string id;
                for (int i = 0; i < size; i++)
                    id += static_cast<char>(in.u8());
                const bytes body = read_sub_blocks(in, nullptr);
                if (id == "NETSCAPE2.0" && body.size() == 3 && body[0] == 1) {
                    gif.loop = body[1] | body[2] << 8;
                    gif.loop_blocks++;
                    // The number of images read so far, so 0 means the loop block stands before
                    // the first image.
                    gif.loop_position = static_cast<int>(gif.images.size());
                }
            } else {
                // The contents of other extensions are dropped, but they must be read to reach the
                // next block.
                read_sub_blocks(in, nullptr);
            }
            continue;
        }
        if (introducer != 0x2c) {
            gif.error = "unexpected block " + std::to_string(introducer);
            return gif;
        }
        gif_image image;
        image.delay = pending_delay;
        image.disposal = pending_disposal;
        image.transparent = pending_transparent;
        pending_delay = -1;
        pending_disposal = 0;
        pending_transparent = -1;
        image.left = in.le16();
        image.top = in.le16();
        image.width = in.le16();
        image.height = in.le16();
        image.packed = in.u8();
        if (image.packed & 0x80) {
            gif.error = "unexpected local colour table";
            return gif;
        }
        image.min_code_size = in.u8();
        const bytes codes = read_sub_blocks(in, &image.sub_blocks);
        const std::string fault =
            lzw_decode(codes, image.min_code_size,
                       static_cast<std::size_t>(image.width) * image.height, image.indices);
        if (!fault.empty()) {
            gif.error = "image " + std::to_string(gif.images.size()) + ": " + fault;
            return gif;
        }
        // By now lzw_decode has confirmed that there are exactly width times height indices, so
        // every row finds its place.
        if (image.packed & 0x40)
            image.indices = deinterlaced(image.indices, image.width, image.height);
        gif.images.push_back(image);
    }
    if (in.position != data.size())
        gif.error = "bytes after the trailer";
    return gif;
}

// Gives three bytes for each index, transparent ones included; an index beyond the colour table
// becomes black. An image number out of range throws.
bytes image_rgb(const gif_file &gif, std::size_t i)
{
    bytes rgb;
    for (const std::uint8_t index : gif.images.at(i).indices)
        for (int c = 0; c < 3; c++)
            rgb.push_back(3u * index + c < gif.table.size() ? gif.table[3u * index + c] : 0);
    return rgb;
}

// Paints the images one over another on a screen that starts black and keeps a copy after each.
// The indices come in separately, so those of another decoder can be composed in the same way.
// Disposal methods are not applied: each image is drawn on what the earlier ones left.
std::vector<bytes> composed_screens(const gif_file &gif, const std::vector<bytes> &indices)
{
    bytes screen(3u * static_cast<std::size_t>(gif.width) * static_cast<std::size_t>(gif.height));
    std::vector<bytes> screens;
    for (std::size_t i = 0; i < gif.images.size() && i < indices.size(); i++) {
        const gif_image &image = gif.images[i];
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
                const int sx = image.left + x;
                const int sy = image.top + y;
                // An image without transparency has -1 here, which no index equals.
                if (at >= indices[i].size() || sx >= gif.width || sy >= gif.height ||
                    indices[i][at] == image.transparent)
                    continue;
                const std::size_t entry = 3u * indices[i][at];
                for (std::size_t c = 0; c < 3; c++)
                    screen[3 * (static_cast<std::size_t>(sy) * gif.width + sx) + c] =
                        entry + c < gif.table.size() ? gif.table[entry + c] : 0;
            }
        screens.push_back(screen);
    }
    return screens;
}

decoder_report pillow_read(const std::string &gif_path)
{
    decoder_report report;
#ifdef SYSTEM_PYTHON
    temp_dir dir;
    const run_result run = run_python_child(pillow_script, {gif_path, dir.path}, dir.path);
    report.ran = true;
    report.complaint = tool_complaint(run, "Pillow");
    // After a failed run the output files may be missing, so nothing is read from them.
    if (!report.complaint.empty())
        return report;
    const bytes info = read_file(dir.file("info.txt"));
    std::istringstream lines(std::string(info.begin(), info.end()));
    std::string key;
    while (lines >> key) {
        if (key == "size") {
            lines >> report.width >> report.height;
        } else if (key == "frames") {
            lines >> report.frames;
        } else if (key == "loop") {
            lines >> report.loop;
        } else if (key == "delay") {
            int ms = 0;
            lines >> ms;
            // Pillow counts milliseconds and the GIF format hundredths of a second, so 70 becomes
            // 7.
            report.delays.push_back(ms / 10);
        }
    }
    for (int i = 0; i < report.frames; i++) {
        const std::string name = dir.file("frame" + std::to_string(i));
        // The script writes an index file only for frames it got in palette mode. When some are
        // absent, positions in indices no longer match the frame numbers.
        if (file_exists(name + ".idx"))
            report.indices.push_back(read_file(name + ".idx"));
        report.rgb.push_back(read_file(name + ".rgb"));
    }
#else
    (void)gif_path;
#endif
    return report;
}

decoder_report giftext_read(const std::string &gif_path)
{
    decoder_report report;
#ifdef GIFTEXT_EXECUTABLE
    temp_dir dir;
    const run_result run = run_program_child(GIFTEXT_EXECUTABLE, {gif_path}, dir.path);
    report.ran = true;
    report.complaint = tool_complaint(run, "giftext");
    // A missing closing message is added to the complaint, but the rest of the output is still
    // evaluated.
    if (run.out.find("GIF file terminated normally.") == std::string::npos)
        report.complaint += "giftext did not reach the trailer:\n" + run.out;
    const std::vector<int> screen = values_after(run.out, "Screen Size - Width =");
    const std::vector<int> height = values_after(run.out, "Height =");
    if (!screen.empty() && !height.empty()) {
        report.width = screen[0];
        report.height = height[0];
    }
    report.frames = static_cast<int>(values_after(run.out, "Image #").size());
    report.delays = values_after(run.out, "DelayTime:");
    // giftext -r writes the decoded pixels of every image, one byte each, one after another.
    const run_result raw = run_program_child(GIFTEXT_EXECUTABLE, {"-r", gif_path}, dir.path);
    report.complaint += tool_complaint(raw, "giftext -r");
    // All images share this one entry, unlike in pillow_read, which adds one per frame.
    report.indices.push_back(bytes(raw.out.begin(), raw.out.end()));
#else
    (void)gif_path;
#endif
    return report;
}

decoder_report gif2rgb_read(const std::string &gif_path)
{
    decoder_report report;
#ifdef GIF2RGB_EXECUTABLE
    temp_dir dir;
    // With -1 the tool writes a single file of RGB triplets instead of one file per colour
    // channel.
    const run_result run =
        run_program_child(GIF2RGB_EXECUTABLE, {"-1", "-o", dir.file("out.rgb"), gif_path}, dir.path);
    report.ran = true;
    report.complaint = tool_complaint(run, "gif2rgb");
    if (report.complaint.empty())
        report.rgb.push_back(read_file(dir.file("out.rgb")));
#else
    (void)gif_path;
#endif
    return report;
}

decoder_report gifsicle_read(const std::string &gif_path)
{
    decoder_report report;
#ifdef GIFSICLE_EXECUTABLE
    temp_dir dir;
    const run_result run = run_program_child(GIFSICLE_EXECUTABLE, {"--info", gif_path}, dir.path);
    report.ran = true;
    report.complaint = tool_complaint(run, "gifsicle");
    // Frames are counted by the line that gifsicle prints for each image; this report carries no
    // pixels.
    for (std::size_t at = run.out.find("+ image #"); at != std::string::npos;
         at = run.out.find("+ image #", at + 1))
        report.frames++;
#else
    (void)gif_path;
#endif
    return report;
}
