// The order in which --shortest visits a frame's changed cells: always every place once, the
// best order where it weighs them all, and never worse than reading order on a screen grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "petscii/seq_tour.h"

namespace {

// Costs from 0 to 49 with no geometry behind them: going from i to j may cost something quite
// different from going back, and a detour may be cheaper than the direct way.
tour_problem random_places(std::mt19937 &rng, int n)
{
    tour_problem places;
    places.count = n;
    for (int j = 0; j < n; j++)
        places.start.push_back(static_cast<int>(rng() % 50));
    for (int k = 0; k < n * n; k++)
        places.cost.push_back(static_cast<int>(rng() % 50));
    return places;
}

// Cursor-like prices between cells of a 40-column grid: rows and columns apart, one way dearer.
tour_problem grid_places(std::mt19937 &rng, int n, std::vector<int> *cells)
{
    std::vector<int> all(1000);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), rng);
    // The head of a shuffled list gives n different cells. Sorting them makes place numbers follow
    // reading order, which the reading-order test relies on.
    cells->assign(all.begin(), all.begin() + n);
    std::sort(cells->begin(), cells->end());
    // From cell 0 to cell 41 costs 1 + 1 = 2, and back costs 3.
    const auto apart = [](int a, int b) {
        return std::abs(a / 40 - b / 40) + std::abs(a % 40 - b % 40) + (b < a ? 1 : 0);
    };
    tour_problem places;
    places.count = n;
    for (int j = 0; j < n; j++)
        places.start.push_back(apart(0, (*cells)[static_cast<std::size_t>(j)]));
    // Entry i * n + j is the way from i to j. It starts one cell to the right of i, where printing
    // leaves the cursor, so the next cell in a row costs 0.
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            places.cost.push_back(apart((*cells)[static_cast<std::size_t>(i)] + 1, (*cells)[static_cast<std::size_t>(j)]));
    return places;
}

TEST(SeqTour, VisitsEveryPlaceOnce)
{
    std::mt19937 rng(29);
    for (int n : {0, 1, 2, 5, 10, 11, 40, 120}) {
        SCOPED_TRACE(n);
        std::vector<int> order = short_tour(random_places(rng, n));
        // Sorted, the order must be exactly 0 to n - 1, which shows up missing, repeated and
        // out-of-range places alike.
        std::sort(order.begin(), order.end());
        std::vector<int> every(static_cast<std::size_t>(n));
        std::iota(every.begin(), every.end(), 0);
        EXPECT_EQ(order, every);
    }
}

TEST(SeqTour, AFewPlacesInTheBestOrderOfAll)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; round++) {
        const int n = 2 + round % 7;
        const tour_problem p = random_places(rng, n);
        std::vector<int> order(static_cast<std::size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        long long best = tour_cost(p, order);
        // The order starts ascending, so the loop runs through all permutations, at most 8! =
        // 40,320. Costs are compared rather than orders, as several orders may be equally cheap.
        while (std::next_permutation(order.begin(), order.end()))
            best = std::min(best, tour_cost(p, order));
        EXPECT_EQ(tour_cost(p, short_tour(p)), best) << n << " places, round " << round;
    }
}

TEST(SeqTour, NoWorseThanReadingOrderOnTheScreen)
{
    std::mt19937 rng(11);
    for (int n : {12, 30, 60, 150}) {
        SCOPED_TRACE(n);
        std::vector<int> cells;
        const tour_problem p = grid_places(rng, n, &cells);
        std::vector<int> reading(static_cast<std::size_t>(n));
        std::iota(reading.begin(), reading.end(), 0);
        EXPECT_LE(tour_cost(p, short_tour(p)), tour_cost(p, reading));
    }
}

}  // namespace
