// Orders in which to visit places so that the whole way is short: for the changed cells of an
// animation frame, which the cursor visits one after another.
#pragma once

#include <functional>
#include <vector>

struct tour_problem {
    int count;                                   // places 0 ... count - 1
    std::function<long long(int)> start;         // price of going from the start to place j
    std::function<long long(int, int)> cost;     // from place i to place j (not always j to i)
    std::vector<std::vector<int>> near;          // [i]: places worth trying after place i, the
                                                 // cheapest first; [count]: after the start
};

// An order of the places that makes the start's price of the first plus the costs between one
// place and the next small. Exact for a few places; otherwise nearest first, then improved by
// reversing stretches (2-opt) and moving runs of up to three places (or-opt), both tried only
// towards near places.
std::vector<int> short_tour(const tour_problem &p);
