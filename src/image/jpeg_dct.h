// The forward DCTs and the quantisation of the common JPEG encoder, step for step in its own
// arithmetic, so that a block drawn as the picture was drawn before it was saved gives the
// file's coefficients exactly: the accurate integer DCT (the default of most programs), the
// fast integer one (ImageMagick's) and the floating-point one.
#pragma once

enum class dct_method { accurate, fast, floating };
constexpr int dct_method_count = 3;

// A quantisation table made ready for one DCT: the divisor of each coefficient in the DCT's
// own scale (the integer DCTs), or its reciprocal (the floating one).
struct dct_divisors {
    dct_method method;
    int divisor[64];
    float reciprocal[64];
};

// `quant` in natural order, as the file's table holds it.
dct_divisors make_divisors(dct_method method, const unsigned short *quant);

// The DCT of 64 samples (row by row, each 0-255) and its quantised coefficients, in natural
// order, as the encoder writes them. `scaled` receives each coefficient in the DCT's own scale
// divided by its divisor (so that q - 0.5 ... q + 0.5 rounds to q).
void quantised_dct(const dct_divisors &divisors, const unsigned char *samples, int *coefficients,
                   float *scaled);
