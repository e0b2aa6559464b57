// A SEQ stream of the store played back with --play-seq (under the run state as it is, --mci
// included), judged against the store it was saved from.
#pragma once

#include <string>

#include "support/fixtures.h"

// Plays `stream`, saved from the store as it is now (inheight rows, animframes frames or a
// still), and tells where the played store looks different; empty when it looks the same.
// Cells look alike with the same glyph, and the same colour wherever the glyph has pixels;
// rows the stream never reached count as blank on either side, and a frame that looks like
// the one before it is no frame of its own (its home ends no frame). The run state is put back
// afterwards, and so are the saved frames; the delays the play set go to *played_delays.
struct delays {
    int initdelayms;
    int framedelayms;
};
std::string played_back_differences(const bytes &stream, delays *played_delays = nullptr);
