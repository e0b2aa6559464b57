#include <climits>

#include "cli/options.h"
#include "core/messages.h"
#include "core/number.h"
#include "core/output.h"
#include "core/store.h"

namespace {

int clamp_to_int(long long value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

int set_lines(const char *number)
{
    inheight = parse_number(number);
    return result_ok;
}

int set_initdelay(const char *number)
{
    initdelayms = parse_number(number);
    return result_ok;
}

int set_framedelay(const char *number)
{
    framedelayms = parse_number(number);
    return result_ok;
}

int set_upper(const char *)
{
    inchar = 0;
    return result_ok;
}

int set_lower(const char *)
{
    inchar = 1;
    return result_ok;
}

int set_mci(const char *)
{
    usemci = 1;
    return result_ok;
}

int set_clr(const char *)
{
    clrbeforeseq = 1;
    return result_ok;
}

int set_clr2(const char *)
{
    clrbeforeseq = 2;
    return result_ok;
}

int set_shortest(const char *)
{
    shortest = true;
    return result_ok;
}

int merge_frames(const char *)
{
    if (numframes == 0)
        return result_ok;
    const int merged = numframes;
    // Frames lie one after another, so they already are one tall picture; no byte moves.
    inheight = clamp_to_int(static_cast<long long>(numframes) * inheight);
    numframes = 0;
    // The frames are gone: an earlier animation mark would make the savers read frames of the
    // new height far past the merged picture.
    animframes = 0;
    progress_line("mergeframes: merge %d frames, new height: %d width: %d\n", merged, inheight, inwidth);
    return result_ok;
}

int merge_anim(const char *)
{
    if (numframes == 0)
        return result_ok;
    animframes = numframes;
    progress_line("mergeanim: %d frames for animation, height: %d width: %d\n", numframes, inheight,
                inwidth);
    return result_ok;
}

int merge_loops(const char *number)
{
    const int loops = parse_number(number);
    if (numframes == 0)
        return result_ok;
    const long long frames = numframes;
    const long long frame_cells = static_cast<long long>(inwidth) * inheight;
    long long total = frames * (static_cast<long long>(loops) + 1);
    if (total < 0)
        total = 0;  // a negative frame count would only confuse the savers
    if (loops > 0 && frame_cells > 0) {
        const long long source_cells = frames * frame_cells;
        // As many whole frames as the store holds, and no more than its frame limit.
        const long long fitting_cells = static_cast<long long>(store_bytes) / frame_cells;
        if (total > store_frames && fitting_cells > store_frames) {
            warning("mergeloops", "warning: %lld frames do not fit in the store, only %d used\n",
                    total, store_frames);
            total = store_frames;
        }
        total = static_cast<long long>(store_cells("mergeloops", 0, total * frame_cells, frame_cells)) /
                frame_cells;
        // Each copy reads frames 0 .. F-1 only, which no copy overwrites.
        for (long long d = source_cells; d < total * frame_cells; d++) {
            screen[d] = screen[d % source_cells];
            colors[d] = colors[d % source_cells];
        }
    }
    numframes = clamp_to_int(total);
    animframes = numframes;
    progress_line("mergeloops: %d loops %d frames\n", loops, numframes);
    return result_ok;
}
