// D64 directories: the reader follows the sector chain, the writer lays out the documented
// positions, and cc1541 (a real disk tool) agrees with both sides.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/store.h"
#include "dirart/dirart.h"
#include "machine/c64.h"
#include "petscii/petscii.h"
#include "support/drive_listing.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/store_test_fixture.h"

namespace {

// --- Building images -------------------------------------------------------------------------

// PETSCII bytes of a plain text: letters, digits and punctuation have their ASCII values.
bytes petscii(const std::string &text)
{
    return bytes(text.begin(), text.end());
}

// Fills a short name up with shifted spaces, as a directory stores it: "ONE" becomes three letters
// and 13 bytes of $A0. A longer name is cut to the field's length.
bytes padded_name(const bytes &name)
{
    bytes padded = name;
    padded.resize(dir_name_bytes, shifted_space);
    return padded;
}

// Overwrites in place and does not grow the image, so offset plus content must lie within it.
void put_bytes(bytes &image, std::size_t offset, const bytes &content)
{
    std::copy(content.begin(), content.end(), image.begin() + static_cast<long>(offset));
}

// Sets only the name and the ID field. The header's own link keeps whatever the image was filled
// with, and the reader tests still expect the listing to start at 18/1.
void put_header(bytes &image, const bytes &name, const bytes &id)
{
    put_bytes(image, d64_header_offset + header_disk_name_offset, padded_name(name));
    put_bytes(image, d64_header_offset + header_id_offset, id);
}

struct dir_slot {
    unsigned char type;
    std::string name;
};

// One directory sector to build. A next_track of 0 ends the chain, and next_sector is then $FF by
// convention.
struct dir_sector {
    int track, sector;
    int next_track, next_sector;
    std::vector<dir_slot> slots;  // from slot 0; the rest stay empty
};

// The link takes the first two bytes of the sector, which are also the first two bytes of slot 0;
// the type follows at byte 2 and the name at byte 5 of each 32-byte slot. More than eight slots
// would run into the next sector.
void put_sector(bytes &image, const dir_sector &sector)
{
    const std::size_t offset = d64_sector_offset(sector.track, sector.sector);
    image[offset + dir_link_track_offset] = static_cast<unsigned char>(sector.next_track);
    image[offset + dir_link_sector_offset] = static_cast<unsigned char>(sector.next_sector);
    for (std::size_t slot = 0; slot < sector.slots.size(); slot++) {
        const std::size_t entry = offset + slot * dir_entry_bytes;
        // The name is written for an empty slot as well, so that a test can show that the type
        // alone decides whether an entry is listed.
        image[entry + dir_entry_type_offset] = sector.slots[slot].type;
        put_bytes(image, entry + dir_entry_name_offset, padded_name(petscii(sector.slots[slot].name)));
    }
}

dir_slot prg(const std::string &name)
{
    return {file_type_closed_prg, name};
}

// Eight files named first, first + 1, ... (single letters).
std::vector<dir_slot> eight_from(char first)
{
    // From 'A' this gives A to H, which fills the eight slots of one sector.
    std::vector<dir_slot> slots;
    for (char c = first; c < first + 8; c++)
        slots.push_back(prg(std::string(1, c)));
    return slots;
}

// Every sector from 18/1 on, in image order, linked to the one after it and full of files;
// the last links to the track after the image.
bytes chain_everything(int tracks, std::size_t extra_bytes)
{
    // The offset of the track after the last one is the length of the image. The filler is not
    // zero, so the extra bytes look like links and used entries to a reader that runs on into
    // them.
    bytes image(d64_sector_offset(tracks + 1, 0) + extra_bytes, 0x51);
    put_header(image, petscii("LONG"), petscii("LG 2A"));
    for (int track = d64_dir_track; track <= tracks; track++)
        for (int sector = track == d64_dir_track ? 1 : 0;
             sector < sectors_per_track[static_cast<std::size_t>(track)]; sector++) {
            // On a 35-track image 18/18 links to 19/0, and 35/16, the last sector of all, links to
            // 36/0.
            const bool last = sector + 1 == sectors_per_track[static_cast<std::size_t>(track)];
            put_sector(image, {track, sector, last ? track + 1 : track, last ? 0 : sector + 1,
                               eight_from('A')});
        }
    return image;
}

// --- Reading the store -----------------------------------------------------------------------

// The 16 name cells of a row as text: screen codes 1-26 as letters, 32-63 as themselves,
// padding ($60) as '~', anything else as '?'; blanks and padding dropped from the end.
std::string row_text(int row)
{
    std::string text;
    for (std::size_t c = 0; c < dir_name_bytes; c++) {
        const unsigned char code = screen[static_cast<std::size_t>(row) * screen_columns + c];
        text += code >= 1 && code <= 26 ? static_cast<char>('A' + code - 1)
                : code >= 32 && code <= 63 ? static_cast<char>(code)
                : code == 0x60             ? '~'
                                           : '?';
    }
    // For a row of nothing but blanks find_last_not_of returns npos, and npos + 1 wraps to 0,
    // which gives an empty string. Blanks and padding inside a name stay.
    return text.substr(0, text.find_last_not_of("~ ") + 1);
}

std::vector<std::string> listed_names()
{
    // Row 0 is the header, so the entries start at row 1. The height is the one the last load set.
    std::vector<std::string> names;
    for (int row = 1; row < inheight; row++)
        names.push_back(row_text(row));
    return names;
}

// Loads an image through load_dir_d64 and returns what it printed on standard error.
std::string load_image(const bytes &image)
{
    // The fixed file name is what the expected warnings begin with.
    temp_dir dir;
    write_file(dir.file("art.d64"), image);
    // The capture has to be ended before the next one starts. EXPECT lets the function run on to
    // that point, and ASSERT could not be used in a function that returns a value.
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_dir_d64(dir.file("art.d64").c_str()), 0);
    return testing::internal::GetCapturedStderr();
}

// --- The reader ------------------------------------------------------------------------------

using D64Reader = StoreTest;

// One chain to follow: the sectors put into a blank image, the names expected in listing order,
// and the whole warning text, if there is one.
struct chain_case {
    const char *why;
    std::vector<dir_sector> sectors;
    std::vector<std::string> listed;
    const char *warning_has;  // nullptr: no warning
};

// Sectors off the chain carry files too, such as "WRONG" in 18/2, so a reader that takes sectors
// in image order lists too much. The bad links are the nearest ones out of range: track 18 has
// sectors 0 to 18, so 19 is the first it lacks, and 36/0 lies just behind a 35-track image.
const chain_case chain_cases[] = {
    {"blank directory: only the header row", {{18, 1, 0, 0xff, {}}}, {}, nullptr},
    {"eight files, link track 0: sector 2 is not read",
     {{18, 1, 0, 0xff, eight_from('A')}, {18, 2, 0, 0xff, {prg("I")}}},
     {"A", "B", "C", "D", "E", "F", "G", "H"}, nullptr},
    {"a ninth file follows the link to 18/2",
     {{18, 1, 18, 2, eight_from('A')}, {18, 2, 0, 0xff, {prg("I")}}},
     {"A", "B", "C", "D", "E", "F", "G", "H", "I"}, nullptr},
    {"the drive's interleave 18/1, 18/4, 18/7 is followed, not image order (#10)",
     {{18, 1, 18, 4, eight_from('A')}, {18, 2, 0, 0xff, {prg("WRONG")}},
      {18, 4, 18, 7, eight_from('I')}, {18, 7, 0, 0xff, {prg("Q")}}},
     {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q"}, nullptr},
    {"a chain may leave track 18",
     {{18, 1, 19, 3, {prg("A")}}, {19, 3, 1, 0, {prg("B")}}, {1, 0, 0, 0xff, {prg("C")}}},
     {"A", "B", "C"}, nullptr},
    {"an empty slot leaves no gap",
     {{18, 1, 0, 0xff, {prg("A"), {file_type_empty, "GHOST"}, prg("B")}}}, {"A", "B"}, nullptr},
    {"every non-zero type is listed, DEL included",
     {{18, 1, 0, 0xff, {{0x80, "DEL"}, {0x81, "SEQ"}, {0x01, "ODD"}, {0xff, "ALL"}}}},
     {"DEL", "SEQ", "ODD", "ALL"}, nullptr},
    {"a loop back to 18/1 ends the listing",
     {{18, 1, 18, 2, {prg("A")}}, {18, 2, 18, 1, {prg("B")}}}, {"A", "B"},
     "art.d64: warning: directory returns to track 18 sector 1, listing ends there\n"},
    {"a link to the header sector is a loop",
     {{18, 1, 18, 0, {prg("A")}}}, {"A"},
     "art.d64: warning: directory returns to track 18 sector 0, listing ends there\n"},
    {"a sector that track 18 does not have ends the listing",
     {{18, 1, 18, 19, {prg("A")}}}, {"A"},
     "art.d64: warning: directory link to track 18 sector 19 leaves the image, listing ends there\n"},
    {"a track beyond a 35-track image ends the listing",
     {{18, 1, 36, 0, {prg("A")}}}, {"A"},
     "art.d64: warning: directory link to track 36 sector 0 leaves the image, listing ends there\n"},
};

TEST_F(D64Reader, FollowsTheDirectoryChain)
{
    for (const chain_case &c : chain_cases) {
        SCOPED_TRACE(c.why);
        // A new image of zeros for each case: slots that the case does not fill have type 0 and
        // count as empty.
        bytes image(d64_image_bytes, 0);
        put_header(image, petscii("DISK"), petscii("ID 2A"));
        for (const dir_sector &sector : c.sectors)
            put_sector(image, sector);
        const std::string err = load_image(image);
        EXPECT_EQ(err, c.warning_has ? c.warning_has : "");
        EXPECT_EQ(inwidth, 40);
        // The header row is there even when no file is listed, hence the one added.
        EXPECT_EQ(inheight, static_cast<int>(c.listed.size()) + 1);
        EXPECT_EQ(listed_names(), c.listed);
    }
}

TEST_F(D64Reader, HeaderRowHoldsDiskNameAndIdField)
{
    bytes image(d64_image_bytes, 0);
    // A shifted space, a quote and a control code among the bytes show that the header goes
    // through the table as it stands and does not end at the first padding byte.
    put_header(image, {0x41, shifted_space, 0xff, 0x22, 0x05}, {0x30, 0x31, shifted_space, 0x32, 0x41});
    // This byte and the one behind the ID field are set to a letter, so that a reader that took
    // either would put an "A" into the row.
    image[d64_header_offset + header_separator_offset] = 0x41;  // skipped
    image[d64_header_offset + header_id_offset + header_id_bytes] = 0x41;  // not part of the field
    put_sector(image, {18, 1, 0, 0xff, {}});
    // Leftovers of an earlier animation, which the load has to clear. inchar is set as well, but
    // is expected to be 1 afterwards.
    numframes = 3;
    animframes = 3;
    inchar = 1;
    EXPECT_EQ(load_image(image), "");
    const bytes name = padded_name({0x41, shifted_space, 0xff, 0x22, 0x05});
    const bytes id = {0x30, 0x31, shifted_space, 0x32, 0x41};
    for (std::size_t c = 0; c < 40; c++) {
        SCOPED_TRACE(c);
        // Columns 0-15 are the name, 16-20 the ID field, and the remaining 19 cells of the row are
        // spaces.
        const unsigned char expected = c < 16   ? petsciitoscreen[name[c]]
                                       : c < 21 ? petsciitoscreen[id[c - 16]]
                                                : 32;
        EXPECT_EQ(screen[c], expected);
        EXPECT_EQ(colors[c], 255);
    }
    EXPECT_EQ(screen[1], 0x60);  // the shifted space shows as a blank cell
    // One picture now: the frames of an earlier load are neither counted nor animated.
    EXPECT_EQ(numframes, 0);
    EXPECT_EQ(animframes, 0);
    EXPECT_EQ(inchar, 1);
}

TEST_F(D64Reader, EveryNameByteGoesThroughTheTable)
{
    bytes image(d64_image_bytes, 0);
    // One file with an empty name makes the slot count as used. Its name bytes are then replaced
    // in each round.
    put_sector(image, {18, 1, 0, 0xff, {prg("")}});
    bytes name(dir_name_bytes);
    // Sixteen rounds of sixteen bytes cover the values 0 to 255, each once. The name lands in row
    // 1, which starts at cell 40.
    for (int first = 0; first < 256; first += 16) {
        SCOPED_TRACE(first);
        for (std::size_t i = 0; i < dir_name_bytes; i++)
            name[i] = static_cast<unsigned char>(first + static_cast<int>(i));
        put_bytes(image, d64_first_dir_offset + dir_entry_name_offset, name);
        EXPECT_EQ(load_image(image), "");
        for (std::size_t i = 0; i < dir_name_bytes; i++)
            ASSERT_EQ(screen[40 + i], petsciitoscreen[name[i]]) << i;
    }
}

// No byte past the end of the file is taken as a name (#10).
TEST_F(D64Reader, TruncatedImageStopsAtTheEndOfTheFile)
{
    // An image cut to a length, the disk name that is still expected, the rows including the
    // header, and the warning.
    struct truncation {
        const char *why;
        std::size_t length;
        const char *header;
        int rows;
        const char *warning;
    };
    // A name occupies bytes 5 to 20 of its entry. Cut at byte 10 of entry 3, the name is
    // incomplete and entries 0 to 2 remain, which makes four rows with the header. Cut at byte 21
    // it is just complete and makes the fifth row. The last case ends exactly with a full sector,
    // so what fails is the link to the next one.
    const truncation cases[] = {
        {"empty file", 0, "", 1, "art.d64: warning: image ends before its directory, nothing listed\n"},
        {"ends inside the disk name", d64_header_offset + header_disk_name_offset + 8, "", 1,
         "art.d64: warning: image ends before its directory, nothing listed\n"},
        {"ends after the header sector", d64_first_dir_offset, "CUT", 1,
         "art.d64: warning: directory link to track 18 sector 1 leaves the image, listing ends there\n"},
        {"ends inside the name of entry 3", d64_first_dir_offset + 3 * dir_entry_bytes + 10, "CUT", 4,
         "art.d64: warning: image ends inside the directory, listing ends there\n"},
        {"ends right after the name of entry 3", d64_first_dir_offset + 3 * dir_entry_bytes + 21, "CUT", 5,
         "art.d64: warning: image ends inside the directory, listing ends there\n"},
        {"ends with sector 1, whose link goes on", d64_first_dir_offset + d64_sector_bytes, "CUT", 9,
         "art.d64: warning: directory link to track 18 sector 2 leaves the image, listing ends there\n"},
    };
    for (const truncation &c : cases) {
        SCOPED_TRACE(c.why);
        bytes image(d64_image_bytes, 0);
        put_header(image, petscii("CUT"), petscii("CT 2A"));
        put_sector(image, {18, 1, 18, 2, eight_from('A')});
        put_sector(image, {18, 2, 0, 0xff, eight_from('I')});
        // The complete image is built first and then cut, so the bytes that are left are those of
        // a valid disk.
        image.resize(c.length);
        // Dirties rows 0 and 1. Code $51 reads as '?' in row_text, so an expected empty row proves
        // that the reader cleared it, even where row 1 is no longer part of the picture.
        std::memset(screen, 0x51, 80);
        EXPECT_EQ(load_image(image), c.warning);
        EXPECT_EQ(inheight, c.rows);
        EXPECT_EQ(row_text(0), c.header);  // a cut-off header is not taken at all
        EXPECT_EQ(row_text(1), c.rows > 1 ? "A" : "");
    }
}

TEST_F(D64Reader, LinksThatNeverEndStopAtTheLastSector)
{
    // 325 sectors from 18/1 to 35/16, eight files each; the last one links to track 36.
    EXPECT_EQ(load_image(chain_everything(d64_tracks, 0)),
              "art.d64: warning: directory link to track 36 sector 0 leaves the image, "
              "listing ends there\n");
    // A 35-track image has 683 sectors and 358 of them lie before 18/1, which leaves 325 with
    // eight files each.
    EXPECT_EQ(inheight, 1 + 325 * 8);
    // Row 2600 is the last entry, 325 * 8, and each sector ends with the file H.
    EXPECT_EQ(row_text(2600), "H");
}

TEST_F(D64Reader, LargeFileStaysInsideTheStore)
{
    // A 40-track image followed by a megabyte of link-like bytes: every sector is read once,
    // nothing beyond the 40 tracks is taken, nothing is written past the store (#10).
    std::memset(screen, 0x51, store_bytes);
    // Both arrays get marks that the reader does not write in this test, so that untouched cells
    // can be told from cleared ones below.
    std::memset(colors, 7, store_bytes);
    EXPECT_EQ(load_image(chain_everything(d64_extended_tracks, 1 << 20)),
              "art.d64: warning: directory link to track 41 sector 0 leaves the image, "
              "listing ends there\n");
    // 40 tracks make 768 sectors. Less the 358 before 18/1 that is 410 sectors, 3280 entries and,
    // with the header, 3281 rows.
    const int rows = 1 + (768 - 358) * 8;
    EXPECT_EQ(inheight, rows);
    // Rows 0-255 are reset first; from row 256 on only the names are written.
    EXPECT_EQ(screen[255 * 40 + 20], 32);
    EXPECT_EQ(colors[255 * 40], 255);
    // Row 256 is entry 255, the last slot of its sector. The name is written, but the cell right
    // after it and the row's colour still hold their marks.
    EXPECT_EQ(row_text(256), "H");
    EXPECT_EQ(screen[256 * 40 + 16], 0x51);
    EXPECT_EQ(colors[256 * 40], 7);
    // The first cell below the last row is untouched, so the listing ends where the height says.
    EXPECT_EQ(screen[static_cast<std::size_t>(rows) * 40], 0x51);
}

TEST_F(D64Reader, MissingImageCannotBeOpenedAndChangesNothing)
{
    // A mark in the store shows that a failed open returns before anything is cleared. The width
    // must not have been set either.
    screen[0] = 0x51;
    EXPECT_EQ(load_dir_d64("/no/such/image.d64"), -1);
    EXPECT_EQ(screen[0], 0x51);
    EXPECT_EQ(inwidth, 0);
}

// --- The writer ------------------------------------------------------------------------------

using D64Writer = StoreTest;

// A picture of `entries` + 1 rows of 40 cells; row r holds a distinct name.
void fill_picture(int entries)
{
    // Codes 1 to 26 are plain letters, which the writer takes without a warning. Each row starts
    // one letter further on: row 0 with A, row 1 with B, and row 26 with A again.
    inwidth = 40;
    inheight = entries + 1;
    for (int row = 0; row <= entries; row++)
        for (int c = 0; c < 16; c++)
            screen[row * 40 + c] = static_cast<unsigned char>(1 + (row + c) % 26);
}

// Without err the save must print nothing, so a test that expects a warning has to pass a string
// and compare it itself.
bytes save_image(std::string *err = nullptr)
{
    temp_dir dir;
    testing::internal::CaptureStderr();
    // The name out.d64 is part of the warnings that the tests compare.
    EXPECT_EQ(save_dir_d64(dir.file("out.d64").c_str()), 0);
    const std::string text = testing::internal::GetCapturedStderr();
    if (err != nullptr)
        *err = text;
    else
        EXPECT_EQ(text, "");
    return read_file(dir.file("out.d64"));
}

// The number of links is also the number of directory sectors expected.
struct layout_case {
    int entries;
    std::vector<std::pair<int, int>> links;  // of sectors 18/1, 18/2, ...
};

// The counts sit on both sides of a full sector: 8 entries fit in one, 9 need a second, 17 a
// third. With 0 entries there is still one sector, marked as the end of the chain.
const layout_case layout_cases[] = {
    {0, {{0, 0xff}}},
    {8, {{0, 0xff}}},
    {9, {{18, 2}, {0, 0xff}}},
    {16, {{18, 2}, {0, 0xff}}},
    {17, {{18, 2}, {18, 3}, {0, 0xff}}},
    {29, {{18, 2}, {18, 3}, {18, 4}, {0, 0xff}}},
};

TEST_F(D64Writer, EntriesAndLinksFollowOneAnother)
{
    for (const layout_case &c : layout_cases) {
        SCOPED_TRACE(c.entries);
        fill_picture(c.entries);
        const bytes image = save_image();
        ASSERT_EQ(image.size(), d64_image_bytes);
        const std::size_t sectors = c.links.size();
        for (std::size_t s = 0; s < sectors; s++) {
            // The writer uses the sectors in order, without the drive's interleave, so directory
            // sector s + 1 starts s * 256 bytes after 18/1.
            const std::size_t offset = d64_first_dir_offset + s * d64_sector_bytes;
            EXPECT_EQ(image[offset], c.links[s].first) << "sector " << s + 1;
            EXPECT_EQ(image[offset + 1], c.links[s].second) << "sector " << s + 1;
        }
        // Goes over every slot of the sectors in use. For 9 entries that is 16 slots, of which the
        // last seven must be empty.
        for (int i = 0; i < static_cast<int>(sectors * 8); i++) {
            SCOPED_TRACE(i);
            const std::size_t entry = d64_first_dir_offset + static_cast<std::size_t>(i) * 32;
            if (i >= c.entries) {
                // Bytes 0 and 1 are left out, because in the first slot of a sector they are the
                // link, not part of the entry.
                EXPECT_EQ(bytes(image.begin() + static_cast<long>(entry) + 2,
                                image.begin() + static_cast<long>(entry) + 32), bytes(30, 0));
                continue;
            }
            // A closed PRG, followed by the track and sector where the file's data would start.
            // The name from byte 5 on is picture row i + 1, as row 0 is the header.
            EXPECT_EQ(image[entry + 2], 0x82);
            EXPECT_EQ(image[entry + 3], 0x00);
            EXPECT_EQ(image[entry + 4], 0xfc);
            for (int col = 0; col < 16; col++)
                EXPECT_EQ(image[entry + 5 + static_cast<std::size_t>(col)],
                          screentopetscii_quotemode[screen[(i + 1) * 40 + col]]);
            // What follows the name is zero, the block count in the last two bytes included, so a
            // listing shows each file with 0 blocks.
            EXPECT_EQ(bytes(image.begin() + static_cast<long>(entry) + 21,
                            image.begin() + static_cast<long>(entry) + 32), bytes(11, 0));
            // Only the first slot of a sector carries a link; in the other seven these two bytes
            // must stay zero.
            if (i % 8 != 0) {
                EXPECT_EQ(image[entry] | image[entry + 1], 0);
            }
        }
        // Nothing beyond the last directory sector.
        const std::size_t end = d64_first_dir_offset + sectors * d64_sector_bytes;
        EXPECT_EQ(bytes(image.begin() + static_cast<long>(end), image.end()),
                  bytes(image.size() - end, 0));

        // Read back, the picture comes out row for row: the writer's chain is what the
        // reader follows.
        const bytes written(screen, screen + static_cast<std::size_t>(inheight) * 40);
        // Loading overwrites the store, so the rows are compared with the copy taken just before.
        EXPECT_EQ(load_image(image), "");
        EXPECT_EQ(inheight, c.entries + 1);
        for (int row = 0; row <= c.entries; row++)
            for (int col = 0; col < 16; col++)
                ASSERT_EQ(screen[row * 40 + col], written[static_cast<std::size_t>(row * 40 + col)]);
    }
}

TEST_F(D64Writer, HeaderSectorHoldsLinkNameAndIdField)
{
    // A single row is a header without entries. Its 21 characters are the 16 of the disk name and
    // the five of the ID field.
    inwidth = 40;
    inheight = 1;
    const bytes row0 = screen_from_art({"HELLO WORLD  1-2AB 2A"});
    std::copy(row0.begin(), row0.end(), screen);
    screen[18] = 0x22;  // a quote in the ID field would start quote mode in a listing (issue 19)
    std::string warnings;
    const bytes image = save_image(&warnings);
    // Cell 18 is the third one of the ID field. The quote is reported here and must appear as $40
    // in the bytes below.
    EXPECT_EQ(warnings, "out.d64: warn: illegal charcode 22 at pos 18 in line 0.\n");
    const std::size_t h = d64_header_offset;
    // The header sector links to the first directory sector, 18/1.
    EXPECT_EQ(image[h], 18);
    EXPECT_EQ(image[h + 1], 1);
    // From byte 2 up to the disk name at $90 all is zero: the writer fills in no block
    // availability map.
    EXPECT_EQ(bytes(image.begin() + static_cast<long>(h) + 2, image.begin() + static_cast<long>(h) + 0x90),
              bytes(0x8e, 0));
    const bytes expected = {0x48, 0x45, 0x4c, 0x4c, 0x4f, 0x20, 0x57, 0x4f, 0x52, 0x4c, 0x44,
                            0x20, 0x20, 0x31, 0x2d, 0x32,  // name
                            0xa0, 0xa0,                    // separator
                            0x41, 0x42, 0x40, 0x32, 0x41,  // ID field, the quote now @
                            0x20, 0xa0, 0xa0};
    // 26 bytes from $90 on: 16 of name, two of separator, five of ID and three of filling. The
    // remaining $56 bytes of the sector must be zero.
    EXPECT_EQ(bytes(image.begin() + static_cast<long>(h) + 0x90, image.begin() + static_cast<long>(h) + 0xaa),
              expected);
    EXPECT_EQ(bytes(image.begin() + static_cast<long>(h) + 0xaa, image.begin() + static_cast<long>(h) + 0x100),
              bytes(0x56, 0));
    EXPECT_EQ(image[d64_first_dir_offset], 0);
    EXPECT_EQ(image[d64_first_dir_offset + 1], 0xff);
    // Tracks 1 to 17 hold nothing, since the image consists of a directory alone.
    EXPECT_EQ(bytes(image.begin(), image.begin() + static_cast<long>(h)), bytes(h, 0));
}

TEST_F(D64Writer, NarrowPictureIsFilledOut)
{
    inwidth = 10;
    inheight = 3;
    // Rows lie packed by the picture's own width, so three rows of ten are the first 30 cells, not
    // cells in steps of 40.
    std::memset(screen, 1, 30);  // "A" everywhere
    const bytes image = save_image();
    const std::size_t h = d64_header_offset;
    // The six missing cells of a name become shifted spaces, while the ID field, which lies wholly
    // outside the ten columns, becomes plain spaces.
    bytes name(10, 0x41);
    name.resize(16, 0xa0);
    EXPECT_EQ(bytes(image.begin() + static_cast<long>(h) + 0x90, image.begin() + static_cast<long>(h) + 0xa0), name);
    EXPECT_EQ(bytes(image.begin() + static_cast<long>(h) + 0xa2, image.begin() + static_cast<long>(h) + 0xa7),
              bytes(5, 0x20));
    for (std::size_t i = 0; i < 2; i++) {
        const std::size_t entry = d64_first_dir_offset + i * 32 + 5;
        EXPECT_EQ(bytes(image.begin() + static_cast<long>(entry), image.begin() + static_cast<long>(entry) + 16), name);
    }
}

TEST_F(D64Writer, EntriesPastTrack18AreWrittenWithAWarning)
{
    // Sectors 1 to 18 of track 18 hold 18 * 8 = 144 entries, so this is the first count that does
    // not fit.
    fill_picture(145);
    std::string err;
    const bytes image = save_image(&err);
    EXPECT_EQ(err, "out.d64: warning: 145 entries run past track 18, a C64 lists only the first 144\n");
    ASSERT_EQ(image.size(), d64_image_bytes);
    // Sector 18 of track 18 links on to "sector 19"; entry 144 lies where track 19 begins.
    const std::size_t sector18 = d64_sector_offset(18, 18);
    EXPECT_EQ(image[sector18], 18);
    EXPECT_EQ(image[sector18 + 1], 19);
    // Directory sectors are written one after another, so the nineteenth falls on 19/0 although
    // the link names 18/19. It ends the chain and holds the one entry left over.
    const std::size_t entry144 = d64_sector_offset(19, 0);
    EXPECT_EQ(image[entry144], 0);
    EXPECT_EQ(image[entry144 + 1], 0xff);
    EXPECT_EQ(image[entry144 + 2], 0x82);

    fill_picture(144);
    EXPECT_EQ(save_image().size(), d64_image_bytes);  // no warning at exactly 144
}

TEST_F(D64Writer, VeryManyEntriesLengthenTheImage)
{
    fill_picture(2601);
    std::string err;
    const bytes image = save_image(&err);
    EXPECT_NE(err.find("2601 entries run past track 18"), std::string::npos) << err;
    // Entry 2600 opens the 326th directory sector, past the end of a standard image.
    const std::size_t entry2600 = d64_first_dir_offset + 325 * d64_sector_bytes;
    // The file ends right after the last name, at byte 5 + 16 of the entry, and is not filled up
    // to a whole sector.
    ASSERT_EQ(image.size(), entry2600 + 21);
    EXPECT_EQ(image[entry2600 + 2], 0x82);
    // The sector before, number 325, links to 326. A byte keeps 326 - 256 = 70 of that.
    EXPECT_EQ(image[entry2600 - 256], 18);
    EXPECT_EQ(image[entry2600 - 255], static_cast<unsigned char>(326));  // only the low byte fits
}

TEST(D64Cli, ImageWrittenToADeviceIsComplete)
{
    // A pipe cannot seek: the zeros must be written, and the image is the same as in a file.
    temp_dir dir;
    bytes input(d64_image_bytes, 0);
    put_header(input, petscii("PIPE"), petscii("PI 2A"));
    // The input is chained 18/1 to 18/4, while the writer puts the second sector at 18/2. Finding
    // the ninth name there shows that the image was built anew and not passed through.
    put_sector(input, {18, 1, 18, 4, eight_from('A')});
    put_sector(input, {18, 4, 0, 0xff, {prg("I")}});
    write_file(dir.file("in.d64"), input);
    // Both saves come from the same run and the same store, so the bytes from the pipe and from
    // the file can be compared directly.
    const run_result piped = run_glyphor_child(
        {"--load-dir-d64", "in.d64", "--save-dir-d64", "/dev/stdout", "--save-dir-d64", "f.d64"},
        dir.path);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.size(), d64_image_bytes);
    const bytes file = read_file(dir.file("f.d64"));
    EXPECT_EQ(bytes(piped.out.begin(), piped.out.end()), file);
    EXPECT_EQ(file[d64_sector_offset(18, 2) + dir_entry_name_offset], 0x49);  // "I"
}

TEST(D64Cli, ReloadedDirectoryComesBackWithSpacesForShiftedSpaces)
{
    temp_dir dir;
    bytes image(d64_image_bytes, 0);
    put_header(image, {0x41, shifted_space, 0x42}, {0x30, 0x31, shifted_space, 0x32, 0x41});
    put_sector(image, {18, 1, 18, 4, {prg("ONE"), {file_type_empty, ""}, {0x80, "TWO"}}});
    put_sector(image, {18, 4, 0, 0xff, {prg("THREE")}});
    // Puts a shifted space and a Z behind the padding of "THREE", so that the name holds $A0 bytes
    // in its middle.
    put_bytes(image, d64_sector_offset(18, 4) + dir_entry_name_offset + 6, {shifted_space, 0x5a});
    write_file(dir.file("in.d64"), image);
    const run_result result =
        run_glyphor_child({"--load-dir-d64", "in.d64", "--save-dir-d64", "out.d64"}, dir.path);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    const bytes out = read_file(dir.file("out.d64"));
    // Copies count bytes of the saved image from offset on, for comparing whole fields at once.
    const auto at = [&out](std::size_t offset, std::size_t count) {
        return bytes(out.begin() + static_cast<long>(offset), out.begin() + static_cast<long>(offset + count));
    };
    const std::size_t h = d64_header_offset;
    // In the store a shifted space is only a blank cell, and the writer turns that into $20. This
    // holds for the one inside the name as well as for the padding after it.
    EXPECT_EQ(at(h + 0x90, 16), bytes({0x41, 0x20, 0x42, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                                       0x20, 0x20, 0x20, 0x20, 0x20, 0x20}));
    EXPECT_EQ(at(h + 0xa2, 5), bytes({0x30, 0x31, 0x20, 0x32, 0x41}));
    const std::size_t e = d64_first_dir_offset;
    EXPECT_EQ(at(e + 2, 1), bytes{0x82});
    bytes one = petscii("ONE");
    one.resize(16, 0x20);
    EXPECT_EQ(at(e + 5, 16), one);
    EXPECT_EQ(at(e + 32 + 2, 1), bytes{0x82});  // the DEL entry becomes a PRG, with no gap
    EXPECT_EQ(at(e + 32 + 5, 3), petscii("TWO"));
    EXPECT_EQ(at(e + 64 + 5, 8), bytes({0x54, 0x48, 0x52, 0x45, 0x45, 0x20, 0x20, 0x5a}));
    // Four slots went in and three entries come out, because the empty one was left behind on
    // loading; the next slot must be unused.
    EXPECT_EQ(at(e + 96 + 2, 1), bytes{0});
}

// --- The C64 lists it ------------------------------------------------------------------------

// A header row for the listing test: the disk name, then the five cells of the ID field.
struct header_case {
    const char *name;
    std::string disk_name;         // drawn, 16 cells
    std::vector<unsigned char> id;  // screen codes of columns 16-20
    const char *warnings;          // what --save-dir-d64 reports, exactly
};

// GoogleTest finds this function through the type's namespace and uses it to print the parameter
// in its messages, in place of the raw bytes of the struct.
void PrintTo(const header_case &c, std::ostream *os)
{
    *os << c.name;
}

// The ID field is listed outside the quotes (issue 19): a keyword byte, a control code or a
// quote there would change the listing, so the writer replaces those cells.
const header_case header_cases[] = {
    {"PlainCharacters", "DIRECTORY ART   ", {0x01, 0x02, 0x20, 0x32, 0x01}, ""},
    {"KeywordByte", "KEYWORD IN ID   ", {0xdb, 0x02, 0x20, 0x32, 0x01},  // $9B: LIST
     "out.d64: warn: illegal charcode 9b at pos 16 in line 0.\n"},
    {"CaseSwitch", "LOWER CASE      ", {0x01, 0x8e, 0x20, 0x32, 0x01},  // $0E
     "out.d64: warn: illegal charcode 0e at pos 17 in line 0.\n"},
    {"ColourCode", "RED             ", {0x01, 0x02, 0x9c, 0x32, 0x01},  // $1C
     "out.d64: warn: illegal charcode 1c at pos 18 in line 0.\n"},
    {"Quote", "QUOTE MODE      ", {0x01, 0x02, 0x20, 0x22, 0x01},
     "out.d64: warn: illegal charcode 22 at pos 19 in line 0.\n"},
    {"CursorCode", "CURSOR DOWN     ", {0x01, 0x02, 0x20, 0x32, 0x91},  // $11
     "out.d64: warn: illegal charcode 11 at pos 20 in line 0.\n"},
    {"GraphicsAndReverse", "GRAPHICS        ", {0x40, 0xc1, 0xa1, 0x5f, 0x81},
     "out.d64: warn: illegal charcode c0 at pos 16 in line 0.\n"
     "out.d64: warn: illegal charcode 81 at pos 17 in line 0.\n"
     "out.d64: warn: illegal charcode df at pos 19 in line 0.\n"
     "out.d64: warn: illegal charcode 01 at pos 20 in line 0.\n"},
};

using C64Listing = MachineStoreTest<header_case>;

TEST_P(C64Listing, ListedNamesShowThePicture)
{
    const header_case &c = GetParam();
    // Every legal screen code, reverse-video letters and graphics included, in 20 names.
    std::vector<unsigned char> legal;
    for (int s = 0; s < 256; s++) {
        const unsigned char p = screentopetscii_quotemode[s];
        // Leaves out what would break the listing or the name: both returns ($0D, $8D), zero,
        // which ends a BASIC line, delete, the quote and the padding byte. Screen codes $A0-$BF
        // and $E0-$FF are left out as well.
        if (!((p & 0x7f) == 0x0d || p == 0 || p == 0x14 || p == 0x22 || p == 0xa0 || (s & 0xa0) == 0xa0))
            legal.push_back(static_cast<unsigned char>(s));
    }
    // 20 names have 320 cells, more than there are screen codes, so each legal code appears at
    // least once. With the header the listing still fits on the C64's 25 lines.
    constexpr int entries = 20;
    inwidth = 40;
    inheight = entries + 1;
    const bytes name = screen_from_art({c.disk_name});
    std::copy(name.begin(), name.end(), screen);
    std::copy(c.id.begin(), c.id.end(), screen + header_id_column);
    for (int row = 1; row <= entries; row++)
        for (int col = 0; col < 16; col++)
            screen[row * 40 + col] = legal[static_cast<std::size_t>((row - 1) * 16 + col) % legal.size()];
    std::string warnings;
    const bytes image = save_image(&warnings);
    EXPECT_EQ(warnings, c.warnings);
    // The listing shows the picture as the saver cleaned it for its file; the store still
    // holds it as it was, so clean it here the same way.
    testing::internal::CaptureStderr();
    // This changes the store itself, so the comparisons below are against the cleaned cells.
    // Whatever it prints is dropped, as the warnings were compared above.
    check_dir_rows("out.d64", inheight, true);
    (void)testing::internal::GetCapturedStderr();

    auto machine = std::make_unique<c64test::Machine>();
    ASSERT_TRUE(machine->boot());
    // The machine gets the directory as a program, the form in which a drive sends it, and LIST
    // then prints it.
    machine->load_prg(drive_listing(image));
    ASSERT_TRUE(machine->print({}));
    ASSERT_TRUE(machine->type("LIST\r"));
    ASSERT_TRUE(machine->wait_for_input()) << machine->screen_text();
    // Bit 1 of $D018 selects the lower case set. A $0E that reached the listing outside the quotes
    // would have set it.
    EXPECT_EQ(machine->peek(0xd018) & 0x02, 0) << "the listing switched to the lower case set";
    // The reversed header line follows LIST, then one line per entry, as the cleaned store says.
    int header_row = 1;
    // The header line begins with the drive number, so a 0 in column 0 marks it. If it is not in
    // rows 1 to 3 the search stops at row 4 and the comparison below fails.
    while (header_row < 4 && machine->screen_code(header_row, 0) != 0x30)
        header_row++;
    for (int col = 0; col < 21; col++) {
        // The name starts at column 3. After its 16 cells come a quote and a space, so ID cell 16
        // is at screen column 21. Bit 7 is added because the whole header is shown reversed.
        const int column = col < 16 ? 3 + col : 5 + col;  // 0, space, quote; name, quote, space; ID
        EXPECT_EQ(machine->screen_code(header_row, column), screen[col] | 0x80)
            << "column " << col << "\n" << machine->screen_text();
    }
    for (int row = 1; row <= entries; row++)
        for (int col = 0; col < 16; col++) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << col);
            // The blank glyph $60 is printed as a plain space; both show nothing.
            const unsigned char cell = screen[row * 40 + col];
            // The block count 0 and the blanks after it take five columns and the quote the sixth,
            // so a name starts at column 6.
            ASSERT_EQ(machine->screen_code(header_row + row, 6 + col), cell == 0x60 ? 0x20 : cell)
                << machine->screen_text();
        }
}

INSTANTIATE_TEST_SUITE_P(HeaderRows, C64Listing, ::testing::ValuesIn(header_cases),
                         [](const ::testing::TestParamInfo<header_case> &i) {
                             // GoogleTest allows only letters, digits and underscores here, which
                             // is why the case names are written as one word.
                             return std::string(i.param.name);
                         });

// --- cc1541 as the peer ----------------------------------------------------------------------

#ifdef CC1541_EXECUTABLE

// Runs cc1541 with `args` and returns its standard output; fails the test on a bad status.
std::string run_cc1541(const std::vector<std::string> &args)
{
    int out_pipe[2];
    if (pipe(out_pipe) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // Only standard output goes into the pipe; messages on standard error stay visible in the
        // test's own output.
        dup2(out_pipe[1], 1);
        close(out_pipe[0]);
        close(out_pipe[1]);
        // execv wants pointers to non-const characters. The strings belong to args, which stays
        // alive until the new program takes over. No shell is involved, so the names need no
        // quoting.
        std::vector<char *> argv{const_cast<char *>(CC1541_EXECUTABLE)};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(CC1541_EXECUTABLE, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stream buffers
        // copied from the test process, and 127 makes the status check in the parent fail.
        _exit(127);
    }
    // While the parent holds a write end open, read would not report the end of the output and the
    // loop would hang.
    close(out_pipe[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    // Reads everything before waiting: a child with more output than the pipe holds would block,
    // and waitpid would then not return.
    while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(out_pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cc1541 failed: " << out;
    return out;
}

// cc1541's notation for a name: "#xx" for any byte, plain characters for the rest.
std::string cc1541_name(const bytes &name)
{
    // Every byte is escaped, letters included: $41 becomes "#41". That way no byte depends on how
    // cc1541 maps upper and lower case.
    std::string text;
    char hex[4];
    for (const unsigned char b : name) {
        std::snprintf(hex, sizeof hex, "#%02x", b);
        text += hex;
    }
    return text;
}

// Reads cc1541's notation back: "#xx" is the byte, lower-case letters are PETSCII $41-$5A,
// upper-case ones $C1-$DA, everything else its own value.
bytes from_cc1541(const std::string &text)
{
    bytes name;
    for (std::size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        // Needs two characters after the '#'; nearer to the end it stands for itself. The step of
        // 2 and the loop's own step pass over all three characters.
        if (c == '#' && i + 2 < text.size()) {
            name.push_back(static_cast<unsigned char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else if (c >= 'a' && c <= 'z') {
            name.push_back(static_cast<unsigned char>(c - 'a' + 0x41));
        } else if (c >= 'A' && c <= 'Z') {
            name.push_back(static_cast<unsigned char>(c - 'A' + 0xc1));
        } else {
            name.push_back(static_cast<unsigned char>(c));
        }
    }
    return name;
}

// The directory as cc1541 understood it, turned back into PETSCII bytes, with the names in listing
// order.
struct cc1541_directory {
    bytes disk_name;
    bytes id;
    std::vector<bytes> names;
};

// Parses the line of `cc1541 -a` that gives the options recreating the directory.
cc1541_directory parse_cc1541_options(const std::string &out)
{
    cc1541_directory dir;
    const std::size_t line = out.find("Commandline to create directory art:");
    EXPECT_NE(line, std::string::npos) << out;
    std::size_t at = line;
    // Finds the next option with a quoted value and moves `at` behind it, so the calls must follow
    // the order of the line: -n, -i, then each -f. Without a match `at` and the target stay as
    // they were.
    const auto quoted_after = [&](const std::string &option, bytes &into) {
        const std::size_t start = out.find(option + " \"", at);
        // A match behind the next line end belongs to other output and is not taken; this is also
        // what ends the loop over -f.
        if (start == std::string::npos || out.find('\n', at) < start)
            return false;
        // Skips the option, the space and the opening quote. The value runs to the next quote.
        const std::size_t open = start + option.size() + 2;
        const std::size_t close = out.find('"', open);
        into = from_cc1541(out.substr(open, close - open));
        at = close + 1;
        return true;
    };
    EXPECT_TRUE(quoted_after("-n", dir.disk_name));
    EXPECT_TRUE(quoted_after("-i", dir.id));
    bytes name;
    while (quoted_after("-f", name))
        dir.names.push_back(name);
    return dir;
}

bytes without_padding(bytes name)
{
    // Only shifted spaces at the end go. One inside a name stays, and a name of nothing else
    // becomes empty.
    while (!name.empty() && name.back() == shifted_space)
        name.pop_back();
    return name;
}

using Cc1541 = StoreTest;

TEST_F(Cc1541, ImagesItMakesLoadAsTheNamesTheyHold)
{
    // More than eight entries, so cc1541 chains 18/1, 18/4, 18/7; names with bytes of every
    // kind, a DEL file among them.
    std::vector<bytes> names;
    for (int i = 0; i < 20; i++) {
        bytes name;
        // The lengths run from 1 to 16 and then start again at 1. The bytes stay between $01 and
        // $FE; for i = 1 and k = 2 it is 1 + 59 = $3C.
        for (int k = 0; k < 1 + i % 16; k++)
            name.push_back(static_cast<unsigned char>(0x01 + (i * 37 + k * 11) % 0xfe));
        names.push_back(name);
    }
    names[3] = {0x41, shifted_space, 0x42};  // a shifted space inside a name
    const bytes disk_name = {0x44, 0xc9, 0x53, 0x4b, 0x21, 0xff};
    const bytes id = {0x22, 0x41, 0x20, 0x32, 0x41};
    temp_dir dir;
    std::vector<std::string> args = {"-q", "-n", cc1541_name(disk_name), "-i", cc1541_name(id)};
    for (std::size_t i = 0; i < names.size(); i++) {
        // Makes file 5 a DEL entry. That the option applies to no other file is checked by the
        // count of $80 types below.
        if (i == 5)
            args.insert(args.end(), {"-T", "DEL"});
        args.insert(args.end(), {"-N", "-f", cc1541_name(names[i]), "-L"});
    }
    args.push_back(dir.file("made.d64"));
    run_cc1541(args);
    const bytes image = read_file(dir.file("made.d64"));
    // A precondition: if the second sector were 18/2, the test would no longer show that the
    // reader follows links and not image order.
    ASSERT_EQ(image[d64_first_dir_offset + 1], 4) << "cc1541 no longer interleaves";
    int del_entries = 0;
    // Looks at each slot of track 18 directly, without following the chain, so the count does not
    // depend on the reader under test.
    for (int sector = 1; sector < sectors_per_track[d64_dir_track]; sector++)
        for (std::size_t slot = 0; slot < dir_entries_per_sector; slot++)
            del_entries += image[d64_sector_offset(d64_dir_track, sector) + slot * dir_entry_bytes +
                                 dir_entry_type_offset] == 0x80;
    ASSERT_EQ(del_entries, 1);

    EXPECT_EQ(load_image(image), "");
    // 20 files and the header row; the DEL file is listed like the others.
    ASSERT_EQ(inheight, 21);
    const bytes name_cells = padded_name(disk_name);
    for (std::size_t c = 0; c < 16; c++)
        EXPECT_EQ(screen[c], petsciitoscreen[name_cells[c]]) << c;
    for (std::size_t c = 0; c < 5; c++)
        EXPECT_EQ(screen[16 + c], petsciitoscreen[id[c]]) << c;
    for (std::size_t i = 0; i < names.size(); i++) {
        SCOPED_TRACE(i);
        const bytes cells = padded_name(names[i]);
        for (std::size_t c = 0; c < 16; c++)
            ASSERT_EQ(screen[(i + 1) * 40 + c], petsciitoscreen[cells[c]]) << c;
    }
}

TEST_F(Cc1541, ImagesGlyphorWritesListTheSameNamesIdAndOrder)
{
    // 29 entries (four directory sectors), every legal screen code somewhere in the names,
    // including the reverse-video letters that become control codes, and a narrow ID field.
    std::vector<unsigned char> legal;
    for (int s = 0; s < 256; s++) {
        const unsigned char p = screentopetscii_quotemode[s];
        const bool bad = (p & 0x7f) == 0x0d || p == 0 || p == 0x14 || p == 0x22 || p == 0xa0 ||
                         (s & 0xa0) == 0xa0;
        if (!bad)
            legal.push_back(static_cast<unsigned char>(s));
    }
    inwidth = 40;
    inheight = 30;
    // Fills the whole picture, cells beyond the names included, in steps of seven through the
    // legal codes. The header's ID cells are replaced just below.
    for (std::size_t cell = 0; cell < 30 * 40; cell++)
        screen[cell] = legal[(cell * 7) % legal.size()];
    // The ID field is listed outside the quotes and takes plain characters only.
    const bytes id_cells = screen_from_art({"1$ =?"});
    std::copy(id_cells.begin(), id_cells.end(), screen + header_id_column);
    std::string err;
    bytes image = save_image(&err);
    EXPECT_EQ(err, "");
    temp_dir dir;
    write_file(dir.file("copy.d64"), image);
    const cc1541_directory listed = parse_cc1541_options(run_cc1541({"-a", dir.file("copy.d64")}));

    const auto name_of_row = [](int row) {
        // The expected name comes from the store through the same table the writer tests use,
        // while the listed one has passed through the image and cc1541.
        bytes name;
        for (int c = 0; c < 16; c++)
            name.push_back(screentopetscii_quotemode[screen[row * 40 + c]]);
        return name;
    };
    EXPECT_EQ(listed.disk_name, without_padding(name_of_row(0)));
    bytes id;
    for (int c = 16; c < 21; c++)
        id.push_back(screentopetscii_quotemode[screen[c]]);
    EXPECT_EQ(listed.id, id);
    // Stops here on a wrong count, because the loop below indexes the list up to entry 28.
    ASSERT_EQ(listed.names.size(), 29u);
    for (int i = 0; i < 29; i++)
        EXPECT_EQ(listed.names[static_cast<std::size_t>(i)], without_padding(name_of_row(i + 1))) << i;
}

#else

// Without cc1541 the suite still has a test of this name, so a run reports it as skipped rather
// than leaving it out silently.
TEST(Cc1541, ImagesItMakesLoadAsTheNamesTheyHold)
{
    GTEST_SKIP() << "cc1541 not installed";
}

#endif

}  // namespace
