#include "formats/fields.h"

#include <cerrno>

namespace {

constexpr int places_after_first = 2;  // a number has at most three characters

}  // namespace

text_input text_in_memory(const std::vector<unsigned char> &content)
{
    return text_input{content.data(), content.data() + content.size(), nullptr, {}, 0};
}

text_input text_in_blocks(std::FILE *file, std::size_t block_bytes)
{
    return text_input{nullptr, nullptr, file, std::vector<unsigned char>(block_bytes), 0};
}

int text_refill(text_input &in)
{
    if (in.file == nullptr || in.error != 0)
        return EOF;
    const std::size_t got = std::fread(in.block.data(), 1, in.block.size(), in.file);
    if (got == 0) {
        if (std::ferror(in.file) != 0)
            in.error = errno != 0 ? errno : EIO;
        return EOF;
    }
    in.next = in.block.data();
    in.end = in.next + got;
    return *in.next++;
}

int parse_getnumber(int *value, text_input &input, int first)
{
    if (is_field_end(first)) {
        *value = 0;
        return first;
    }
    int v = is_digit(first) ? first - '0' : 0;
    for (int place = 0; place < places_after_first; place++) {
        const int c = text_get(input);
        if (is_field_end(c)) {
            *value = v;
            return c;
        }
        // A space, a sign or the end of the input adds nothing.
        if (is_digit(c))
            v = v * 10 + (c - '0');
    }
    *value = v;
    return text_get(input);
}
