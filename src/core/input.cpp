/*
 * Opens an input by path and brings its bytes into memory, mapped when possible and read in blocks
 * otherwise. input_read_all runs the whole chain: input_open turns folders away, input_read_file
 * tries map_file and falls back on input_read_rest, and either way the bytes end up behind
 * content.data and content.size. The input_content owns the mapping or the buffer, so data is
 * valid only while that object lives.
 */
#include "core/input.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/messages.h"
#include "core/output.h"
#include "core/standard_streams.h"

namespace {

constexpr std::size_t read_block_bytes = 1 << 16;

}  // namespace

std::FILE *input_open(const char *path)
{
    std::FILE *file = std::strcmp(path, "-") == 0 ? open_standard_input() : std::fopen(path, "rb");
    if (file == nullptr) {
        failure_errno = errno;
        return nullptr;
    }
    // The check is made on the open stream, not on the path, so it concerns the very file that
    // will be read.
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(file);
        failure_errno = EISDIR;
        return nullptr;
    }
    return file;
}

input_content::~input_content()
{
    if (mapped != nullptr)
        munmap(mapped, size);
}

namespace {

// Maps a regular file of known, non-zero size that fits the limit, or marks one that does not
// fit as over the limit without reading it; false when it must be read.
bool map_file(std::FILE *file, input_content &content, std::size_t limit)
{
    struct stat status;
    // A size of 0 is left to reading, since mmap refuses a length of zero and the size may not be
    // the real one.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return false;
    if (static_cast<unsigned long long>(status.st_size) > limit) {
        // This counts as handled, yet data stays null and size 0: look at over_limit before using
        // the content.
        content.over_limit = true;
        return true;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    // The mapping outlasts the stream, so the caller may close the file straight away; the
    // destructor unmaps it.
    void *mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
    if (mapped == MAP_FAILED)
        return false;
    content.mapped = mapped;
    content.data = static_cast<const unsigned char *>(mapped);
    content.size = size;
    return true;
}

}  // namespace

bool input_read_rest(std::FILE *file, input_content &content, std::size_t limit)
{
    std::vector<unsigned char> &bytes = content.bytes;
    // With a limit of 100000 the buffer grows to 65536 and then to 100000 bytes, not 131072; once
    // it is full, one fgetc tells whether more follows.
    for (;;) {
        const std::size_t length = bytes.size();
        if (length == limit) {
            // The byte past the limit is looked for without growing the buffer for it, which
            // would double its allocation.
            content.over_limit = std::fgetc(file) != EOF;
            break;
        }
        if (bytes.capacity() == length)
            bytes.reserve(std::min(limit, std::max(2 * length, read_block_bytes)));
        // What the allocation still holds, so that each read fills it.
        const std::size_t wanted = std::min(bytes.capacity(), limit) - length;
        bytes.resize(length + wanted);
        const std::size_t got = std::fread(bytes.data() + length, 1, wanted, file);
        bytes.resize(length + got);
        // A short read means the end or an error; ferror below tells which.
        if (got < wanted)
            break;
    }
    // Set only after the loop, because growing the vector moves its bytes.
    content.data = bytes.data();
    content.size = bytes.size();
    return std::ferror(file) == 0;
}

bool input_read_file(std::FILE *file, input_content &content, std::size_t limit)
{
    return map_file(file, content, limit) || input_read_rest(file, content, limit);
}

bool looks_binary(const input_content &content)
{
    constexpr std::size_t looked_at = 8000;
    return content.size > 0 &&
           std::memchr(content.data, 0, std::min(content.size, looked_at)) != nullptr;
}

int input_read_all(const char *path, input_content &content, std::size_t limit)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    const bool read = input_read_file(file, content, limit);
    // fclose may change errno, so the reason for a failed read is kept first.
    const int error = errno;
    std::fclose(file);
    if (!read) {
        warning(path, "error: read error (%s), nothing loaded\n", std::strerror(error));
        return result_reported;
    }
    if (content.over_limit) {
        warning(path, "error: larger than %zu bytes, more than the store can take; nothing loaded\n",
                limit);
        return result_reported;
    }
    return result_ok;
}
