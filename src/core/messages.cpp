/*
 * Builds each message as one string and sends it out with a single fwrite, progress to standard
 * output and warnings to standard error. Two flags steer progress: quiet drops a line before it is
 * formatted, held leaves it in the stream's buffer. Warnings ignore both flags but flush standard
 * output first. A repeated warning goes through flood_warning with a counter the caller keeps, and
 * flood_summary then reports what was left out.
 */
#include "core/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/utf8.h"

namespace {

bool progress_held = false;
bool progress_quiet = false;

// The text is cut at 2047 bytes, and the newline must come from the caller's format.
void print_with_name(std::FILE *stream, const char *path, const char *format, std::va_list args)
{
    char name[4096];
    std::string line = base_name(path, name);
    line += ": ";
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    line += text;
    if (stream != stdout)
        std::fflush(stdout);  // held progress lines go first
    std::fwrite(line.data(), 1, line.size(), stream);
    if (stream != stdout || !progress_held)
        std::fflush(stream);
}

}  // namespace

const char *base_name(const char *path, char (&buffer)[4096])
{
    std::size_t length = std::strlen(path);
    if (length >= sizeof buffer)
        length = sizeof buffer - 1;
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    // Stops at one character so that "///" becomes "/" and not an empty name; "a/b/" becomes
    // "a/b", which gives "b". The result points into the caller's buffer or to a literal, never
    // into path.
    while (length > 1 && buffer[length - 1] == '/')
        buffer[--length] = '\0';
    if (length == 0)
        return ".";
    const char *slash = std::strrchr(buffer, '/');
    if (slash == nullptr || slash[1] == '\0')
        return buffer;
    return slash + 1;
}

std::string shown_word(const char *word)
{
    static const char named[] = "abtnvfr";  // \a (7) to \r (13)
    const auto *bytes = reinterpret_cast<const unsigned char *>(word);
    const std::size_t size = std::strlen(word);
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < size; characters++) {
        // Tested before the next character is decoded, so a word of exactly 64 characters is shown
        // whole and only a 65th brings the ellipsis.
        if (characters == shown_word_characters)
            return shown + "\u2026";
        const std::size_t start = at;
        const char32_t c = next_utf8_character(bytes, size, at);
        // A genuine U+FFFD takes three bytes in UTF-8, so a replacement that used up just one byte
        // stands for a byte that could not be decoded.
        const bool malformed = c == utf8_replacement && at == start + 1;
        // C0 and C1 controls and DEL: a terminal acts on them instead of showing them.
        if (malformed || c < 0x20 || (c >= 0x7f && c < 0xa0)) {
            // Escapes go byte by byte, so U+009B, stored as c2 9b, shows as \xc2\x9b. Byte 10
            // takes named[3] and shows as \n.
            for (std::size_t k = start; k < at; k++) {
                char escape[5];
                const unsigned char b = bytes[k];
                if (b >= 7 && b <= 13)
                    std::snprintf(escape, sizeof escape, "\\%c", named[b - 7]);
                else if (b == 0x1b)
                    std::snprintf(escape, sizeof escape, "\\e");
                else
                    std::snprintf(escape, sizeof escape, "\\x%02x", b);
                shown += escape;
            }
        } else {
            shown.append(word + start, at - start);
        }
    }
    return shown;
}

void progress(const char *path, const char *format, ...)
{
    if (progress_quiet)
        return;
    std::va_list args;
    va_start(args, format);
    print_with_name(stdout, path, format, args);
    va_end(args);
}

void progress_line(const char *format, ...)
{
    if (progress_quiet)
        return;
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    if (!progress_held)
        std::fflush(stdout);
}

void quiet_progress(bool on)
{
    progress_quiet = on;
}

void warning(const char *path, const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    print_with_name(stderr, path, format, args);
    va_end(args);
}

void flood_warning(warning_flood &kind, const char *path, const char *format, ...)
{
    // Counted before the comparison, so the tenth is printed and the eleventh is not; after 13
    // calls flood_summary reports 3 more.
    if (++kind.count > shown_warnings)
        return;
    std::va_list args;
    va_start(args, format);
    print_with_name(stderr, path, format, args);
    va_end(args);
}

void flood_summary(const warning_flood &kind, const char *path, const char *what)
{
    if (kind.count > shown_warnings)
        warning(path, "warn: %llu more %s not shown.\n", kind.count - shown_warnings, what);
}

void hold_progress()
{
    progress_held = true;
}

void release_progress()
{
    // Clearing the flag affects only later lines; the flush sends out those already waiting.
    progress_held = false;
    std::fflush(stdout);
}
