// The encoder's three DCTs as glyphor computes them give, block for block, the coefficients
// libjpeg writes: screenshots are judged by them exactly, so no coefficient may differ (the
// floating-point one's vector code rounds a hair differently: a value that close to a step's
// edge may go either way).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "image/decode.h"
#include "image/jpeg_dct.h"
#include "support/fixtures.h"
#include "support/screen_shot.h"

namespace {

constexpr double float_edge = 0.01;  // of a step

// A grey picture (its luma is its pixels) of flat areas, soft ramps and full-contrast stripes:
// the stripes drive the fast DCT's 16-bit lanes past their range.
picture grey_test_picture()
{
    picture p{64, 48, {}};
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            int v = 128;
            if (y < 16)
                v = (x * 4 + y * 3) % 256;
            else if (y < 32)
                v = (x / 2 + y) % 2 ? 255 : 0;
            else
                v = x < 32 ? 30 : ((x ^ y) & 4) ? 240 : 12;
            p.rgb.insert(p.rgb.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v),
                                       static_cast<unsigned char>(v)});
        }
    return p;
}

jpeg_blocks blocks_of(const bytes &file)
{
    temp_dir dir;
    write_file(dir.file("shot.jpg"), file);
    std::FILE *in = std::fopen(dir.file("shot.jpg").c_str(), "rb");
    jpeg_blocks blocks;
    EXPECT_EQ(decode_jpeg_blocks(in, blocks), "");
    std::fclose(in);
    return blocks;
}

TEST(JpegDct, EveryMethodGivesTheEncodersCoefficients)
{
    const picture p = grey_test_picture();
    const struct {
        dct_method method;
        int libjpeg;  // the encoder's own name for it
    } methods[] = {{dct_method::accurate, 0}, {dct_method::fast, 1}, {dct_method::floating, 2}};
    for (const auto &m : methods)
        for (int quality : {50, 90}) {
            SCOPED_TRACE(std::to_string(m.libjpeg) + " at quality " + std::to_string(quality));
            const jpeg_blocks blocks = blocks_of(jpeg_file(p, quality, false, 0, m.libjpeg));
            ASSERT_EQ(blocks.colours, jpeg_colours::ycc);
            const jpeg_component &luma = blocks.components[0];
            const dct_divisors divisors = make_divisors(m.method, luma.quant);
            int differing = 0;
            for (int by = 0; by < luma.height_blocks; by++)
                for (int bx = 0; bx < luma.width_blocks; bx++) {
                    unsigned char samples[64];
                    for (int i = 0; i < 64; i++)
                        samples[i] = p.rgb[(static_cast<std::size_t>(by * 8 + i / 8) * p.width + bx * 8 + i % 8) * 3];
                    int coefficients[64];
                    float scaled[64];
                    quantised_dct(divisors, samples, coefficients, scaled);
                    const short *file = &luma.coefficients[static_cast<std::size_t>(by * luma.width_blocks + bx) * 64];
                    for (int i = 0; i < 64; i++)
                        differing += coefficients[i] != file[i] &&
                                     (m.method != dct_method::floating || std::fabs(scaled[i] - file[i]) > 0.5 + float_edge);
                }
            EXPECT_EQ(differing, 0);
        }
}

}  // namespace
