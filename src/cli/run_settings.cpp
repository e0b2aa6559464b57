// The settings that hold for the rest of the run: the frame of the one-picture saves, the
// colours every frame is shown on, progress lines, and the threads of the work that uses several.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/options.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"

namespace {

// The whole word as a number (automatic base, as every number of the command line), or false:
// a colour or a frame mistyped as a word must not quietly become 0.
bool whole_number(const char *word, long long low, long long high, int &value)
{
    char *end = nullptr;
    errno = 0;
    const long long number = std::strtoll(word, &end, 0);
    if (end == word || *end != '\0' || errno != 0 || number < low || number > high)
        return false;
    value = static_cast<int>(number);
    return true;
}

int refuse(const char *option, const char *takes, const char *word)
{
    std::fprintf(stderr, "error: %s takes %s, not '%s'\n", option, takes, shown_word(word).c_str());
    return result_reported;
}

constexpr int last_colour = 15;

}  // namespace

int set_frame(const char *word)
{
    if (std::strcmp(word, "last") == 0) {
        saveframe = -1;
        return result_ok;
    }
    if (!whole_number(word, 1, INT_MAX, saveframe))
        return refuse("--frame", "a frame number from 1, or last", word);
    return result_ok;
}

int set_background(const char *word)
{
    if (!whole_number(word, 0, last_colour, heldbackground))
        return refuse("--background", "a colour 0-15", word);
    bgcolor = heldbackground;
    return result_ok;
}

int set_bordercolor(const char *word)
{
    if (!whole_number(word, 0, last_colour, heldbordercolor))
        return refuse("--bordercolor", "a colour 0-15", word);
    bordercolor = heldbordercolor;
    return result_ok;
}

void keep_held_colours()
{
    if (heldbackground >= 0)
        bgcolor = heldbackground;
    if (heldbordercolor >= 0)
        bordercolor = heldbordercolor;
}

int set_quiet(const char *)
{
    quiet_progress(true);
    return result_ok;
}

int set_threads(const char *word)
{
    if (!whole_number(word, 1, INT_MAX, maxthreads))
        return refuse("--threads", "a number from 1", word);
    return result_ok;
}
