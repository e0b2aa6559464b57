// Runs the built glyphor program, and the tools that check its files, as child processes,
// without a shell.
#pragma once

#include <string>
#include <vector>

struct run_result {
    int status;               // exit status as the shell sees it (0-255), or -1 if it did not exit
    int signal;               // the signal that ended it, or 0
    std::string out;          // everything written to standard output
    std::string err;          // everything written to standard error
    long peak_kib = 0;        // the most memory the child (and its reaped children) held, in KiB
};

// Runs `program` (a path) with `words` after its name, in the working directory `dir`.
// `file_size_limit`, when non-zero, caps the files the child may write (RLIMIT_FSIZE; SIGXFSZ
// keeps the action the test has, so a child that does not ignore it itself is killed);
// `cpu_seconds`, when non-zero, ends a child that computes longer (RLIMIT_CPU: status -1).
run_result run_program_child(const std::string &program, const std::vector<std::string> &words,
                             const std::string &dir, unsigned long file_size_limit = 0,
                             unsigned cpu_seconds = 0);

// Runs glyphor as run_glyphor_child does; the moment a file whose name begins with `prefix` is
// created in `dir`, the child is stopped, and if such a file is still there (a save is under
// way) it gets `signal_number` and runs on. `mid_save` tells whether that happened; a child
// that outran the stop is not signalled. The child starts with the signal's default action,
// whatever the test's own is.
run_result run_glyphor_interrupted(const std::vector<std::string> &words, const std::string &dir,
                                   const std::string &prefix, int signal_number, bool *mid_save);

// Runs glyphor with `words` after the program name, in the working directory `dir`.
run_result run_glyphor_child(const std::vector<std::string> &words, const std::string &dir,
                             unsigned long file_size_limit = 0, unsigned cpu_seconds = 0);

// Runs `script` with the system python3 (Debian's, with its packages) in `dir`, where it is
// written as read.py, with `words` after it. Only where the build found python3.
run_result run_python_child(const std::string &script, const std::vector<std::string> &words,
                            const std::string &dir);

// What a checking tool's run says is wrong: "" when it exited 0 and wrote nothing to standard
// error, else its name, exit status and both outputs.
std::string tool_complaint(const run_result &run, const char *tool);
