// The option or setting name a mistyped word most likely meant, for the line after "unknown
// option" and the error of an unknown --palette, --fit or --assembler name.
#include "core/named_setting.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Letters compare without their case: a word typed with caps lock on is no slip at all.
char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edits (a character inserted, left out, replaced, or two neighbours swapped) that turn a
// into b.
std::size_t edit_distance(const std::string &input, const std::string &name)
{
    std::string a = input, b = name;
    std::transform(a.begin(), a.end(), a.begin(), folded);
    std::transform(b.begin(), b.end(), b.begin(), folded);
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); i++)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); j++)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); i++)
        for (std::size_t j = 1; j <= b.size(); j++) {
            const std::size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

const char *nearest_name(const char *word, std::size_t count, const char *(*name_at)(std::size_t))
{
    // A word far longer than any name is no slip of typing; the limit bounds the work too.
    constexpr std::size_t longest_word = 64;
    const std::size_t length = std::strlen(word);
    if (length > longest_word)
        return nullptr;
    // A slip of about one edit in four characters, at least two.
    const std::size_t allowed = std::max<std::size_t>(2, length / 4);
    const char *nearest = nullptr;
    std::size_t best = allowed + 1;
    for (std::size_t i = 0; i < count; i++) {
        const std::size_t distance = edit_distance(word, name_at(i));
        if (distance < best) {
            best = distance;
            nearest = name_at(i);
        }
    }
    return nearest;
}
