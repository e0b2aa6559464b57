// Streams made the way PETSCII editors and boards make them, for judging --shortest against
// what is out there: art printed row by row with a return after each row, a colour code before
// every run (needed or not), reverse runs, quotes as quote, quote, delete, art taller than the
// screen so that it scrolls, and menus with blank lines; and art whose quotes leave quote mode
// on, one quote alone now and then or quotes drawn as art, so that the colour and reverse codes
// after them print as reversed glyphs, a screenful or taller. The same corpus every time.
#pragma once

#include <string>
#include <vector>

#include "support/fixtures.h"

struct corpus_stream {
    std::string name;  // kind and number, e.g. "tall-7"
    bytes stream;
};

std::vector<corpus_stream> wild_seq_corpus();
