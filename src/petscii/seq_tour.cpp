#include "petscii/seq_tour.h"

#include <algorithm>

namespace {

constexpr int exact_places = 10;     // up to this many, every order is weighed (Held-Karp)
constexpr int improving_passes = 4;  // rounds of local improvement at most
constexpr int moves_per_pass = 8;    // runs moved in one round at most (each move scans anew)
constexpr long long no_way = 1LL << 40;

// The price from tour place `from` (-1: the start) to place `to`.
long long price(const tour_problem &p, int from, int to)
{
    return from < 0 ? p.start(to) : p.cost(from, to);
}

// The cheapest order of all, over subsets of places: best[set][last].
std::vector<int> exact_tour(const tour_problem &p)
{
    const int n = p.count;
    std::vector<long long> matrix(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            matrix[static_cast<std::size_t>(i * n + j)] = i == j ? no_way : p.cost(i, j);
    const std::size_t sets = std::size_t{1} << n;
    std::vector<long long> best(sets * static_cast<std::size_t>(n), no_way);
    std::vector<signed char> before(best.size(), -1);
    const auto at = [n](std::size_t set, int last) { return set * static_cast<std::size_t>(n) + static_cast<std::size_t>(last); };
    for (int j = 0; j < n; j++)
        best[at(std::size_t{1} << j, j)] = p.start(j);
    for (std::size_t set = 1; set < sets; set++)
        for (int last = 0; last < n; last++) {
            const long long here = best[at(set, last)];
            if (here >= no_way)
                continue;
            for (int next = 0; next < n; next++) {
                if (set & (std::size_t{1} << next))
                    continue;
                const std::size_t grown = set | (std::size_t{1} << next);
                const long long total = here + matrix[static_cast<std::size_t>(last * n + next)];
                if (total < best[at(grown, next)]) {
                    best[at(grown, next)] = total;
                    before[at(grown, next)] = static_cast<signed char>(last);
                }
            }
        }
    int last = 0;
    for (int j = 1; j < n; j++)
        if (best[at(sets - 1, j)] < best[at(sets - 1, last)])
            last = j;
    std::vector<int> order;
    for (std::size_t set = sets - 1; last >= 0;) {
        order.push_back(last);
        const int previous = before[at(set, last)];
        set &= ~(std::size_t{1} << last);
        last = previous;
    }
    std::reverse(order.begin(), order.end());
    return order;
}

// The cheapest place not yet visited from tour place `here` (-1: the start).
int cheapest_left(const tour_problem &p, int here, const std::vector<bool> &visited)
{
    int pick = -1;
    long long pick_cost = no_way;
    for (int j = 0; j < p.count; j++) {
        if (visited[static_cast<std::size_t>(j)])
            continue;
        const long long c = price(p, here, j);
        if (pick < 0 || c < pick_cost) {
            pick = j;
            pick_cost = c;
        }
    }
    return pick;
}

// From each place to the cheapest near place not yet visited, or, when all of those are, to
// the cheapest of all left.
std::vector<int> nearest_first(const tour_problem &p)
{
    const int n = p.count;
    std::vector<bool> visited(static_cast<std::size_t>(n));
    std::vector<int> order;
    int here = -1;
    for (int k = 0; k < n; k++) {
        int pick = -1;
        for (int j : p.near[static_cast<std::size_t>(here < 0 ? n : here)])
            if (!visited[static_cast<std::size_t>(j)]) {
                pick = j;
                break;
            }
        if (pick < 0)
            pick = cheapest_left(p, here, visited);
        visited[static_cast<std::size_t>(pick)] = true;
        order.push_back(pick);
        here = pick;
    }
    return order;
}

// The tour with its running sums, forward and as if walked backwards, for O(1) moves.
struct tour_sums {
    std::vector<long long> forward;   // [k]: cost of the path up to place k
    std::vector<long long> backward;  // [k]: the same edges walked the other way
};

void sum_up(const tour_problem &p, const std::vector<int> &t, tour_sums &s)
{
    const std::size_t n = t.size();
    s.forward.assign(n, 0);
    s.backward.assign(n, 0);
    for (std::size_t k = 1; k < n; k++) {
        s.forward[k] = s.forward[k - 1] + p.cost(t[k - 1], t[k]);
        s.backward[k] = s.backward[k - 1] + p.cost(t[k], t[k - 1]);
    }
}

// Cost of arriving at place `to` from position k - 1 of the tour (or the start at k = 0).
long long arrive(const tour_problem &p, const std::vector<int> &t, int k, int to)
{
    return price(p, k == 0 ? -1 : t[static_cast<std::size_t>(k) - 1], to);
}

// Improving reversals of stretches t[i..j], one sweep; true when the tour changed.
bool improve_by_reversal(const tour_problem &p, std::vector<int> &t, std::vector<int> &position)
{
    tour_sums s;
    sum_up(p, t, s);
    bool changed = false;
    const int n = static_cast<int>(t.size());
    for (int i = 0; i < n; i++) {
        // The new arrival at i is t[j]: a near successor of the place before i.
        const std::vector<int> &candidates = p.near[static_cast<std::size_t>(i == 0 ? n : t[static_cast<std::size_t>(i) - 1])];
        for (int b : candidates) {
            const int j = position[static_cast<std::size_t>(b)];
            if (j <= i)
                continue;
            const long long inner_old = s.forward[static_cast<std::size_t>(j)] - s.forward[static_cast<std::size_t>(i)];
            const long long inner_new = s.backward[static_cast<std::size_t>(j)] - s.backward[static_cast<std::size_t>(i)];
            long long old_cost = arrive(p, t, i, t[static_cast<std::size_t>(i)]) + inner_old;
            long long new_cost = arrive(p, t, i, t[static_cast<std::size_t>(j)]) + inner_new;
            if (j + 1 < n) {
                old_cost += p.cost(t[static_cast<std::size_t>(j)], t[static_cast<std::size_t>(j) + 1]);
                new_cost += p.cost(t[static_cast<std::size_t>(i)], t[static_cast<std::size_t>(j) + 1]);
            }
            if (new_cost < old_cost) {
                std::reverse(t.begin() + i, t.begin() + j + 1);
                for (int k = i; k <= j; k++)
                    position[static_cast<std::size_t>(t[static_cast<std::size_t>(k)])] = k;
                sum_up(p, t, s);
                changed = true;
                break;
            }
        }
    }
    return changed;
}

// One improving move of a run of one to three places to just before a near successor of its
// last place; true when the tour changed.
bool improve_by_moving(const tour_problem &p, std::vector<int> &t, const std::vector<int> &position)
{
    const int n = static_cast<int>(t.size());
    const auto place = [&](int k) { return t[static_cast<std::size_t>(k)]; };
    // The cost of the link from tour index a to tour index b (a = -1: the start; b = n: none).
    const auto link = [&](int a, int b) -> long long {
        if (b >= n)
            return 0;
        return price(p, a < 0 ? -1 : place(a), place(b));
    };
    for (int length = 1; length <= 3; length++)
        for (int i = 0; i + length <= n; i++) {
            const int last = i + length - 1;
            const long long removed = link(i - 1, i) + link(last, last + 1) -
                                      (last + 1 < n ? link(i - 1, last + 1) : 0);
            for (int b : p.near[static_cast<std::size_t>(place(last))]) {
                const int k = position[static_cast<std::size_t>(b)] - 1;  // between k and k + 1
                if (k >= i - 1 && k <= last)
                    continue;
                const long long into = price(p, k < 0 ? -1 : place(k), place(i)) +
                                       p.cost(place(last), b) - link(k, k + 1);
                if (into < removed) {
                    const std::vector<int> run(t.begin() + i, t.begin() + last + 1);
                    t.erase(t.begin() + i, t.begin() + last + 1);
                    const int at = k < i ? k + 1 : k + 1 - length;
                    t.insert(t.begin() + at, run.begin(), run.end());
                    return true;
                }
            }
        }
    return false;
}

}  // namespace

std::vector<int> short_tour(const tour_problem &p)
{
    const int count = p.count;
    if (count <= 1)
        return std::vector<int>(static_cast<std::size_t>(count), 0);
    if (count <= exact_places)
        return exact_tour(p);
    std::vector<int> t = nearest_first(p);
    std::vector<int> position(static_cast<std::size_t>(count));
    const auto renumber = [&]() {
        for (int k = 0; k < count; k++)
            position[static_cast<std::size_t>(t[static_cast<std::size_t>(k)])] = k;
    };
    for (int pass = 0; pass < improving_passes; pass++) {
        bool changed = false;
        renumber();
        if (improve_by_reversal(p, t, position))
            changed = true;
        for (int moves = 0; moves < moves_per_pass && improve_by_moving(p, t, position); moves++) {
            changed = true;
            renumber();
        }
        if (!changed)
            break;
    }
    return t;
}
