#include "core/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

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
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    if (fchmod(fd, mode) != 0 || (out.stream = fdopen(fd, "wb")) == nullptr) {
        close(fd);
        unlink(name.c_str());
        return false;
    }
    out.temporary = name;
    return true;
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

}  // namespace

bool output_open(output_file &out, const char *path)
{
    out = output_file{};
    out.target = link_target(path);
    if (out.target.empty()) {
        out.stream = std::fopen(path, "wb");  // creates what the link names, if it can
        return out.stream != nullptr;
    }
    path = out.target.c_str();
    struct stat info;
    const bool exists = stat(path, &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return false;
    if (!exists || S_ISREG(info.st_mode)) {
        const mode_t mode = exists ? (info.st_mode & 07777) : default_file_mode();
        if (open_beside(out, mode))
            return true;
        // A folder we may not create files in can still hold a target we may overwrite.
    }
    out.stream = std::fopen(path, "wb");
    return out.stream != nullptr;
}

int output_finish(output_file &out)
{
    bool written = std::fflush(out.stream) == 0 && std::ferror(out.stream) == 0;
    written = std::fclose(out.stream) == 0 && written;
    out.stream = nullptr;
    if (out.temporary.empty())
        return written ? result_ok : result_cannot_write;
    if (written && std::rename(out.temporary.c_str(), out.target.c_str()) == 0)
        return result_ok;
    unlink(out.temporary.c_str());
    return result_cannot_write;
}

void output_discard(output_file &out)
{
    if (out.stream != nullptr)
        std::fclose(out.stream);
    out.stream = nullptr;
    if (!out.temporary.empty())
        unlink(out.temporary.c_str());
}
