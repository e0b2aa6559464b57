/*
 * Makes the pictures of the documentation in memory and returns each with its path, writing
 * nothing into the source tree. Some are files that glyphor itself saves; others are screens of an
 * emulated C64 that has loaded a program or disk glyphor made; the last two are a generated photo
 * and its PETSCII best fit. The glyphor runs share one temporary folder, where each output must be
 * read before the next run replaces it. The best fit is drawn through the global store, which is
 * borrowed if it exists and otherwise allocated for that one picture.
 */
#include "support/docs_pictures.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "core/store.h"
#include "gif/gif.h"
#include "image/best_fit.h"
#include "machine/c64.h"
#include "programs/seqviewer_image.inc"
#include "support/drive_listing.h"
#include "support/photo.h"
#include "support/png.h"
#include "support/run.h"
#include "support/store_picture.h"

namespace {

constexpr int border_pixels = 32;  // each side, as much of the border as the pictures show
constexpr int shot_width = c64test::render_width + 2 * border_pixels;
constexpr int shot_height = c64test::render_height + 2 * border_pixels;
constexpr unsigned settle_frames = 50;  // a second for a program to draw its picture
// A limit, not a wait: the run ends as soon as the player reaches its final wait, and counts as
// failed if the cycles run out first.
constexpr std::uint64_t player_cycles = 400'000'000;
constexpr int photo_width = 384;  // 16:9, scaled to 320 x 184 for the best fit
constexpr int photo_height = 216;

// One run of glyphor whose output is itself the picture. The save option and the file name
// "picture" are appended to the options.
struct glyphor_picture {
    const char *name;
    std::vector<std::string> options;  // the input and settings; the picture is saved after them
    const char *save = "--save-gif";
};

// The gallery: the welcome screen as a PNG in its border at twice the size, the animation, then one
// GIF of each sample.
const glyphor_picture glyphor_pictures[] = {
    {"welcome-framed.png", {"--load-tovra", "examples/still.c", "--border", "--scale", "2"},
     "--save-png"},
    {"sample.gif", {"--load-tovra", "examples/animation.c", "--mergeanim"}},
    {"harbour.gif", {"--load-tovra", "examples/still-upper.c"}},
    {"welcome.gif", {"--load-tovra", "examples/still.c"}},
    {"directory.gif", {"--load-tovra", "examples/directory.c"}},
    {"frame.gif", {"--load-screen", "examples/frame.scr", "--load-colors", "examples/frame.col"}},
    {"castle.gif", {"--load-petmate", "examples/castle.petmate"}},
};

// How the machine gets from the file "program" to the screen worth showing. The first two take the
// file as a PRG, the last two as a disk image.
enum class show { run_and_wait, play_to_the_end, list_directory, boot_disk };

// One run of glyphor and one of the machine. Unlike above, nothing is appended, so the options
// must name the output "program" themselves.
struct c64_shot {
    const char *name;
    std::vector<std::string> options;  // make the file "program" in the run's folder
    show how;
};

// The README's disk to release, as "program".
const std::vector<std::string> release_disk = {
    "--load-tovra", "examples/directory.c", "--save-dir-d64", "directory-art.d64",
    "--load-tovra", "examples/animation.c", "--framedelay", "3000", "--dirart", "directory-art.d64",
    "--prgname", "NIGHT", "--save-d64", "program"};

const c64_shot shots[] = {
    {"c64-harbour-tovra.png", {"--load-tovra", "examples/still-upper.c", "--save-tovra-prg", "program"},
     show::run_and_wait},
    {"c64-welcome-viewer.png", {"--load-tovra", "examples/still.c", "--save-prg", "program"},
     show::run_and_wait},
    {"c64-castle-viewer.png", {"--load-petmate", "examples/castle.petmate", "--save-prg", "program"},
     show::run_and_wait},
    {"c64-photo-own-font.png",
     {"--fit", "font", "--crop", "--load-image", "examples/photo.png", "--save-prg", "program"},
     show::run_and_wait},
    {"c64-welcome-hires.png", {"--load-tovra", "examples/still.c", "--save-ocp-prg", "program"},
     show::run_and_wait},
    {"c64-night-seq-player.png",
     {"--load-tovra", "examples/animation.c", "--mergeanim", "--save-seq-prg", "program"},
     show::play_to_the_end},
    {"c64-directory.png", {"--load-tovra", "examples/directory.c", "--save-dir-d64", "program"},
     show::list_directory},
    {"c64-release-listing.png", release_disk, show::list_directory},
    {"c64-release-slideshow.png", release_disk, show::boot_disk},
};

// --- the screenshots ------------------------------------------------------------------------

bytes screenshot(const c64test::Machine &machine)
{
    const std::vector<std::uint8_t> screen = machine.render();
    std::vector<std::uint8_t> shot(static_cast<std::size_t>(shot_width) * shot_height,
                                   machine.border());
    for (int y = 0; y < c64test::render_height; y++)
        for (int x = 0; x < c64test::render_width; x++)
            shot[static_cast<std::size_t>(y + border_pixels) * shot_width + x + border_pixels] =
                screen[static_cast<std::size_t>(y) * c64test::render_width + x];
    return png_indexed(shot, shot_width, shot_height, cbmcolors);
}

// The two cases that wait for an event can fail, and they put the reason in *why before returning
// false.
bool show_on_machine(c64test::Machine &machine, const bytes &file, show how, std::string *why)
{
    switch (how) {
    case show::run_and_wait:
        machine.load_prg(file);
        machine.run_basic_program();
        machine.run_frames(settle_frames);
        return true;
    case show::play_to_the_end:
        machine.load_prg(file);
        machine.run_basic_program();
        // The label is an offset into the PRG file, whose first two bytes are the load address, so
        // offset 2 lies at 0x0801.
        if (machine.run_until_pc(static_cast<std::uint16_t>(0x0801 + seqviewer_wait_for_space - 2),
                                 player_cycles))
            return true;
        *why = "the SEQ player did not finish the stream";
        return false;
    case show::boot_disk:
        // Boots the first directory entry; at() throws if the directory is empty.
        machine.load_prg(drive_read_file(file, drive_read_directory(file).entries.at(0)));
        machine.run_basic_program();
        machine.run_frames(settle_frames);
        return true;
    case show::list_directory:
        machine.load_prg(drive_listing(file));
        machine.print({});  // a clear screen, the cursor home
        if (machine.type("LIST\r") && machine.wait_for_input())
            return true;
        *why = "LIST of the directory did not come back to READY";
        return false;
    }
    return false;
}

// --- the best fit ---------------------------------------------------------------------------

// The PETSCII screen the best fit makes of `photo`, as a C64 shows it (without the border), in
// the palette it was fitted against.
bytes best_fit_picture(const picture &photo)
{
    const fit_request request;
    // hardware_concurrency() may return 0 when the count is unknown, so at least one thread is
    // asked for.
    const fitted_screen fitted =
        best_fit(photo, request, std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
    // Remembers who owns the store: one that was already there is overwritten below but stays
    // allocated.
    const bool had_store = screen != nullptr;
    if (!had_store && !store_allocate())
        return {};
    std::copy(fitted.codes.begin(), fitted.codes.end(), screen);
    std::copy(fitted.colors.begin(), fitted.colors.end(), colors);
    std::vector<std::uint8_t> shown =
        store_picture(0, screen_columns, fitted.rows, fitted.charset, fitted.background);
    if (!had_store)
        store_release();
    // Keeps just the fitted rows, eight lines each, so that the pixels match the height given to
    // the PNG: 23 rows make 184 lines.
    shown.resize(static_cast<std::size_t>(picture_width) * fitted.rows * 8);
    return png_indexed(shown, picture_width, fitted.rows * 8, request.palette);
}

// A folder where the runs find examples/ as in the source tree.
struct run_folder {
    // Must stay declared before ready, whose initializer uses it: members are initialized in order
    // of declaration.
    temp_dir dir;
    bool ready = symlink(source_path("examples").c_str(), dir.file("examples").c_str()) == 0;
};

}  // namespace

// All or nothing up to the last shot: the first run or machine that fails sets *why and returns an
// empty list, dropping the pictures already made.
std::vector<docs_picture> make_docs_pictures(std::string *why)
{
    if (!c64test::roms_available(why))
        return {};
    std::vector<docs_picture> pictures;
    run_folder folder;
    if (!folder.ready) {
        *why = "cannot link examples/ into " + folder.dir.path;
        return {};
    }
    for (const glyphor_picture &picture : glyphor_pictures) {
        std::vector<std::string> words = picture.options;
        // Each run writes the same name, so the file is read into memory before the loop goes on.
        words.insert(words.end(), {picture.save, "picture"});
        const run_result run = run_glyphor_child(words, folder.dir.path);
        if (run.status != 0) {
            *why = std::string(picture.name) + ": glyphor failed: " + run.err;
            return {};
        }
        pictures.push_back({std::string("docs/") + picture.name, read_file(folder.dir.file("picture"))});
    }
    for (const c64_shot &shot : shots) {
        const run_result run = run_glyphor_child(shot.options, folder.dir.path);
        if (run.status != 0) {
            *why = std::string(shot.name) + ": glyphor failed: " + run.err;
            return {};
        }
        // A new machine for each shot, so no memory or screen contents carry over from the one
        // before.
        c64test::Machine machine;
        if (!machine.boot()) {
            *why = "the test machine did not boot";
            return {};
        }
        // The reason is written first and then prefixed with the name of the shot.
        if (!show_on_machine(machine, read_file(folder.dir.file("program")), shot.how, why)) {
            *why = std::string(shot.name) + ": " + *why;
            return {};
        }
        pictures.push_back({std::string("docs/") + shot.name, screenshot(machine)});
    }
    const picture photo = photo_like(photo_width, photo_height);
    // The own-font shot above read examples/photo.png through the link, not these bytes. A change
    // to the generated photo therefore reaches that shot only once the new file is stored there
    // and the pictures are made again.
    pictures.push_back({"examples/photo.png", png_rgb(photo.rgb, photo.width, photo.height)});
    pictures.push_back({"docs/photo-petscii.png", best_fit_picture(photo)});
    return pictures;
}
