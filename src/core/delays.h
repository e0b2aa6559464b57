// The delays of an animation as each format keeps them: a count of the format's own units,
// within what its field holds. A delay outside that is held to the nearest the format can keep,
// with one warning a save, instead of wrapping around in the field.
#pragma once

struct delay_format {
    const char *kept_as;  // in the warning: "gif delays", "viewer delays" ...
    int unit_ms;          // one unit of the format
    long long fewest;     // units it can keep, at least ...
    long long most;       // ... and at most
};

// Hundredths of a second in 16 bits.
constexpr delay_format gif_delays = {"gif delays", 10, 0, 0xffff};
// The C64 programs count video frames of 20 ms in one byte, where 0 waits 256 frames.
constexpr delay_format viewer_delays = {"viewer delays", 20, 1, 256};
constexpr delay_format seq_player_delays = {"seq player delays", 20, 1, 256};
// The viewer's slideshow counts 16 bits of video frames; 0 waits for a key alone.
constexpr delay_format slideshow_delays = {"slideshow delays", 20, 0, 0xffff};
// A pause takes four bytes of stream for each 300 ms; the longest kept is a gif frame's, so a
// stream played back into a gif keeps its timing, and a frame's pauses stay below 9 KB.
constexpr delay_format mci_pauses = {"mci pauses", 1, 0, 655350};

// The units a delay of `ms` takes: ms / unit_ms, rounded toward zero, held within the format; a
// negative delay is 0.
long long delay_units(const delay_format &format, int ms);

// One warning for the save to `path` when a delay it uses does not fit the format.
void warn_delays_held(const char *path, const delay_format &format, bool initial_delay_used,
                      bool frame_delay_used);
