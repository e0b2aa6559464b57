// --load-image: decodes the picture (each frame of an animated GIF in turn), recovers the text
// screen it shows or fits the best PETSCII screen to it, and only then fills the store, so a
// failed load leaves the store as it was.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/font.h"
#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/palettes.h"
#include "core/store.h"
#include "gif/gif.h"
#include "image/best_fit.h"
#include "image/decode.h"
#include "image/fit_workers.h"
#include "image/image.h"
#include "image/screen_match.h"

namespace {

enum class file_kind { png, gif, jpeg, unknown };

file_kind sniff(std::FILE *file)
{
    unsigned char head[4] = {0, 0, 0, 0};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    if (got == 4 && head[0] == 0x89 && std::memcmp(head + 1, "PNG", 3) == 0)
        return file_kind::png;
    if (got == 4 && std::memcmp(head, "GIF8", 4) == 0)
        return file_kind::gif;
    if (got >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff)
        return file_kind::jpeg;
    return file_kind::unknown;
}

// The frames read so far, before they go into the store.
struct loaded_frames {
    bool exact = false;           // recovered screens (else best fits), decided by frame 0
    screen_layout layout;         // of frame 0; its charset and background are the store's
    int rows = 0;
    int frames = 0;
    int inexact = 0;              // cells of all frames not shown exactly
    recovered_screen found;       // of a frame 0 that looks like a screen but is none
    recovered_screen first;       // frame 0 recovered
    recovered_screen last;        // the last frame recovered: the next frames start from its cells
    std::vector<frame_run> runs;  // one a core: the fitter of the frames it read last
    bool font_read = false;       // frame 0 was read without its font: the font in force is
                                  // that one while the frames load, the one before it kept here
    std::array<unsigned char, font_bytes> font_before{};
    int fontsize_before = 0;
    std::vector<picture> waiting; // later frames of a recovered animation not yet recovered
    double error = 0;             // best fit error, summed over the frames
    std::vector<unsigned char> codes, colors;
    std::vector<unsigned char> font;  // --fit font: the font made for frame 0, for all frames
};

void add_cells(loaded_frames &loaded, const std::vector<unsigned char> &codes,
               const std::vector<unsigned char> &colors)
{
    loaded.codes.insert(loaded.codes.end(), codes.begin(), codes.end());
    loaded.colors.insert(loaded.colors.end(), colors.begin(), colors.end());
    loaded.frames++;
}

void add_recovered(loaded_frames &loaded, const recovered_screen &screen)
{
    loaded.inexact += screen.inexact;
    add_cells(loaded, screen.codes, screen.colors);
}

// The later frames of a recovered animation waiting, recovered side by side on every core
// (the decoding stays in order) with the first frame's layout: in runs of consecutive frames,
// each run on one core's fitter, which goes on from the frame that core read last (an
// animation changes some cells a frame); a core's first run starts from the last frame
// recovered before it.
void recover_waiting(loaded_frames &loaded)
{
    const int count = static_cast<int>(loaded.waiting.size());
    std::vector<recovered_screen> screens(loaded.waiting.size());
    if (loaded.runs.empty())
        loaded.runs = std::vector<frame_run>(static_cast<std::size_t>(gif_cores()));
    const int runs = std::min(static_cast<int>(loaded.runs.size()), count);
    share_out(runs, runs, [&](int run) {
        for (int i = count * run / runs; i < count * (run + 1) / runs; i++) {
            const std::size_t at = static_cast<std::size_t>(i);
            const recovered_screen *before = i == count * run / runs ? &loaded.last : &screens[at - 1];
            screens[at] = recover_with_layout(loaded.waiting[at], loaded.layout, before,
                                              &loaded.runs[static_cast<std::size_t>(run)]);
        }
    });
    for (const recovered_screen &screen : screens)
        add_recovered(loaded, screen);
    if (!screens.empty())
        loaded.last = screens.back();
    loaded.waiting.clear();
}

// Frames read, recovered or waiting.
int frames_read(const loaded_frames &loaded)
{
    return loaded.frames + static_cast<int>(loaded.waiting.size());
}

// Frames held waiting at most: enough to keep every core busy, in 128 MiB of pictures.
std::size_t most_waiting(const picture &frame)
{
    const std::size_t bytes = std::max<std::size_t>(1, frame.rgb.size());
    return std::max<std::size_t>(1, std::min<std::size_t>(8 * static_cast<std::size_t>(gif_cores()), (128u << 20) / bytes));
}

void add_frame(loaded_frames &loaded, const picture &frame, jpeg_source *jpeg = nullptr)
{
    if (frames_read(loaded) == 0) {
        recovered_screen screen = recover_screen(frame, jpeg);
        loaded.exact = screen.is_screen;
        if (screen.is_screen) {
            loaded.layout = screen.layout;
            loaded.rows = screen.layout.rows;
            add_recovered(loaded, screen);
            if (!screen.font.empty()) {  // later frames are read in it too
                loaded.font_read = true;
                loaded.font_before = font;
                loaded.fontsize_before = fontsize;
                font_use(screen.font.data(), screen.font.size());
            }
            loaded.last = screen;
            loaded.first = std::move(screen);
            return;
        }
        if (screen.found)
            loaded.found = std::move(screen);
    } else if (loaded.exact) {
        loaded.waiting.push_back(frame);
        if (loaded.waiting.size() >= most_waiting(frame))
            recover_waiting(loaded);
        return;
    }
    fit_request request{fit_methods[fitmethodindex].method, palettes[fitpaletteindex].rgb};
    request.background = heldbackground;
    request.crop = fitcrop;
    if (loaded.frames > 0) {  // the store has one set, background and font for all frames
        request.charset = loaded.layout.charset;
        request.background = loaded.layout.background;
        if (!loaded.font.empty())
            request.fixed_font = loaded.font.data();
    }
    const fitted_screen fit = best_fit(frame, request, gif_cores());
    if (loaded.frames == 0) {
        loaded.rows = fit.rows;
        loaded.layout.charset = fit.charset;
        loaded.layout.background = fit.background;
        loaded.font = fit.font;
    }
    loaded.error += fit.error;
    add_cells(loaded, fit.codes, fit.colors);
}

// Frames of `rows` rows that the store holds.
std::size_t frames_that_fit(int rows)
{
    return rows > 0 ? std::min(store_bytes / (static_cast<std::size_t>(rows) * screen_columns),
                               static_cast<std::size_t>(store_frames))
                    : 0;
}

// The frames of one animation are read and matched up to this many pixels in all: a small
// file can hold thousands of one-pixel frames over a canvas of 64 megapixels, each of which
// is a whole picture to match.
constexpr long long max_animation_pixels = 512LL * 1000 * 1000;

// Reads every frame of a GIF; "" or the error text.
std::string load_gif_frames(const char *path, std::FILE *file, loaded_frames &loaded)
{
    gif_frames frames;
    std::string error = gif_open(file, frames);
    while (error.empty()) {
        const int got = gif_next_frame(frames, error);
        if (got <= 0)
            break;
        const int read = frames_read(loaded);
        if (read > 0 && static_cast<std::size_t>(read) >= frames_that_fit(loaded.rows)) {
            warn_store_full(path, read, "frame " + std::to_string(read + 1), "loaded");
            break;
        }
        const long long pixels = static_cast<long long>(frames.canvas.width) * frames.canvas.height;
        if (read > 0 && (read + 1) * pixels > max_animation_pixels) {
            warning(path, "warning: %d frames of %dx%d pixels read (at most 512 megapixels in all), "
                    "the rest not loaded\n", read, frames.canvas.width, frames.canvas.height);
            break;
        }
        add_frame(loaded, frames.canvas);
    }
    gif_close(frames);
    if (error.empty())
        recover_waiting(loaded);
    if (error.empty() && loaded.frames == 0)
        error = "gif picture has no frames";
    return error;
}

std::string load_frames(const char *path, std::FILE *file, loaded_frames &loaded)
{
    const file_kind kind = sniff(file);
    if (kind == file_kind::unknown)
        return "not a png, gif or jpeg picture";
    if (kind == file_kind::gif)
        return load_gif_frames(path, file, loaded);
    picture still;
    const std::string error = kind == file_kind::png ? decode_png(file, still) : decode_jpeg(file, still);
    jpeg_source jpeg;  // a JPEG's coefficients, read if the picture looks like a screen
    jpeg.file = file;
    if (error.empty())
        add_frame(loaded, still, kind == file_kind::jpeg ? &jpeg : nullptr);
    return error;
}

// A pipe is read into memory, up to this much, so that the decoders may look at its head twice.
constexpr std::size_t max_piped_picture_bytes = 256u << 20;

// `file` as a stream that can be rewound: itself when it can seek, else a stream over its whole
// content, which `held` keeps. Null with `error` set when the content is too large or unreadable.
std::FILE *rewindable(std::FILE *file, input_content &held, std::string &error)
{
    if (std::fseek(file, 0, SEEK_CUR) == 0)
        return file;
    const bool read = input_read_rest(file, held, max_piped_picture_bytes);
    std::fclose(file);
    if (!read)
        error = "cannot read the picture";
    else if (held.over_limit)
        error = "a piped picture larger than 256 MiB";
    if (!error.empty())
        return nullptr;
    static unsigned char nothing[1];  // fmemopen wants a buffer even for no bytes
    std::FILE *memory = fmemopen(held.size == 0 ? nothing : held.bytes.data(), held.size, "rb");
    if (memory == nullptr)
        error = "cannot read the picture";
    return memory;
}

// The scale a load names: whole, or the factor of a resized picture to two decimals ("1.25",
// "3.7").
std::string scale_text(const screen_layout &layout)
{
    if (layout.resample < 0)
        return std::to_string(layout.scale);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", layout.factor);
    std::string shown = text;
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.')
        shown.pop_back();
    return shown;
}

// What was found of a screen: "vice palette, scale 1.25, border".
std::string layout_text(const screen_layout &layout)
{
    return std::string(palettes[layout.palette].name) + " palette, scale " + scale_text(layout) +
           (layout.border >= 0 ? ", border" : "");
}

void report(const char *path, const loaded_frames &loaded)
{
    char frames[32] = "";
    if (loaded.frames > 1)
        std::snprintf(frames, sizeof frames, ", %d frames", loaded.frames);
    if (!loaded.exact) {
        if (loaded.found.found)
            warning(path, "warning: looks like a screenshot (%s), but too few of its cells fit: best fit instead\n",
                    layout_text(loaded.found.layout).c_str());
        progress(path, "loaded %dx%d screen%s (best fit%s, %s palette, error %.0f)\n",
                 screen_columns, loaded.rows, frames,
                 loaded.font.empty() ? "" : " in a font of its own", palettes[fitpaletteindex].name,
                 loaded.error);
        return;
    }
    // a picture read without its font says what the font holds
    char custom[64] = "";
    if (loaded.font_read)
        std::snprintf(custom, sizeof custom, "custom font, %d glyph%s not in the ROM set, ", loaded.first.new_glyphs,
                      loaded.first.new_glyphs == 1 ? "" : "s");
    if (loaded.inexact == 0) {
        progress(path, "loaded %dx%d screen%s (exact, %s%s)\n", screen_columns, loaded.rows, frames, custom,
                 layout_text(loaded.layout).c_str());
        return;
    }
    const long long cells = static_cast<long long>(loaded.frames) * loaded.rows * screen_columns;
    progress(path, "loaded %dx%d screen%s (%lld cells exact, %d uncertain, %s%s)\n", screen_columns, loaded.rows,
             frames, cells - loaded.inexact, loaded.inexact, custom, layout_text(loaded.layout).c_str());
    warning(path, "warning: %d cells uncertain, drawn as their best fit\n", loaded.inexact);
}

}  // namespace

int load_image(const char *path)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    input_content held;
    std::string error;
    file = rewindable(file, held, error);
    loaded_frames loaded;
    if (file != nullptr) {
        error = load_frames(path, file, loaded);
        std::fclose(file);
    }
    if (error.empty() && (loaded.rows < 1 || frames_that_fit(loaded.rows) == 0))
        error = "a picture of " + std::to_string(loaded.rows) + " rows does not fit the store";
    if (!error.empty()) {
        if (loaded.font_read)  // the font read with the picture goes with it
            font = loaded.font_before, fontsize = loaded.fontsize_before;
        warning(path, "error: %s\n", error.c_str());
        return result_reported;
    }
    std::memcpy(screen, loaded.codes.data(), loaded.codes.size());
    std::memcpy(colors, loaded.colors.data(), loaded.colors.size());
    inwidth = screen_columns;
    inheight = loaded.rows;
    inchar = loaded.layout.charset;
    bgcolor = loaded.layout.background;
    if (loaded.exact && loaded.layout.border >= 0)
        bordercolor = loaded.layout.border;
    if (!loaded.font.empty())
        font_use(loaded.font.data(), loaded.font.size());
    store_loaded(loaded.frames);
    report(path, loaded);
    return result_ok;
}
