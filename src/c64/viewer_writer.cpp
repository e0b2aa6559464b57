#include <algorithm>
#include <cstdio>
#include <iterator>

#include "c64/c64.h"
#include "core/delays.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "programs/viewer_image.inc"

namespace {

constexpr unsigned char mode_animation = 0;
constexpr unsigned char mode_still = 1;
constexpr unsigned char mode_slideshow = 2;
constexpr long long window_cells = 1000;         // the 40 x 25 cells the viewer shows at a time
constexpr unsigned char padding_code = 32;       // below a short picture: black on black
constexpr unsigned char padding_colour = 0;

// save_prg writes the colour address straight after the program and the screen codes straight
// after its two bytes, so a changed viewer must keep these offsets.
static_assert(viewer_color_address == std::size(viewer), "the colour address follows the program");
static_assert(viewer_screen_block == viewer_color_address + 2);

void put_le16(unsigned char *at, long long value)
{
    at[0] = static_cast<unsigned char>(value & 0xff);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

// The cells of the whole frames of `frame_cells` that the store holds, of the `wanted` ones; of
// a still larger than the store, of its whole rows that fit.
long long cells_in_store(const char *path, bool frames, long long wanted, long long frame_cells)
{
    if (frame_cells == 0)
        return 0;
    if (frame_cells > static_cast<long long>(store_bytes))  // not even one frame fits
        return static_cast<long long>(
            store_cells(path, 0, frame_cells, frames ? frame_cells : inwidth));
    return static_cast<long long>(store_cells(path, 0, wanted * frame_cells, frame_cells));
}

}  // namespace

viewer_program make_viewer_program(const char *path, bool slideshow)
{
    const bool animation = animframes != 0;
    const long long frame_cells =
        inwidth > 0 && inheight > 0 ? static_cast<long long>(inwidth) * inheight : 0;
    const long long wanted = slideshow ? numframes : animation ? std::max(animframes, 0) : 1;
    const bool still = !slideshow && !animation;
    const long long shown_bytes = cells_in_store(path, !still, wanted, frame_cells);
    // A still cut to its whole rows is one picture of fewer rows.
    const long long frames = frame_cells == 0 ? wanted
                             : still          ? (shown_bytes > 0 ? 1 : 0)
                                              : shown_bytes / frame_cells;
    // The viewer shows 1,000 cells at a time: a still of fewer is padded to them, or the rows
    // below it would show the bytes that follow it (its colours, a font) as glyphs.
    const long long block_bytes =
        still && shown_bytes > 0 ? std::max(shown_bytes, window_cells) : shown_bytes;

    viewer_program made;
    made.frames = frames;
    made.bytes.assign(std::begin(viewer), std::end(viewer));
    unsigned char *program = made.bytes.data();
    program[viewer_mode] = slideshow ? mode_slideshow : animation ? mode_animation : mode_still;
    program[viewer_charset] = static_cast<unsigned char>(inchar & 0xff);
    if (slideshow) {
        // Every 16 bits of the delay count here; 0 leaves the keys alone to move on.
        put_le16(program + viewer_frame_delay, delay_units(slideshow_delays, framedelayms));
        warn_delays_held(path, slideshow_delays, false, frames > 0);
    } else {
        // Only the low byte is read, 0 waiting 256 frames: 256 is stored as $0100.
        put_le16(program + viewer_frame_delay,
                 animation ? delay_units(viewer_delays, framedelayms) : 0);
        put_le16(program + viewer_init_delay, animation ? delay_units(viewer_delays, initdelayms) : 0);
        if (animation)
            warn_delays_held(path, viewer_delays, frames > 0, frames > 1);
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
            progress(path, "saved %dx%d screen\n", inwidth, rows_to_save());
            progress(path, "saved %dx%d colors\n", inwidth, rows_to_save());
        }
        return result_ok;
    }
    for (long long frame = 0; frame < program.frames; frame++)
        progress(path, "frame %lld: saved %dx%d screen\n", frame, inwidth, inheight);
    for (long long frame = 0; frame < program.frames; frame++)
        progress(path, "frame %lld: saved %dx%d colors\n", frame, inwidth, inheight);
    return result_ok;
}
