#include <algorithm>
#include <cstdio>
#include <iterator>

#include "c64/c64.h"
#include "c64/viewer_image.inc"
#include "core/delays.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"

namespace {

constexpr long long program_load_address = 0x0801;
constexpr long long viewer_read_limit = 0xa000;  // BASIC ROM hides the RAM from here on
constexpr unsigned char mode_animation = 0;
constexpr unsigned char mode_still = 1;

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

// The cells of the whole frames of `frame_cells` that the store holds, of the `wanted` ones; of
// a still larger than the store, of its whole rows that fit.
long long cells_in_store(const char *path, bool animation, long long wanted, long long frame_cells)
{
    if (frame_cells == 0)
        return 0;
    if (frame_cells > static_cast<long long>(store_bytes))  // not even one frame fits
        return static_cast<long long>(store_cells(path, 0, frame_cells, animation ? frame_cells : inwidth));
    return static_cast<long long>(store_cells(path, 0, wanted * frame_cells, frame_cells));
}

}  // namespace

int save_prg(const char *path)
{
    const bool animation = animframes != 0;
    const long long frame_cells =
        inwidth > 0 && inheight > 0 ? static_cast<long long>(inwidth) * inheight : 0;
    const long long wanted = animation ? std::max(animframes, 0) : 1;
    const long long block_bytes = cells_in_store(path, animation, wanted, frame_cells);
    // A still cut to its whole rows is one frame of fewer rows.
    const long long frames = frame_cells == 0 ? wanted
                             : animation      ? block_bytes / frame_cells
                                              : (block_bytes > 0 ? 1 : 0);
    const long long rows = frame_cells == 0 || animation ? inheight : block_bytes / inwidth;

    unsigned char program[std::size(viewer)];
    std::copy(std::begin(viewer), std::end(viewer), program);
    program[viewer_mode] = animation ? mode_animation : mode_still;
    program[viewer_charset] = static_cast<unsigned char>(inchar & 0xff);
    // Only the low byte is read, 0 waiting 256 frames: 256 is stored as $0100.
    put_le16(program + viewer_frame_delay, animation ? delay_units(viewer_delays, framedelayms) : 0);
    put_le16(program + viewer_init_delay, animation ? delay_units(viewer_delays, initdelayms) : 0);
    unsigned char color_address[2];
    put_le16(color_address, address_of(viewer_screen_block) + block_bytes);

    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    warn_frames_not_merged(path);
    if (animation)
        warn_delays_held(path, viewer_delays, frames > 1);
    const long long last_address = address_of(viewer_screen_block) + 2 * block_bytes - 1;
    if (last_address >= viewer_read_limit)
        warning(path, "warning: data runs up to $%04llX, the viewer reads only below $A000\n",
                last_address);
    std::fwrite(program, 1, sizeof program, out.stream);
    std::fwrite(color_address, 1, sizeof color_address, out.stream);
    const auto block = static_cast<std::size_t>(block_bytes);
    std::fwrite(screen, 1, block, out.stream);
    std::fwrite(colors, 1, block, out.stream);
    const int result = output_finish(out);
    if (result != result_ok)
        return result;

    if (!animation) {
        if (frames == 1) {
            progress(path, "saved %dx%lld screen\n", inwidth, rows);
            progress(path, "saved %dx%lld colors\n", inwidth, rows);
        }
        return result_ok;
    }
    for (long long frame = 0; frame < frames; frame++)
        progress(path, "frame %lld: saved %dx%d screen\n", frame, inwidth, inheight);
    for (long long frame = 0; frame < frames; frame++)
        progress(path, "frame %lld: saved %dx%d colors\n", frame, inwidth, inheight);
    return result_ok;
}
