// The directory of a D64 image as a 1541 drive sends it for LOAD"$",8: a BASIC program with the
// disk name and ID (reversed) on line 0, one line per entry with its block count as the line
// number and its name between quotes, cut at the first $A0, then the blocks free. The test
// machine has no drive; loading this and typing LIST shows what a C64 lists.
#pragma once

#include <utility>
#include <vector>

#include "support/fixtures.h"

// Follows the directory chain from track 18, sector 1; the image must be a whole D64 image.
bytes drive_listing(const bytes &image);

// The track and sector of every directory sector, and the image offset of every listed entry,
// in the drive's order (the chain from track 18, sector 1).
struct drive_directory {
    std::vector<std::pair<int, int>> sectors;
    std::vector<std::size_t> entries;
};
drive_directory drive_read_directory(const bytes &image);

// The blocks of a file from the track and sector its entry names, link by link, as a drive
// reads them for a LOAD; empty when the entry names track 0. Fails the test (and stops early)
// when a link leaves the image or comes back to a block of the file.
std::vector<std::pair<int, int>> drive_file_blocks(const bytes &image, std::size_t entry);

// The file's bytes as a LOAD receives them (the load address first).
bytes drive_read_file(const bytes &image, std::size_t entry);
