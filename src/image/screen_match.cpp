// Screenshot recovery's front door: a picture tried at a whole scale first, then resized; a
// later frame of an animation read with the first frame's layout.
#include "image/screen_match.h"

#include "image/screen_match_choice.h"
#include "image/screen_match_resized.h"
#include "image/screen_match_whole.h"

recovered_screen recover_screen(const picture &source, jpeg_source *jpeg)
{
    recovered_screen screen = whole_screen::recover_whole_scale(source, jpeg);
    if (screen.is_screen)
        return screen;
    recovered_screen resized = recover_resized(source, jpeg);
    if (!resized.is_screen)
        keep_likelier(screen, resized);
    return resized.is_screen ? resized : screen;
}

recovered_screen recover_with_layout(const picture &source, const screen_layout &layout,
                                     const recovered_screen *before, frame_run *run)
{
    if (layout.resample >= 0)
        return recover_resized_with_layout(source, layout, before, run);
    return whole_screen::recover_whole_with_layout(source, layout);
}
