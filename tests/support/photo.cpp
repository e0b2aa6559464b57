/*
 * Draws a landscape by formula into an RGB picture. photo_like visits the pixels row by row and
 * asks scene for the colour at each pixel's centre in 0 ... 1 coordinates, so the size only
 * changes how finely the same scene is sampled. scene paints from back to front, each later layer
 * blending over or replacing what is there. Grain comes last, from a generator with a fixed seed.
 */
#include "support/photo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

struct colour {
    double r, g, b;  // 0 ... 255
};

colour mix(colour from, colour to, double t)
{
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t};
}

double clamp01(double t)
{
    return std::min(1.0, std::max(0.0, t));
}

// The scene at (u, v), both 0 ... 1 across and down, in an aspect ratio of `aspect` (width
// over height), so that round things stay round.
colour scene(double u, double v, double aspect)
{
    const colour zenith{40, 70, 160}, horizon{250, 170, 90};
    // The sky reaches the pure horizon colour at v = 0.62; below that clamp01 holds t at 1.
    colour c = mix(zenith, horizon, clamp01(v / 0.62));

    const double du = (u - 0.7) * aspect, dv = v - 0.3;
    const double sun = std::sqrt(du * du + dv * dv);
    // Full sun up to 0.10 from the centre, none from 0.12 on; at 0.11 t is 0.5, which makes the
    // soft edge.
    c = mix(c, colour{255, 240, 200}, clamp01((0.12 - sun) / 0.02));

    const double far_hill = 0.55 + 0.06 * std::sin(u * 7.0 + 1.0) + 0.03 * std::sin(u * 23.0);
    if (v > far_hill)
        c = mix(colour{90, 100, 140}, colour{60, 70, 110}, clamp01((v - far_hill) / 0.2));
    const double near_hill = 0.7 + 0.08 * std::sin(u * 4.0 + 2.5);
    if (v > near_hill)
        c = mix(colour{70, 150, 60}, colour{20, 60, 20}, clamp01((v - near_hill) / 0.25));

    // The house: a white wall with a dark window under a red roof.
    const double wall_left = 0.18, wall_right = 0.38, wall_top = 0.62, wall_bottom = 0.82;
    if (u > wall_left && u < wall_right && v > wall_top && v < wall_bottom) {
        c = colour{230, 225, 210};
        if (u > 0.24 && u < 0.3 && v > 0.67 && v < 0.74)
            c = colour{30, 40, 60};
    }
    // A triangle: 0.12 high at u = 0.28, half that at u = 0.22, and negative outside 0.16 ...
    // 0.40, where the test below then fails by itself.
    const double roof_height = 0.12 * (1 - std::fabs(u - 0.28) / 0.12);
    if (v <= wall_top && v > wall_top - roof_height)
        c = colour{180, 40, 30};
    return c;
}

}  // namespace

picture photo_like(int width, int height)
{
    picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    const double aspect = static_cast<double>(width) / height;
    // Must not start at zero: xorshift would stay there.
    std::uint32_t grain = 2463534242u;
    unsigned char *out = p.rgb.data();
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const colour c = scene((x + 0.5) / width, (y + 0.5) / height, aspect);
            grain ^= grain << 13;  // xorshift: the same grain on every run
            grain ^= grain >> 17;
            grain ^= grain << 5;
            // grain % 17 is 0 ... 16, so noise is -8 ... 8, shared by the three channels.
            const double noise = static_cast<double>(grain % 17) - 8;
            for (double channel : {c.r, c.g, c.b})
                *out++ = static_cast<unsigned char>(std::lround(std::min(255.0, std::max(0.0, channel + noise))));
        }
    return p;
}
