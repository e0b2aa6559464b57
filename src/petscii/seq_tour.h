// Orders in which to visit places so that the whole way is short: for the changed cells of an
// animation frame, which the cursor visits one after another.
#pragma once

#include <vector>

struct tour_problem {
    int count = 0;          // places 0 ... count - 1
    std::vector<int> start; // [j]: price of going from the start to place j
    std::vector<int> cost;  // [i * count + j]: from place i to place j (not always j to i)
};

// The price of visiting the places in this order: the start's price of the first plus the
// costs between one place and the next.
long long tour_cost(const tour_problem &p, const std::vector<int> &order);

// An order of the places that makes tour_cost small. Exact for a few places; otherwise
// nearest first, then improved by reversing stretches (2-opt) and moving runs of up to three
// places (or-opt), both tried only towards each place's cheapest successors.
std::vector<int> short_tour(const tour_problem &p);
