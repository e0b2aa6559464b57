/*
 * Turns raw bytes into a glyphor command line and runs it in this process through run_glyphor.
 * fuzz_run looks the target up by name, then either hands the bytes to fuzz_loader with the
 * target's load option or calls the target's own function. All three paths save the bytes as a
 * file in one scratch folder, build a word list that refers to it, and pass that list to
 * run_words. The input must be written before run_words, because that call empties the folder when
 * the run ends.
 */
#include "fuzz/harness.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/options.h"

// An entry needs a load option or a function. fuzz_run tests the option first and calls the
// function only when the option is null, so an entry with neither would call a null pointer.
const fuzz_target fuzz_targets[] = {
    {"tovra", "--load-tovra", nullptr},        {"tovra_prg", "--load-tovra-prg", nullptr},
    {"screen", "--load-screen", nullptr},      {"colors", "--load-colors", nullptr},
    {"sorvi", "--load-sorvi-screen", nullptr}, {"seq", "--load-seq", nullptr},
    {"d64", "--load-dir-d64", nullptr},        {"petmate", "--load-petmate", nullptr},
    {"image", "--load-image", nullptr},        {"sequence", nullptr, fuzz_sequence},
    {"play_seq", "--play-seq", nullptr},       {"utf8", "--load-utf8", nullptr},
    {"board", nullptr, fuzz_board},
};
const std::size_t fuzz_target_count = sizeof fuzz_targets / sizeof fuzz_targets[0];

namespace {

// Removes plain files only: unlink fails on a subdirectory and the result is ignored. A folder
// that can't be opened is left as it is.
void empty_folder(const std::string &dir)
{
    DIR *folder = opendir(dir.c_str());
    if (folder == nullptr)
        return;
    while (const dirent *entry = readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            unlink((dir + "/" + entry->d_name).c_str());
    closedir(folder);
}

std::string make_scratch_dir()
{
    // mkdtemp overwrites the six X's in place, so the string has to be writable and afterwards
    // holds the real path.
    std::string pattern = "/tmp/glyphor-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

const std::string &scratch_dir()
{
    static const std::string dir = make_scratch_dir();
    // Registered after dir is constructed, so at exit the handler runs before dir is destroyed and
    // can still use the path. The folder is emptied first because rmdir refuses one with entries.
    static const bool removed_at_exit = std::atexit([] {
        empty_folder(scratch_dir());
        rmdir(scratch_dir().c_str());
    }) == 0;
    (void)removed_at_exit;
    return dir;
}

std::string scratch_file(const std::string &name)
{
    return scratch_dir() + "/" + name;
}

void write_input(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    // Empty input still creates an empty file, and a data pointer that may be null is then never
    // passed to fwrite.
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void run_words(const std::vector<std::string> &words)
{
    // These pointers borrow the strings in words, which must stay unchanged until run_glyphor
    // returns.
    std::vector<char *> argv;
    static char program[] = "glyphor";
    argv.push_back(program);
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    // The closing null is not counted in argc: three words give argc 4 and argv[4] null.
    argv.push_back(nullptr);
    (void)run_glyphor(static_cast<int>(words.size() + 1), argv.data());
    // Outputs of one input must not be seen by the next: each input stands alone.
    empty_folder(scratch_dir());
}

bool starts_with(const char *word, const char *prefix)
{
    return std::strncmp(word, prefix, std::strlen(prefix)) == 0;
}

// The options of the driver's table by kind, so options added later are fuzzed too.
enum class option_kind { load, save, flag, number };

// The prefix decides before takes_argument is looked at, so what remains splits into numbers,
// which take an argument, and flags, which don't.
option_kind kind_of(const option_entry &option)
{
    if (starts_with(option.name, "--load-") || starts_with(option.name, "--play-"))
        return option_kind::load;
    if (starts_with(option.name, "--save-"))
        return option_kind::save;
    return option.takes_argument ? option_kind::number : option_kind::flag;
}

struct option_lists {
    std::vector<const char *> of[4];  // indexed by option_kind
};

option_lists sort_options()
{
    option_lists lists;
    for (std::size_t i = 0; i < option_count; i++)
        lists.of[static_cast<int>(kind_of(option_table[i]))].push_back(option_table[i].name);
    return lists;
}

const std::vector<const char *> &options_of(option_kind kind)
{
    // Sorted once on first use; the returned references stay valid for later calls.
    static const option_lists lists = sort_options();
    return lists.of[static_cast<int>(kind)];
}

// Numbers that reach the edges: small, zero, negative, and past the store.
std::string pick_number(std::uint8_t selector, std::uint8_t low)
{
    // With low = 20 the six cases give 20, 20, -4, 25620, 0x200000 and 20000. Case 4 puts decimal
    // digits after 0x, so they read as hex digits.
    switch (selector % 6) {
    case 0: return std::to_string(low % 64);
    case 1: return std::to_string(low);
    case 2: return "-" + std::to_string(low % 8);
    case 3: return std::to_string(25600 + low);
    case 4: return "0x" + std::to_string(low) + "0000";
    default: return std::to_string(1000 * low);
    }
}

}  // namespace

void fuzz_loader(const char *load_option, const std::uint8_t *data, std::size_t size)
{
    // Whatever the loader made of the input meets every saver.
    const std::string input = scratch_file("input");
    write_input(input, data, size);
    std::vector<std::string> words = {load_option, input};
    for (const char *save : options_of(option_kind::save)) {
        // A GIF costs a hundred times what the other savers do under the fuzzer's
        // instrumentation; the sequence harness gives it the loaders' results instead.
        if (std::strcmp(save, "--save-gif") == 0)
            continue;
        words.push_back(save);
        // The file is named after the option's suffix, so --save-seq writes to "seq" and savers
        // don't overwrite one another.
        words.push_back(scratch_file(save + std::strlen("--save-")));
    }
    run_words(words);
}

void fuzz_sequence(const std::uint8_t *data, std::size_t size)
{
    // Head: one byte of step count, then three bytes a step.
    std::size_t position = 0;
    // At most nine steps. A first byte of 12 asks for two: with 8 bytes they use bytes 1 to 6 and
    // byte 7 becomes the input file; with 5 bytes only one step fits and byte 4 is the input.
    const std::size_t steps = size > 0 ? data[position++] % 10 : 0;
    const char *const outputs[] = {"out0", "out1", "out2"};
    std::vector<std::string> words;
    for (std::size_t step = 0; step < steps && position + 3 <= size; step++, position += 3) {
        const std::uint8_t kind = data[position];
        const std::uint8_t a = data[position + 1];
        const std::uint8_t b = data[position + 2];
        const std::vector<const char *> &choices = options_of(static_cast<option_kind>(kind % 4));
        // The step is still used up, since the loop header moves position on.
        if (choices.empty())
            continue;
        words.push_back(choices[a % choices.size()]);
        switch (static_cast<option_kind>(kind % 4)) {
        case option_kind::load:
            // Loads read the fuzz input or a file an earlier save wrote.
            words.push_back(b % 2 ? scratch_file("input") : scratch_file(outputs[b % 3]));
            break;
        case option_kind::save:
            words.push_back(scratch_file(outputs[b % 3]));
            break;
        case option_kind::flag:
            break;
        case option_kind::number:
            // a has already picked the option, so its upper bits pick the form of the number: a =
            // 22 gives selector 5, thus 1000 * b.
            words.push_back(pick_number(a / 4, b));
            break;
        }
    }
    write_input(scratch_file("input"), data + position, size - position);
    // Without words nothing runs and the input file stays behind until the next write replaces it.
    if (!words.empty())
        run_words(words);
}

void fuzz_board(const std::uint8_t *data, std::size_t size)
{
    const std::uint8_t settings = size > 0 ? data[0] : 0;
    const std::uint8_t delays = size > 1 ? data[1] : 0;
    // Up to two bytes are settings and the rest is the stream; a missing settings byte counts as
    // zero.
    const std::size_t head = size < 2 ? size : 2;
    const std::string input = scratch_file("input");
    write_input(input, data + head, size - head);
    // Both bytes serve twice. With delays = 27 the initial delay is 25600 + settings, and the
    // frame delay, from selector 27 >> 3 = 3, is 25627.
    std::vector<std::string> words = {"--mci", "--initdelay", pick_number(delays, settings),
                                      "--framedelay", pick_number(delays >> 3, delays)};
    // Bit 1 matters only when bit 0 is set: 1 gives --clr, 3 gives --clr2, 2 gives neither.
    if (settings & 1)
        words.push_back(settings & 2 ? "--clr2" : "--clr");
    if (settings & 4)
        words.push_back("--lower");
    // The tag keeps the played and loaded outputs in separate files, such as "played-seq" and
    // "loaded-seq".
    const auto save_all = [&](const char *tag) {
        for (const char *save : {"--save-seq", "--save-seq-prg", "--save-basic", "--save-ansi"}) {
            words.push_back(save);
            words.push_back(scratch_file(std::string(tag) + (save + std::strlen("--save-"))));
        }
    };
    words.insert(words.end(), {"--play-seq", input, "--mergeanim"});
    save_all("played-");
    words.insert(words.end(), {"--load-seq", input});
    save_all("loaded-");
    // --shortest holds from here on: the costly encoder last, on the played frames.
    words.insert(words.end(), {"--play-seq", input, "--mergeanim", "--shortest", "--save-seq",
                               scratch_file("shortest.seq"), "--save-basic",
                               scratch_file("shortest.prg")});
    run_words(words);
}

// Returns false, with nothing written or run, when no target has that name; true says only that
// the target ran, not that glyphor accepted the input.
bool fuzz_run(const char *name, const std::uint8_t *data, std::size_t size)
{
    for (std::size_t i = 0; i < fuzz_target_count; i++) {
        if (std::strcmp(fuzz_targets[i].name, name) != 0)
            continue;
        if (fuzz_targets[i].load_option != nullptr)
            fuzz_loader(fuzz_targets[i].load_option, data, size);
        else
            fuzz_targets[i].run(data, size);
        return true;
    }
    return false;
}
