// Floyd-Steinberg error diffusion over the pixels taken as one sequence in storage order.
#include "gif/gif.h"

namespace {

constexpr int channels = 3;
constexpr int pixel_bytes = 4;

int nearest_entry(const unsigned char *pixel, const unsigned char *palette, int colorcount)
{
    int best = 0;
    int best_sum = 2147483647;
    for (int i = 0; i < colorcount; i++) {
        int sum = 0;
        for (int c = 0; c < channels; c++) {
            const int d = palette[3 * i + c] - pixel[c];
            sum += d * d;
        }
        if (sum < best_sum) {
            best_sum = sum;
            best = i;
        }
    }
    return best;
}

void add_error(unsigned char &value, int error)
{
    const int sum = value + error;
    value = static_cast<unsigned char>(sum < 0 ? 0 : sum > 255 ? 255 : sum);
}

}  // namespace

void dither_frame(const unsigned char *pixels, int width, int height,
                  const unsigned char *palette, int colorcount, unsigned char *indices)
{
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t w = static_cast<std::size_t>(width);
    std::vector<unsigned char> work(pixels, pixels + pixel_bytes * count);
    for (std::size_t p = 0; p < count; p++) {
        unsigned char *pixel = &work[pixel_bytes * p];
        const int i = nearest_entry(pixel, palette, colorcount);
        indices[p] = static_cast<unsigned char>(i);
        for (int c = 0; c < channels; c++) {
            const int e = pixel[c] - palette[3 * i + c];
            // The right-hand neighbour of a row's last pixel is the next row's first, and the
            // lower-left one of a row's first pixel is that row's last: the rows are not edged.
            if (p + 1 < count)
                add_error(work[pixel_bytes * (p + 1) + c], e * 7 / 16);
            if (p + w + 1 < count) {
                add_error(work[pixel_bytes * (p + w - 1) + c], e * 3 / 16);
                add_error(work[pixel_bytes * (p + w) + c], e * 5 / 16);
                add_error(work[pixel_bytes * (p + w + 1) + c], e * 1 / 16);
            }
        }
    }
}
