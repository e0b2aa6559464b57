#include "core/input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/messages.h"
#include "core/output.h"

namespace {

constexpr std::size_t read_block_bytes = 1 << 16;

}  // namespace

std::FILE *input_open(const char *path)
{
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

int input_read_all(const char *path, std::vector<unsigned char> &content, std::size_t limit)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    content.clear();
    // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
    while (content.size() <= limit) {
        const std::size_t length = content.size();
        const std::size_t wanted = std::min(read_block_bytes, limit + 1 - length);
        content.resize(length + wanted);
        const std::size_t got = std::fread(content.data() + length, 1, wanted, file);
        content.resize(length + got);
        if (got < wanted)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        warning(path, "error: read error (%s), nothing loaded\n", std::strerror(error));
        return result_reported;
    }
    if (content.size() > limit) {
        warning(path, "error: larger than %zu bytes, more than the store can take; nothing loaded\n",
                limit);
        return result_reported;
    }
    return result_ok;
}
