#include "support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/fixtures.h"

namespace {

void drain(int out_fd, int err_fd, std::string &out, std::string &err)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string *sinks[2] = {&out, &err};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            }
        }
    }
}

}  // namespace

run_result run_glyphor_child(const std::vector<std::string> &words, const std::string &dir,
                             unsigned long file_size_limit, unsigned cpu_seconds)
{
    return run_program_child(GLYPHOR_EXE, words, dir, file_size_limit, cpu_seconds);
}

run_result run_program_child(const std::string &program, const std::vector<std::string> &words,
                             const std::string &dir, unsigned long file_size_limit,
                             unsigned cpu_seconds)
{
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        std::abort();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[1]);
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        if (file_size_limit != 0) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing
            rlimit limit = {file_size_limit, file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (cpu_seconds != 0) {
            rlimit limit = {cpu_seconds, cpu_seconds};
            setrlimit(RLIMIT_CPU, &limit);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &word : words)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    run_result result{-1, {}, {}};
    drain(out_pipe[0], err_pipe[0], result.out, result.err);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

run_result run_python_child(const std::string &script, const std::vector<std::string> &words,
                            const std::string &dir)
{
#ifdef SYSTEM_PYTHON
    const std::string path = dir + "/read.py";
    write_text(path, script);
    std::vector<std::string> all = {path};
    all.insert(all.end(), words.begin(), words.end());
    return run_program_child(SYSTEM_PYTHON, all, dir);
#else
    (void)script, (void)words, (void)dir;
    return {-1, "", "python3 is not installed"};
#endif
}

std::string tool_complaint(const run_result &run, const char *tool)
{
    if (run.status != 0 || !run.err.empty())
        return std::string(tool) + " exited " + std::to_string(run.status) + ": " + run.err +
               run.out;
    return "";
}
