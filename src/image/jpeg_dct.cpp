// The three DCTs as the common encoder computes them: the accurate one by Loeffler, Ligtenberg
// and Moschytz in 13-bit fixed point with two extra bits between the passes, the fast and the
// floating one by Arai, Agui and Nakajima (8-bit fixed point, truncating; or single floats),
// whose outputs carry a scale per coefficient that the divisors take back out.
#include "image/jpeg_dct.h"


namespace {

constexpr int accurate_bits = 13;
constexpr int pass_bits = 2;

int descale(long long x, int n)
{
    return static_cast<int>((x + (1LL << (n - 1))) >> n);
}

// One pass of the accurate DCT over 8 values `step` apart; the first pass scales up by
// pass_bits, the second takes them and the DCT's own factor of 8 back out but for 8.
void accurate_pass(int *d, int step, bool first)
{
    const long long t0 = d[0] + d[7 * step], t7 = d[0] - d[7 * step];
    const long long t1 = d[step] + d[6 * step], t6 = d[step] - d[6 * step];
    const long long t2 = d[2 * step] + d[5 * step], t5 = d[2 * step] - d[5 * step];
    const long long t3 = d[3 * step] + d[4 * step], t4 = d[3 * step] - d[4 * step];
    const long long t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    const int shift = first ? accurate_bits - pass_bits : accurate_bits + pass_bits;
    if (first) {
        d[0] = static_cast<int>((t10 + t11) * (1 << pass_bits));
        d[4 * step] = static_cast<int>((t10 - t11) * (1 << pass_bits));
    } else {
        d[0] = descale(t10 + t11, pass_bits);
        d[4 * step] = descale(t10 - t11, pass_bits);
    }
    long long z1 = (t12 + t13) * 4433;  // 0.541196100
    d[2 * step] = descale(z1 + t13 * 6270, shift);    // 0.765366865
    d[6 * step] = descale(z1 - t12 * 15137, shift);   // 1.847759065
    z1 = t4 + t7;
    long long z2 = t5 + t6, z3 = t4 + t6, z4 = t5 + t7;
    const long long z5 = (z3 + z4) * 9633;  // 1.175875602
    const long long a4 = t4 * 2446, a5 = t5 * 16819, a6 = t6 * 25172, a7 = t7 * 12299;
    z1 *= -7373;   // 0.899976223
    z2 *= -20995;  // 2.562915447
    z3 = z3 * -16069 + z5;  // 1.961570560
    z4 = z4 * -3196 + z5;   // 0.390180644
    d[7 * step] = descale(a4 + z1 + z3, shift);
    d[5 * step] = descale(a5 + z2 + z4, shift);
    d[3 * step] = descale(a6 + z2 + z3, shift);
    d[step] = descale(a7 + z1 + z4, shift);
}

// The fast DCT as the encoder's vector code computes it: in 16-bit lanes that wrap, each
// product taken as the high half of (value << 2) times (constant << 6), which is
// (value * constant) >> 8 until the shifted value overflows (high-contrast blocks do).
short wrap(int value)
{
    return static_cast<short>(static_cast<unsigned short>(value));
}

struct lane {
    short v;
    lane(int value = 0) : v(wrap(value)) {}
    friend lane operator+(lane a, lane b) { return lane(a.v + b.v); }
    friend lane operator-(lane a, lane b) { return lane(a.v - b.v); }
};

lane fast_multiply(lane value, int constant)
{
    return lane((wrap(value.v * 4) * (constant << 6)) >> 16);
}

template <typename T, typename Multiply>
void aan_pass(T *d, int step, Multiply multiply)
{
    T t0 = d[0] + d[7 * step], t7 = d[0] - d[7 * step];
    T t1 = d[step] + d[6 * step], t6 = d[step] - d[6 * step];
    T t2 = d[2 * step] + d[5 * step], t5 = d[2 * step] - d[5 * step];
    T t3 = d[3 * step] + d[4 * step], t4 = d[3 * step] - d[4 * step];
    T t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    d[0] = t10 + t11;
    d[4 * step] = t10 - t11;
    const T z1 = multiply(t12 + t13, 0);
    d[2 * step] = t13 + z1;
    d[6 * step] = t13 - z1;
    t10 = t4 + t5;
    t11 = t5 + t6;
    t12 = t6 + t7;
    const T z5 = multiply(t10 - t12, 1);
    const T z2 = multiply(t10, 2) + z5;
    const T z4 = multiply(t12, 3) + z5;
    const T z3 = multiply(t11, 0);
    const T z11 = t7 + z3, z13 = t7 - z3;
    d[5 * step] = z13 + z2;
    d[3 * step] = z13 - z2;
    d[step] = z11 + z4;
    d[7 * step] = z11 - z4;
}

// The AAN rotations: c4, c6, c2 - c6, c2 + c6.
constexpr int fast_constants[] = {181, 98, 139, 334};
constexpr float float_constants[] = {0.707106781f, 0.382683433f, 0.541196100f, 1.306562965f};

// The scale each AAN output carries: cos(k pi / 16) sqrt 2, 1 for k = 0; and the products of
// two, row and column, in 14-bit fixed point as the fast DCT's divisors take them.
constexpr double aan_scale[] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                1.0, 0.785694958, 0.541196100, 0.275899379};
constexpr int aan_products[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725,
    17855, 12299, 6270,  21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722,
    25172, 22654, 19266, 15137, 10426, 5315,  16384, 22725, 21407, 19266, 16384, 12873, 8867,
    4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,  8867,  12299, 11585, 10426,
    8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247};

}  // namespace

dct_divisors make_divisors(dct_method method, const unsigned short *quant)
{
    dct_divisors made{};
    made.method = method;
    for (int i = 0; i < 64; i++) {
        const double scale = aan_scale[i / 8] * aan_scale[i % 8];
        if (method == dct_method::accurate)
            made.divisor[i] = quant[i] << 3;
        else if (method == dct_method::fast)
            made.divisor[i] = descale(static_cast<long long>(quant[i]) * aan_products[i], 11);
        made.reciprocal[i] = static_cast<float>(1.0 / (quant[i] * scale * 8.0));
        if (made.divisor[i] < 1)
            made.divisor[i] = 1;
    }
    return made;
}

void quantised_dct(const dct_divisors &divisors, const unsigned char *samples, int *coefficients,
                   float *scaled)
{
    if (divisors.method == dct_method::floating) {
        float d[64];
        for (int i = 0; i < 64; i++)
            d[i] = static_cast<float>(samples[i] - 128);
        const auto multiply = [](float v, int k) { return v * float_constants[k]; };
        for (int row = 0; row < 8; row++)
            aan_pass(d + row * 8, 1, multiply);
        for (int column = 0; column < 8; column++)
            aan_pass(d + column, 8, multiply);
        for (int i = 0; i < 64; i++) {
            scaled[i] = d[i] * divisors.reciprocal[i];
            coefficients[i] = static_cast<int>(scaled[i] + 16384.5f) - 16384;
        }
        return;
    }
    int d[64];
    for (int i = 0; i < 64; i++)
        d[i] = samples[i] - 128;
    if (divisors.method == dct_method::accurate) {
        for (int row = 0; row < 8; row++)
            accurate_pass(d + row * 8, 1, true);
        for (int column = 0; column < 8; column++)
            accurate_pass(d + column, 8, false);
    } else {
        lane w[64];
        for (int i = 0; i < 64; i++)
            w[i] = lane(d[i]);
        const auto multiply = [](lane v, int k) { return fast_multiply(v, fast_constants[k]); };
        for (int row = 0; row < 8; row++)
            aan_pass(w + row * 8, 1, multiply);
        for (int column = 0; column < 8; column++)
            aan_pass(w + column, 8, multiply);
        for (int i = 0; i < 64; i++)
            d[i] = w[i].v;
    }
    for (int i = 0; i < 64; i++) {
        const int divisor = divisors.divisor[i];
        const int magnitude = (d[i] < 0 ? -d[i] : d[i]) + divisor / 2;
        coefficients[i] = d[i] < 0 ? -(magnitude / divisor) : magnitude / divisor;
        scaled[i] = static_cast<float>(d[i]) / static_cast<float>(divisor);
    }
}
