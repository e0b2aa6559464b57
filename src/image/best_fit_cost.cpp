/*
 * Works out what a pixel costs in each palette colour, for the fits to add up as whole numbers. A
 * linear sRGB colour first goes through lab_of_linear; pixel_costs then measures the L*a*b* result
 * against a palette already converted the same way, by squared distance for exact and by ciede2000
 * for the other methods. Nothing is kept between calls, so threads may share these functions.
 */
#include "image/best_fit_cost.h"

#include <cmath>

const named_fit_method fit_methods[] = {
    {"perceptual", fit_method::perceptual},
    {"exact", fit_method::exact},
    {"font", fit_method::font},
};
const int fit_method_count = sizeof fit_methods / sizeof fit_methods[0];

namespace {

constexpr double pi = 3.14159265358979323846;

double degrees(double radians)
{
    return radians * 180 / pi;
}

double radians(double degrees)
{
    return degrees * pi / 180;
}

constexpr double twenty_five_to_the_7th = 6103515625.0;
const double cos_30 = std::cos(radians(30)), sin_30 = std::sin(radians(30));
const double cos_6 = std::cos(radians(6)), sin_6 = std::sin(radians(6));
const double cos_63 = std::cos(radians(63)), sin_63 = std::sin(radians(63));

double seventh_power(double x)
{
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

// The hue angle of (a, b) in degrees, 0 ... 360; 0 for a grey.
double hue_of(double a, double b)
{
    if (a == 0 && b == 0)
        return 0;
    const double h = degrees(std::atan2(b, a));
    // atan2 gives -180 to 180, so the lower half is moved up: a = 0, b = -1 gives -90, hence 270.
    return h < 0 ? h + 360 : h;
}

// Linear sRGB to CIE XYZ (D65).
constexpr double to_xyz[3][3] = {
    {0.4124564, 0.3575761, 0.1804375},
    {0.2126729, 0.7151522, 0.0721750},
    {0.0193339, 0.1191920, 0.9503041},
};

double lab_curve(double t)
{
    constexpr double delta = 6.0 / 29.0;
    // Both branches give 6/29 where they meet, at t = (6/29) cubed; the straight one avoids the
    // cube root's endless slope at 0.
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

}  // namespace

lab_colour lab_of_linear(const double (&rgb)[3])
{
    double f[3];
    for (int i = 0; i < 3; i++) {
        const double *row = to_xyz[i];
        f[i] = lab_curve((row[0] * rgb[0] + row[1] * rgb[1] + row[2] * rgb[2]) /
                         (row[0] + row[1] + row[2]));
    }
    // Black has 4/29 in all three, and 116 * 4/29 - 16 = 0, so L* starts at 0.
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

// After Sharma, Wu and Dalal (2005), with kL = kC = kH = 1.
double ciede2000(const lab_colour &x, const lab_colour &y)
{
    const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b);
    const double c_mean = (c1 + c2) / 2;
    const double c7 = seventh_power(c_mean);
    // Falls from 0.5 for greys towards 0 for strong colours, stretching a* most near grey; the
    // added constant keeps the divisor above 0.
    const double g = 0.5 * (1 - std::sqrt(c7 / (c7 + twenty_five_to_the_7th)));
    const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    const double c1p = std::hypot(a1, x.b), c2p = std::hypot(a2, y.b);
    const double h1 = hue_of(a1, x.b), h2 = hue_of(a2, y.b);

    const double dl = y.l - x.l, dc = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        // Takes the shorter way round the circle: from 350 to 10 is -340, which becomes 20.
        dh = dh > 180 ? dh - 360 : dh < -180 ? dh + 360 : dh;
    }
    const double dhh = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));

    const double l_mean = (x.l + y.l) / 2, cp_mean = (c1p + c2p) / 2;
    // A grey's hue is 0, so with a grey the sum already is the other colour's hue and must not be
    // halved. Otherwise the mean lies on the shorter arc: 340 and 10 add up to 350 and give 355,
    // not 175.
    double h_mean = h1 + h2;
    if (c1p * c2p != 0)
        h_mean = std::fabs(h1 - h2) <= 180 ? h_mean / 2
                 : h_mean < 360           ? (h_mean + 360) / 2
                                          : (h_mean - 360) / 2;
    // cos(H - 30), cos(2H), cos(3H + 6) and cos(4H - 63) from one cosine and sine of H.
    const double c1h = std::cos(radians(h_mean)), s1h = std::sin(radians(h_mean));
    const double c2h = 2 * c1h * c1h - 1, s2h = 2 * s1h * c1h;
    const double c3h = c2h * c1h - s2h * s1h, s3h = s2h * c1h + c2h * s1h;
    const double c4h = 2 * c2h * c2h - 1, s4h = 2 * s2h * c2h;
    const double t = 1 - 0.17 * (c1h * cos_30 + s1h * sin_30) + 0.24 * c2h +
                     0.32 * (c3h * cos_6 - s3h * sin_6) - 0.20 * (c4h * cos_63 + s4h * sin_63);
    const double l50 = (l_mean - 50) * (l_mean - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cp_mean;
    const double sh = 1 + 0.015 * cp_mean * t;
    const double cp7 = seventh_power(cp_mean);
    const double rc = 2 * std::sqrt(cp7 / (cp7 + twenty_five_to_the_7th));
    const double dtheta = 30 * std::exp(-((h_mean - 275) / 25) * ((h_mean - 275) / 25));
    const double rt = -std::sin(radians(2 * dtheta)) * rc;
    const double ql = dl / sl, qc = dc / sc, qh = dhh / sh;
    // The root's argument can't go below 0: dtheta is at most 30 and rc below 2, so rt stays
    // within 2 * sin 60, about 1.73, and the mixed term never outweighs the two squares.
    return std::sqrt(ql * ql + qc * qc + qh * qh + rt * qc * qh);
}

void pixel_costs(fit_method method, const lab_colour &pixel, const lab_colour *palette,
                 std::int32_t *costs)
{
    for (int k = 0; k < c64_colors; k++) {
        double distance;
        if (method == fit_method::exact) {
            const double dl = pixel.l - palette[k].l, da = pixel.a - palette[k].a,
                         db = pixel.b - palette[k].b;
            // At most about 90,000 (L* 0-100, a* and b* within +-128) times 64: the sum of two
            // whole cells' costs still stays far inside 32 bits.
            distance = dl * dl + da * da + db * db;
        } else {
            distance = ciede2000(pixel, palette[k]);  // at most about 120
        }
        costs[k] = static_cast<std::int32_t>(std::lround(distance * fit_cost_units));
    }
}
