// What both readers of screenshots (screen_match_whole.cpp and screen_match_resized.cpp) share
// in choosing. Internal to image.
#pragma once

#include <vector>

#include "image/screen_match.h"

// The colours with a count above 0 (counts holds one a colour index), the most frequent first,
// ties in index order.
std::vector<int> colours_by_count(const long long *counts);

// Keeps `tried` in `kept` when it looks like a screen (though it is none) more than the one
// kept: read cells over a layout alone, more cells that fit over fewer.
void keep_likelier(recovered_screen &kept, recovered_screen &tried);
