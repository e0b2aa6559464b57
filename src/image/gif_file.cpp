// GIF files through giflib, one frame at a time so that an animation never needs more than
// one canvas: frames are drawn over the canvas as the player would show them.
#include <algorithm>
#include <cstring>

#include <gif_lib.h>

#include "image/decode.h"

namespace {

constexpr const char *damaged = "damaged or truncated gif picture";
constexpr int dispose_background = 2;  // clear the frame's area (to black: transparent)
constexpr int dispose_previous = 3;    // put back what was under the frame
// The four passes reach each row once: in a frame 10 rows high, rows 0 and 8, then 4, then 2 and
// 6, then the odd ones.
constexpr int interlace_start[] = {0, 4, 2, 1};
constexpr int interlace_step[] = {8, 8, 4, 2};

// The callback giflib reads through; UserData is the FILE that gif_open passed to DGifOpen. A
// short count at the end of the file makes the giflib call fail.
int read_from_file(GifFileType *gif, GifByteType *buffer, int length)
{
    return static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(length),
                                       static_cast<std::FILE *>(gif->UserData)));
}

// Undoes the previous frame as its disposal method asks.
void dispose(gif_frames &frames)
{
    picture &canvas = frames.canvas;
    // read_image has clipped this rectangle to the canvas, so no bounds are tested here; a frame
    // wholly outside has no width or no height and changes nothing.
    for (int y = frames.restore_top; y < frames.restore_top + frames.restore_height; y++) {
        const std::size_t at = (static_cast<std::size_t>(y) * canvas.width + frames.restore_left) * 3;
        const std::size_t count = static_cast<std::size_t>(frames.restore_width) * 3;
        if (frames.restore_disposal == dispose_previous)
            std::memcpy(canvas.rgb.data() + at, frames.saved.data() + at, count);
        else
            std::memset(canvas.rgb.data() + at, 0, count);
    }
    frames.restore_disposal = 0;
}

// Draws the row of colour indices in frames.line at canvas row y, from column left on.
void draw_line(gif_frames &frames, const ColorMapObject &map, int left, int y)
{
    picture &canvas = frames.canvas;
    if (y < 0 || y >= canvas.height)
        return;
    const int width = static_cast<int>(frames.line.size());
    unsigned char *pixel = canvas.rgb.data() + static_cast<std::size_t>(y) * canvas.width * 3;
    for (int x = 0; x < width; x++) {
        const int index = frames.line[x];
        // Indices are bytes, so a transparent value of -1 matches none of them.
        if (left + x >= canvas.width || index == frames.transparent)
            continue;
        unsigned char *target = pixel + static_cast<std::size_t>(left + x) * 3;
        // A colour table may be shorter than the indices used; those beyond it are drawn black
        // instead of being read past its end.
        if (index >= map.ColorCount) {
            target[0] = target[1] = target[2] = 0;
            continue;
        }
        target[0] = map.Colors[index].Red;
        target[1] = map.Colors[index].Green;
        target[2] = map.Colors[index].Blue;
    }
}

int read_image(gif_frames &frames, std::string &error)
{
    GifFileType *gif = frames.gif;
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        error = damaged;
        return -1;
    }
    const GifImageDesc &desc = gif->Image;
    // Counted before the checks, so the error text numbers frames from 1.
    frames.frames++;
    // A frame's own colour table goes before the one shared by the whole file.
    const ColorMapObject *map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) {
        error = "gif frame " + std::to_string(frames.frames) + " has no colour table";
        return -1;
    }
    // A frame may be larger than the canvas, so its size is checked separately from the one in
    // gif_open.
    error = picture_size_error(desc.Width, desc.Height);
    if (!error.empty())
        return -1;
    // The undo waits until the next image arrives, so the caller gets the canvas with the previous
    // frame still on it.
    if (frames.restore_disposal != 0)
        dispose(frames);
    picture &canvas = frames.canvas;
    // The area to undo before the next frame: the frame's rectangle, clipped to the canvas.
    frames.restore_left = std::min(desc.Left, canvas.width);
    frames.restore_top = std::min(desc.Top, canvas.height);
    // On a canvas 100 wide, a frame 30 wide at column 80 leaves 20 columns to undo; at column 120
    // the left edge is clipped to 100 and the width is 0.
    frames.restore_width = std::min(desc.Width, canvas.width - frames.restore_left);
    frames.restore_height = std::min(desc.Height, canvas.height - frames.restore_top);
    // With other disposal values the frame simply stays, and the next one is drawn over it.
    frames.restore_disposal = frames.disposal == dispose_background || frames.disposal == dispose_previous
                                  ? frames.disposal : 0;
    // Saved after the previous frame's undo and before this one is drawn; otherwise the restore
    // would bring back the wrong picture. The copy is of the whole canvas, so dispose can use one
    // offset for both buffers.
    if (frames.disposal == dispose_previous)
        frames.saved = canvas.rgb;
    // draw_line takes the frame's width from this size, and DGifGetLine fills exactly that many
    // indices.
    frames.line.resize(static_cast<std::size_t>(desc.Width));
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; pass++) {
        const int start = desc.Interlace ? interlace_start[pass] : 0;
        const int step = desc.Interlace ? interlace_step[pass] : 1;
        for (int y = start; y < desc.Height; y += step) {
            // Rows below the canvas are decoded too, since the data must be read in order;
            // draw_line drops them.
            if (DGifGetLine(gif, frames.line.data(), desc.Width) == GIF_ERROR) {
                error = damaged;
                return -1;
            }
            draw_line(frames, *map, desc.Left, desc.Top + y);
        }
    }
    // Transparency and disposal hold for one image; a later frame without its own control block
    // must not inherit them.
    frames.transparent = -1;
    frames.disposal = 0;
    return 1;
}

// Reads one extension to its end. A graphics control block leaves its transparent index and
// disposal method in frames for the image that follows; other kinds are passed over.
bool read_extension(gif_frames &frames)
{
    int code = 0;
    GifByteType *data = nullptr;
    if (DGifGetExtension(frames.gif, &code, &data) == GIF_ERROR)
        return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && data != nullptr && data[0] >= 4) {
        GraphicsControlBlock control;
        DGifExtensionToGCB(data[0], data + 1, &control);
        frames.transparent = control.TransparentColor;
        frames.disposal = control.DisposalMode;
    }
    // giflib sets data to null after the last sub-block. Stopping sooner would leave the next
    // record read in the middle of this extension.
    while (data != nullptr)
        if (DGifGetExtensionNext(frames.gif, &data) == GIF_ERROR)
            return false;
    return true;
}

}  // namespace

std::string gif_open(std::FILE *file, gif_frames &frames)
{
    int status = 0;
    frames.gif = DGifOpen(file, read_from_file, &status);
    if (frames.gif == nullptr)
        return damaged;
    std::string refused = picture_size_error(frames.gif->SWidth, frames.gif->SHeight);
    // The giflib handle stays in frames.gif on this path, so gif_close is still needed to release
    // it.
    if (!refused.empty())
        return refused;
    frames.canvas.width = frames.gif->SWidth;
    frames.canvas.height = frames.gif->SHeight;
    frames.canvas.rgb.assign(static_cast<std::size_t>(frames.canvas.width) * frames.canvas.height * 3, 0);
    return "";
}

// Reads records until an image has been drawn or the file ends, so one call may take in several
// extensions before its frame.
int gif_next_frame(gif_frames &frames, std::string &error)
{
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(frames.gif, &record) == GIF_ERROR) {
            error = damaged;
            return -1;
        }
        switch (record) {
        case IMAGE_DESC_RECORD_TYPE:
            return read_image(frames, error);
        case EXTENSION_RECORD_TYPE:
            if (!read_extension(frames)) {
                error = damaged;
                return -1;
            }
            // Leaves the switch, not the loop: the next record is often the image this extension
            // describes.
            break;
        case TERMINATE_RECORD_TYPE:
            // The last frame's undo stays pending, so the canvas still shows that frame.
            return 0;
        default:
            error = damaged;
            return -1;
        }
    }
}

// Does nothing after a failed DGifOpen or on a second call, as the handle is null then.
void gif_close(gif_frames &frames)
{
    if (frames.gif != nullptr) {
        int status = 0;
        (void)DGifCloseFile(frames.gif, &status);
        frames.gif = nullptr;
    }
}
