// How the PNG and GIF saves draw: in the border or not, how large, in which colours. None of
// these options names a file, so their warnings are plain lines.
#include <cstdio>

#include "core/named_setting.h"
#include "core/number.h"
#include "core/output.h"
#include "core/palettes.h"
#include "core/store.h"
#include "image/best_fit_cost.h"
#include "image/image.h"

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
    if (!choose_by_name("palette", name, palette_count,
                        [](std::size_t i) { return palettes[i].name; }, paletteindex))
        return result_reported;
    fitpaletteindex = paletteindex;
    return result_ok;
}

int set_fit(const char *name)
{
    return choose_by_name("fit", name, static_cast<std::size_t>(fit_method_count),
                          [](std::size_t i) { return fit_methods[i].name; }, fitmethodindex)
               ? result_ok
               : result_reported;
}

int set_crop(const char *)
{
    fitcrop = true;
    return result_ok;
}
