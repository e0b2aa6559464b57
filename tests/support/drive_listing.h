// The directory of a D64 image as a 1541 drive sends it for LOAD"$",8: a BASIC program with the
// disk name and ID (reversed) on line 0, one line per entry with its block count as the line
// number and its name between quotes, cut at the first $A0, then the blocks free. The test
// machine has no drive; loading this and typing LIST shows what a C64 lists.
#pragma once

#include "support/fixtures.h"

// Follows the directory chain from track 18, sector 1; the image must be a whole D64 image.
bytes drive_listing(const bytes &image);
