// Settings chosen by name (--palette, --fit, --assembler): an unknown name ends the run like an
// unknown option, for a batch that went on in the wrong colours would be worse than one that
// stopped; the line says which names there are.
#include "core/named_setting.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/messages.h"

bool choose_by_name(const char *what, const char *name, std::size_t count,
                    const char *(*name_at)(std::size_t), int &index)
{
    for (std::size_t i = 0; i < count; i++)
        if (std::strcmp(name, name_at(i)) == 0) {
            index = static_cast<int>(i);
            return true;
        }
    std::string known;
    for (std::size_t i = 0; i < count; i++)
        known += std::string(i > 0 ? ", " : "") + name_at(i);
    const char *nearest = nearest_name(name, count, name_at);
    std::fprintf(stderr, "error: unknown %s '%s' (known: %s)%s%s%s\n", what, shown_word(name).c_str(), known.c_str(),
                 nearest != nullptr ? "; did you mean " : "", nearest != nullptr ? nearest : "",
                 nearest != nullptr ? "?" : "");
    return false;
}
