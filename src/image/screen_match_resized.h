// Exact recovery of pictures of text screens resized by any factor (whole or not, a thumbnail
// too) by sampling or by a smooth resampling: the part of screen_match that models the resize.
#pragma once

#include <vector>

#include "image/screen_match.h"

// The layout, resampling and cells of a resized picture of a text screen; is_screen false when
// none fits.
recovered_screen recover_resized(const picture &source, jpeg_source *jpeg = nullptr);

// A later frame of the same animation, with the first frame's layout and resampling; `before`,
// the screen of an earlier frame, where its cells still fit (see recover_with_layout).
recovered_screen recover_resized_with_layout(const picture &source, const screen_layout &layout,
                                             const recovered_screen *before = nullptr, frame_run *run = nullptr);

// The colours with a count above 0 (counts holds one a colour index), the most frequent first,
// ties in index order.
std::vector<int> colours_by_count(const long long *counts);
