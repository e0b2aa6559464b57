// Whole-process start-up, the cost batch users pay once per file: glyphor runs beside /bin/true,
// taking turns, each spawned and waited for with its output going to /dev/null. The counters
// give both mean wall times and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct startup_case {
    const char *label;
    std::vector<std::string> words;  // after the program name
    const char *output;              // removed after each run, as a batch writes new files
};

const std::string example = std::string(GLYPHOR_SOURCE_DIR) + "/examples/still.c";
const char *const saved = "/tmp/glyphor-startup-bench.prg";

const startup_case startup_cases[] = {
    {"glyphor --version", {"--version"}, nullptr},
    {"glyphor --load-tovra examples/still.c --save-prg (a small conversion)",
     {"--load-tovra", example, "--save-prg", saved}, saved},
};

// Runs `program` with `words` to its end and returns its wall time in seconds.
double run_seconds(const std::string &program, const std::vector<std::string> &words)
{
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child;
    int status;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(end - start).count();
}

void BM_StartUpBesideTrue(benchmark::State &state)
{
    const startup_case &c = startup_cases[state.range(0)];
    double glyphor = 0, truth = 0;
    for (auto _ : state) {
        truth += run_seconds("/bin/true", {});
        glyphor += run_seconds(GLYPHOR_EXE, c.words);
        if (c.output != nullptr)
            std::remove(c.output);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["glyphor_ms"] = 1000 * glyphor / runs;
    state.counters["true_ms"] = 1000 * truth / runs;
    state.counters["ratio"] = glyphor / truth;
    state.SetLabel(c.label);
}
BENCHMARK(BM_StartUpBesideTrue)->DenseRange(0, std::size(startup_cases) - 1)->Iterations(2000);

}  // namespace
