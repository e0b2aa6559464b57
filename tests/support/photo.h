// A photo-like picture of glyphor's own making, at any size: a sky that fades from blue to
// orange, a sun with a soft edge, two ranges of hills, a house with a red roof and a little
// grain. It has the smooth gradients, edges and textures of a photo, and no one else's rights.
#pragma once

#include "image/picture.h"

// The scene drawn width x height pixels large (the same scene at every size).
picture photo_like(int width, int height);
