/*
 * Sets up both text sources; the file one starts with next equal to end, so the first text_get
 * reads a block.
 */
#include "formats/fields.h"

#include <cerrno>

text_memory text_in_memory(const unsigned char *data, std::size_t size)
{
    return text_memory{data, data + size};
}

text_input text_in_blocks(std::FILE *file, std::size_t block_bytes)
{
    return text_input{nullptr, nullptr, file, std::vector<unsigned char>(block_bytes), 0};
}

int text_refill(text_input &in)
{
    if (in.error != 0)
        return EOF;
    const std::size_t got = std::fread(in.block.data(), 1, in.block.size(), in.file);
    if (got == 0) {
        if (std::ferror(in.file) != 0)
            in.error = errno != 0 ? errno : EIO;
        // next still equals end here, so a later text_get calls text_refill again.
        return EOF;
    }
    in.next = in.block.data();
    in.end = in.next + got;
    return *in.next++;
}
