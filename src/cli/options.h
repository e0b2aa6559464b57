// The command-line driver: the option table, the usage text and the frame and output options.
#pragma once

#include <cstddef>

struct option_entry {
    const char *name;                  // the exact word, compared byte for byte
    bool takes_argument;               // the next word is the argument, whatever it looks like
    int (*run)(const char *argument);  // result_ok, or a failure result from core/output.h
};

extern const option_entry option_table[];
extern const std::size_t option_count;

// The usage text, one piece, with "%s" standing for the build date.
extern const char usage_text[];

// Runs one whole command line as main does and cleans up after it; returns the exit status.
int run_glyphor(int argc, char **argv);

// The option name nearest to a word that is none (a slip or two of typing), or nullptr.
const char *nearest_option(const char *word);

// --help prints the usage text and --version "glyphor <version>" to standard output; either
// ends the run with status 0.
[[nodiscard]] int print_help(const char *);
[[nodiscard]] int print_version(const char *);

// The frame and output options.
int set_lines(const char *number);
int merge_frames(const char *);
int merge_anim(const char *);
int merge_loops(const char *number);
int set_initdelay(const char *number);
int set_framedelay(const char *number);
int set_upper(const char *);
int set_lower(const char *);
int set_mci(const char *);
int set_clr(const char *);
int set_clr2(const char *);
int set_shortest(const char *);

// The settings that hold for the rest of the run. Each refuses a word that is not one of its
// values with one error line (result_reported).
int set_frame(const char *word);        // --frame <num>|last
int set_background(const char *word);   // --background <num>: bgcolor now and after every option
int set_bordercolor(const char *word);  // --bordercolor <num>: bordercolor the same way
int set_quiet(const char *);            // --quiet: no progress lines
int set_threads(const char *word);      // --threads <num>

// After every option: the colours --background and --bordercolor hold, over what a load set.
void keep_held_colours();

// Runs a save; one that writes a single picture of several frames writes the one --frame
// chose and then says which one it wrote (a warning). "<file>: error: no frame N to save" when
// the store has no such frame.
int run_save(const option_entry &option, const char *path);

// Whether run_save knows what the save writes of several frames (every save must be known).
bool save_is_classified(const char *option);
