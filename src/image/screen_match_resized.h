// Exact recovery of pictures of text screens resized by any factor (whole or not, a thumbnail
// too) by sampling or by a smooth resampling: the part of screen_match that models the resize.
#pragma once

#include "image/screen_match.h"

// The layout, resampling and cells of a resized picture of a text screen; is_screen false when
// none fits.
recovered_screen recover_resized(const picture &source, jpeg_source *jpeg = nullptr);

// A later frame of the same animation, with the first frame's layout and resampling; `before`,
// the screen of an earlier frame, its start when `run` has read none (see recover_with_layout).
recovered_screen recover_resized_with_layout(const picture &source, const screen_layout &layout,
                                             const recovered_screen *before = nullptr, frame_run *run = nullptr);
