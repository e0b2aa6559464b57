// Runs the built glyphor program, and the tools that check its files, as child processes,
// without a shell.
#pragma once

#include <string>
#include <vector>

struct run_result {
    int status;               // exit status as the shell sees it (0-255), or -1 if it did not exit
    std::string out;          // everything written to standard output
    std::string err;          // everything written to standard error
};

// Runs `program` (a path) with `words` after its name, in the working directory `dir`.
// `file_size_limit`, when non-zero, caps the files the child may write (RLIMIT_FSIZE);
// `cpu_seconds`, when non-zero, ends a child that computes longer (RLIMIT_CPU: status -1).
run_result run_program_child(const std::string &program, const std::vector<std::string> &words,
                             const std::string &dir, unsigned long file_size_limit = 0,
                             unsigned cpu_seconds = 0);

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
