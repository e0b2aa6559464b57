#include "formats/fields.h"

namespace {

constexpr int line_feed = 10;
constexpr int carriage_return = 13;
constexpr int comma = 44;
constexpr int places_after_first = 2;  // a number has at most three characters

}  // namespace

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

bool is_field_end(int c)
{
    return c == line_feed || c == carriage_return || c == comma;
}

bool is_line_break(int c)
{
    return c == line_feed || c == carriage_return;
}

int parse_getnumber(int *value, std::FILE *input, int first)
{
    if (is_field_end(first)) {
        *value = 0;
        return first;
    }
    int v = is_digit(first) ? first - '0' : 0;
    for (int place = 0; place < places_after_first; place++) {
        const int c = std::fgetc(input);
        if (is_field_end(c)) {
            *value = v;
            return c;
        }
        // A space, a sign or the end of the input adds nothing.
        if (is_digit(c))
            v = v * 10 + (c - '0');
    }
    *value = v;
    return std::fgetc(input);
}
