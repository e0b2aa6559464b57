/*
 * Turns delays in milliseconds into a format's own units, held within its limits, and builds one
 * warning for a save that names the delays whose value the limits changed. Plain rounding down is
 * not reported.
 */
#include "core/delays.h"

#include <string>

#include "core/messages.h"
#include "core/store.h"

long long delay_units(const delay_format &format, int ms)
{
    const long long units = ms < 0 ? 0 : ms / format.unit_ms;
    // With viewer_delays, 10 ms rounds to 0 units and is raised to 1, while 6000 ms gives 300 and
    // is cut to 256, which the warning shows as 5120 ms.
    return units < format.fewest ? format.fewest : units > format.most ? format.most : units;
}

void warn_delays_held(const char *path, const delay_format &format, bool initial_delay_used,
                      bool frame_delay_used)
{
    const struct {
        const char *option;
        int ms;
        bool used;
    } delays[] = {{"--initdelay", initdelayms, initial_delay_used},
                  {"--framedelay", framedelayms, frame_delay_used}};
    std::string held;
    for (const auto &delay : delays) {
        const long long units = delay_units(format, delay.ms);
        // A negative delay is 0, also where it rounds to 0 units on its own.
        if (!delay.used || (delay.ms >= 0 && units == delay.ms / format.unit_ms))
            continue;
        held += held.empty() ? "" : ", ";
        held += std::string(delay.option) + " " + std::to_string(delay.ms) + " saved as " +
                std::to_string(units * format.unit_ms);
    }
    if (!held.empty())
        warning(path, "warning: %s lie within %lld to %lld ms: %s\n", format.kept_as,
                format.fewest * format.unit_ms, format.most * format.unit_ms, held.c_str());
}
