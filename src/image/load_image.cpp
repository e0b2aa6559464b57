// --load-image: decodes the picture (each frame of an animated GIF in turn), recovers the text
// screen it shows or fits the best PETSCII screen to it, and only then fills the store, so a
// failed load leaves the store as it was.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/palettes.h"
#include "core/store.h"
#include "gif/gif.h"
#include "image/best_fit.h"
#include "image/decode.h"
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

void add_frame(loaded_frames &loaded, const picture &frame)
{
    if (loaded.frames == 0) {
        const recovered_screen screen = recover_screen(frame);
        loaded.exact = screen.is_screen;
        if (screen.is_screen) {
            loaded.layout = screen.layout;
            loaded.rows = screen.layout.rows;
            loaded.inexact += screen.inexact;
            add_cells(loaded, screen.codes, screen.colors);
            return;
        }
    }
    if (loaded.exact) {
        const recovered_screen screen = recover_with_layout(frame, loaded.layout);
        loaded.inexact += screen.inexact;
        add_cells(loaded, screen.codes, screen.colors);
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
        if (loaded.frames > 0 && static_cast<std::size_t>(loaded.frames) >= frames_that_fit(loaded.rows)) {
            warn_store_full(path, loaded.frames, "frame " + std::to_string(loaded.frames + 1),
                            "loaded");
            break;
        }
        const long long pixels = static_cast<long long>(frames.canvas.width) * frames.canvas.height;
        if (loaded.frames > 0 && (loaded.frames + 1) * pixels > max_animation_pixels) {
            warning(path, "warning: %d frames of %dx%d pixels read (at most 512 megapixels in all), "
                    "the rest not loaded\n", loaded.frames, frames.canvas.width, frames.canvas.height);
            break;
        }
        add_frame(loaded, frames.canvas);
    }
    gif_close(frames);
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
    if (error.empty())
        add_frame(loaded, still);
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

void report(const char *path, const loaded_frames &loaded)
{
    char frames[32] = "";
    if (loaded.frames > 1)
        std::snprintf(frames, sizeof frames, ", %d frames", loaded.frames);
    if (!loaded.exact) {
        progress(path, "loaded %dx%d screen%s (best fit%s, %s palette, error %.0f)\n",
                 screen_columns, loaded.rows, frames,
                 loaded.font.empty() ? "" : " in a font of its own", palettes[fitpaletteindex].name,
                 loaded.error);
        return;
    }
    const screen_layout &layout = loaded.layout;
    progress(path, "loaded %dx%d screen%s (exact, %s palette, scale %s%s)\n", screen_columns,
             loaded.rows, frames, palettes[layout.palette].name, scale_text(layout).c_str(),
             layout.border >= 0 ? ", border" : "");
    if (loaded.inexact > 0)
        warning(path, "warning: %d cells not exact, drawn as their best fit\n", loaded.inexact);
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
