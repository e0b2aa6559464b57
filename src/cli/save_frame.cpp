// --frame: which frame a save of one picture writes when the store holds several. The chosen
// frame changes places with frame 0 for the length of the save, so that every saver reads
// its picture from the start of the store as it always has, and changes back after it; a
// saver that cleans its picture in place (directory art) cleans the chosen frame.
#include <algorithm>
#include <cstring>

#include "cli/options.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"

namespace {

// What a save writes of a store of several frames.
enum class save_writes {
    one_picture,  // always one picture
    animation,    // every frame when they are marked as an animation, else one picture
    every_frame,  // every frame, marked or not, or no picture (the font): no frame to choose
};

struct save_kind {
    const char *option;
    save_writes writes;
};

const save_kind save_kinds[] = {
    {"--save-tovra",     save_writes::one_picture},
    {"--save-tovra-prg", save_writes::one_picture},
    {"--save-screen",    save_writes::one_picture},
    {"--save-colors",    save_writes::one_picture},
    {"--save-prg",       save_writes::animation},
    {"--save-seq",       save_writes::animation},
    {"--save-seq-prg",   save_writes::animation},
    {"--save-dir-raw",   save_writes::one_picture},
    {"--save-dir-scr",   save_writes::one_picture},
    {"--save-dir-d64",   save_writes::one_picture},
    {"--save-ocp",       save_writes::one_picture},
    {"--save-ocp-prg",   save_writes::one_picture},
    {"--save-gif",       save_writes::animation},
    {"--save-png",       save_writes::one_picture},
    {"--save-petmate",   save_writes::every_frame},
    {"--save-asm",       save_writes::animation},
    {"--save-basic",     save_writes::animation},
    {"--save-utf8",      save_writes::animation},
    {"--save-ansi",      save_writes::animation},
    {"--save-font",      save_writes::every_frame},
    {"--save-d64",       save_writes::every_frame},
};

const save_kind *kind_of(const char *option)
{
    for (const save_kind &kind : save_kinds)
        if (std::strcmp(option, kind.option) == 0)
            return &kind;
    return nullptr;
}

void swap_frames(long long frame, long long cells)
{
    const std::size_t first = static_cast<std::size_t>(frame * cells);
    const std::size_t count = static_cast<std::size_t>(cells);
    std::swap_ranges(screen, screen + count, screen + first);
    std::swap_ranges(colors, colors + count, colors + first);
}

}  // namespace

bool save_is_classified(const char *option)
{
    return kind_of(option) != nullptr;
}

int run_save(const option_entry &option, const char *path)
{
    const save_kind *kind = kind_of(option.name);
    const bool one_picture =
        kind != nullptr && (kind->writes == save_writes::one_picture ||
                            (kind->writes == save_writes::animation && animframes == 0));
    const long long cells = static_cast<long long>(inwidth) * inheight;
    if (!one_picture || cells < 1)
        return option.run(path);
    // The frames that lie in the store whole; a --lines after the load may have made them fewer.
    const long long frames = std::max<long long>(
        1, std::min<long long>(numframes, static_cast<long long>(store_bytes) / cells));
    const long long chosen = saveframe == -1 ? frames : saveframe == 0 ? 1 : saveframe;
    if (chosen > frames) {
        warning(path, "error: no frame %lld to save (%lld in the store)\n", chosen, frames);
        return result_reported;
    }
    if (chosen > 1)
        swap_frames(chosen - 1, cells);
    const int result = option.run(path);
    if (chosen > 1)
        swap_frames(chosen - 1, cells);
    if (result != result_ok || frames < 2)
        return result;
    // Asked for, the frame is what the user wanted; not asked for, the others were perhaps
    // meant to go into the file too.
    if (saveframe != 0)
        progress(path, "saved frame %lld of %lld\n", chosen, frames);
    else if (kind->writes == save_writes::animation)
        warning(path, "warning: %lld frames loaded, only frame 1 saved (--mergeanim saves them all)\n",
                frames);
    else
        warning(path, "warning: %lld frames loaded, only frame 1 saved (--frame picks another)\n",
                frames);
    return result;
}
