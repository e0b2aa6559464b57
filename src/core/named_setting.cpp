// Settings chosen by name (--palette, --fit, --assembler): an unknown name keeps the setting and
// says which names there are.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/options.h"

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
    std::fprintf(stderr, "warning: unknown %s '%s' (known: %s), keeping %s\n", what, name,
                 known.c_str(), name_at(static_cast<std::size_t>(index)));
    return false;
}
