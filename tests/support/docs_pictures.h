// The pictures the README shows, made afresh: GIFs that the glyphor program writes of the
// samples, PNG screenshots of the test machine running the C64 programs glyphor writes, and a
// photo-like picture beside the PETSCII screen the best fit makes of it.
// tests/tools/docs_pictures.cpp writes them into the source tree; a test checks the committed ones.
#pragma once

#include <string>
#include <vector>

#include "support/fixtures.h"

struct docs_picture {
    std::string path;  // in the source tree, e.g. docs/sample.gif
    bytes content;
};

// Every picture, or an empty list with the reason in *why (ROM images missing, a run failed).
std::vector<docs_picture> make_docs_pictures(std::string *why);
