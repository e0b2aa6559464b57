// The 3 x 3 box blur in which a dithered picture (a GIF of few colours) is compared with the
// model blurred the same way.
#include <cstddef>
#include <vector>

#include "image/screen_match_model.h"

namespace resized_screen {

picture box_blurred(const picture &p)
{
    picture out;
    box_blur(p, out);
    return out;
}

void box_blur(const picture &p, picture &out)
{
    constexpr std::size_t block = 16;
    // across, then down: each the sum of up to three, divided by how many lie in the picture
    const std::size_t w = static_cast<std::size_t>(p.width), h = static_cast<std::size_t>(p.height);
    static thread_local std::vector<unsigned short> across;
    across.resize(p.rgb.size());
    for (std::size_t y = 0; y < h; y++) {
        const unsigned char *in = &p.rgb[y * w * 3];
        unsigned short *out = &across[y * w * 3];
        const auto sum = [&](std::size_t i) {
            const std::size_t x = i / 3;
            out[i] = static_cast<unsigned short>(in[i] + (x > 0 ? in[i - 3] : 0) + (x + 1 < w ? in[i + 3] : 0));
        };
        if (w < 2) {
            for (std::size_t i = 0; i < w * 3; i++)
                sum(i);
            continue;
        }
        for (std::size_t i = 0; i < 3; i++)
            sum(i);
        // inside the row, in blocks of a fixed length the compiler does side by side
        std::size_t i = 3;
        for (; i + block <= w * 3 - 3; i += block)
            for (std::size_t j = i; j < i + block; j++)
                out[j] = static_cast<unsigned short>(in[j - 3] + in[j] + in[j + 3]);
        for (; i < w * 3; i++)
            sum(i);
    }
    out.width = p.width;
    out.height = p.height;
    out.rgb.resize(p.rgb.size());
    for (std::size_t y = 0; y < h; y++) {
        const unsigned short *row = &across[y * w * 3];
        const unsigned short *up = y > 0 ? row - w * 3 : nullptr, *down = y + 1 < h ? row + w * 3 : nullptr;
        const int rows = 1 + (up != nullptr) + (down != nullptr);
        unsigned char *target = &out.rgb[y * w * 3];
        const auto blur = [&](std::size_t x, int n) {
            for (int k = 0; k < 3; k++) {
                const std::size_t i = x * 3 + static_cast<std::size_t>(k);
                const int sum = row[i] + (up != nullptr ? up[i] : 0) + (down != nullptr ? down[i] : 0);
                target[i] = static_cast<unsigned char>((sum + n / 2) / n);
            }
        };
        if (rows == 3 && w > 2) {  // inside, nine pixels: a constant divisor
            blur(0, 6);
            const auto nine = [&](std::size_t i) {
                target[i] = static_cast<unsigned char>((row[i] + up[i] + down[i] + 4) / 9);
            };
            std::size_t i = 3;
            for (; i + block <= w * 3 - 3; i += block)
                for (std::size_t j = i; j < i + block; j++)
                    nine(j);
            for (; i < w * 3 - 3; i++)
                nine(i);
            blur(w - 1, 6);
        } else {
            for (std::size_t x = 0; x < w; x++)
                blur(x, rows * (1 + (x > 0) + (x + 1 < w)));
        }
    }
}

}  // namespace resized_screen
