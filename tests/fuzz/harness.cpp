#include "fuzz/harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/options.h"

const fuzz_target fuzz_targets[] = {
    {"tovra", "--load-tovra"},         {"tovra_prg", "--load-tovra-prg"},
    {"screen", "--load-screen"},       {"colors", "--load-colors"},
    {"sorvi", "--load-sorvi-screen"},  {"seq", "--load-seq"},
    {"d64", "--load-dir-d64"},         {"sequence", nullptr},
};
const std::size_t fuzz_target_count = sizeof fuzz_targets / sizeof fuzz_targets[0];

namespace {

const std::string &scratch_dir()
{
    static const std::string dir = [] {
        std::string pattern = "/tmp/glyphor-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return dir;
}

std::string scratch_file(const char *name)
{
    return scratch_dir() + "/" + name;
}

void write_input(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

int run_words(const std::vector<std::string> &words)
{
    std::vector<char *> argv;
    static char program[] = "glyphor";
    argv.push_back(program);
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    return run_glyphor(static_cast<int>(words.size() + 1), argv.data());
}

const char *const load_options[] = {
    "--load-tovra", "--load-tovra-prg", "--load-screen", "--load-colors", "--load-sorvi-screen",
    "--load-sorvi-colors", "--load-seq", "--load-dir-d64",
};

const char *const save_options[] = {
    "--save-tovra", "--save-tovra-prg", "--save-screen", "--save-colors", "--save-prg",
    "--save-seq", "--save-seq-prg", "--save-dir-raw", "--save-dir-scr", "--save-dir-d64",
    "--save-ocp", "--save-ocp-prg", "--save-gif",
};

const char *const flag_options[] = {
    "--mci", "--clr", "--clr2", "--upper", "--lower", "--mergeframes", "--mergeanim",
};

const char *const number_options[] = {
    "--lines", "--mergeloops", "--initdelay", "--framedelay",
};

template <typename T, std::size_t N>
constexpr std::size_t count_of(T (&)[N])
{
    return N;
}

// Numbers that reach the edges: small, zero, negative, and past the store.
std::string pick_number(std::uint8_t selector, std::uint8_t low)
{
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
    const std::string input = scratch_file("input");
    write_input(input, data, size);
    run_words({load_option, input, "--save-screen", scratch_file("out.scr"), "--save-colors",
               scratch_file("out.col")});
}

void fuzz_sequence(const std::uint8_t *data, std::size_t size)
{
    // Head: one byte of step count, then three bytes a step.
    std::size_t position = 0;
    const std::size_t steps = size > 0 ? data[position++] % 10 : 0;
    const char *const outputs[] = {"out0", "out1", "out2"};
    std::vector<std::string> words;
    for (std::size_t step = 0; step < steps && position + 3 <= size; step++, position += 3) {
        const std::uint8_t kind = data[position];
        const std::uint8_t a = data[position + 1];
        const std::uint8_t b = data[position + 2];
        switch (kind % 4) {
        case 0:
            words.push_back(load_options[a % count_of(load_options)]);
            // Loads read the fuzz input or a file an earlier save wrote.
            words.push_back(b % 2 ? scratch_file("input") : scratch_file(outputs[b % 3]));
            break;
        case 1:
            words.push_back(save_options[a % count_of(save_options)]);
            words.push_back(scratch_file(outputs[b % 3]));
            break;
        case 2:
            words.push_back(flag_options[a % count_of(flag_options)]);
            break;
        default:
            words.push_back(number_options[a % count_of(number_options)]);
            words.push_back(pick_number(a / 4, b));
            break;
        }
    }
    write_input(scratch_file("input"), data + position, size - position);
    if (!words.empty())
        run_words(words);
}

bool fuzz_run(const char *name, const std::uint8_t *data, std::size_t size)
{
    for (std::size_t i = 0; i < fuzz_target_count; i++) {
        if (std::strcmp(fuzz_targets[i].name, name) != 0)
            continue;
        if (fuzz_targets[i].load_option != nullptr)
            fuzz_loader(fuzz_targets[i].load_option, data, size);
        else
            fuzz_sequence(data, size);
        return true;
    }
    return false;
}
