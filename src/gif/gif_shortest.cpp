// The --shortest GIF export: the picture's own colours in a global table of just the colours
// drawn, and from the second frame on only the rectangle of the pixels that changed, drawn
// over the frame before. Each image is coded in every way tried here (transparency, order of
// rows, clearing of the dictionary) and the shortest kept. Every image is coded whole by one
// worker from the frame before it and its own frame, so the frames are coded side by side and
// the bytes do not depend on the number of workers; only the merging of unchanged frames into
// the image before them is done in order, as the images are written.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "gif/gif_fast.h"
#include "core/palettes.h"
#include "core/store.h"

namespace {

constexpr int min_code_size = 2;  // the least a GIF decoder accepts
// Browsers show an image of 0 or 1 hundredths for 10; delays merge only where none is that short.
constexpr int shortest_shown_delay = 2;
constexpr int max_delay = 0xffff;
constexpr int runs_per_worker = 4;
constexpr std::size_t delay_offset = 4;  // in an image's bytes: the control block's delay field

// The file's global table: the palette's colours that the frames draw, those that the most later
// frames change to first and then the most drawn, so that images of few colours need few bits a
// code. Colours of equal value share one entry.
struct colour_table {
    std::array<unsigned char, c64_colors> entry_of{};  // table entry of each colour index
    int colours = 0;                                    // entries that hold a colour
    int bits = 1;                                       // 2^bits entries in the file, at least 2
};

// Pixels drawn in each colour index, over every frame.
using colour_counts = std::array<unsigned long long, c64_colors>;

constexpr int colour_mask = 0x0f;  // colour bytes keep the index low

struct rectangle {
    int left, top, width, height;
};

// One worker's memory: the frame before and the frame to code, as table entries, the pixels of
// the image being coded in a row, and the image coded another way while the best way is kept.
struct delta_coder {
    std::vector<unsigned char> previous;
    std::vector<unsigned char> current;
    std::vector<unsigned char> area;
    std::vector<unsigned char> area_shown;  // 1 where the frame before shows the pixel already
    std::vector<unsigned char> trial;
    std::size_t width = 0;
    int previous_frame = -1;  // the frame `previous` holds, -1 for none
    int current_frame = -1;
    lzw_tables lzw;
};

// The image of one frame and whether it only repeats the frame before.
struct delta_image {
    coded_image image;
    bool unchanged = false;
};

int bits_for(int value)
{
    int bits = 1;
    while (value >> bits)
        bits++;
    return bits;
}

int code_size_for(int largest)
{
    return std::max(min_code_size, bits_for(largest));
}

colour_counts count_colours(const gif_extent &extent)
{
    colour_counts total{};
    for (int frame = 0; frame < extent.frames; frame++)
        count_frame_colours(extent, frame, total.data());
    return total;
}

// For each frame after the first, the colours its changes may draw, as bits of colour indices:
// the colour of every cell whose code or colour differs from the frame before, and the
// background. Read from the cells, so never fewer than the pixels that change draw.
std::vector<unsigned> colours_of_changes(const gif_extent &extent)
{
    const std::size_t width = static_cast<std::size_t>(inwidth);
    const std::size_t frame_cells = width * static_cast<std::size_t>(inheight);
    const unsigned background = 1u << (bgcolor & colour_mask);
    std::vector<unsigned> changes;
    for (int frame = 1; frame < extent.frames; frame++) {
        unsigned drawn = 0;
        for (int r = 0; r < extent.rows; r++) {
            const std::size_t line = (static_cast<std::size_t>(frame) * inheight + r) * width;
            for (std::size_t now = line; now < line + extent.columns; now++) {
                const std::size_t before = now - frame_cells;
                if (screen[now] != screen[before] || ((colors[now] ^ colors[before]) & colour_mask))
                    drawn |= background | 1u << (colors[now] & colour_mask);
            }
        }
        changes.push_back(drawn);
    }
    return changes;
}

// The colours the later frames' changes draw (bits of colour indices), each set with the number
// of frames that draw it.
using change_sets = std::map<unsigned, int>;

// The entries (as bits) of `colours` when colour order[k] is entry k.
unsigned entries_of(unsigned colours, const std::vector<int> &order)
{
    unsigned entries = 0;
    for (std::size_t k = 0; k < order.size(); k++)
        entries |= (colours >> order[k] & 1u) << k;
    return entries;
}

// The code size of an image whose changes draw `entries`, with the lowest other entry as its
// transparent index.
int code_size_of_changes(unsigned entries)
{
    const int see_through = __builtin_ctz(~entries);
    const int largest = entries == 0 ? 0 : 31 - __builtin_clz(entries);
    return code_size_for(std::max(see_through, largest));
}

long long code_sizes_of_changes(const change_sets &sets, const std::vector<int> &order)
{
    long long sum = 0;
    for (const auto &[colours, frames] : sets)
        sum += static_cast<long long>(frames) * code_size_of_changes(entries_of(colours, order));
    return sum;
}

// Reorders the colours so that the later images need as few bits a code as can be found: two
// places swapped while that lowers the sum of the images' code sizes. A bit less a code saves
// a few bytes an image, so the order of frame 0 (which draws every colour) does not matter.
void order_for_changes(std::vector<int> &order, const change_sets &sets)
{
    constexpr int rounds = 8;
    long long best = code_sizes_of_changes(sets, order);
    bool better = true;
    for (int round = 0; round < rounds && better; round++) {
        better = false;
        for (std::size_t a = 0; a < order.size(); a++)
            for (std::size_t b = a + 1; b < order.size(); b++) {
                std::swap(order[a], order[b]);
                const long long sum = code_sizes_of_changes(sets, order);
                if (sum < best) {
                    best = sum;
                    better = true;
                } else {
                    std::swap(order[a], order[b]);
                }
            }
    }
}

colour_table make_table(const gif_extent &extent, const colour_counts &counts,
                        const std::vector<unsigned> &changes, unsigned char *palette)
{
    // Colours of equal value pool their counts under the first index that has the value.
    std::array<int, c64_colors> same_as{};
    colour_counts pooled{};
    for (int i = 0; i < c64_colors; i++) {
        same_as[i] = i;
        for (int j = 0; j < i; j++)
            if (std::memcmp(extent.palette[i], extent.palette[j], 3) == 0) {
                same_as[i] = j;
                break;
            }
        pooled[same_as[i]] += counts[i];
    }
    std::vector<int> order;  // the drawn colours, most drawn first
    for (int i = 0; i < c64_colors; i++)
        if (pooled[i] > 0)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pooled[a] > pooled[b]; });
    change_sets sets;
    for (const unsigned drawn : changes) {
        unsigned colours = 0;
        for (int i = 0; i < c64_colors; i++)
            if (drawn >> i & 1 && pooled[same_as[i]] > 0)
                colours |= 1u << same_as[i];
        sets[colours]++;
    }
    order_for_changes(order, sets);

    colour_table table;
    for (const int i : order) {
        table.entry_of[i] = static_cast<unsigned char>(table.colours);
        std::memcpy(palette + 3 * table.colours, extent.palette[i], 3);
        table.colours++;
    }
    for (int i = 0; i < c64_colors; i++)
        table.entry_of[i] = table.entry_of[same_as[i]];
    while ((1 << table.bits) < table.colours)
        table.bits++;
    // A spare entry where a later frame's changes may draw every colour, so that its unchanged
    // pixels can still be see-through.
    for (const auto &set : sets)
        if (entries_of(set.first, order) == (1u << (1 << table.bits)) - 1) {
            table.bits++;
            break;
        }
    return table;
}

// Draws `frame` as table entries into `pixels`.
void draw_entries(const gif_extent &extent, const colour_table &table, int frame,
                  unsigned char *pixels)
{
    const std::size_t width = static_cast<std::size_t>(extent.width);
    for (int y = 0; y < extent.height; y++) {
        unsigned char *row = pixels + static_cast<std::size_t>(y) * width;
        draw_index_row(extent, frame, y, row);
        for (std::size_t x = 0; x < width; x++)
            row[x] = table.entry_of[row[x]];
    }
}

std::size_t pixels_in(const rectangle &area)
{
    return static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
}

// Makes coder.previous hold frame - 1 and coder.current frame, drawing only what it lacks.
void load_frames(delta_coder &coder, const gif_extent &extent, const colour_table &table,
                 int frame)
{
    if (coder.current_frame == frame - 1 && frame > 0) {
        std::swap(coder.previous, coder.current);
        std::swap(coder.previous_frame, coder.current_frame);
    } else if (frame > 0 && coder.previous_frame != frame - 1) {
        draw_entries(extent, table, frame - 1, coder.previous.data());
        coder.previous_frame = frame - 1;
    }
    if (coder.current_frame != frame) {
        draw_entries(extent, table, frame, coder.current.data());
        coder.current_frame = frame;
    }
}

// The smallest rectangle that holds every pixel of `current` that differs from `previous`;
// height 0 when none does.
rectangle changed_rectangle(const unsigned char *previous, const unsigned char *current,
                            int width, int height)
{
    const std::size_t w = static_cast<std::size_t>(width);
    auto row_differs = [&](int y) {
        return std::memcmp(previous + y * w, current + y * w, w) != 0;
    };
    int top = 0;
    while (top < height && !row_differs(top))
        top++;
    if (top == height)
        return {0, 0, 0, 0};
    int bottom = height - 1;
    while (!row_differs(bottom))
        bottom--;
    int left = width;
    int right = -1;
    for (int y = top; y <= bottom; y++) {
        const unsigned char *before = previous + y * w;
        const unsigned char *now = current + y * w;
        int x = 0;
        while (x < left && before[x] == now[x])
            x++;
        left = x;
        x = width - 1;
        while (x > right && before[x] == now[x])
            x--;
        right = x;
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

// How an image with a transparent index codes a run of pixels, in the order the image codes
// them, that the frame before already shows. A run of fewer than `gap` pixels between two
// changed ones is coded in the pixels' own entries, so that the string runs on through it; with
// `joins`, so is a run of one colour that a changed pixel of that colour borders, so that it
// lengthens that colour's run. Every other run is coded as the transparent index.
struct unchanged_rule {
    int gap;
    bool joins;
};
// Each image tries both: the first suits scattered changes, the second large areas of one
// colour that the changes cross.
constexpr unchanged_rule unchanged_rules[] = {{8, false}, {6, true}};

// One way of coding an image: its head, how the pixels the frame before already shows are
// coded when it has a transparent index, and when its dictionary is emptied.
struct image_way {
    gif_image_head head;
    unchanged_rule rule;
    clear_rule clearing;
};

// How a try at coding an image went.
struct coded_area {
    bool done;    // false: given up, being longer than the best so far
    bool filled;  // the dictionary was full at least once, so its clearing made a difference
};

// Codes the pixels of coder.area (those of the image the head places) the way `way` says into
// `out`. Gives up once `out` has grown past `limit` bytes.
coded_area code_area(delta_coder &coder, const image_way &way, std::vector<unsigned char> &out,
                     std::size_t limit)
{
    const gif_image_head &head = way.head;
    const unchanged_rule &rule = way.rule;
    const bool see_through_on = head.transparent >= 0;
    gif_put_head(out, head);
    code_stream stream = start_code_stream(out, head.code_size, way.clearing);
    const unsigned see_through = static_cast<unsigned>(head.transparent);
    const unsigned own_limit = stream.clear_code;  // entries at or above it cannot be coded
    const unsigned char *now = coder.area.data();
    const unsigned char *shown = coder.area_shown.data();
    const std::size_t count = coder.area.size();
    const auto run = [&](unsigned index, std::size_t from, std::size_t to) {
        code_run(stream, coder.lzw, index, static_cast<int>(to - from));
    };
    for (std::size_t i = 0; i < count;) {
        if (out.size() > limit) {
            reset_dictionary(coder.lzw);
            return {false, stream.filled};
        }
        const unsigned pixel = now[i];
        std::size_t end = i + 1;
        if (!see_through_on) {
            // A run of one colour in an image without a transparent index.
            while (end < count && now[end] == pixel)
                end++;
            run(pixel, i, end);
        } else if (!shown[i]) {
            code_index(stream, coder.lzw, pixel);
        } else {
            bool one_colour = true;
            while (end < count && shown[end]) {
                one_colour = one_colour && now[end] == pixel;
                end++;
            }
            const bool between = i > 0 && end < count;
            // A changed pixel of the run's colour is below own_limit, so the run can be coded.
            if (rule.joins && one_colour &&
                ((i > 0 && now[i - 1] == pixel) || (end < count && now[end] == pixel))) {
                run(pixel, i, end);
            } else if (between && end - i < static_cast<std::size_t>(rule.gap)) {
                for (std::size_t k = i; k < end; k++)
                    code_index(stream, coder.lzw, now[k] < own_limit ? now[k] : see_through);
            } else {
                run(see_through, i, end);
            }
        }
        i = end;
    }
    finish_stream(stream, coder.lzw, false);
    return {true, stream.filled};
}

// The passes in which an image's rows are coded: the first row and the step to the next.
struct row_pass {
    int first, step;
};
constexpr row_pass progressive_rows[] = {{0, 1}};
constexpr row_pass interlaced_rows[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Copies the pixels of `area` into coder.area in the order an image codes them, row by row
// (in the four passes of an interlaced image), so that a run of unchanged pixels may go on into
// the next row coded, and marks in coder.area_shown the ones `previous` (when not null)
// already shows.
void take_area(delta_coder &coder, const unsigned char *previous, const rectangle &area,
               bool interlaced)
{
    coder.area.resize(pixels_in(area));
    coder.area_shown.resize(pixels_in(area));
    const std::size_t width = static_cast<std::size_t>(area.width);
    unsigned char *to = coder.area.data();
    unsigned char *shown = coder.area_shown.data();
    const auto take_rows = [&](const auto &passes) {
        for (const row_pass &pass : passes)
            for (int y = pass.first; y < area.height; y += pass.step) {
                const std::size_t from = static_cast<std::size_t>(area.top + y) * coder.width +
                                         static_cast<std::size_t>(area.left);
                const unsigned char *now = coder.current.data() + from;
                std::memcpy(to, now, width);
                for (std::size_t x = 0; x < width; x++)
                    shown[x] = previous != nullptr && previous[from + x] == now[x];
                to += width;
                shown += width;
            }
    };
    if (interlaced)
        take_rows(interlaced_rows);
    else
        take_rows(progressive_rows);
}

// The largest entry in `area` of `pixels`, and the set of entries there that differ from
// `previous` (all of them without it), with the number of pixels that do not.
struct area_colours {
    int largest = 0;
    unsigned changed = 0;       // bit e: some changed pixel is entry e
    int largest_changed = 0;
    std::size_t unchanged = 0;
};

area_colours colours_in(const unsigned char *previous, const unsigned char *current, int width,
                        const rectangle &area)
{
    area_colours found;
    const std::size_t w = static_cast<std::size_t>(width);
    for (int y = area.top; y < area.top + area.height; y++)
        for (int x = area.left; x < area.left + area.width; x++) {
            const int pixel = current[y * w + x];
            found.largest = std::max(found.largest, pixel);
            if (previous != nullptr && previous[y * w + x] == pixel) {
                found.unchanged++;
            } else {
                found.changed |= 1u << pixel;
                found.largest_changed = std::max(found.largest_changed, pixel);
            }
        }
    return found;
}

void code_frame_delta(delta_coder &coder, const gif_extent &extent, const colour_table &table,
                      int frame, delta_image &result)
{
    std::vector<unsigned char> &out = result.image.bytes;
    out.clear();
    result.unchanged = false;
    load_frames(coder, extent, table, frame);
    const int delay = gif_frame_delay(frame);
    rectangle area{0, 0, extent.width, extent.height};
    const unsigned char *previous = frame > 0 ? coder.previous.data() : nullptr;
    if (previous != nullptr) {
        area = changed_rectangle(previous, coder.current.data(), extent.width, extent.height);
        result.unchanged = area.height == 0;
        if (result.unchanged) {
            // Shown only where the delay cannot join the image before: the top left pixel again.
            const int pixel = coder.current[0];
            take_area(coder, nullptr, {0, 0, 1, 1}, false);
            code_area(coder,
                      {{delay, 0, 0, 1, 1, gif_do_not_dispose, -1, code_size_for(pixel)},
                       unchanged_rules[0], clear_rule::when_full},
                      out, worst_output(1));
            return;
        }
    }
    const area_colours colours = colours_in(previous, coder.current.data(), extent.width, area);
    const gif_image_head whole{delay,       area.left,          area.top, area.width,
                               area.height, gif_do_not_dispose, -1, code_size_for(colours.largest)};
    // The lowest entry that no changed pixel needs stands for the unchanged ones.
    int see_through = 0;
    while (colours.changed >> see_through & 1)
        see_through++;
    gif_image_head over = whole;
    over.transparent = see_through;
    over.code_size = code_size_for(std::max(see_through, colours.largest_changed));
    const bool see_through_pays = colours.unchanged > 0 && see_through < 1 << table.bits;

    std::size_t limit = worst_output(pixels_in(area));
    image_way best{};
    bool best_filled = false;
    const auto try_way = [&](const image_way &way) {
        coder.trial.clear();
        const coded_area coded = code_area(coder, way, coder.trial, limit);
        if (coded.done && (out.empty() || coder.trial.size() < out.size())) {
            std::swap(coder.trial, out);
            limit = out.size();
            best = way;
            best_filled = coded.filled;
        }
    };
    take_area(coder, previous, area, false);
    if (see_through_pays)
        for (const unchanged_rule &rule : unchanged_rules)
            try_way({over, rule, clear_rule::when_fresh_is_shorter});
    try_way({whole, unchanged_rules[0], clear_rule::when_fresh_is_shorter});
    // The passes of an interlaced image bring the same glyph row of every text row together,
    // which now and then codes shorter; the best way so far is tried so.
    if (area.height > 1) {
        image_way interlaced = best;
        interlaced.head.interlaced = true;
        take_area(coder, previous, area, true);
        try_way(interlaced);
    }
    // The dictionary kept while it codes well is mostly shorter; emptied the moment it is full
    // it is now and then shorter still.
    if (best_filled) {
        image_way cleared = best;
        cleared.clearing = clear_rule::when_full;
        take_area(coder, previous, area, cleared.head.interlaced);
        try_way(cleared);
    }
}

int image_delay(const std::vector<unsigned char> &image)
{
    return image[delay_offset] | image[delay_offset + 1] << 8;
}

// Writes the images of a round in order. The image last written stays in `held` until the
// next is known: an unchanged frame's delay is added to it where every decoder shows the sum
// as long as the two delays together.
void write_round(GifWriter &writer, std::vector<delta_image> &images, int count,
                 std::vector<unsigned char> &held)
{
    for (int k = 0; k < count; k++) {
        std::vector<unsigned char> &image = images[k].image.bytes;
        if (images[k].unchanged && !held.empty()) {
            const int before = image_delay(held);
            const int added = image_delay(image);
            if (before >= shortest_shown_delay && added >= shortest_shown_delay &&
                before + added <= max_delay) {
                held[delay_offset] = static_cast<unsigned char>((before + added) & 0xff);
                held[delay_offset + 1] = static_cast<unsigned char>((before + added) >> 8);
                continue;
            }
        }
        gif_write(writer, held);
        std::swap(held, image);
    }
}

}  // namespace

int save_gif_shortest(const char *path, const gif_extent &extent, int threads)
{
    threads = std::max(threads, 1);
    GifWriter writer{};
    writer.width = static_cast<std::int16_t>(extent.width);
    writer.height = static_cast<std::int16_t>(extent.height);
    writer.loopcount = gif_loop_for_ever;
    const colour_table table =
        make_table(extent, count_colours(extent), colours_of_changes(extent), writer.palette);
    writer.colorcount = table.colours;
    writer.tablebits = table.bits - 1;
    if (!gif_open(writer, path))
        return result_cannot_open;
    std::vector<unsigned char> head;
    gif_put_table_and_loop(head, writer);
    gif_write(writer, head);

    const std::size_t pixels = static_cast<std::size_t>(extent.width) *
                               static_cast<std::size_t>(extent.height);
    const gif_rounds rounds = plan_rounds(pixels, threads, extent.frames);
    std::vector<delta_coder> coders(static_cast<std::size_t>(rounds.workers));
    for (delta_coder &coder : coders) {
        coder.width = static_cast<std::size_t>(extent.width);
        coder.previous.resize(pixels);
        coder.current.resize(pixels);
        coder.trial.reserve(worst_output(pixels));
        lzw_tables_init(coder.lzw);
    }
    std::vector<delta_image> images(static_cast<std::size_t>(rounds.batch));
    for (delta_image &image : images)
        image.image.bytes.reserve(worst_output(pixels));
    std::vector<unsigned char> held;
    held.reserve(worst_output(pixels));
    for (int first = 0; first < extent.frames; first += rounds.batch) {
        const int count = std::min(extent.frames - first, rounds.batch);
        // Workers take runs of frames, so that a frame is mostly drawn once: as the frame coded,
        // then as the frame before the next. Several runs a worker, so that one held up leaves
        // its share to the others.
        const int runs = std::min(count, rounds.workers * runs_per_worker);
        run_workers(rounds.workers, runs, [&](int worker, int run) {
            for (int k = count * run / runs; k < count * (run + 1) / runs; k++)
                code_frame_delta(coders[worker], extent, table, first + k, images[k]);
        });
        write_round(writer, images, count, held);
        writer.framesdone += count;
    }
    gif_write(writer, held);
    return gif_end(writer);
}
