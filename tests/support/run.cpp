/*
 * Starts programs with fork and execv, collects their two output streams through pipes and reports
 * exit status, signal and peak memory. Each run that starts a process goes through
 * run_watched_child, where drain polls until both pipes have ended and wait4 then collects the
 * child. For an interrupted run an inotify descriptor joins the poll: the first matching file name
 * makes interrupt stop the child, look at the folder and decide about the signal. child_watch
 * carries the order in and the outcome back.
 */
#include "support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/fixtures.h"

namespace {

// Interrupts the child when a file named `prefix`... is created in `dir`, which `watch_fd` (an
// inotify descriptor) watches; a descriptor of -1 watches nothing.
struct child_watch {
    int watch_fd;
    std::string dir;
    std::string prefix;
    int signal_number;
    bool mid_save;   // the child was signalled while a file of the prefix existed
    bool reaped;     // the child ended while it was to be stopped; its status is in `status`
    int status;
};

bool prefix_present(const child_watch &watch)
{
    // rfind from position 0 can match only at the start of the name, which makes it a prefix test.
    for (const auto &entry : std::filesystem::directory_iterator(watch.dir))
        if (entry.path().filename().string().rfind(watch.prefix, 0) == 0)
            return true;
    return false;
}

// Stops the child, so that what the folder holds is what the child left; signals it when
// the file is still there.
void interrupt(child_watch &watch, pid_t child)
{
    kill(child, SIGSTOP);
    int status = 0;
    // kill only sends the signal; until the stop has taken effect the folder could still change.
    // WUNTRACED makes waitpid return for a stop as well as for an end.
    waitpid(child, &status, WUNTRACED);
    // The child ended before it could be stopped, and waitpid has reaped it. Its status is kept,
    // since it cannot be waited for a second time.
    if (!WIFSTOPPED(status)) {
        watch.reaped = true;
        watch.status = status;
        return;
    }
    watch.mid_save = prefix_present(watch);
    if (watch.mid_save)
        kill(child, watch.signal_number);
    // A signal sent to the stopped child stays pending (SIGKILL aside) and takes effect once it
    // runs again.
    kill(child, SIGCONT);
}

// True when the pending inotify events name a file that begins with the watch's prefix.
bool prefix_created(const child_watch &watch)
{
    alignas(inotify_event) char buffer[4096];
    bool seen = false;
    ssize_t n;
    // Empties the queue. The loop ends because the descriptor is non-blocking; a blocking one
    // would wait here for another event.
    while ((n = read(watch.watch_fd, buffer, sizeof buffer)) > 0) {
        for (char *p = buffer; p < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            if (event->len > 0 && std::string(event->name).rfind(watch.prefix, 0) == 0)
                seen = true;
            // Events vary in size: len counts the padded name behind the fixed part and is 0 when
            // there is none.
            p += sizeof(inotify_event) + event->len;
        }
    }
    return seen;
}

void drain(int out_fd, int err_fd, std::string &out, std::string &err, child_watch &watch,
           pid_t child)
{
    // poll passes over negative descriptors, so a watch of -1, a used watch and a closed pipe all
    // keep their places in the array.
    pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {watch.watch_fd, POLLIN, 0}};
    std::string *sinks[2] = {&out, &err};
    // Counts the two pipes only; the watch does not keep the loop going.
    int open_count = 2;
    char buffer[65536];
    // Both pipes are read as they fill. Reading one to its end first could leave the child blocked
    // on the other, full one.
    while (open_count > 0) {
        if (poll(fds, 3, -1) < 0)
            break;
        if (fds[2].fd >= 0 && fds[2].revents != 0 && prefix_created(watch)) {
            interrupt(watch, child);
            // The watch acts once, whether or not the file was still there; later files of the
            // prefix are ignored.
            fds[2].fd = -1;
        }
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

run_result run_watched_child(const std::string &program, const std::vector<std::string> &words,
                             const std::string &dir, unsigned long file_size_limit,
                             unsigned cpu_seconds, child_watch &watch)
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
        // Standard input is at its end from the start, so the child cannot wait for input from the
        // test's terminal.
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        // An ignored signal stays ignored across execv, so the default action has to be set here.
        if (watch.watch_fd >= 0)
            signal(watch.signal_number, SIG_DFL);
        if (file_size_limit != 0) {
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
        // Reached only when execv fails; 127 is also the shell's status for a command it cannot
        // find. _exit leaves out the exit handlers and stdio buffers copied from the test.
        _exit(127);
    }
    // The parent must close its copies of the write ends, or the reads in drain would never see
    // the end of the output.
    close(out_pipe[1]);
    close(err_pipe[1]);
    run_result result{-1, 0, {}, {}};
    drain(out_pipe[0], err_pipe[0], result.out, result.err, watch, child);
    int status = watch.status;
    rusage usage{};
    // When interrupt has reaped the child, its status is already known and peak_kib stays 0.
    if (!watch.reaped && wait4(child, &status, 0, &usage) == child)
        result.peak_kib = usage.ru_maxrss;
    // At most one of the two tests holds: an exit with 3 gives status 3 and signal 0, an end by
    // signal 9 gives status -1 and signal 9.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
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
    child_watch none{-1, {}, {}, 0, false, false, 0};
    return run_watched_child(program, words, dir, file_size_limit, cpu_seconds, none);
}

run_result run_glyphor_interrupted(const std::vector<std::string> &words, const std::string &dir,
                                   const std::string &prefix, int signal_number, bool *mid_save)
{
    child_watch watch{inotify_init1(IN_NONBLOCK | IN_CLOEXEC), dir, prefix, signal_number,
                      false, false, 0};
    // Watching begins before the child is started, so that no file it creates is missed.
    if (watch.watch_fd < 0 || inotify_add_watch(watch.watch_fd, dir.c_str(), IN_CREATE) < 0)
        std::abort();
    run_result result = run_watched_child(GLYPHOR_EXE, words, dir, 0, 0, watch);
    close(watch.watch_fd);
    *mid_save = watch.mid_save;
    return result;
}

run_result run_python_child(const std::string &script, const std::vector<std::string> &words,
                            const std::string &dir)
{
#ifdef SYSTEM_PYTHON
    // The child changes to dir before python opens this path, so dir has to be absolute.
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
