// What both readers of screenshots (at a whole scale and resized) share in choosing: the
// colours by how often they show, and which of two readings that are no screen looks more
// like one.
#include "image/screen_match_choice.h"

#include <algorithm>

#include "core/palettes.h"

std::vector<int> colours_by_count(const long long *counts)
{
    std::vector<int> order;
    for (int c = 0; c < c64_colors; c++)
        if (counts[c] > 0)
            order.push_back(c);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] > counts[b]; });
    return order;
}

namespace {

// How much a screen that is none looks like one: -1 not at all; 0 for a layout alone (whose
// cells were not read); above, 1 + the cells that fit, when at least screen_found_share do.
int likeness(const recovered_screen &screen)
{
    const int cells = static_cast<int>(screen.codes.size());
    if (screen.is_screen)
        return -1;
    if (cells == 0)
        return screen.found ? 0 : -1;
    return cells - screen.misfit >= screen_found_share * cells ? 1 + cells - screen.misfit : -1;
}

}  // namespace

void keep_likelier(recovered_screen &kept, recovered_screen &tried)
{
    const int rank = likeness(tried);
    if (rank >= 0 && (!kept.found || rank > likeness(kept))) {
        kept = std::move(tried);
        kept.found = true;
    }
}
