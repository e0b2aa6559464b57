// The one way every saver opens and finishes its file, so that a failed save never destroys
// the file that was there before: a regular file is written beside the target and renamed
// over it when complete; anything else (a device, a pipe) is written in place.
#pragma once

#include <cstdio>
#include <string>

// Results of the load and save operations, as the driver reports them.
constexpr int result_ok = 0;
constexpr int result_cannot_open = -1;   // "error: could not open '%s'"
constexpr int result_cannot_write = -2;  // "error: could not write '%s'"
constexpr int result_reported = -3;      // refused; the operation printed its own error line
constexpr int result_finished = 1;       // nothing more to do: the run ends here with status 0

// The system's reason (an errno value) for the last open or write that failed, which the
// driver names after "could not open" and "could not write".
extern int failure_errno;

struct output_file {
    std::FILE *stream = nullptr;  // write here between output_open and output_finish
    std::string target;           // the file written: the path, or the file its link names
    std::string temporary;        // the file written beside it, empty when writing in place
};

// Opens `path` for binary writing; false (nothing created) when it cannot be opened.
[[nodiscard]] bool output_open(output_file &out, const char *path);

// Closes the stream and, when everything was written, puts the file in place.
// Returns result_ok or result_cannot_write; on failure the old target is left as it was.
[[nodiscard]] int output_finish(output_file &out);

// Closes and removes what output_open created, for a saver that gives up.
void output_discard(output_file &out);

// Removes the file the save in progress was writing beside its target, for a save that ran out
// of memory: its stream is left for the end of the run, which follows.
void output_abandon();
