#include <algorithm>
#include <cstdio>
#include <iterator>

#include "c64/c64.h"
#include "c64/viewer_image.inc"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"

namespace {

constexpr unsigned char mode_animation = 0;
constexpr unsigned char mode_still = 1;
constexpr unsigned char mode_slideshow = 2;
constexpr int ms_per_video_frame = 20;           // a 50 Hz machine
constexpr long long window_cells = 1000;         // the 40 x 25 cells the viewer shows at a time
constexpr unsigned char padding_code = 32;       // below a short picture: black on black
constexpr unsigned char padding_colour = 0;

static_assert(viewer_color_address == std::size(viewer), "the colour address follows the program");
static_assert(viewer_screen_block == viewer_color_address + 2);

void put_le16(unsigned char *at, long long value)
{
    at[0] = static_cast<unsigned char>(value & 0xff);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

// Whole frames of `frame_cells` that the store holds, of the `wanted` ones.
long long frames_in_store(const char *path, long long wanted, long long frame_cells)
{
    if (frame_cells == 0)
        return wanted;
    if (frame_cells > static_cast<long long>(store_bytes))  // not even one frame fits
        return static_cast<long long>(store_cells(path, 0, frame_cells, frame_cells)) / frame_cells;
    return static_cast<long long>(store_cells(path, 0, wanted * frame_cells, frame_cells)) /
           frame_cells;
}

}  // namespace

viewer_program make_viewer_program(const char *path, bool slideshow)
{
    const bool animation = animframes != 0;
    const long long frame_cells =
        inwidth > 0 && inheight > 0 ? static_cast<long long>(inwidth) * inheight : 0;
    const long long wanted = slideshow ? numframes : animation ? std::max(animframes, 0) : 1;
    const long long frames = frames_in_store(path, wanted, frame_cells);
    // The viewer shows 1,000 cells at a time: a still of fewer is padded to them, or the rows
    // below it would show the bytes that follow it (its colours, a font) as glyphs.
    const long long shown_bytes = frames * frame_cells;
    const long long block_bytes =
        !slideshow && !animation && shown_bytes > 0 ? std::max(shown_bytes, window_cells) : shown_bytes;

    viewer_program made;
    made.frames = frames;
    made.bytes.assign(std::begin(viewer), std::end(viewer));
    unsigned char *program = made.bytes.data();
    program[viewer_mode] = slideshow ? mode_slideshow : animation ? mode_animation : mode_still;
    program[viewer_charset] = static_cast<unsigned char>(inchar & 0xff);
    if (slideshow) {
        // Every 16 bits of the delay count here; 0 leaves the keys alone to move on.
        const long long frames_shown = std::clamp(framedelayms / ms_per_video_frame, 0, 0xffff);
        put_le16(program + viewer_frame_delay, frames_shown);
    } else {
        put_le16(program + viewer_frame_delay, animation ? framedelayms / ms_per_video_frame : 0);
        put_le16(program + viewer_init_delay, animation ? initdelayms / ms_per_video_frame : 0);
    }
    unsigned char color_address[2];
    put_le16(color_address, address_of(viewer_screen_block) + block_bytes);
    // Art in a font of its own carries the glyphs of its set behind the colour block.
    const bool with_font = !font_set_is_rom(inchar);
    put_le16(program + viewer_font_source,
             with_font ? address_of(viewer_screen_block) + 2 * block_bytes : 0);
    made.bytes.insert(made.bytes.end(), std::begin(color_address), std::end(color_address));
    const auto shown = static_cast<std::size_t>(shown_bytes);
    const auto padding = static_cast<std::size_t>(block_bytes - shown_bytes);
    made.bytes.insert(made.bytes.end(), screen, screen + shown);
    made.bytes.insert(made.bytes.end(), padding, padding_code);
    made.bytes.insert(made.bytes.end(), colors, colors + shown);
    made.bytes.insert(made.bytes.end(), padding, padding_colour);
    if (with_font)
        made.bytes.insert(made.bytes.end(), font_set(inchar), font_set(inchar) + font_set_bytes);
    return made;
}

long long viewer_last_address(const viewer_program &program)
{
    return address_of(static_cast<long long>(program.bytes.size()) - 1);
}

int save_prg(const char *path)
{
    const viewer_program program = make_viewer_program(path, false);
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    const long long last_address = viewer_last_address(program);
    if (last_address >= viewer_read_limit)
        warning(path, "warning: data runs up to $%04llX, the viewer reads only below $A000\n",
                last_address);
    std::fwrite(program.bytes.data(), 1, program.bytes.size(), out.stream);
    const int result = output_finish(out);
    if (result != result_ok)
        return result;

    if (animframes == 0) {
        if (program.frames == 1) {
            progress(path, "saved %dx%d screen\n", inwidth, inheight);
            progress(path, "saved %dx%d colors\n", inwidth, inheight);
        }
        return result_ok;
    }
    for (long long frame = 0; frame < program.frames; frame++)
        progress(path, "frame %lld: saved %dx%d screen\n", frame, inwidth, inheight);
    for (long long frame = 0; frame < program.frames; frame++)
        progress(path, "frame %lld: saved %dx%d colors\n", frame, inwidth, inheight);
    return result_ok;
}
