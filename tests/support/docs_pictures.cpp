#include "support/docs_pictures.h"

#include <unistd.h>

#include "c64/seqviewer_image.inc"
#include "dirart/dirart.h"
#include "gif/gif.h"
#include "machine/c64.h"
#include "support/png.h"
#include "support/run.h"

namespace {

constexpr int border_pixels = 32;  // each side, as much of the border as the pictures show
constexpr int shot_width = c64test::render_width + 2 * border_pixels;
constexpr int shot_height = c64test::render_height + 2 * border_pixels;
constexpr unsigned settle_frames = 50;  // a second for a program to draw its picture
constexpr std::uint64_t player_cycles = 400'000'000;

struct glyphor_gif {
    const char *name;
    std::vector<std::string> options;  // the input options; the GIF is saved after them
};

// The gallery: the animation at the top of the README, then one picture of each sample.
const glyphor_gif gifs[] = {
    {"sample.gif", {"--load-tovra", "examples/animation.c", "--mergeanim"}},
    {"harbour.gif", {"--load-tovra", "examples/still-upper.c"}},
    {"welcome.gif", {"--load-tovra", "examples/still.c"}},
    {"directory.gif", {"--load-tovra", "examples/directory.c"}},
    {"frame.gif", {"--load-screen", "examples/frame.scr", "--load-colors", "examples/frame.col"}},
};

enum class show { run_and_wait, play_to_the_end, list_directory };

struct c64_shot {
    const char *name;
    std::vector<std::string> options;  // make the file "program" in the run's folder
    show how;
};

const c64_shot shots[] = {
    {"c64-harbour-tovra.png", {"--load-tovra", "examples/still-upper.c", "--save-tovra-prg", "program"},
     show::run_and_wait},
    {"c64-welcome-viewer.png", {"--load-tovra", "examples/still.c", "--save-prg", "program"},
     show::run_and_wait},
    {"c64-welcome-hires.png", {"--load-tovra", "examples/still.c", "--save-ocp-prg", "program"},
     show::run_and_wait},
    {"c64-night-seq-player.png",
     {"--load-tovra", "examples/animation.c", "--mergeanim", "--save-seq-prg", "program"},
     show::play_to_the_end},
    {"c64-directory.png", {"--load-tovra", "examples/directory.c", "--save-dir-d64", "program"},
     show::list_directory},
};

// --- the directory listing, as a 1541 drive sends it for LOAD"$",8 -------------------------

constexpr unsigned basic_start = 0x0801;
constexpr std::uint8_t reverse_on = 0x12;
constexpr std::uint8_t quote = 0x22;
constexpr int listing_line_bytes = 27;  // the drive pads each entry line to this length
const char *const file_types[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
constexpr std::size_t bam_offset = 4;constexpr std::size_t dir_entry_blocks_offset = 30;  // the file's length in blocks, little-endian  // track t's free-block count at 4 * t in the header

void put_line(bytes &prg, unsigned number, const bytes &text)
{
    prg.insert(prg.end(), {0x01, 0x01});  // a dummy link: BASIC relinks after the load
    prg.push_back(static_cast<std::uint8_t>(number));
    prg.push_back(static_cast<std::uint8_t>(number >> 8));
    prg.insert(prg.end(), text.begin(), text.end());
    prg.push_back(0);
}

void put_quoted_name(bytes &text, const bytes &image, std::size_t at)
{
    text.push_back(quote);
    std::size_t length = 0;
    while (length < dir_name_bytes && image[at + length] != shifted_space)
        text.push_back(image[at + length++]);
    text.push_back(quote);
    text.insert(text.end(), dir_name_bytes - length, ' ');
}

// The directory of a D64 image as the BASIC program that LOAD"$",8 puts in memory.
bytes directory_listing(const bytes &image)
{
    bytes prg = {static_cast<std::uint8_t>(basic_start), static_cast<std::uint8_t>(basic_start >> 8)};
    bytes header = {reverse_on};
    put_quoted_name(header, image, d64_header_offset + header_disk_name_offset);
    header.push_back(' ');
    for (std::size_t i = 0; i < header_id_bytes; i++)
        header.push_back(image[d64_header_offset + header_id_offset + i]);
    put_line(prg, 0, header);

    int track = d64_dir_track, sector = d64_first_dir_sector;
    for (int sectors = 0; track != 0 && sectors < sectors_per_track[d64_dir_track]; sectors++) {
        const std::size_t at = d64_sector_offset(track, sector);
        for (std::size_t e = 0; e < dir_entries_per_sector; e++) {
            const std::size_t entry = at + e * dir_entry_bytes;
            const std::uint8_t type = image[entry + dir_entry_type_offset];
            if (type == file_type_empty)
                continue;
            const unsigned blocks = image[entry + dir_entry_blocks_offset] | image[entry + dir_entry_blocks_offset + 1] << 8;
            bytes text(blocks < 10 ? 3 : blocks < 100 ? 2 : blocks < 1000 ? 1 : 0, ' ');
            put_quoted_name(text, image, entry + dir_entry_name_offset);
            text.push_back((type & 0x80) ? ' ' : '*');
            const char *name = file_types[(type & 7) < 5 ? type & 7 : 0];
            text.insert(text.end(), name, name + 3);
            if (type & 0x40)
                text.push_back('<');
            text.resize(listing_line_bytes, ' ');
            put_line(prg, blocks, text);
        }
        track = image[at + dir_link_track_offset];
        sector = image[at + dir_link_sector_offset];
    }

    unsigned free_blocks = 0;
    for (int t = 1; t <= d64_tracks; t++)
        if (t != d64_dir_track)
            free_blocks += image[d64_header_offset + bam_offset * t];
    const std::string free_text = "BLOCKS FREE.";
    put_line(prg, free_blocks, bytes(free_text.begin(), free_text.end()));
    prg.insert(prg.end(), {0, 0});
    return prg;
}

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
        if (machine.run_until_pc(static_cast<std::uint16_t>(0x0801 + seqviewer_wait_for_space - 2),
                                 player_cycles))
            return true;
        *why = "the SEQ player did not finish the stream";
        return false;
    case show::list_directory:
        machine.load_prg(directory_listing(file));
        machine.print({});  // a clear screen, the cursor home
        if (machine.type("LIST\r") && machine.wait_for_input())
            return true;
        *why = "LIST of the directory did not come back to READY";
        return false;
    }
    return false;
}

// A folder where the runs find examples/ as in the source tree.
struct run_folder {
    temp_dir dir;
    bool ready = symlink(source_path("examples").c_str(), dir.file("examples").c_str()) == 0;
};

}  // namespace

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
    for (const glyphor_gif &gif : gifs) {
        std::vector<std::string> words = gif.options;
        words.insert(words.end(), {"--save-gif", "picture.gif"});
        const run_result run = run_glyphor_child(words, folder.dir.path);
        if (run.status != 0) {
            *why = std::string(gif.name) + ": glyphor failed: " + run.err;
            return {};
        }
        pictures.push_back({gif.name, read_file(folder.dir.file("picture.gif"))});
    }
    for (const c64_shot &shot : shots) {
        const run_result run = run_glyphor_child(shot.options, folder.dir.path);
        if (run.status != 0) {
            *why = std::string(shot.name) + ": glyphor failed: " + run.err;
            return {};
        }
        c64test::Machine machine;
        if (!machine.boot()) {
            *why = "the test machine did not boot";
            return {};
        }
        if (!show_on_machine(machine, read_file(folder.dir.file("program")), shot.how, why)) {
            *why = std::string(shot.name) + ": " + *why;
            return {};
        }
        pictures.push_back({shot.name, screenshot(machine)});
    }
    return pictures;
}
