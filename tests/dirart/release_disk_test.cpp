// --save-d64 read back as a 1541 reads it: the header and block availability map agree with
// every chain, the first file is the viewer program that LOAD"*",8,1 and RUN start on the test
// machine, the listing is the program's entry and then the directory art, and a disk tool adds
// files to the free blocks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "c64/c64.h"
#include "core/store.h"
#include "dirart/dirart.h"
#include "machine/c64.h"
#include "support/drive_listing.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/shown_store.h"
#include "support/store_picture.h"
#include "support/store_test_fixture.h"

namespace {

// Cells of one 40 x 25 screen. It is also the distance between two frames in the store, so frame k
// starts at cell k * 1000.
constexpr int screen_cells = 1000;
// Tracks 1 to 35 hold 683 sectors. Track 18 with its 19 sectors is kept for the header and the
// directory, which leaves 664 for files.
constexpr std::size_t empty_disk_blocks = 664;
// A sector has 256 bytes, and its first two link to the next sector of the chain.
constexpr std::size_t block_data_bytes = 254;
// The type byte of an entry holds the file type in its low bits, and bit 7 says that the file was
// closed. A closed DEL is therefore $80 and not 0, which would be an empty slot.
constexpr unsigned char file_type_del = 0x80;
constexpr unsigned char file_type_seq = 0x81;
// The directory sectors of track 18 in the order a 1541 takes them.
const int drive_dir_order[] = {1, 4, 7, 10, 13, 16, 2, 5, 8, 11, 14, 17, 3, 6, 9, 12, 15, 18};

using block_list = std::vector<std::pair<int, int>>;

// Blocks a file of this many bytes takes, its load address included. The division rounds up: 254
// bytes are 1 block, 255 are 2, and 5000 are 20.
std::size_t blocks_of(std::size_t bytes)
{
    return (bytes + block_data_bytes - 1) / block_data_bytes;
}

// The block count stored in a directory entry, low byte first. `entry` is the offset of the entry
// in the image, as drive_read_directory lists it, and not its number.
unsigned entry_blocks(const bytes &image, std::size_t entry)
{
    return image[entry + dir_entry_blocks_offset] | image[entry + dir_entry_blocks_offset + 1] << 8;
}

// Every way the header and block availability map disagree with what the directory and the
// chains of its files use, one line each: "" for a disk as a 1541 leaves it.
std::string disk_faults(const bytes &image)
{
    std::ostringstream faults;
    // The size is checked first and reported alone, because everything below reads at fixed
    // offsets that a shorter image would not have.
    if (image.size() != d64_image_bytes)
        return "the image has " + std::to_string(image.size()) + " bytes";
    const auto header = [&image](std::size_t at) { return image[d64_header_offset + at]; };
    // The first two header bytes link to the first directory sector. The unary plus prints a byte
    // as a number; without it the stream would write a character.
    if (header(0) != d64_dir_track || header(1) != d64_first_dir_sector)
        faults << "the header links to " << +header(0) << "/" << +header(1) << "\n";
    // $41 is the letter A, the format mark a 1541 puts on its disks. The byte after it is 0 on a
    // single-sided disk.
    if (header(2) != 0x41 || header(3) != 0)
        faults << "DOS version and flag " << +header(2) << " " << +header(3) << "\n";
    // The fill bytes around the ID field. The gap from $A2 to $A6 is the ID itself, which a user
    // may set, so it is not checked here.
    for (const std::size_t at : {0xa0, 0xa1, 0xa7, 0xa8, 0xa9, 0xaa})
        if (header(at) != shifted_space)
            faults << "header byte " << at << " is " << +header(at) << "\n";

    // Who uses each block, keyed by track and sector. The header is entered before any chain is
    // followed, so a directory or file that runs into it is reported as a block with two owners.
    std::map<std::pair<int, int>, std::string> owner = {{{d64_dir_track, d64_header_sector}, "header"}};
    // Claims a block. A second claim is reported and then replaces the first, so the comparison
    // with the map below still sees the block as used.
    const auto take = [&](std::pair<int, int> block, const std::string &who) {
        if (owner.count(block))
            faults << block.first << "/" << block.second << " belongs to " << owner[block]
                   << " and " << who << "\n";
        owner[block] = who;
    };
    const drive_directory dir = drive_read_directory(image);
    for (const auto &sector : dir.sectors)
        take(sector, "the directory");
    for (std::size_t n = 0; n < dir.entries.size(); n++) {
        const block_list blocks = drive_file_blocks(image, dir.entries[n]);
        // The stored count must equal the length of the chain. An art entry that lists 0 blocks
        // passes when its chain is empty.
        if (blocks.size() != entry_blocks(image, dir.entries[n]))
            faults << "entry " << n << " lists " << entry_blocks(image, dir.entries[n])
                   << " blocks and has " << blocks.size() << "\n";
        for (const auto &block : blocks)
            take(block, "entry " + std::to_string(n));
    }
    // From here the map is compared with the claims gathered above, so all chains must have been
    // taken by now. A block missing from `owner` counts as free.
    for (int track = 1; track <= d64_tracks; track++) {
        // Each track has four bytes in the header, starting at byte 4 for track 1: the number of
        // free sectors, then three bytes with one bit a sector. Track 18 is at byte 72.
        const std::size_t map = 4 * static_cast<std::size_t>(track);
        int free = 0;
        // The loop covers all 24 bits of the three bytes, more than a track has sectors. The bits
        // past the track's end must be clear, or a drive could be led to a sector that does not
        // exist.
        for (int sector = 0; sector < 24; sector++) {
            // A set bit means free. Sector 10 is bit 2 of the second map byte: 10 / 8 is 1 and 10
            // % 8 is 2.
            const bool marked_free = header(map + 1 + sector / 8) >> (sector % 8) & 1;
            if (sector >= sectors_per_track[track]) {
                if (marked_free)
                    faults << "track " << track << " marks sector " << sector << " free\n";
                continue;
            }
            free += marked_free;
            // Free and owned must be opposites, so equal values are the fault: either a free bit
            // on a used block, which the next save would overwrite, or a used bit on a block that
            // belongs to nothing. The owner is looked up only in the first case, where it exists,
            // so the map gains no entries.
            if (marked_free == (owner.count({track, sector}) > 0))
                faults << track << "/" << sector << " is marked " << (marked_free ? "free" : "used")
                       << (marked_free ? " and belongs to " + owner[{track, sector}] : " and is free")
                       << "\n";
        }
        // The count is stored apart from the bits, and a listing adds up the counts, so both have
        // to agree.
        if (header(map) != free)
            faults << "track " << track << " counts " << +header(map) << " free, its map " << free << "\n";
    }
    return faults.str();
}

// The blocks free as a listing counts them (every track but 18).
std::size_t listed_free(const bytes &image)
{
    // This adds the stored counts and does not look at the bits. It is disk_faults that shows the
    // two to be the same.
    std::size_t free = 0;
    for (int track = 1; track <= d64_tracks; track++)
        if (track != d64_dir_track)
            free += image[d64_header_offset + 4 * static_cast<std::size_t>(track)];
    return free;
}

// One line of directory art. `type` is the raw type byte with its closed and locked bits, so a
// test can make entries that list with < or * marks.
struct art_entry {
    unsigned char type;
    bytes name;  // PETSCII, up to 16 bytes
};

// A directory-art disk: entries that list as 0-block files of their types, with the sectors of
// track 18 chained as a 1541 chains them.
bytes dirart_image(const bytes &disk_name, const bytes &id, const std::vector<art_entry> &entries)
{
    // What is not written below stays zero. That gives each entry the start track 0 and the block
    // count 0: it has a name and a type, but no chain.
    bytes image(d64_image_bytes, 0);
    bytes name = disk_name;
    // The field has a fixed width of 16 bytes. A shorter name is filled with $A0, which a listing
    // takes as the end of the name.
    name.resize(dir_name_bytes, shifted_space);
    std::copy(name.begin(), name.end(), image.begin() + d64_header_offset + header_disk_name_offset);
    std::copy(id.begin(), id.end(), image.begin() + d64_header_offset + header_id_offset);
    // Eight entries fit in a sector, rounded up: 11 entries need 2 sectors and 144 need 18. A disk
    // without entries still gets one sector. More than 144 would run past the end of
    // drive_dir_order.
    const std::size_t sectors = entries.empty() ? 1 : (entries.size() + 7) / 8;
    for (std::size_t k = 0; k < sectors; k++) {
        const std::size_t at = d64_sector_offset(d64_dir_track, drive_dir_order[k]);
        const bool last = k + 1 == sectors;
        // The last sector has 0 for the next track, which ends the chain, and its second byte is
        // then the index of the last byte in use, $FF for a whole sector. The others name the next
        // sector on track 18.
        image[at] = last ? 0 : d64_dir_track;
        image[at + 1] = static_cast<unsigned char>(last ? 0xff : drive_dir_order[k + 1]);
    }
    for (std::size_t n = 0; n < entries.size(); n++) {
        // Entry n is slot n % 8 of the sector n / 8 in chain order. Entry 11 is slot 3 of the
        // second sector in the chain, which is sector 4.
        const std::size_t at = d64_sector_offset(d64_dir_track, drive_dir_order[n / 8]) + n % 8 * dir_entry_bytes;
        image[at + dir_entry_type_offset] = entries[n].type;
        bytes padded = entries[n].name;
        padded.resize(dir_name_bytes, shifted_space);
        std::copy(padded.begin(), padded.end(), image.begin() + static_cast<long>(at + dir_entry_name_offset));
    }
    return image;
}

// Names of graphics and letters, DEL and PRG entries in turn.
std::vector<art_entry> art_entries(std::size_t count)
{
    std::vector<art_entry> entries;
    // Lengths go from 1 to 16 and start again, so both padded and full names occur. The graphics
    // codes run from $A3 to $AA and stay clear of the $A0 fill, so the end of a name remains
    // visible.
    for (std::size_t n = 0; n < count; n++) {
        bytes name;
        for (std::size_t c = 0; c < 1 + n % 16; c++)
            name.push_back(static_cast<unsigned char>((n + c) % 3 == 0 ? 0xa3 + c % 8 : 0x41 + (n * 5 + c) % 26));
        entries.push_back({n % 2 == 0 ? file_type_del : file_type_closed_prg, name});
    }
    return entries;
}

// --- The disk's layout -----------------------------------------------------------------------

struct layout_case {
    const char *name;
    // More than one frame without `mergeanim` makes a slideshow, with it an animation. The two are
    // different programs on the disk.
    int frames;       // loaded
    int rows;         // of each frame
    bool mergeanim;
    std::size_t art;  // entries of the --dirart disk
};

// GoogleTest finds this function through the type's namespace and prints the case by name in its
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const layout_case &c, std::ostream *os)
{
    *os << c.name;
}

// The store as the case loads it, every frame distinct.
void load_case(int frames, int rows, bool mergeanim)
{
    inwidth = screen_columns;
    inheight = rows;
    // A single picture is stored as 0 frames and not as 1. `animframes` is set for a merged
    // animation alone, and this is what separates it from a slideshow of the same frames.
    numframes = frames > 1 ? frames : 0;
    animframes = mergeanim ? frames : 0;
    draw_distinct_store(frames * rows * screen_columns);
}

// Runs save_d64 into the folder, after --dirart of the art disk when it has entries; the disk.
bytes save_disk(const temp_dir &dir, const bytes &art_disk, std::string *err = nullptr)
{
    // Both streams are caught so that the messages do not mix with the test's own. A caller that
    // passes `err` gets the warnings to check, otherwise they are dropped.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // An empty art disk means that set_dirart is not called here. Art or names set by the caller
    // beforehand stay in force for the save, and DiskNames depends on that.
    if (!art_disk.empty()) {
        write_file(dir.file("art.d64"), art_disk);
        EXPECT_EQ(set_dirart(dir.file("art.d64").c_str()), 0);
    }
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns bytes.
    EXPECT_EQ(save_d64(dir.file("out.d64").c_str()), 0);
    testing::internal::GetCapturedStdout();
    const std::string warnings = testing::internal::GetCapturedStderr();
    if (err != nullptr)
        *err = warnings;
    return read_file(dir.file("out.d64"));
}

using DiskLayout = StoreParamTest<layout_case>;

// Checks the whole disk for consistency first, then what is on it: the order of the directory
// sectors, the program in the first entry, and the art entries behind it unchanged.
TEST_P(DiskLayout, IsADiskAs1541LeavesItWithTheProgramFirst)
{
    const layout_case &c = GetParam();
    load_case(c.frames, c.rows, c.mergeanim);
    temp_dir dir;
    const std::vector<art_entry> art = art_entries(c.art);
    const bytes art_disk = c.art == 0 ? bytes{} : dirart_image({0x41, 0x42}, {0x30, 0x31, 0x20, 0x32, 0x41}, art);
    std::string err;
    const bytes image = save_disk(dir, art_disk, &err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(disk_faults(image), "");

    const drive_directory listing = drive_read_directory(image);
    ASSERT_EQ(listing.entries.size(), 1 + c.art);
    // The program's entry comes on top of the art, so c.art + 1 entries are divided by 8 and
    // rounded up. With 11 pieces of art these are 12 entries in 2 sectors, with 143 they are 144
    // in 18.
    ASSERT_EQ(listing.sectors.size(), (c.art + 8) / 8);
    for (std::size_t k = 0; k < listing.sectors.size(); k++)
        EXPECT_EQ(listing.sectors[k], std::make_pair(d64_dir_track, drive_dir_order[k])) << k;

    // The first file is the program --save-prg writes, or its slideshow; SAVE starts it on the
    // track next to the directory.
    const std::size_t program_entry = listing.entries[0];
    EXPECT_EQ(image[program_entry + dir_entry_type_offset], file_type_closed_prg);
    EXPECT_EQ(image[program_entry + dir_entry_start_track_offset], d64_dir_track - 1);
    const bytes program = drive_read_file(image, program_entry);
    // Several frames that are not merged give the slideshow, which has to be built directly for
    // the comparison. For all other stores the reference is the file that save_prg writes from the
    // same store.
    if (c.frames > 1 && !c.mergeanim) {
        EXPECT_EQ(program, make_viewer_program("out.d64", true).bytes);
    } else {
        testing::internal::CaptureStdout();
        ASSERT_EQ(save_prg(dir.file("viewer.prg").c_str()), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(program, read_file(dir.file("viewer.prg")));
    }
    EXPECT_EQ(entry_blocks(image, program_entry), blocks_of(program.size()));
    // Art entries use no blocks outside track 18, so the program alone lowers the free count,
    // however many entries the art has.
    EXPECT_EQ(listed_free(image), empty_disk_blocks - blocks_of(program.size()));

    for (std::size_t n = 0; n < c.art; n++) {
        SCOPED_TRACE("art entry " + std::to_string(n));
        // Entry 0 is the program, so piece n of the art is found at 1 + n, in the order of the art
        // disk.
        const std::size_t entry = listing.entries[1 + n];
        EXPECT_EQ(image[entry + dir_entry_type_offset], art[n].type);
        bytes name(image.begin() + static_cast<long>(entry + dir_entry_name_offset),
                   image.begin() + static_cast<long>(entry + dir_entry_name_end));
        bytes padded = art[n].name;
        padded.resize(dir_name_bytes, shifted_space);
        EXPECT_EQ(name, padded);
        EXPECT_EQ(entry_blocks(image, entry), 0u);
        // Start track 0 is no track of a disk, so the entry points at nothing and cannot claim
        // blocks of the program.
        EXPECT_EQ(image[entry + dir_entry_start_track_offset], 0);
    }
}

// The sizes sit at the limits of the layout: a program that spans several tracks, art that needs a
// second directory sector, and 143 art entries that fill track 18 together with the program's.
const layout_case layout_cases[] = {
    {"Still", 1, 25, false, 0},
    {"TallPicture", 1, 80, false, 0},
    {"Animation", 3, 25, true, 0},
    {"Slideshow", 4, 25, false, 0},
    // 155 blocks: past track 17 into the tracks below it.
    {"LargestAnimation", 19, 25, true, 11},
    {"ArtInTwoSectors", 1, 25, false, 11},
    {"ArtFillsTrack18", 2, 25, false, listed_entries_most - 1},
};

INSTANTIATE_TEST_SUITE_P(ReleaseDisk, DiskLayout, testing::ValuesIn(layout_cases),
                         [](const testing::TestParamInfo<layout_case> &info) {
                             // The case name becomes the end of the test's name, so it has to be
                             // unique within its table and made of letters, digits and
                             // underscores.
                             return std::string(info.param.name);
                         });

// --- Names and ID ----------------------------------------------------------------------------

struct setting_step {
    // One of the option setters. They share this signature and return 0 on success, so a case can
    // list them in any order.
    int (*set)(const char *);
    std::string argument;  // "art.d64" for set_dirart: the test's art disk
};

struct names_case {
    const char *name;
    // Run from first to last before the save. The order is the point of the test: a later step
    // replaces what an earlier one set.
    std::vector<setting_step> steps;
    std::string disk_name;  // as the header holds it, without the $A0 fill
    std::string id;
    std::string program;
};

void PrintTo(const names_case &c, std::ostream *os)
{
    *os << c.name;
}

// Reads a name field up to its first $A0. A name of the full 16 characters has no fill, so find
// gives npos and substr keeps all of it. The cast matters where char is signed: a plain $A0 would
// not be the same value type as the text.
std::string unpadded(const bytes &image, std::size_t at, std::size_t count)
{
    std::string text(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + count));
    return text.substr(0, text.find(static_cast<char>(shifted_space)));
}

using DiskNames = StoreParamTest<names_case>;

TEST_P(DiskNames, ComeFromTheLastSettingBeforeTheSave)
{
    const names_case &c = GetParam();
    load_case(1, 25, false);
    temp_dir dir;
    // The disk name ends in $71 and the ID has $A0 in its middle, bytes a user could hardly type,
    // so a match shows that the art's fields are copied as they are.
    write_file(dir.file("art.d64"), dirart_image({'A', 'R', 'T', 0x71}, {'D', 'A', 0xa0, '2', 'A'}, art_entries(3)));
    for (const setting_step &step : c.steps) {
        // The art disk lies in the temporary folder, so its name has to become a full path. The
        // other arguments are plain text.
        const std::string argument = step.set == set_dirart ? dir.file(step.argument) : step.argument;
        ASSERT_EQ(step.set(argument.c_str()), 0) << step.argument;
    }
    const bytes image = save_disk(dir, {});
    EXPECT_EQ(unpadded(image, d64_header_offset + header_disk_name_offset, dir_name_bytes), c.disk_name);
    // All five bytes are compared, without cutting at $A0, since the ID taken from the art
    // contains that byte.
    EXPECT_EQ(std::string(image.begin() + d64_header_offset + header_id_offset,
                          image.begin() + d64_header_offset + header_id_offset + header_id_bytes),
              c.id);
    EXPECT_EQ(unpadded(image, drive_read_directory(image).entries.at(0) + dir_entry_name_offset, dir_name_bytes),
              c.program);
    EXPECT_EQ(disk_faults(image), "");
}

const std::string art_id = {'D', 'A', static_cast<char>(0xa0), '2', 'A'};

// Up to two typed characters are the ID proper, followed by a space and 2A: "ab" gives "AB 2A",
// and "X" is first padded to two, "X  2A". Five characters fill the whole field. The art replaces
// a name typed before it, while an ID typed after it leaves the art's disk name alone.
const names_case names_cases[] = {
    {"Defaults", {}, "PETSCII ART", "01 2A", "SHOW"},
    {"TypedInEitherCase", {{set_diskname, "My Art: No.1!"}, {set_diskid, "ab"}, {set_prgname, "slides"}},
     "MY ART: NO.1!", "AB 2A", "SLIDES"},
    {"WholeIdField", {{set_diskid, "12345"}}, "PETSCII ART", "12345", "SHOW"},
    {"ShortIdField", {{set_diskid, "X"}}, "PETSCII ART", "X  2A", "SHOW"},
    {"LongestNames", {{set_diskname, "sixteen letters!"}, {set_prgname, "[0123456789=<>]?"}},
     "SIXTEEN LETTERS!", "01 2A", "[0123456789=<>]?"},
    {"FromTheArt", {{set_diskname, "before"}, {set_dirart, "art.d64"}}, "ART\x71", art_id, "SHOW"},
    {"TypedAfterTheArt", {{set_dirart, "art.d64"}, {set_diskid, "ZZ"}}, "ART\x71", "ZZ 2A", "SHOW"},
};

INSTANTIATE_TEST_SUITE_P(ReleaseDisk, DiskNames, testing::ValuesIn(names_cases),
                         [](const testing::TestParamInfo<names_case> &info) {
                             return std::string(info.param.name);
                         });

// --- On the C64 ------------------------------------------------------------------------------

// The machine at READY with the disk's first file loaded as LOAD"*",8,1 loads it. The file
// loads at BASIC's start, so LOAD"*",8 (which loads there whatever the file says) is the same.
std::unique_ptr<c64test::Machine> load_first_file(const bytes &image)
{
    auto machine = std::make_unique<c64test::Machine>();
    EXPECT_TRUE(machine->boot());
    const bytes program = drive_read_file(image, drive_read_directory(image).entries.at(0));
    EXPECT_GE(program.size(), 2u);
    // $2B and $2C point to the start of BASIC's program text, low byte first. The first two bytes
    // of the file are its load address in the same order, and RUN finds the program only if the
    // two agree.
    const unsigned basic_start = machine->peek(0x2b) | machine->peek(0x2c) << 8;
    EXPECT_EQ(program[0] | program[1] << 8, basic_start);
    machine->load_prg(program);
    return machine;
}

// A store, and what the viewer must do with it. `shown` starts with the second picture, since the
// first is checked separately.
struct boot_case {
    const char *name;
    int frames;
    int rows;
    bool mergeanim;
    int framedelayms;
    std::vector<int> shown;    // windows or frames in the order they appear after the first
    long long frames_between;  // video frames each stands, or 0 when the waits are not checked
};

void PrintTo(const boot_case &c, std::ostream *os)
{
    *os << c.name;
}

using BootedDisk = MachineStoreTest<boot_case>;

TEST_P(BootedDisk, RunShowsTheStore)
{
    const boot_case &c = GetParam();
    load_case(c.frames, c.rows, c.mergeanim);
    // The delays are set before the disk is saved, because the program takes them from these
    // settings when it is built. Changing them later would not affect the running machine.
    framedelayms = c.framedelayms;
    initdelayms = 200;
    temp_dir dir;
    std::unique_ptr<c64test::Machine> machine = load_first_file(save_disk(dir, {}));
    machine->run_basic_program();

    std::vector<shown_screen> candidates;
    // Every picture the screen may show. Frames lie 1000 cells apart; a tall picture scrolls by
    // rows of 40 cells, so 28 rows give 28 - 25 + 1 = 4 windows, at cells 0, 40, 80 and 120.
    const int windows = c.frames > 1 ? c.frames : c.rows - screen_rows + 1;
    const int step = c.frames > 1 ? screen_cells : screen_columns;
    for (int k = 0; k < windows; k++)
        candidates.push_back(store_window(static_cast<std::size_t>(k) * step));
    // Three video frames are 60 ms, well within the starting delay of 200 ms, so the first picture
    // must still stand.
    machine->run_frames(3);
    ASSERT_EQ(shown_window(*machine, candidates), 0) << machine->screen_text();
    // Matching screen codes and colours is not enough: the drawn pixels are compared too, so a
    // wrong character set or screen mode would also show up.
    EXPECT_EQ(picture_difference(store_screen(0, 0, 0), machine->render()), "");
    EXPECT_EQ(machine->border(), 0);
    EXPECT_EQ(machine->background(), 0);

    // One look a frame at the same raster line, until each change of the picture was seen.
    ASSERT_TRUE(machine->run_until([](c64test::Machine &m) { return m.raster_line() == 200; },
                                   2 * c64test::cycles_per_frame));
    // Pairs of a picture and the video frame it was first seen in. The first picture is entered at
    // frame 0, so the list has one element more than `shown`; for a case with an empty `shown` the
    // loop does not run at all.
    std::vector<std::pair<int, long long>> seen = {{0, 0}};
    for (long long frame = 1; frame < 2000 && seen.size() <= c.shown.size(); frame++) {
        machine->run_frames(1);
        const int content = shown_window(*machine, candidates);
        // A negative result matches none of the candidates and is passed over, and a picture that
        // still stands is not entered again. What remains is one entry for each change.
        if (content >= 0 && content != seen.back().first)
            seen.push_back({content, frame});
    }
    ASSERT_EQ(seen.size(), c.shown.size() + 1) << machine->screen_text();
    for (std::size_t i = 0; i < c.shown.size(); i++) {
        EXPECT_EQ(seen[i + 1].first, c.shown[i]) << "change " << i;
        // The wait before the first change is left out, because it includes the starting delay and
        // the count began in the middle of it. From the second change on, both ends are real
        // changes.
        if (c.frames_between != 0 && i > 0) {
            EXPECT_EQ(seen[i + 1].second - seen[i].second, c.frames_between) << "change " << i;
        }
    }
}

// A slideshow copies a screen (a frame of video) and then waits its delay in video frames.
const boot_case boot_cases[] = {
    {"Still", 1, 25, false, 100, {}, 0},
    {"TallPictureScrolls", 1, 28, false, 100, {1, 2, 3, 0}, 0},
    {"Animation", 3, 25, true, 100, {1, 2, 0, 1}, 0},
    // 300 ms: 15 video frames.
    {"SlideshowAfterItsDelay", 3, 25, false, 300, {1, 2, 0, 1}, 1 + 15},
    // 16 bits of the delay count: 6,000 ms are 300 frames, not the 44 of their low byte.
    {"SlideshowOfALongDelay", 2, 25, false, 6000, {1, 0}, 1 + 300},
};

INSTANTIATE_TEST_SUITE_P(ReleaseDisk, BootedDisk, testing::ValuesIn(boot_cases),
                         [](const testing::TestParamInfo<boot_case> &info) {
                             return std::string(info.param.name);
                         });

using SlideshowKeys = MachineStoreTest<int>;

// Each press shows the next screen once, however long the key is held; the last is followed by
// the first. With no delay the keys alone move on; a long delay is cut short by them.
TEST_P(SlideshowKeys, EachPressShowsTheNextScreen)
{
    // Three frames that are not merged, so the disk holds the slideshow. The expected order is 0,
    // 1, 2 and then 0 again.
    load_case(3, 25, false);
    framedelayms = GetParam();
    temp_dir dir;
    std::unique_ptr<c64test::Machine> machine = load_first_file(save_disk(dir, {}));
    machine->run_basic_program();
    std::vector<shown_screen> candidates;
    for (int k = 0; k < 3; k++)
        candidates.push_back(store_window(static_cast<std::size_t>(k) * screen_cells));
    // Lets the machine run on and then looks. Time adds up over the calls, so each check starts
    // from the state the one before left.
    const auto shown_after = [&](unsigned frames) {
        machine->run_frames(frames);
        return shown_window(*machine, candidates);
    };
    // With no delay the first screen must stay until a key is pressed. 60000 ms are 3000 video
    // frames, far more than the 540 or so this test runs, so in that case too every change comes
    // from a key.
    EXPECT_EQ(shown_after(300), 0) << machine->screen_text();
    machine->hold_space(true);
    EXPECT_EQ(shown_after(4), 1);
    EXPECT_EQ(shown_after(200), 1) << "a held key moved on again";
    // The key has to be seen as released before the next press counts. The release itself must not
    // move on, which the check after it shows.
    machine->hold_space(false);
    EXPECT_EQ(shown_after(20), 1);
    machine->hold_key(1, 2, true);  // A: any key will do
    EXPECT_EQ(shown_after(4), 2);
    machine->hold_key(1, 2, false);
    EXPECT_EQ(shown_after(4), 2);
    // The third press comes while the last screen stands and leads back to the first.
    machine->hold_space(true);
    EXPECT_EQ(shown_after(4), 0);
}

INSTANTIATE_TEST_SUITE_P(ReleaseDisk, SlideshowKeys, testing::Values(0, 60000),
                         [](const testing::TestParamInfo<int> &info) {
                             return info.param == 0 ? std::string("KeysAlone") : std::string("LongDelay");
                         });

// --- The listing -----------------------------------------------------------------------------

struct listing_case {
    const char *name;
    bool made_by_glyphor;  // the art disk --save-dir-d64 writes of examples/directory.c
};

void PrintTo(const listing_case &c, std::ostream *os)
{
    *os << c.name;
}

// The listing after LOAD"$",8 and LIST of the disk, from its header line to READY: one string
// of screen codes a row.
std::vector<std::string> listed_rows(const bytes &image)
{
    c64test::Machine machine;
    EXPECT_TRUE(machine.boot());
    // The directory goes in as the BASIC program a drive sends for "$", so LIST prints it with the
    // machine's own ROM, and quote mode and graphics come out as a user sees them.
    machine.load_prg(drive_listing(image));
    EXPECT_TRUE(machine.print({}));
    EXPECT_TRUE(machine.type("LIST\r"));
    EXPECT_TRUE(machine.wait_for_input()) << machine.screen_text();
    std::vector<std::string> rows;
    // Reads what is left on the screen, so the listing has to fit without scrolling its header
    // away.
    for (int row = 1; row < screen_rows; row++) {
        std::string codes;
        for (int column = 0; column < screen_columns; column++)
            codes.push_back(static_cast<char>(machine.screen_code(row, column)));
        // A blank row before the header is skipped, and the first one after READY ends the
        // listing. Space and the digits have the same screen codes as in ASCII, so they can be
        // compared as plain characters.
        if (!rows.empty() && codes == std::string(screen_columns, ' '))
            break;
        if (!rows.empty() || codes[0] == '0')  // the header's block count
            rows.push_back(codes);
    }
    return rows;
}

using ReleaseListing = MachineStoreTest<listing_case>;

TEST_P(ReleaseListing, ShowsTheProgramThenTheArtAsItsOwnDiskLists)
{
    temp_dir dir;
    bytes art_disk;
    if (GetParam().made_by_glyphor) {
        const run_result made = run_glyphor_child(
            {"--load-tovra", source_path("examples/directory.c"), "--save-dir-d64", "art.d64"}, dir.path);
        ASSERT_EQ(made.status, 0) << made.err;
        art_disk = read_file(dir.file("art.d64"));
    } else {
        // Locked and unclosed entries, and a SEQ, list with their marks.
        std::vector<art_entry> art = art_entries(12);
        // Bit 6 locks an entry, which LIST marks with <. Clearing bit 7 leaves a file that was not
        // closed, marked with *.
        art[3].type = file_type_del | 0x40;
        art[6].type = file_type_closed_prg & 0x7f;
        art[9].type = file_type_seq;
        art_disk = dirart_image({0x55, 0x43, 0x43, 0x49}, {0x21, 0x3d, 0x20, 0x32, 0x41}, art);
    }
    load_case(1, 25, false);
    const bytes image = save_disk(dir, art_disk);
    // The art disk and the release disk are listed in the same way, so a row that looks odd in
    // both is still equal. The test is about the art surviving the move.
    const std::vector<std::string> art_rows = listed_rows(art_disk);
    const std::vector<std::string> rows = listed_rows(image);

    // The art's rows come one lower, below the program's.
    const std::size_t art_count = drive_read_directory(art_disk).entries.size();
    // The counts are checked with ASSERT because the rows are read by index below.
    ASSERT_EQ(art_rows.size(), art_count + 3) << "header, entries, blocks free, READY";
    ASSERT_EQ(rows.size(), art_count + 4);
    EXPECT_EQ(rows[0], art_rows[0]) << "the header";
    const std::string program_line = rows[1];
    // The name stands in screen codes, where S, H, O and W are 19, 8, 15 and 23. The braces make a
    // string of these four characters. The spaces after the two-digit 11 are the padding that
    // lines up the names.
    const std::string show_entry = std::string("11   \"") + std::string{19, 8, 15, 23} + "\"";
    EXPECT_EQ(program_line.substr(0, show_entry.size()), show_entry)
        << "the program's entry: 11 blocks, \"SHOW\"";
    // The last lines are not compared: the number of free blocks belongs to each disk and differs
    // between the two.
    for (std::size_t n = 0; n < art_count; n++)
        EXPECT_EQ(rows[2 + n], art_rows[1 + n]) << "art entry " << n;
    EXPECT_EQ(disk_faults(image), "");
}

const listing_case listing_cases[] = {
    {"ByHand", false},
    {"MadeBySaveDirD64", true},
};

INSTANTIATE_TEST_SUITE_P(ReleaseDisk, ReleaseListing, testing::ValuesIn(listing_cases),
                         [](const testing::TestParamInfo<listing_case> &info) {
                             return std::string(info.param.name);
                         });

// --- A disk tool adds a file -----------------------------------------------------------------

#ifdef CC1541_EXECUTABLE

using ReleaseDiskTool = StoreTest;

// Lets a separate program use the disk. It picks free blocks from the map and a free directory
// slot from the chain, so a mistake in either would damage the program or the art.
TEST_F(ReleaseDiskTool, Cc1541AddsAFileToTheFreeBlocks)
{
    load_case(4, 25, false);
    temp_dir dir;
    const bytes before = save_disk(dir, dirart_image({0x41}, {0x30, 0x31, 0x20, 0x32, 0x41}, art_entries(11)));
    bytes board(5000);
    for (std::size_t i = 0; i < board.size(); i++)
        board[i] = static_cast<unsigned char>(i * 7 + i / 254);
    write_file(dir.file("board.seq"), board);
    const run_result added = run_program_child(
        CC1541_EXECUTABLE, {"-q", "-T", "SEQ", "-f", "board", "-w", "board.seq", "out.d64"}, dir.path);
    ASSERT_EQ(added.status, 0) << added.out << added.err;

    const bytes after = read_file(dir.file("out.d64"));
    EXPECT_EQ(disk_faults(after), "");
    // The 5000 bytes take 20 blocks, and the count of free blocks has to fall by just that.
    EXPECT_EQ(listed_free(after), listed_free(before) - blocks_of(board.size()));
    const drive_directory listing = drive_read_directory(after);
    // The program, 11 pieces of art and the new file, which the tool puts at the end. That makes
    // it entry 12.
    ASSERT_EQ(listing.entries.size(), 13u);
    EXPECT_EQ(drive_read_file(after, listing.entries[12]), board);
    EXPECT_EQ(entry_blocks(after, listing.entries[12]), blocks_of(board.size()));
    EXPECT_EQ(drive_read_file(after, listing.entries[0]),
              drive_read_file(before, drive_read_directory(before).entries[0]));
}

#else

// Has the name of the real test, so a build without the tool reports it as skipped and it does not
// vanish from the list.
TEST(ReleaseDiskTool, Cc1541AddsAFileToTheFreeBlocks)
{
    GTEST_SKIP() << "cc1541 not installed";
}

#endif

// --- Refusals --------------------------------------------------------------------------------

// A Tovra C source of `frames` frames of 40 x 25.
std::string tovra_frames(int frames)
{
    // Each frame is one array: border and background, then 1000 characters and 1000 colours. The
    // values run from 1 to 15, which are valid as both, and start one higher in each frame (1, 2,
    // 3 and then 2, 3, 4), so neighbouring frames differ.
    std::string text;
    for (int f = 0; f < frames; f++) {
        text += "unsigned char frame" + std::to_string(f) + "[]={// border,bg,chars,colors\n0,0,\n";
        for (int i = 0; i < 2 * screen_cells; i++)
            text += std::to_string(1 + (i + f) % 15) + ",";
        text += "\n};\n";
    }
    // The closing line gives the size for all the arrays and stands once, after the last of them.
    return text + "// META: 40 25 C64 upper\n";
}

struct refusal_case {
    const char *name;
    std::vector<std::string> words;  // the disk is saved as out.d64
    // Compared with all of standard error, so a warning or a second message would fail the case as
    // well.
    const char *error;               // the only line on standard error
};

void PrintTo(const refusal_case &c, std::ostream *os)
{
    *os << c.name;
}

// No store fixture is needed: the command runs in a process of its own and leaves the store of
// this one alone.
class ReleaseDiskRefusal : public testing::TestWithParam<refusal_case> {};

TEST_P(ReleaseDiskRefusal, SaysWhyInOneLineAndWritesNoDisk)
{
    const refusal_case &c = GetParam();
    temp_dir dir;
    write_text(dir.file("one.c"), tovra_frames(1));
    write_text(dir.file("three.c"), tovra_frames(3));
    write_text(dir.file("twenty.c"), tovra_frames(20));
    // One byte less than the smallest D64 image, so the size alone must lead to the refusal.
    write_file(dir.file("short.d64"), bytes(d64_image_bytes - 1, 0));
    // 144 entries are a full directory on the art disk, and the program's entry would be the
    // 145th.
    write_file(dir.file("full.d64"), dirart_image({0x41}, {0x30, 0x31, 0x20, 0x32, 0x41}, art_entries(listed_entries_most)));
    const run_result run = run_glyphor_child(c.words, dir.path);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, c.error);
    // A refused save leaves no file behind, not even an empty or half-written one.
    EXPECT_FALSE(file_exists(dir.file("out.d64")));
}

// The values go just past a limit where there is one: 17 characters for a name of 16, 6 for an ID
// of 5, 24 rows for a slideshow of 25. The position of a bad character is counted from 1, so the
// quote in `say "hi"` is character 5.
const refusal_case refusal_cases[] = {
    {"DirartIsNoD64", {"--load-tovra", "one.c", "--dirart", "short.d64", "--save-d64", "out.d64"},
     "short.d64: error: no D64 image (174847 bytes; a D64 image has 174848, 175531, 196608 or 197376)\n"},
    {"TooManyEntries", {"--load-tovra", "one.c", "--dirart", "full.d64", "--save-d64", "out.d64"},
     "out.d64: error: 145 directory entries (the program's and 144 of --dirart) do not fit on "
     "track 18, it holds 144\n"},
    {"ProgramPastTheViewersReach", {"--load-tovra", "twenty.c", "--mergeanim", "--save-d64", "out.d64"},
     "out.d64: error: the program runs up to $A74D, the viewer shows only what lies below $A000\n"},
    {"SlideshowOfShortScreens", {"--load-tovra", "three.c", "--lines", "24", "--save-d64", "out.d64"},
     "out.d64: error: a slideshow shows screens of 40x25, these are 40x24\n"},
    {"DiskNameTooLong", {"--load-tovra", "one.c", "--diskname", "seventeen letters", "--save-d64", "out.d64"},
     "error: --diskname 'seventeen letters' is longer than 16 characters\n"},
    {"QuoteInAName", {"--load-tovra", "one.c", "--prgname", "say \"hi\"", "--save-d64", "out.d64"},
     "error: --prgname 'say \"hi\"': character 5 cannot stand in a C64 name (letters, digits, "
     "spaces and punctuation can)\n"},
    {"IdTooLong", {"--load-tovra", "one.c", "--diskid", "123456", "--save-d64", "out.d64"},
     "error: --diskid '123456' is longer than 5 characters\n"},
};

INSTANTIATE_TEST_SUITE_P(ReleaseDisk, ReleaseDiskRefusal, testing::ValuesIn(refusal_cases),
                         [](const testing::TestParamInfo<refusal_case> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
