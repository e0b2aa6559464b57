// Settings chosen by name (--palette, --fit, --assembler), and the name a mistyped word most
// likely meant.
#pragma once

#include <cstddef>

// The name nearest to a word that is none of `count` names (name_at(0) ...), a slip or two of
// typing away, or nullptr.
const char *nearest_name(const char *word, std::size_t count, const char *(*name_at)(std::size_t));

// Sets `index` to the entry among `count` (named name_at(0) ...) that is called `name`, exactly,
// and returns true; for an unknown name prints the one error line "error: unknown <what> '<name>'
// (known: ...)", with "; did you mean <nearest>?" where one is close, leaves `index` as it is
// and returns false: the caller ends the run (result_reported), as an unknown option does.
bool choose_by_name(const char *what, const char *name, std::size_t count,
                    const char *(*name_at)(std::size_t), int &index);
