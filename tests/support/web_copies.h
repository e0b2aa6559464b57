// Screenshots passed on the way the web passes them: resized, saved as JPEG or as GIF by the
// common tools (ImageMagick's convert and Pillow, through the system python3).
#pragma once

#include <string>
#include <vector>

struct web_step {
    enum kind_of { resize, jpeg, gif } kind;
    const char *tool;          // "imagemagick" or "pillow"
    const char *filter = "";   // of a resize, as the tool names it ("Catrom", "LANCZOS")
    double factor = 1;         // of a resize
    int quality = 0;           // of a JPEG
};

// Passes the picture file `in` (in `dir`) through the steps, each on the file the one before
// wrote, into `out` (in `dir`; a GIF step writes a GIF, a JPEG step a JPEG, whatever the name
// says). "" when done; else why not, "... is not installed" when a tool is missing.
std::string pass_on(const std::string &dir, const std::string &in, const std::vector<web_step> &steps,
                    const std::string &out);
