#include "core/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

// The descriptor of the real standard output while messages go to standard error, else -1.
int data_output = -1;

std::FILE *open_copy(int descriptor, const char *mode)
{
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    std::FILE *stream = fdopen(copy, mode);
    if (stream == nullptr)
        close(copy);
    return stream;
}

}  // namespace

bool names_standard_output(const char *path)
{
    static const char *const names[] = {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"};
    for (const char *name : names)
        if (std::strcmp(path, name) == 0)
            return true;
    return false;
}

std::FILE *open_standard_output()
{
    std::fflush(stdout);  // what was printed before goes out before the data
    return open_copy(data_output >= 0 ? data_output : STDOUT_FILENO, "wb");
}

std::FILE *open_standard_input()
{
    return open_copy(STDIN_FILENO, "rb");
}

void messages_to_standard_error()
{
    if (data_output >= 0)
        return;
    std::fflush(stdout);
    data_output = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (data_output >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        close(data_output);  // no standard error: the messages stay where they were
        data_output = -1;
    }
}

void messages_back_to_standard_output()
{
    if (data_output < 0)
        return;
    std::fflush(stdout);
    dup2(data_output, STDOUT_FILENO);
    close(data_output);
    data_output = -1;
}
