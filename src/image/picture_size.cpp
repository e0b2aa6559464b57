/*
 * Judges a picture's dimensions before the decoders allocate its pixels, answering with an error
 * text or "".
 */
#include <string>

#include "image/decode.h"

std::string picture_size_error(long long width, long long height)
{
    if (width < 1 || height < 1)
        return "picture has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    // Each side is tested alone first, so the product cannot overflow.
    if (width > max_picture_pixels || height > max_picture_pixels ||
        width * height > max_picture_pixels)
        return std::to_string(width) + "x" + std::to_string(height) +
               " pixels are too many (at most 64 megapixels)";
    return "";
}
