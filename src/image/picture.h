// glyphor's own plain picture: what every picture file is decoded into, and what the matching
// of pictures to PETSCII screens works on.
#pragma once

#include <vector>

struct picture {
    int width = 0;                   // pixels
    int height = 0;
    std::vector<unsigned char> rgb;  // width x height pixels of red, green, blue (sRGB), row by row
};
