/*
 * Holds the state of a run in globals: the screen and colour cells, the picture's dimensions, the
 * frame counts and the settings. store_allocate must succeed before anything touches the cells,
 * and store_release unmaps them and puts the settings back to their starting values. store_cells
 * limits a range of cells to the capacity, and frames_to_save builds on it to decide how much of
 * the picture can be written, with rows_to_save giving the matching height.
 */
#include "core/store.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "core/messages.h"
#include "core/palettes.h"

// Both pointers are null before store_allocate and after store_release. They point into one
// mapping, so neither can be freed alone.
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
bool fitcrop = false;
int assemblerindex = 0;
std::string diskname;
std::string diskid;
std::string prgname;
std::vector<std::string> dirartentries;
int saveframe = 0;
int heldbackground = -1;
int heldbordercolor = -1;
int maxthreads = 0;
char asmprefix[asmprefix_bytes] = {};
std::array<unsigned char, font_bytes> font = chargen;
int fontsize = 0;

namespace {

// Repeats the initial values given above. A setting added there must be added here too, or its
// value survives store_release.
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
    fitcrop = false;
    assemblerindex = 0;
    diskname.clear();
    diskid.clear();
    prgname.clear();
    dirartentries.clear();
    saveframe = 0;
    heldbackground = -1;
    heldbordercolor = -1;
    maxthreads = 0;
    std::memset(asmprefix, 0, sizeof asmprefix);
    font_use_rom();
}

// Both buffers share one block of 2 MiB on a 2 MiB boundary, which the kernel can back with a
// single huge page: filling the store then takes one page fault instead of 500, a millisecond
// of every run. Screen codes fill its start and colours its end; an inaccessible page before and
// after it stops a run off either end, and AddressSanitizer is told of the gap between them.
constexpr std::size_t block_bytes = std::size_t(2) << 20;
constexpr std::size_t guard_bytes = 4096;
// Screen codes grow from the start and colours end at the end, so this is what keeps the two from
// overlapping.
static_assert(2 * store_bytes <= block_bytes);

// The block with its guard pages around it, or nullptr when memory is short.
unsigned char *map_block()
{
    // Room to find the boundary in, the guards included.
    const std::size_t reserved = 2 * block_bytes + guard_bytes;
    // Reserved without access, so the guard pages need no call of their own: only the block is
    // opened by mprotect below.
    void *mapped = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped), end = start + reserved;
    // Leaves room for the front guard, then rounds up to the next 2 MiB boundary. If start already
    // lies on a boundary, the block begins 2 MiB later and the back guard ends exactly at the end
    // of the reservation; that worst case sets its size.
    const std::uintptr_t block = (start + guard_bytes + block_bytes - 1) & ~(block_bytes - 1);
    const std::uintptr_t kept_start = block - guard_bytes, kept_end = block + block_bytes + guard_bytes;
    if (kept_start > start)
        munmap(mapped, kept_start - start);
    if (end > kept_end)
        munmap(reinterpret_cast<void *>(kept_end), end - kept_end);
    unsigned char *bytes = reinterpret_cast<unsigned char *>(block);
    if (mprotect(bytes, block_bytes, PROT_READ | PROT_WRITE) != 0) {
        munmap(bytes - guard_bytes, block_bytes + 2 * guard_bytes);
        return nullptr;
    }
    // Must come before the first write to the block, since a page is backed when it is first
    // touched.
    madvise(bytes, block_bytes, MADV_HUGEPAGE);  // a hint; without huge pages the block still works
    return bytes;
}

}  // namespace

bool store_allocate()
{
    unsigned char *block = map_block();
    if (block == nullptr)
        return false;
    screen = block;
    // The colours end flush with the block, so writing one byte past them hits the guard page.
    colors = block + block_bytes - store_bytes;
    ASAN_POISON_MEMORY_REGION(screen + store_bytes, colors - (screen + store_bytes));
    std::memset(screen, 32, store_bytes);
    std::memset(colors, 1, store_bytes);
    return true;
}

void store_loaded(int frames)
{
    // animframes goes back to 0, which frames_to_save takes as a single picture; an animation has
    // to set it after this call.
    numframes = frames;
    animframes = 0;
}

void store_start_listing()
{
    // Only the first 256 rows are cleared; cells beyond them keep what they held.
    constexpr std::size_t listing_cells = 256 * screen_columns;
    static_assert(listing_cells <= store_bytes);
    std::memset(screen, 32, listing_cells);
    std::memset(colors, 255, listing_cells);
    inwidth = screen_columns;
    inheight = 1;
    store_loaded(0);
}

void warn_store_full(const char *path, long long frames, const std::string &rest, const char *verb)
{
    warning(path, "warn: the store is full with %lld frames, the rest from %s is not %s.\n", frames,
            rest.c_str(), verb);
}

void store_release()
{
    if (screen != nullptr) {
        // The poison marks belong to addresses, so they are lifted before the unmapping, or a
        // later mapping at the same place would be reported.
        ASAN_UNPOISON_MEMORY_REGION(screen, block_bytes);
        munmap(screen - guard_bytes, block_bytes + 2 * guard_bytes);
    }
    screen = nullptr;
    colors = nullptr;
    reset_run_state();
}

std::size_t store_cells(const char *who, long long first, long long count, long long unit)
{
    if (count <= 0 || first < 0)
        return 0;
    const long long capacity = static_cast<long long>(store_bytes);
    // Subtracting from the capacity, instead of adding first and count, keeps very large values
    // from overflowing.
    if (first <= capacity && count <= capacity - first)
        return static_cast<std::size_t>(count);
    // Rounds down to whole units. If the capacity were 10500 cells, with first 0 and a unit of
    // 1000, 10000 would be used; a unit of 0 keeps all 10500.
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
    // An animation whose single frame exceeds the store is refused here, while a still picture of
    // that size goes on and is cut to whole rows below.
    if (inwidth > 0 && inheight > 0 && frame_cells > static_cast<long long>(store_bytes) &&
        animframes > 0) {
        warning(path, "error: frames of %dx%d cells, more than the store holds\n", inwidth, inheight);
        return 0;
    }
    // For an oversized still picture the unit is one row, so the cut falls at a row's end, and no
    // frame is left if even one row is too wide. Otherwise the unit is a whole frame, so the
    // division leaves no remainder.
    int frames = 0;
    if (inwidth < 1 || inheight < 1)
        frames = 0;
    else if (frame_cells > static_cast<long long>(store_bytes))
        frames = store_cells(path, 0, frame_cells, inwidth) > 0 ? 1 : 0;
    else
        frames = static_cast<int>(store_cells(path, 0, wanted * frame_cells, frame_cells) / frame_cells);
    if (frames == 0)
        warning(path, "error: no picture to save (width %d, height %d)\n", inwidth, inheight);
    return frames;
}

int rows_to_save()
{
    // Gives the height that goes with the cut in frames_to_save: a width of 1000 in a store of
    // 10500 cells would leave 10 rows. The division runs only when the product exceeds the store,
    // so the width is not zero there.
    const long long frame_cells = static_cast<long long>(inwidth) * inheight;
    return frame_cells > static_cast<long long>(store_bytes) && animframes == 0
               ? static_cast<int>(store_bytes / static_cast<std::size_t>(inwidth))
               : inheight;
}
