// Progress lines and warnings reach a shared log (`2>&1`) in the order they were printed, also
// while progress lines are held back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/messages.h"
#include "support/fixtures.h"

namespace {

// Points standard output and standard error at one file for as long as it lives.
struct shared_log {
    std::string path;
    int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);

    explicit shared_log(const std::string &file) : path(file)
    {
        std::fflush(stdout);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~shared_log()
    {
        std::fflush(stdout);
        dup2(saved_out, STDOUT_FILENO);
        dup2(saved_err, STDERR_FILENO);
        close(saved_out);
        close(saved_err);
    }
    // What the file holds now, without flushing anything.
    std::string text() const
    {
        const bytes content = read_file(path);
        return std::string(content.begin(), content.end());
    }
};

TEST(Messages, HeldProgressLinesComeBeforeAWarningAndStopBeingHeld)
{
    temp_dir dir;
    shared_log log(dir.file("log"));
    hold_progress();
    progress("dir/pic.c", "frame %d\n", 1);
    warning("dir/pic.c", "warning: %s\n", "full");
    progress("dir/pic.c", "frame %d\n", 2);
    release_progress();
    EXPECT_EQ(log.text(), "pic.c: frame 1\npic.c: warning: full\npic.c: frame 2\n");
    progress("pic.c", "done\n");
    EXPECT_EQ(log.text(), "pic.c: frame 1\npic.c: warning: full\npic.c: frame 2\npic.c: done\n")
        << "a line after the release is written at once";
}

}  // namespace
