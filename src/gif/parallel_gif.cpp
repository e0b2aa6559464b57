// The export on every core. Once the palette is learnt from frame 0, the frames no longer
// depend on each other: each round hands a batch of frames to the workers, every frame coded
// into its own output buffer by one worker with its own work memory, and after the workers
// have been joined the buffers are written in frame order. Nothing is shared while the
// workers run but what they only read (the store, the run state, the writer and the map) and
// the counter that hands out the frames.
#include <algorithm>
#include <vector>

#include "gif/gif_fast.h"

void gif_frames_parallel(GifWriter &writer, const gif_extent &extent, int threads)
{
    const std::size_t pixels = static_cast<std::size_t>(writer.width) *
                               static_cast<std::size_t>(writer.height);
    learn_picture_palette(writer, extent);
    nearest_map map;
    build_nearest_map(map, writer.palette, writer.colorcount);
    std::vector<unsigned char> head;
    gif_put_table_and_loop(head, writer);
    gif_write(writer, head);

    const gif_rounds rounds = plan_rounds(pixels, threads, extent.frames);
    std::vector<frame_coder> coders(static_cast<std::size_t>(rounds.workers));
    for (frame_coder &coder : coders)
        frame_coder_init(coder, writer.width);
    // Each image's buffer is reserved once, at its worst size, so it never grows while coding.
    std::vector<coded_image> images(static_cast<std::size_t>(rounds.batch));
    for (coded_image &image : images)
        image.bytes.reserve(worst_output(pixels));

    for (int first = 0; first < extent.frames; first += rounds.batch) {
        const int count = std::min(extent.frames - first, rounds.batch);
        run_workers(rounds.workers, count, [&](int worker, int k) {
            images[k].bytes.clear();
            code_frame(coders[worker], map, writer, extent, first + k, images[k].bytes);
        });
        for (int k = 0; k < count; k++)
            gif_write(writer, images[k].bytes);
        writer.framesdone += count;
    }
}
