// The search of the shortest SEQ encoder: a dynamic programme over (reverse flag, text colour,
// quote mode) along a list of cells that chooses the codes before every cell and the cheapest
// way across every gap, then writes the bytes of the cheapest path.
#include "petscii/seq_shortest.h"

#include <array>
#include <cstdint>
#include <memory>

#include "petscii/seq_modes.h"

namespace shortest_seq {

namespace {

// How a cell is printed from a state with quote mode off: with its reverse and colour codes
// as ever (or quote mode on, where it is on); after a quote and a delete that open quote mode
// where they stand; into the space an insert opens.
enum print_kind : unsigned char { print_as_ever = 0, print_opening_quote_mode, print_inserted };

struct step {
    unsigned char from_state;
    unsigned char how;        // closing
    bool by_return;
    print_kind kind;
};

// The cheapest cost of each state that has one: bit s % 64 of live[s / 64] marks state s.
struct state_costs {
    std::array<int, states> cost;
    std::array<std::uint64_t, 2> live{};
};
static_assert(states <= 128);

bool has(const state_costs &c, int s)
{
    return (c.live[static_cast<std::size_t>(s / 64)] >> (s % 64)) & 1;
}

// Lowers the cost of state s to `value`; false when it already costs no more.
bool lower(state_costs &c, int s, int value)
{
    if (has(c, s) && c.cost[static_cast<std::size_t>(s)] <= value)
        return false;
    c.cost[static_cast<std::size_t>(s)] = value;
    c.live[static_cast<std::size_t>(s / 64)] |= std::uint64_t{1} << (s % 64);
    return true;
}

// Whether some state with a cost has quote mode on: closing it may move the cursor on.
bool in_quote_mode(const state_costs &c)
{
    // The states with quote mode on are the upper half, from attribute_states on.
    static_assert(attribute_states < 64 && states > 64);
    return (c.live[0] >> attribute_states) != 0 || c.live[1] != 0;
}

// Calls f(s) for every state with a cost, in order.
template <typename F>
void each_state(const state_costs &c, F f)
{
    for (std::size_t word = 0; word < c.live.size(); word++)
        for (std::uint64_t bits = c.live[word]; bits != 0; bits &= bits - 1)
            f(static_cast<int>(word * 64) + __builtin_ctzll(bits));
}

// The gaps to a cell from where the cell before left the cursor, and from the cell after that
// (where closing quote mode may leave it).
using gaps_to = std::array<gap, 2>;

gap gap_from(const gaps_to &gaps, int at, int from, int to)
{
    return from == at ? gaps[0] : from == at + 1 ? gaps[1] : gap_between(from, to);
}

struct search {
    // [j][state]: how the cheapest way to the state after cell j came; set where reached
    // (left unset elsewhere: a frame of many cells would spend its time clearing it).
    std::unique_ptr<std::array<step, states>[]> steps;
    std::size_t step_cells = 0;          // cells `steps` has room for
    std::vector<gaps_to> gaps;           // [j]: the gaps to cell j, kept for writing the bytes
    std::array<state_costs, 2> costs;    // [j % 2] before cell j, the other after it
};

// Kept from one frame to the next, so that each frame does not take fresh memory for it.
search search_space;

// Lowers the cost of the state after cell j, noting how it came.
void offer(search &run, std::size_t j, state_costs &next, int after, int total, const step &how)
{
    if (lower(next, after, total))
        run.steps[j][static_cast<std::size_t>(after)] = how;
}

// One transition: from state s, costing `so_far`, with the cursor at `at`, closed as `how`,
// across the gap to t.
void relax(search &run, std::size_t j, int s, int so_far, closing_at where, closing how, const target &t,
           const mode_ways &modes, state_costs &next)
{
    const int at = where.at;
    int open = s;
    int from = at;
    const int close = how == stay_open ? 0 : close_quote(s, where, t.position, how, &open, &from);
    if (close >= no_path)
        return;
    const gap g = gap_from(run.gaps[j], at, from, t.position);
    const unsigned char state = static_cast<unsigned char>(s);
    const unsigned char closing_used = static_cast<unsigned char>(how);
    for (int way = 0; way < 2; way++) {
        int path = way == 0 ? g.move.cost : g.by_return;
        const int entry = way == 0 ? open : state_of(0, colour_of(open));
        const step came = {state, closing_used, way == 1, print_as_ever};
        if (quote_of(entry)) {
            // Quote mode still on: the cells up to t printed as they show, or a return.
            if (quote_code(entry, t) < 0)
                continue;
            if (way == 0)
                path = quoted_gap_cost(entry, from, t.position);
            if (path < no_path)
                offer(run, j, next, is_quote(t.s) ? closed(entry) : entry, so_far + close + path + 1, came);
            continue;
        }
        if (path >= no_path)
            continue;
        const int before = so_far + close + path;
        int after = 0;
        const int cost = print_cost(entry, t, &after);
        if (cost < no_path)
            offer(run, j, next, after, before + cost, came);
        const int recolour = colour_of(entry) != t.colour ? 1 : 0;
        // Quote mode opened with reverse off, where it prints both the cells not reversed and the
        // reversed glyphs; with reverse on it prints nothing that reverse on alone does not.
        if (modes.opens_quote_mode)
            offer(run, j, next, state_of(0, t.colour, 1),
                  before + (reverse_of(entry) != 0 ? 1 : 0) + recolour + opening_bytes + 1,
                  {state, closing_used, way == 1, print_opening_quote_mode});
        if (modes.inserts)
            offer(run, j, next, state_of(reverse_of(entry), t.colour), before + recolour + inserting_bytes,
                  {state, closing_used, way == 1, print_inserted});
    }
}

// Bytes to end the frame (or, `last` false, a part of it) from a state: quote mode closed,
// and a tall picture's cursor taken down to its last row. Sets *how to the closing used.
int ending_cost(int state, int at, bool last, closing *how)
{
    int best = no_path;
    const closing_at where = closing_place(at, quote_of(state));
    for (int h = 0; h < closing_kinds; h++) {
        int after = 0;
        int from = at;
        const int close = close_quote(state, where, -1, static_cast<closing>(h), &after, &from);
        if (close >= no_path || quote_of(after))
            continue;
        const int down = plan.tall && last ? plan.lowest_row - row_of(from) : 0;
        if (close + down < best) {
            best = close + down;
            *how = static_cast<closing>(h);
        }
    }
    return best;
}

}  // namespace

bool encode_list(const std::vector<target> &list, std::vector<unsigned char> &out, int *cursor,
                 bool last)
{
    // Forward pass: the cheapest cost of every state after each cell, with the gap paths
    // computed on the logical lines as the cells before have left them.
    screen_model before = model;
    search &run = search_space;
    if (run.step_cells < list.size()) {
        run.steps.reset(new std::array<step, states>[list.size()]);
        run.step_cells = list.size();
    }
    if (run.gaps.size() < list.size())
        run.gaps.resize(list.size());
    run.costs[0].live = {};
    lower(run.costs[0], state_of(model.reverse, model.text_colour), 0);
    int at = *cursor;
    for (std::size_t j = 0; j < list.size(); j++) {
        const target &t = list[j];
        const state_costs &now = run.costs[j % 2];
        state_costs &next = run.costs[(j + 1) % 2];
        next.live = {};
        // With quote mode on a return may be the only way on.
        const bool quoted = in_quote_mode(now);
        // Only a closing of quote mode leaves the cursor one cell on.
        run.gaps[j][0] = gap_between(at, t.position, quoted);
        if (quoted)
            run.gaps[j][1] = gap_between(at + 1, t.position);
        const mode_ways modes = mode_ways_at(t);
        const closing_at where = closing_place(at, quoted);
        each_state(now, [&](int s) {
            // A return between cells is a way across the gap, not a closing.
            const int closings = quote_of(s) ? quote_return : 1;
            for (int how = 0; how < closings; how++)
                relax(run, j, s, now.cost[static_cast<std::size_t>(s)], where, static_cast<closing>(how), t,
                      modes, next);
        });
        show_printed(t);
        at = position_after(t);
    }

    int best = -1;
    int best_cost = no_path;
    closing best_how = stay_open;
    const state_costs &final_costs = run.costs[list.size() % 2];
    each_state(final_costs, [&](int s) {
        closing how = stay_open;
        const int total = final_costs.cost[static_cast<std::size_t>(s)] + ending_cost(s, at, last, &how);
        if (total < best_cost) {
            best_cost = total;
            best = s;
            best_how = how;
        }
    });
    if (best < 0) {
        model = std::move(before);
        return false;
    }
    std::vector<step> chosen(list.size());
    std::vector<int> chosen_after(list.size());
    for (std::size_t j = list.size(); j-- > 0;) {
        chosen[j] = run.steps[j][static_cast<std::size_t>(best)];
        chosen_after[j] = best;
        best = chosen[j].from_state;
    }

    // Backward pass done: write the bytes along the chosen states. Only the closings of quote
    // mode ask the model, as the cells before leave it: it is brought up to there from the model
    // as it was where one comes, and is the forward pass's at the end.
    int state = state_of(before.reverse, before.text_colour);
    screen_model searched = std::move(model);
    model = std::move(before);
    std::size_t shown = 0;  // cells of the list the model shows printed
    const auto show_up_to = [&](std::size_t end) {
        for (; shown < end; shown++)
            show_printed(list[shown]);
    };
    at = *cursor;
    for (std::size_t j = 0; j < list.size(); j++) {
        const target &t = list[j];
        const closing how = static_cast<closing>(chosen[j].how);
        int from = at;
        if (how != stay_open) {
            show_up_to(j);
            close_quote(state, closing_place(at), t.position, how, &state, &from, &out);
        }
        const gap g = gap_from(run.gaps[j], at, from, t.position);
        if (chosen[j].by_return) {
            out.insert(out.end(), static_cast<std::size_t>(g.returns), petscii_return);
            put_move(out, g.after_returns, t.position, g.on);
            state = state_of(0, colour_of(state));
        } else if (quote_of(state)) {
            put_quoted_gap(out, state, from, t.position);
        } else {
            put_move(out, from, t.position, g.move);
        }
        const int after = chosen_after[j];
        if (quote_of(state)) {
            out.push_back(static_cast<unsigned char>(quote_code(state, t)));
            if (is_quote(t.s))
                state = closed(state);
        } else if (chosen[j].kind == print_opening_quote_mode) {
            put_look(out, state, reverse_of(after), t.colour);
            out.insert(out.end(), {petscii_quote, petscii_delete});
            out.push_back(static_cast<unsigned char>(quote_code(after, t)));
            state = after;
        } else if (chosen[j].kind == print_inserted) {
            put_look(out, state, reverse_of(state), t.colour);
            out.push_back(petscii_insert);
            out.push_back(static_cast<unsigned char>(inserted_code(t.s)));
            state = after;
        } else if (t.tail != no_tail) {
            put_tail(out, &state, t);
        } else {
            put_attributes(out, &state, t);
            put_code(out, t.s);
            if (is_quote(t.s))
                state += attribute_states;
        }
        at = position_after(t);
    }
    int from = at;
    if (best_how != stay_open) {
        show_up_to(list.size());
        close_quote(state, closing_place(at), -1, best_how, &state, &from, &out);
    }
    model = std::move(searched);
    if (plan.tall && last) {
        out.insert(out.end(), static_cast<std::size_t>(plan.lowest_row - row_of(from)),
                   petscii_cursor_down);
    }
    *cursor = from;
    model.reverse = reverse_of(state);
    model.text_colour = colour_of(state);
    return true;
}

}  // namespace shortest_seq
