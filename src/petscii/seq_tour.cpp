#include "petscii/seq_tour.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace {

constexpr int exact_places = 8;      // up to this many, every order is weighed (Held-Karp)
constexpr int near_places = 3;       // successors tried after a place: its cheapest ones
constexpr int longest_run = 3;       // or-opt moves runs of up to this many places
constexpr int moves_per_place = 8;   // improving moves at most, for each place
constexpr int no_way = 1 << 29;

std::size_t cell(int i, int j, int n)
{
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j);
}

// The cheapest order of all, over subsets of places: best[set][last].
std::vector<int> exact_tour(const tour_problem &p)
{
    const int n = p.count;
    const std::size_t sets = std::size_t{1} << n;
    std::vector<int> best(sets * static_cast<std::size_t>(n), no_way);
    std::vector<signed char> before(best.size(), -1);
    for (int j = 0; j < n; j++)
        best[cell(1 << j, j, n)] = p.start[static_cast<std::size_t>(j)];
    for (std::size_t set = 1; set < sets; set++)
        for (int last = 0; last < n; last++) {
            const int here = best[set * static_cast<std::size_t>(n) + static_cast<std::size_t>(last)];
            if (here >= no_way)
                continue;
            const int *from = &p.cost[cell(last, 0, n)];
            for (int next = 0; next < n; next++) {
                if (set & (std::size_t{1} << next))
                    continue;
                const std::size_t grown = (set | (std::size_t{1} << next)) * static_cast<std::size_t>(n) +
                                          static_cast<std::size_t>(next);
                const int total = here + from[next];
                if (total < best[grown]) {
                    best[grown] = total;
                    before[grown] = static_cast<signed char>(last);
                }
            }
        }
    const std::size_t all = (sets - 1) * static_cast<std::size_t>(n);
    int last = 0;
    for (int j = 1; j < n; j++)
        if (best[all + static_cast<std::size_t>(j)] < best[all + static_cast<std::size_t>(last)])
            last = j;
    std::vector<int> order;
    for (std::size_t set = sets - 1; last >= 0;) {
        order.push_back(last);
        const int previous = before[set * static_cast<std::size_t>(n) + static_cast<std::size_t>(last)];
        set &= ~(std::size_t{1} << last);
        last = previous;
    }
    std::reverse(order.begin(), order.end());
    return order;
}

// A tour being improved: the order, where each place stands in it, the running costs of its
// links forward and as if walked backwards (for reversals priced at once), and the places
// whose links have changed since they were last looked at (or-opt and 2-opt with
// "don't look" bits: a place whose neighbourhood is as it was is not looked at again).
struct tour {
    const tour_problem &p;
    int n;
    int near_count = 0;          // successors kept for each place
    std::vector<int> near;       // [i * near_count ...]: place i's cheapest successors, the
                                 // cheapest first; [n * near_count ...]: the start's
    std::vector<int> order;
    std::vector<int> position;   // [place]: its index in order
    std::vector<int> forward;    // [k]: cost of the path from order[0] to order[k]
    std::vector<int> backward;   // [k]: the same links walked the other way
    std::vector<int> waiting;    // places (n: the start) to look at, a ring, each once at most
    std::vector<char> queued;    // [place or n]: in `waiting`
    std::size_t first_waiting = 0;
    std::size_t waiting_count = 0;
};

int cost(const tour &w, int from, int to)
{
    return w.p.cost[cell(from, to, w.n)];
}

int at(const tour &w, int k)
{
    return w.order[static_cast<std::size_t>(k)];
}

// The price of arriving at `place` from tour index k (-1: the start).
int link(const tour &w, int k, int place)
{
    return k < 0 ? w.p.start[static_cast<std::size_t>(place)] : cost(w, at(w, k), place);
}

// The place at tour index k, the start (n) before the first.
int place_or_start(const tour &w, int k)
{
    return k < 0 ? w.n : at(w, k);
}

const int *near_of(const tour &w, int place)
{
    return &w.near[static_cast<std::size_t>(place) * static_cast<std::size_t>(w.near_count)];
}

void wait(tour &w, int place)
{
    if (w.queued[static_cast<std::size_t>(place)])
        return;
    w.queued[static_cast<std::size_t>(place)] = true;
    w.waiting[(w.first_waiting + w.waiting_count++) % w.waiting.size()] = place;
}

// Positions and running costs again from tour index `first` on.
void renumber(tour &w, int first)
{
    for (int k = first; k < w.n; k++) {
        const std::size_t u = static_cast<std::size_t>(k);
        w.position[static_cast<std::size_t>(w.order[u])] = k;
        if (k == 0) {
            w.forward[0] = w.backward[0] = 0;
            continue;
        }
        w.forward[u] = w.forward[u - 1] + cost(w, w.order[u - 1], w.order[u]);
        w.backward[u] = w.backward[u - 1] + cost(w, w.order[u], w.order[u - 1]);
    }
}

// Each place's cheapest successors (and the start's), ties in the order of the places. Each
// successor's price and number make one key, which passes down the row of the cheapest kept so
// far by min and max alone: no branch to guess wrong a place.
void find_near(tour &w)
{
    const int n = w.n;
    w.near_count = std::min(near_places, n - 1);
    w.near.assign(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(w.near_count), 0);
    constexpr long long none = std::numeric_limits<long long>::max();
    for (int i = 0; i <= n; i++) {
        const int *price = i == n ? w.p.start.data() : &w.p.cost[cell(i, 0, n)];
        std::array<long long, near_places> cheapest;
        cheapest.fill(none);
        for (int j = 0; j < n; j++) {
            long long key = j == i ? none : static_cast<long long>(price[j]) * (1LL << 32) + j;
            for (long long &kept : cheapest) {
                const long long lower = std::min(kept, key);
                key = std::max(kept, key);
                kept = lower;
            }
        }
        int *kept = &w.near[static_cast<std::size_t>(i) * static_cast<std::size_t>(w.near_count)];
        for (int k = 0; k < w.near_count; k++)
            kept[k] = static_cast<int>(cheapest[static_cast<std::size_t>(k)] & 0xffffffff);
    }
}

// From the start to the cheapest place, and from each place on to the cheapest not yet
// visited: the first of its near successors left, or else the cheapest of all left.
void nearest_first(tour &w)
{
    const int n = w.n;
    std::vector<char> visited(static_cast<std::size_t>(n));
    int here = n;
    for (int k = 0; k < n; k++) {
        int pick = -1;
        const int *near = near_of(w, here);
        for (int c = 0; c < w.near_count && pick < 0; c++)
            if (!visited[static_cast<std::size_t>(near[c])])
                pick = near[c];
        if (pick < 0) {
            const int *price = here == n ? w.p.start.data() : &w.p.cost[cell(here, 0, n)];
            for (int j = 0; j < n; j++)
                if (!visited[static_cast<std::size_t>(j)] && (pick < 0 || price[j] < price[pick]))
                    pick = j;
        }
        visited[static_cast<std::size_t>(pick)] = true;
        w.order[static_cast<std::size_t>(k)] = pick;
        here = pick;
    }
}

// A reversal of the stretch after place a (n: the start) up to a near successor b of a, so
// that b follows a; true when one made the tour cheaper.
bool reverse_after(tour &w, int a)
{
    const int n = w.n;
    const int i = a == n ? 0 : w.position[static_cast<std::size_t>(a)] + 1;
    const int *candidates = near_of(w, a);
    for (int c = 0; c < w.near_count && i < n; c++) {
        const int j = w.position[static_cast<std::size_t>(candidates[c])];
        if (j <= i)
            continue;
        const std::size_t ui = static_cast<std::size_t>(i);
        const std::size_t uj = static_cast<std::size_t>(j);
        int old_cost = link(w, i - 1, at(w, i)) + w.forward[uj] - w.forward[ui];
        int new_cost = link(w, i - 1, at(w, j)) + w.backward[uj] - w.backward[ui];
        if (j + 1 < n) {
            old_cost += cost(w, at(w, j), at(w, j + 1));
            new_cost += cost(w, at(w, i), at(w, j + 1));
        }
        if (new_cost >= old_cost)
            continue;
        for (int k : {i, j, j + 1})
            if (k < n)
                wait(w, at(w, k));
        wait(w, a);
        std::reverse(w.order.begin() + i, w.order.begin() + j + 1);
        renumber(w, i);
        return true;
    }
    return false;
}

// A move of a run of one to three places that ends with place a to just before a near
// successor of a; true when one made the tour cheaper.
bool move_run_ending(tour &w, int a)
{
    const int n = w.n;
    if (a == n)
        return false;
    const int last = w.position[static_cast<std::size_t>(a)];
    const int *candidates = near_of(w, a);
    for (int i = last; i >= 0 && i > last - longest_run; i--) {
        const int removed = link(w, i - 1, at(w, i)) +
                            (last + 1 < n ? cost(w, a, at(w, last + 1)) - link(w, i - 1, at(w, last + 1)) : 0);
        for (int c = 0; c < w.near_count; c++) {
            const int b = candidates[c];
            const int k = w.position[static_cast<std::size_t>(b)] - 1;  // between k and k + 1
            if (k >= i - 1 && k <= last)
                continue;
            const int into = link(w, k, at(w, i)) + cost(w, a, b) - link(w, k, b);
            if (into >= removed)
                continue;
            for (int place : {place_or_start(w, i - 1), at(w, i), a, place_or_start(w, k), b})
                wait(w, place);
            if (last + 1 < n)
                wait(w, at(w, last + 1));
            const auto begin = w.order.begin();
            if (k < i)
                std::rotate(begin + k + 1, begin + i, begin + last + 1);
            else
                std::rotate(begin + i, begin + last + 1, begin + k + 1);
            renumber(w, std::min(i, k + 1));
            return true;
        }
    }
    return false;
}

// Looks at the waiting places until none is left (or the moves allowed are made): for each,
// an improving reversal or run move, after which the places at the changed links wait again.
void improve(tour &w)
{
    w.waiting.assign(static_cast<std::size_t>(w.n) + 1, 0);
    w.queued.assign(static_cast<std::size_t>(w.n) + 1, false);
    wait(w, w.n);
    for (int k = 0; k < w.n; k++)
        wait(w, at(w, k));
    for (int moves = moves_per_place * w.n; w.waiting_count > 0 && moves > 0;) {
        const int a = w.waiting[w.first_waiting];
        w.first_waiting = (w.first_waiting + 1) % w.waiting.size();
        w.waiting_count--;
        w.queued[static_cast<std::size_t>(a)] = false;
        if (reverse_after(w, a) || move_run_ending(w, a))
            moves--;
    }
}

}  // namespace

long long tour_cost(const tour_problem &p, const std::vector<int> &order)
{
    if (order.empty())
        return 0;
    long long total = p.start[static_cast<std::size_t>(order[0])];
    for (std::size_t k = 1; k < order.size(); k++)
        total += p.cost[cell(order[k - 1], order[k], p.count)];
    return total;
}

std::vector<int> short_tour(const tour_problem &p)
{
    const int n = p.count;
    if (n <= 1)
        return std::vector<int>(static_cast<std::size_t>(n), 0);
    if (n <= exact_places)
        return exact_tour(p);
    tour w{p, n, 0, {}, {}, {}, {}, {}, {}, {}};
    w.order.resize(static_cast<std::size_t>(n));
    w.position.resize(static_cast<std::size_t>(n));
    w.forward.resize(static_cast<std::size_t>(n));
    w.backward.resize(static_cast<std::size_t>(n));
    find_near(w);
    nearest_first(w);
    renumber(w, 0);
    improve(w);
    return w.order;
}
