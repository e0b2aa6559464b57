// --save-gif: the picture's extent, then the export that writes it: the shortest, the one on
// every core, or the reference stages one frame after another.
#include <vector>

#include "core/delays.h"
#include "core/store.h"
#include "gif/gif.h"

namespace {

constexpr int pixel_bytes = 4;  // red, green, blue, 0
constexpr int palette_colors = 32;

}  // namespace

int save_gif_threads(const char *path, int threads)
{
    const gif_extent extent = gif_export_extent(path);
    if (!picture_drawable(path, extent))
        return result_reported;
    warn_delays_held(path, gif_delays, true, extent.frames > 1);
    if (shortest)
        return save_gif_shortest(path, extent, threads);
    GifWriter writer = gif_start(path, extent.width, extent.height, gif_loop_for_ever, palette_colors);
    if (writer.file.stream == nullptr)
        return result_cannot_open;
    if (threads > 0) {
        gif_frames_parallel(writer, extent, threads);
        return gif_end(writer);
    }
    learn_picture_palette(writer, extent);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(extent.width) *
                                      static_cast<std::size_t>(extent.height) * pixel_bytes);
    for (int f = 0; f < extent.frames; f++) {
        draw_frame(extent, f, pixels.data());
        gif_frame(writer, pixels.data(), static_cast<std::int16_t>(gif_frame_delay(f)));
    }
    return gif_end(writer);
}

int save_gif(const char *path)
{
    return save_gif_threads(path, gif_cores());
}
