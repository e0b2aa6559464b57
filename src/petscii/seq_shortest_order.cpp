// The order in which the shortest SEQ encoder prints a frame's cells: a short tour over the
// cells (seq_tour.cpp), priced as the search will roughly pay between them.
#include "petscii/seq_shortest.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "petscii/seq_tour.h"

namespace shortest_seq {

namespace {

// The cells of a list as the tour prices them, one array for each property.
struct tour_cells {
    std::vector<int> position;
    std::vector<int> row;
    std::vector<int> column;
    std::vector<int> reverse;
    std::vector<int> colour;  // -2 where the cell is blank: any text colour prints it
    std::vector<int> up;      // 0 where cursor keys may pass the row above, else no_path
    std::vector<int> down;    // the same for the row below
};

tour_cells cells_of(const std::vector<target> &list)
{
    const std::size_t n = list.size();
    tour_cells c{std::vector<int>(n), std::vector<int>(n), std::vector<int>(n), std::vector<int>(n),
                 std::vector<int>(n), std::vector<int>(n), std::vector<int>(n)};
    for (std::size_t j = 0; j < n; j++) {
        const target &t = list[j];
        const int row = row_of(t.position);
        c.position[j] = t.position;
        c.row[j] = row;
        c.column[j] = column_of(t.position);
        c.reverse[j] = t.s >> 7;
        c.colour[j] = looks_blank(t.s) ? -2 : t.colour;
        c.up[j] = row > 0 ? 0 : no_path;
        c.down[j] = row < plan.lowest_row ? 0 : no_path;
    }
    return c;
}

// The ways by returns to the cells: returns to the start of the cell's row or of the one above
// or below, then cursor keys on rightwards, or from the start of the row below leftwards across
// the row end. Each return lands on the next line start, so the returns from a row to a line
// start below cost the line starts between them: counted here from the top of the screen, and
// the line starts down to the row returned from taken off in price_row. Which of the three rows
// the returns may land on depends on how far below the row returned from the cell is.
struct return_ways {
    std::vector<int> starts_to;    // [row]: line starts from the top row to this one
    std::vector<int> any;          // [j]: landing on the row above the cell's, its own or below
    std::vector<int> own_or_below; // landing on the cell's row or the one below
    std::vector<int> below;        // landing on the row below the cell's
};

return_ways ways_by_return(const tour_cells &c)
{
    const int rows = plan.lowest_row + 1;
    const std::size_t n = c.position.size();
    return_ways w{std::vector<int>(static_cast<std::size_t>(rows)), std::vector<int>(n), std::vector<int>(n),
                  std::vector<int>(n)};
    for (int r = 0, count = 0; r < rows; r++) {
        count += model.continues[static_cast<std::size_t>(r)] ? 0 : 1;
        w.starts_to[static_cast<std::size_t>(r)] = count;
    }
    for (std::size_t j = 0; j < n; j++) {
        const int row = c.row[j];
        const int column = c.column[j];
        // Landing on row `row + d`: the line starts to it, then the cursor keys.
        std::array<int, 3> landing{};
        for (int d = -1; d <= 1; d++) {
            const int at = row + d;
            int &cost = landing[static_cast<std::size_t>(d + 1)];
            cost = no_path;
            if (at < 0 || at >= rows || model.continues[static_cast<std::size_t>(at)])
                continue;
            cost = std::abs(d) + column;
            if (row < plan.lowest_row)
                cost = std::min(cost, std::abs(1 - d) + screen_columns - column);
            cost += w.starts_to[static_cast<std::size_t>(at)];
        }
        w.below[j] = landing[2];
        w.own_or_below[j] = std::min(landing[1], landing[2]);
        w.any[j] = std::min(landing[0], w.own_or_below[j]);
    }
    return w;
}

// Where the cursor leaves a cell (or the start) and the look it leaves behind, as the tour
// prices the way on from there.
struct tour_exit {
    int position;
    int reverse;
    int colour;   // unknown after a blank
    bool quote;   // quote mode is on after it
};

// What the search will roughly pay from an exit to each cell: the way across (cursor keys as
// move_cost counts them: to the row, or to the row above or below it and on across the row
// ends; or returns first), the reverse and colour codes of a change of look, and closing
// quote mode.
void price_row(const tour_exit &from, const return_ways &ways, const tour_cells &c, int *prices)
{
    const int r1 = row_of(from.position);
    const int c1 = column_of(from.position);
    const int returned_from = std::min(r1, plan.lowest_row);
    const int passed = ways.starts_to[static_cast<std::size_t>(returned_from)];
    const int *any = ways.any.data();
    const int *own_or_below = ways.own_or_below.data();
    const int *below = ways.below.data();
    const int *row = c.row.data();
    const int *column = c.column.data();
    const int *up = c.up.data();
    const int *down = c.down.data();
    const int *reverse = c.reverse.data();
    const int *colour = c.colour.data();
    const int *position = c.position.data();
    const int quote = from.quote ? closing_bytes : 0;
    // Held here: the stores to prices cannot make the compiler fetch them again.
    const int from_position = from.position;
    const int from_reverse = from.reverse;
    const int from_colour = from.colour;
    const int n = static_cast<int>(c.position.size());
    for (int j = 0; j < n; j++) {
        const int r2 = row[j];
        const int c2 = column[j];
        int way = std::abs(r2 - r1) + std::abs(c2 - c1);
        way = std::min(way, std::abs(r2 - 1 - r1) + screen_columns + c2 - c1 + up[j]);
        way = std::min(way, std::abs(r2 + 1 - r1) + screen_columns - c2 + c1 + down[j]);
        // The one of the three that the rows allow, picked without a branch (the others made
        // dearer than any way), so that many cells are priced at a time.
        const int rows_down = r2 - returned_from;
        const int by_return = std::min(std::min(below[j] + no_path * (rows_down != 0),
                                                own_or_below[j] + no_path * (rows_down != 1)),
                                       any[j] + no_path * (rows_down < 2));
        way = std::min(way, by_return - passed);
        const int look = (from_reverse != reverse[j] ? 1 : 0) +
                         (colour[j] >= 0 && colour[j] != from_colour ? 1 : 0);
        prices[j] = way + look + (from_position != position[j] ? quote : 0);
    }
}

constexpr long long sure_saving = 8;  // the tour priced this much below reading order is kept alone

// Whether cell b follows cell a on the screen, so that printing a leaves the cursor on b.
bool follows(const target &a, const target &b)
{
    return a.tail == no_tail && b.tail == no_tail && b.position == a.position + 1;
}

}  // namespace

std::vector<target> toured(const std::vector<target> &list, bool *sure)
{
    std::vector<std::size_t> run_start;  // index in the list of each run's first cell
    std::vector<target> firsts;
    for (std::size_t k = 0; k < list.size(); k++)
        if (k == 0 || !follows(list[k - 1], list[k])) {
            run_start.push_back(k);
            firsts.push_back(list[k]);
        }
    run_start.push_back(list.size());
    const int n = static_cast<int>(firsts.size());
    const tour_cells cells = cells_of(firsts);
    const return_ways ways = ways_by_return(cells);
    tour_problem p;
    p.count = n;
    p.start.resize(static_cast<std::size_t>(n));
    p.cost.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    price_row({0, model.reverse, model.text_colour, false}, ways, cells, p.start.data());
    for (int i = 0; i < n; i++) {
        const target &from = list[run_start[static_cast<std::size_t>(i) + 1] - 1];
        const tour_exit exit{position_after(from), from.s >> 7, looks_blank(from.s) ? unknown : from.colour,
                             from.tail == no_tail && is_quote(from.s)};
        int *prices = &p.cost[static_cast<std::size_t>(i) * static_cast<std::size_t>(n)];
        price_row(exit, ways, cells, prices);
        prices[i] = no_path;
    }
    const std::vector<int> tour = short_tour(p);
    std::vector<int> reading(tour.size());
    for (std::size_t k = 0; k < reading.size(); k++)
        reading[k] = static_cast<int>(k);
    // A tour that is reading order needs no second encoding either.
    *sure = tour == reading || tour_cost(p, tour) + sure_saving <= tour_cost(p, reading);
    std::vector<target> order;
    order.reserve(list.size());
    for (int k : tour) {
        const std::size_t run = static_cast<std::size_t>(k);
        order.insert(order.end(), list.begin() + static_cast<long>(run_start[run]),
                     list.begin() + static_cast<long>(run_start[run + 1]));
    }
    return order;
}

}  // namespace shortest_seq
