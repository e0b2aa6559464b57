// An integer NeuQuant: a chain of neurons in colour space, trained once on the frame.
#include <cstdlib>

#include "gif/gif.h"

namespace {

constexpr int max_neurons = 255;
constexpr int channels = 3;

constexpr int network_shift = 4;                // a channel value v is 16 v in the network
constexpr int network_range = 4096;             // the starting grey ramp spans 0 ... 4095
constexpr int frequency_start = 65536;          // shared out equally among the neurons
constexpr int frequency_shift = 10;             // every neuron gives up frequency / 1024 ...
constexpr int bias_per_frequency = 1024;        // ... and gains that much times 1024 in bias
constexpr int winner_frequency = 64;            // the closest neuron wins back frequency
constexpr int winner_bias = 65536;              // and is held back by this much bias
constexpr int bias_shift = 12;                  // bias / 4096 weighs against the distance
constexpr int rate_start = 1024;
constexpr int rate_divisor = 1024;              // the winner moves rate / 1024 of the way
constexpr int neighbour_divisor = 262144;       // a neighbour moves weight / 262144
constexpr int weight_scale = 256;
constexpr int radius_unit = 64;                 // radius is kept in 1/64 of a neuron
constexpr int decay_divisor = 30;               // each phase loses 1/30 of rate and radius
constexpr int phases = 100;
constexpr int best_start = 2147483647;

// Sampling steps tried in turn; the last that suits the frame is taken.
constexpr int sampling_primes[] = {499, 491, 487, 503};

struct neuron {
    int value[channels];
    int frequency;
    int bias;
};

int size_for(int radius)
{
    const int size = radius / radius_unit;
    return size <= 1 ? 0 : size;
}

// The contest for one sample: every neuron gives up some frequency, the closest is held
// back, and the neuron closest after bias wins. The distances are worked out for all neurons
// first and searched after, which lets the compiler do the first loop several neurons at once.
int contest(neuron *net, int count, const int *x)
{
    int distance[max_neurons];
    int biased[max_neurons];
    for (int i = 0; i < count; i++) {
        neuron &n = net[i];
        distance[i] = std::abs(n.value[0] - x[0]) + std::abs(n.value[1] - x[1]) +
                      std::abs(n.value[2] - x[2]);
        biased[i] = distance[i] - (n.bias >> bias_shift);
        const int share = n.frequency >> frequency_shift;
        n.frequency -= share;
        n.bias += share * bias_per_frequency;
    }
    int closest = 0;
    int closest_distance = best_start;
    int winner = 0;
    int winner_distance = best_start;
    for (int i = 0; i < count; i++) {
        if (distance[i] < closest_distance) {
            closest_distance = distance[i];
            closest = i;
        }
        if (biased[i] < winner_distance) {
            winner_distance = biased[i];
            winner = i;
        }
    }
    net[closest].frequency += winner_frequency;
    net[closest].bias -= winner_bias;
    return winner;
}

void pull(neuron &n, const int *x, int weight, int divisor)
{
    for (int c = 0; c < channels; c++)
        n.value[c] -= (weight * (n.value[c] - x[c])) / divisor;
}

void pull_neighbours(neuron *net, int count, int winner, const int *x,
                     const learning_phase &phase, const int *weights)
{
    const int lo = winner - phase.size > -1 ? winner - phase.size : -1;
    const int hi = winner + phase.size < count ? winner + phase.size : count;
    for (int m = 1; winner + m < hi || winner - m > lo; m++) {
        if (winner + m < hi)
            pull(net[winner + m], x, weights[m], neighbour_divisor);
        if (winner - m > lo)
            pull(net[winner - m], x, weights[m], neighbour_divisor);
    }
}

void fill_weights(const learning_phase &phase, int *weights)
{
    for (int m = 0; m < phase.size; m++)
        weights[m] = neighbour_weight(phase, m);
}

}  // namespace

learning_phase first_phase(int colorcount)
{
    const int radius = (colorcount / 8) * radius_unit;
    return {rate_start, radius, size_for(radius)};
}

learning_phase next_phase(const learning_phase &phase)
{
    const int radius = phase.radius - phase.radius / decay_divisor;
    return {phase.rate - phase.rate / decay_divisor, radius, size_for(radius)};
}

int neighbour_weight(const learning_phase &phase, int distance)
{
    const int square = phase.size * phase.size;
    return phase.rate * (((square - distance * distance) * weight_scale) / square);
}

std::size_t sampling_step(std::size_t count)
{
    std::size_t step = 1;
    for (const int prime : sampling_primes) {
        const std::size_t p = static_cast<std::size_t>(prime);
        if (count > p && (4 * count) % p != 0)
            step = p;
    }
    return step;
}

std::size_t phase_length(std::size_t count)
{
    const std::size_t length = count / phases;
    return length < 1 ? 1 : length;
}

void learn_palette(const unsigned char *pixels, std::size_t count, unsigned char *palette,
                   int colorcount)
{
    neuron net[max_neurons];
    for (int i = 0; i < colorcount; i++) {
        for (int c = 0; c < channels; c++)
            net[i].value[c] = (i * network_range) / colorcount;
        net[i].frequency = frequency_start / colorcount;
        net[i].bias = 0;
    }
    const std::size_t step = sampling_step(count);
    const std::size_t length = phase_length(count);
    learning_phase phase = first_phase(colorcount);
    int weights[max_neurons / 8];
    fill_weights(phase, weights);

    std::size_t position = 0;
    for (std::size_t t = 1; t <= count; t++) {
        int x[channels];
        for (int c = 0; c < channels; c++)
            x[c] = pixels[4 * position + c] << network_shift;
        const int winner = contest(net, colorcount, x);
        pull(net[winner], x, phase.rate, rate_divisor);
        if (phase.size > 0)
            pull_neighbours(net, colorcount, winner, x, phase, weights);
        position += step;
        if (position >= count)
            position -= count;
        if (t % length == 0) {
            phase = next_phase(phase);
            fill_weights(phase, weights);
        }
    }
    for (int i = 0; i < colorcount; i++)
        for (int c = 0; c < channels; c++)
            palette[3 * i + c] = static_cast<unsigned char>(net[i].value[c] >> network_shift);
}
