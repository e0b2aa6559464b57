#include <algorithm>
#include <cstdio>
#include <iterator>

#include "c64/c64.h"
#include "c64/viewer_image.inc"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"

namespace {

constexpr long long program_load_address = 0x0801;
constexpr long long viewer_read_limit = 0xa000;  // BASIC ROM hides the RAM from here on
constexpr unsigned char mode_animation = 0;
constexpr unsigned char mode_still = 1;
constexpr int ms_per_video_frame = 20;           // a 50 Hz machine

static_assert(viewer_color_address == std::size(viewer), "the colour address follows the program");
static_assert(viewer_screen_block == viewer_color_address + 2);

// C64 address of a byte at this file offset of a program loading at $0801.
constexpr long long address_of(long long offset)
{
    return program_load_address + offset - 2;
}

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

int save_prg(const char *path)
{
    const bool animation = animframes != 0;
    const long long frame_cells =
        inwidth > 0 && inheight > 0 ? static_cast<long long>(inwidth) * inheight : 0;
    const long long frames =
        frames_in_store(path, animation ? std::max(animframes, 0) : 1, frame_cells);
    const long long block_bytes = frames * frame_cells;

    unsigned char program[std::size(viewer)];
    std::copy(std::begin(viewer), std::end(viewer), program);
    program[viewer_mode] = animation ? mode_animation : mode_still;
    program[viewer_charset] = static_cast<unsigned char>(inchar & 0xff);
    put_le16(program + viewer_frame_delay, animation ? framedelayms / ms_per_video_frame : 0);
    put_le16(program + viewer_init_delay, animation ? initdelayms / ms_per_video_frame : 0);
    unsigned char color_address[2];
    put_le16(color_address, address_of(viewer_screen_block) + block_bytes);
    // Art in a font of its own carries the glyphs of its set behind the colour block.
    const bool with_font = !font_set_is_rom(inchar);
    const long long font_address = address_of(viewer_screen_block) + 2 * block_bytes;
    put_le16(program + viewer_font_source, with_font ? font_address : 0);

    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    warn_frames_not_merged(path);
    const long long last_address =
        font_address + (with_font ? static_cast<long long>(font_set_bytes) : 0) - 1;
    if (last_address >= viewer_read_limit)
        warning(path, "warning: data runs up to $%04llX, the viewer reads only below $A000\n",
                last_address);
    std::fwrite(program, 1, sizeof program, out.stream);
    std::fwrite(color_address, 1, sizeof color_address, out.stream);
    const auto block = static_cast<std::size_t>(block_bytes);
    std::fwrite(screen, 1, block, out.stream);
    std::fwrite(colors, 1, block, out.stream);
    if (with_font)
        std::fwrite(font_set(inchar), 1, font_set_bytes, out.stream);
    const int result = output_finish(out);
    if (result != result_ok)
        return result;

    if (!animation) {
        if (frames == 1) {
            progress(path, "saved %dx%d screen\n", inwidth, inheight);
            progress(path, "saved %dx%d colors\n", inwidth, inheight);
        }
        return result_ok;
    }
    for (long long frame = 0; frame < frames; frame++)
        progress(path, "frame %lld: saved %dx%d screen\n", frame, inwidth, inheight);
    for (long long frame = 0; frame < frames; frame++)
        progress(path, "frame %lld: saved %dx%d colors\n", frame, inwidth, inheight);
    return result_ok;
}
