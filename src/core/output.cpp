#include "core/output.h"

#include "core/standard_streams.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The signals that end a run early: the temporary file of the save in progress is removed
// first, so an interrupted save leaves the target as it was and nothing beside it.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file of the save in progress, for the signal handler: it may use only what
// is async-signal-safe, so the name lies in a fixed buffer and is marked valid by a flag.
char open_temporary[PATH_MAX];
volatile std::sig_atomic_t temporary_is_open = 0;

void remove_temporary_and_end(int signal_number)
{
    if (temporary_is_open != 0)
        unlink(open_temporary);
    // The default action ends the process with the signal's own status (130 for SIGINT).
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Installed once, before the first save. A signal that was ignored when glyphor started
// (nohup, a background job) stays ignored. SIGXFSZ is ignored, so a write past the file size
// limit fails like any other write error instead of killing the process.
void catch_signals()
{
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = remove_temporary_and_end;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : ending_signals)
        sigaddset(&action.sa_mask, signal_number);
    for (const int signal_number : ending_signals) {
        struct sigaction old;
        if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(signal_number, &action, nullptr);
    }
}

// Holds the ending signals back while the temporary file comes or goes, so that the handler
// never sees a name that is half written or a file that is already renamed; a signal that
// came meanwhile is handled when release_signals lets it through.
sigset_t hold_signals()
{
    sigset_t held;
    sigset_t old;
    sigemptyset(&held);
    for (const int signal_number : ending_signals)
        sigaddset(&held, signal_number);
    pthread_sigmask(SIG_BLOCK, &held, &old);
    return old;
}

void release_signals(const sigset_t &old)
{
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void remember_temporary(output_file &out, const std::string &name)
{
    out.temporary = name;
    std::memcpy(open_temporary, name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the name is whole before the flag
    temporary_is_open = 1;
}

void forget_temporary(output_file &out)
{
    temporary_is_open = 0;
    out.temporary.clear();
}

// Permissions of a newly created file: what fopen would give, i.e. 0666 less the umask.
mode_t default_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool open_beside(output_file &out, mode_t mode)
{
    std::string name = out.target + ".XXXXXX";
    if (name.size() >= sizeof open_temporary)
        return false;
    const sigset_t old = hold_signals();
    const int fd = mkstemp(name.data());
    const bool opened =
        fd >= 0 && fchmod(fd, mode) == 0 && (out.stream = fdopen(fd, "wb")) != nullptr;
    if (opened) {
        remember_temporary(out, name);
    } else if (fd >= 0) {
        close(fd);
        unlink(name.c_str());
    }
    release_signals(old);
    return opened;
}

// The file a symbolic link names, so that a save writes through the link as fopen would
// instead of replacing the link; the path itself when it is no link. Empty for a dangling link.
std::string link_target(const char *path)
{
    struct stat info;
    if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char *resolved = realpath(path, nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// Notes why an open or write failed, before cleaning up can change errno.
bool failed(int error)
{
    failure_errno = error;
    return false;
}

bool open_output(output_file &out, const char *path)
{
    catch_signals();
    out = output_file{};
    if (names_standard_output(path)) {  // written in place, like a pipe
        out.target = path;
        out.stream = open_standard_output();
        return out.stream != nullptr || failed(errno);
    }
    out.target = link_target(path);
    if (out.target.empty()) {
        out.stream = std::fopen(path, "wb");  // creates what the link names, if it can
        return out.stream != nullptr || failed(errno);
    }
    path = out.target.c_str();
    struct stat info;
    const bool exists = stat(path, &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return failed(EISDIR);
    if (!exists || S_ISREG(info.st_mode)) {
        const mode_t mode = exists ? (info.st_mode & 07777) : default_file_mode();
        if (open_beside(out, mode))
            return true;
        // A folder we may not create files in can still hold a target we may overwrite.
    }
    out.stream = std::fopen(path, "wb");
    return out.stream != nullptr || failed(errno);
}

}  // namespace

int failure_errno = 0;

bool output_open(output_file &out, const char *path)
{
    if (!open_output(out, path))
        return false;
    errno = 0;  // from here on errno tells why a write failed
    return true;
}

int output_finish(output_file &out)
{
    // A failed fwrite left its errno; a failing fflush, fclose or rename sets its own.
    bool written = std::fflush(out.stream) == 0 && std::ferror(out.stream) == 0;
    written = std::fclose(out.stream) == 0 && written;
    out.stream = nullptr;
    if (!written)
        failed(errno != 0 ? errno : EIO);
    if (out.temporary.empty())
        return written ? result_ok : result_cannot_write;
    const sigset_t old = hold_signals();
    if (written && std::rename(out.temporary.c_str(), out.target.c_str()) != 0)
        written = failed(errno);
    if (!written)
        unlink(out.temporary.c_str());
    forget_temporary(out);
    release_signals(old);
    return written ? result_ok : result_cannot_write;
}

void output_abandon()
{
    const sigset_t old = hold_signals();
    if (temporary_is_open != 0)
        unlink(open_temporary);
    temporary_is_open = 0;
    release_signals(old);
}

void output_discard(output_file &out)
{
    if (out.stream != nullptr)
        std::fclose(out.stream);
    out.stream = nullptr;
    if (out.temporary.empty())
        return;
    const sigset_t old = hold_signals();
    unlink(out.temporary.c_str());
    forget_temporary(out);
    release_signals(old);
}
