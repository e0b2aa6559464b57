/*
 * Carries out a command line as a sequence of steps on one shared picture store: each word is
 * looked up in a table and its handler runs before the next word is read, so the order of the
 * options matters. The whole line is scanned once beforehand, because where messages may go must
 * be settled before the first handler prints. Handlers answer with result codes, which the main
 * loop turns into error lines and an exit status; the first failure ends the run, and what earlier
 * options did stands.
 */
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "c64/c64.h"
#include "cli/options.h"
#include "core/messages.h"
#include "core/named_setting.h"
#include "core/output.h"
#include "core/standard_streams.h"
#include "core/store.h"
#include "dirart/dirart.h"
#include "formats/formats.h"
#include "gif/gif.h"
#include "image/image.h"
#include "petscii/petscii.h"
#include "petscii/text.h"

// The flag decides whether a handler gets the following word or nullptr, so a handler that reads
// its argument needs true here. A name that begins with "--save-" is also treated as a save: it is
// refused on an empty store and runs through run_save, so it needs an entry in that function's own
// table too.
const option_entry option_table[] = {
    {"--load-tovra",        true,  load_tovra},
    {"--load-tovra-prg",    true,  load_tovra_prg},
    {"--load-screen",       true,  load_screen},
    {"--load-colors",       true,  load_colors},
    {"--load-sorvi-screen", true,  load_sorvi_screen},
    {"--load-sorvi-colors", true,  load_sorvi_colors},
    {"--load-seq",          true,  load_seq},
    {"--load-dir-d64",      true,  load_dir_d64},
    {"--save-tovra",        true,  save_tovra},
    {"--save-tovra-prg",    true,  save_tovra_prg},
    {"--save-screen",       true,  save_screen},
    {"--save-colors",       true,  save_colors},
    {"--save-prg",          true,  save_prg},
    {"--save-seq",          true,  save_seq_plain},
    {"--save-seq-prg",      true,  save_seq_with_player},
    {"--save-dir-raw",      true,  save_dir_raw},
    {"--save-dir-scr",      true,  save_dir_scr},
    {"--save-dir-d64",      true,  save_dir_d64},
    {"--save-d64",          true,  save_d64},
    {"--save-ocp",          true,  save_ocp},
    {"--save-ocp-prg",      true,  save_ocp_prg},
    {"--save-gif",          true,  save_gif},
    {"--mci",               false, set_mci},
    {"--clr",               false, set_clr},
    {"--clr2",              false, set_clr2},
    {"--upper",             false, set_upper},
    {"--lower",             false, set_lower},
    {"--lines",             true,  set_lines},
    {"--mergeframes",       false, merge_frames},
    {"--mergeanim",         false, merge_anim},
    {"--mergeloops",        true,  merge_loops},
    {"--initdelay",         true,  set_initdelay},
    {"--framedelay",        true,  set_framedelay},
    {"--load-image",        true,  load_image},
    {"--load-petmate",      true,  load_petmate},
    {"--play-seq",          true,  play_seq},
    {"--save-png",          true,  save_png},
    {"--save-petmate",      true,  save_petmate},
    {"--save-asm",          true,  save_asm},
    {"--save-basic",        true,  save_basic},
    {"--border",            false, set_border},
    {"--scale",             true,  set_scale},
    {"--palette",           true,  set_palette},
    {"--fit",               true,  set_fit},
    {"--crop",              false, set_crop},
    {"--shortest",          false, set_shortest},
    {"--assembler",         true,  set_assembler},
    {"--save-utf8",         true,  save_utf8},
    {"--save-ansi",         true,  save_ansi},
    {"--load-utf8",         true,  load_utf8},
    {"--diskname",          true,  set_diskname},
    {"--diskid",            true,  set_diskid},
    {"--prgname",           true,  set_prgname},
    {"--dirart",            true,  set_dirart},
    {"--frame",             true,  set_frame},
    {"--background",        true,  set_background},
    {"--bordercolor",       true,  set_bordercolor},
    {"--asmprefix",         true,  set_asmprefix},
    {"--quiet",             false, set_quiet},
    {"--threads",           true,  set_threads},
    {"--load-font",         true,  load_font},
    {"--save-font",         true,  save_font},
    {"--help",              false, print_help},
    {"--version",           false, print_version},
};
const std::size_t option_count = sizeof option_table / sizeof option_table[0];

namespace {

constexpr int exit_failure = -1;  // 255 as the shell sees it

void print_usage()
{
    // The usage text is itself the format string, so a literal percent sign in it has to be
    // doubled.
    std::printf(usage_text, __DATE__);
}

bool is_save(const option_entry &option)
{
    // 7 is the length of "--save-"; the comparison stops there, so whatever follows the prefix
    // counts.
    return std::strncmp(option.name, "--save-", 7) == 0;
}

// Every save of the picture refuses an empty store alike, before it opens its file: with no
// width or no rows there is nothing to write that any program could show.
bool refuses_empty_store(const option_entry &option, const char *argument)
{
    // The font save is let through because it needs no picture. For the others one bad dimension
    // is enough: width 40 with height 0 is refused.
    if (!is_save(option) || option.run == save_font || (inwidth > 0 && inheight > 0))
        return false;
    warning(argument, "error: no picture to save (width %d, height %d)\n", inwidth, inheight);
    return true;
}

const option_entry *find_option(const char *word)
{
    for (std::size_t i = 0; i < option_count; i++)
        if (std::strcmp(word, option_table[i].name) == 0)
            return &option_table[i];
    return nullptr;
}

// The unknown-option line, and the option the word most likely meant: also for a word in the
// wrong case, or with its value joined on by "=" ("--load-utf8=pic.txt"), which the command
// line keeps apart.
void report_unknown_option(const char *word)
{
    std::fprintf(stderr, "unknown option: '%s'\n", shown_word(word).c_str());
    // The part before the first "=" is tried as an option name. If nothing is near it, the whole
    // word gets its own try below.
    if (const char *equals = std::strchr(word, '=')) {
        const std::string name(word, equals);
        if (const char *nearest = nearest_option(name.c_str())) {
            // The value is repeated only for an option that takes one: "--load-utf8=pic.txt"
            // suggests "--load-utf8 pic.txt", while "--quiet=1" suggests just "--quiet". The
            // lookup finds its entry because the suggestion is itself a name from the table.
            const bool joined = equals[1] != '\0' && find_option(nearest)->takes_argument;
            std::fprintf(stderr, "did you mean %s%s%s?\n", nearest, joined ? " " : "",
                         joined ? shown_word(equals + 1).c_str() : "");
            return;
        }
    }
    if (const char *nearest = nearest_option(word))
        std::fprintf(stderr, "did you mean %s?\n", nearest);
}

// The line of an operation that ran out of memory; what it was writing is removed.
void report_no_memory(const char *option, const char *argument)
{
    output_abandon();
    if (argument != nullptr)
        std::fprintf(stderr, "error: not enough memory for %s '%s'\n", option,
                     shown_word(argument).c_str());
    else
        std::fprintf(stderr, "error: not enough memory for %s\n", option);
}

// What the whole command line asks for before its first option runs, read the way run_options
// reads the words: a save to standard output (then no message may go there), and --quiet.
struct run_wishes {
    const char *to_output = nullptr;         // the first save that writes to standard output
    const char *also_to_output = nullptr;    // a second one, which would mix its data in
    // Set wherever --quiet stands on the line, so it also covers the options before it.
    bool quiet = false;
};

// Steps over arguments just as run_options does, so a file named "--quiet" is not taken for the
// option. Unknown words and a missing last argument are passed over silently here; run_options
// reports them. The two walks must stay in step.
run_wishes wishes_of(int argc, char **argv)
{
    run_wishes wishes;
    for (int position = 1; position < argc; position++) {
        const option_entry *option = find_option(argv[position]);
        if (option != nullptr && option->run == set_quiet)
            wishes.quiet = true;
        // The increment comes last in the condition, so the position moves on only for an option
        // that takes an argument.
        if (option == nullptr || !option->takes_argument || ++position >= argc)
            continue;
        if (!is_save(*option) || !names_standard_output(argv[position]))
            continue;
        if (wishes.to_output == nullptr)
            wishes.to_output = option->name;
        else if (wishes.also_to_output == nullptr)
            wishes.also_to_output = option->name;
    }
    return wishes;
}

int run_options(int argc, char **argv)
{
    for (int position = 1; position < argc; position++) {
        const char *word = argv[position];
        const option_entry *option = find_option(word);
        if (option == nullptr) {
            report_unknown_option(word);
            // Flushed so that the error line comes before the usage text when both streams end up
            // in the same place.
            std::fflush(stderr);
            print_usage();
            return exit_failure;
        }
        const char *argument = nullptr;
        if (option->takes_argument) {
            if (position + 1 >= argc) {
                std::fprintf(stderr, "error: option '%s' needs an argument\n", word);
                return exit_failure;
            }
            argument = argv[++position];
        }
        // The store is set up for the first option that may use it: --help and --version
        // print and finish without its 2 MB, so they start as fast as a program can.
        if (screen == nullptr && option->run != print_help && option->run != print_version &&
            !store_allocate()) {
            std::fprintf(stderr, "error: not enough memory for the screen store\n");
            return exit_failure;
        }
        if (refuses_empty_store(*option, argument))
            return exit_failure;
        int result = result_ok;
        try {
            // Saves take the detour through run_save, which may exchange the chosen frame with
            // frame 0 around the handler. An exception skips the exchange back, but both catches
            // end the run, so no later option sees the frames in the wrong order.
            result = is_save(*option) ? run_save(*option, argument) : option->run(argument);
        } catch (const std::bad_alloc &) {
            report_no_memory(word, argument);
            return exit_failure;
        } catch (const std::length_error &) {  // a buffer asked for more than memory can hold
            report_no_memory(word, argument);
            return exit_failure;
        }
        // Done before the result is looked at, so the next option already finds the held colours,
        // whatever a load has just set.
        keep_held_colours();
        switch (result) {
        case result_ok:
            break;
        // Ends the whole run with success; the words after --help or --version are not looked at.
        case result_finished:
            return 0;
        // The handler has already printed its own error line, so nothing is added.
        case result_reported:
            return exit_failure;
        case result_cannot_write:
            std::fprintf(stderr, "error: could not write '%s': %s\n", argument,
                         std::strerror(failure_errno));
            return exit_failure;
        // Any other code is reported as a file that could not be opened, so a new kind of result
        // needs its own case above.
        default:
            std::fprintf(stderr, "error: could not open '%s': %s\n", argument,
                         std::strerror(failure_errno));
            return exit_failure;
        }
    }
    return 0;
}

}  // namespace

int print_help(const char *)
{
    print_usage();
    return result_finished;
}

int print_version(const char *)
{
    std::printf("glyphor %s\n", GLYPHOR_VERSION);
    return result_finished;
}

const char *nearest_option(const char *word)
{
    return nearest_name(word, option_count, [](std::size_t i) { return option_table[i].name; });
}

int run_glyphor(int argc, char **argv)
{
    // A bare call prints the same text as --help but counts as a failure.
    if (argc < 2) {
        print_usage();
        return exit_failure;
    }
    const run_wishes wishes = wishes_of(argc, argv);
    // Checked before any option runs, so a refused line has written no file. This return and the
    // one above need no cleanup, since nothing has been set up yet.
    if (wishes.also_to_output != nullptr) {
        std::fprintf(stderr, "error: %s and %s both write to standard output: only one save of a run may\n",
                     wishes.to_output, wishes.also_to_output);
        return exit_failure;
    }
    // Has to precede the first option: a progress line from a load would otherwise land in the
    // data the later save writes to standard output.
    if (wishes.to_output != nullptr)
        messages_to_standard_error();
    quiet_progress(wishes.quiet);
    const int status = run_options(argc, argv);
    // From here on the cleanup runs whether the options succeeded or failed; the status was taken
    // first. Output is flushed while the message routing of this run still holds, then quiet mode
    // and routing are put back, so a second call in the same process does not inherit them.
    std::fflush(stdout);
    quiet_progress(false);
    messages_back_to_standard_output();
    store_release();
    return status;
}
