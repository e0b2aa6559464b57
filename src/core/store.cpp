#include "core/store.h"

#include <cstring>
#include <new>

#include "core/messages.h"
#include "core/palettes.h"

unsigned char *screen = nullptr;
unsigned char *colors = nullptr;
int inwidth = 0;
int inheight = 0;
int inchar = 0;
int bordercolor = 0;
int bgcolor = 0;
int numframes = 0;
int animframes = 0;
int initdelayms = 2000;
int framedelayms = 100;
int usemci = 0;
int clrbeforeseq = 0;
bool shortest = false;
char intype[intype_bytes] = {};
int useborder = 0;
int pixelscale = 1;
int paletteindex = 0;
int fitpaletteindex = measured_palette;
int fitmethodindex = 0;
int assemblerindex = 0;

namespace {

void reset_run_state()
{
    inwidth = 0;
    inheight = 0;
    inchar = 0;
    bordercolor = 0;
    bgcolor = 0;
    numframes = 0;
    animframes = 0;
    initdelayms = 2000;
    framedelayms = 100;
    usemci = 0;
    clrbeforeseq = 0;
    shortest = false;
    std::memset(intype, 0, sizeof intype);
    useborder = 0;
    pixelscale = 1;
    paletteindex = 0;
    fitpaletteindex = measured_palette;
    fitmethodindex = 0;
    assemblerindex = 0;
}

}  // namespace

bool store_allocate()
{
    screen = new (std::nothrow) unsigned char[store_bytes];
    colors = new (std::nothrow) unsigned char[store_bytes];
    if (screen == nullptr || colors == nullptr) {
        store_release();
        return false;
    }
    std::memset(screen, 32, store_bytes);
    std::memset(colors, 1, store_bytes);
    return true;
}

void store_loaded(int frames)
{
    numframes = frames;
    animframes = 0;
}

void store_start_listing()
{
    constexpr std::size_t listing_cells = 256 * screen_columns;
    static_assert(listing_cells <= store_bytes);
    std::memset(screen, 32, listing_cells);
    std::memset(colors, 255, listing_cells);
    inwidth = screen_columns;
    inheight = 1;
    store_loaded(0);
}

void warn_frames_not_merged(const char *path)
{
    if (numframes > 1 && animframes == 0)
        warning(path, "warning: %d frames loaded, only frame 0 saved (--mergeanim saves them all)\n",
                numframes);
}

void store_release()
{
    delete[] screen;
    delete[] colors;
    screen = nullptr;
    colors = nullptr;
    reset_run_state();
}

std::size_t store_cells(const char *who, long long first, long long count, long long unit)
{
    if (count <= 0 || first < 0)
        return 0;
    const long long capacity = static_cast<long long>(store_bytes);
    if (first <= capacity && count <= capacity - first)
        return static_cast<std::size_t>(count);
    long long fitting = first < capacity ? capacity - first : 0;
    if (unit > 0)
        fitting -= fitting % unit;
    warning(who, "warning: %lld cells do not fit in the store, only %lld used\n", count, fitting);
    return static_cast<std::size_t>(fitting);
}

int frames_to_save(const char *path)
{
    const long long frame_cells = static_cast<long long>(inwidth) * inheight;
    const long long wanted = animframes > 0 ? animframes : 1;
    const int frames =
        inwidth < 1 || inheight < 1
            ? 0
            : static_cast<int>(store_cells(path, 0, wanted * frame_cells, frame_cells) / frame_cells);
    if (frames == 0)
        warning(path, "error: no picture to save (width %d, height %d)\n", inwidth, inheight);
    return frames;
}
