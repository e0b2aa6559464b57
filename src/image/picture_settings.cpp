// How the PNG and GIF saves draw: in the border or not, how large, in which colours. None of
// these options names a file, so their warnings are plain lines.
#include <cstdio>
#include <string>

#include "core/options.h"
#include "core/output.h"
#include "core/store.h"
#include "image/image.h"
#include "core/palettes.h"
#include "image/best_fit_cost.h"

namespace {

constexpr int min_scale = 1;
constexpr int max_scale = 8;

}  // namespace

int set_border(const char *)
{
    useborder = 1;
    return result_ok;
}

int set_scale(const char *number)
{
    const int scale = parse_number(number);
    pixelscale = scale < min_scale ? min_scale : scale > max_scale ? max_scale : scale;
    if (pixelscale != scale)
        std::fprintf(stderr, "warning: scale %d is outside %d-%d, using %d\n", scale, min_scale,
                     max_scale, pixelscale);
    return result_ok;
}

int set_palette(const char *name)
{
    const named_palette *palette = find_palette(name);
    if (palette != nullptr) {
        paletteindex = static_cast<int>(palette - palettes);
        fitpaletteindex = paletteindex;
        return result_ok;
    }
    std::string known;
    for (std::size_t i = 0; i < palette_count; i++)
        known += std::string(i > 0 ? ", " : "") + palettes[i].name;
    std::fprintf(stderr, "warning: unknown palette '%s' (known: %s), keeping %s\n", name,
                 known.c_str(), palettes[paletteindex].name);
    return result_ok;
}

int set_fit(const char *name)
{
    const named_fit_method *method = find_fit_method(name);
    if (method != nullptr) {
        fitmethodindex = static_cast<int>(method - fit_methods);
        return result_ok;
    }
    std::string known;
    for (int i = 0; i < fit_method_count; i++)
        known += std::string(i > 0 ? ", " : "") + fit_methods[i].name;
    std::fprintf(stderr, "warning: unknown fit '%s' (known: %s), keeping %s\n", name,
                 known.c_str(), fit_methods[fitmethodindex].name);
    return result_ok;
}
