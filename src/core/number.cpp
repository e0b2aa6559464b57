#include "core/number.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"

int parse_number(const char *text)
{
    // strtoul accepts the sign and picks the base; only the low 32 bits are kept.
    char *end = nullptr;
    errno = 0;
    const unsigned long read = std::strtoul(text, &end, 0);
    const bool beyond_64_bits = errno == ERANGE;
    const auto low_bits = static_cast<std::uint32_t>(read);
    std::int32_t value;
    std::memcpy(&value, &low_bits, sizeof value);

    // The value stays what it always was; a word it misreads is named, so that "2s", "1.5" or
    // a number too large for the run state is not taken silently.
    const char *first = text;
    while (std::isspace(static_cast<unsigned char>(*first)))
        first++;
    const bool negative = *first == '-';
    const unsigned long magnitude = negative ? 0 - read : read;  // strtoul negated it
    const bool fits = !beyond_64_bits && magnitude <= (negative ? 0x80000000ul : 0x7ffffffful);
    std::fflush(stdout);
    if (end == text)
        std::fprintf(stderr, "warning: '%s' is not a number, read as 0\n", shown_word(text).c_str());
    else if (*end != '\0')
        std::fprintf(stderr, "warning: '%s' is not wholly a number%s, read as %d\n",
                     shown_word(text).c_str(),
                     *(end - 1) == '0' && (*end == '8' || *end == '9') ? " (a leading 0 means octal)"
                                                                        : "",
                     value);
    else if (!fits)
        std::fprintf(stderr, "warning: '%s' lies outside -2147483648 to 2147483647, read as %d\n",
                     shown_word(text).c_str(), value);
    return value;
}
