#include "petscii/mci.h"

#include <cstring>

namespace {

bool digit(unsigned char byte)
{
    return byte >= mci_digit_zero && byte <= mci_digit_zero + 9;
}

// S9 is one long step; the digits below count short steps.
int pause_of(unsigned char digit_byte)
{
    const unsigned d = digit_byte - mci_digit_zero;
    return static_cast<int>(d == 9 ? mci_long_step_ms : d * mci_short_step_ms);
}

// A byte that may begin a command is held; any other is sent on.
int read_fresh(mci_reader &r, unsigned char byte, unsigned char *shown)
{
    if (byte == mci_command) {
        r.held[0] = byte;
        r.count = 1;
        return 0;
    }
    shown[0] = byte;
    return 1;
}

}  // namespace

int mci_read(mci_reader &r, unsigned char byte, unsigned char shown[mci_shown_max], int *pause_ms)
{
    *pause_ms = mci_no_pause;
    if (r.count == 1 && (byte == mci_normal || byte == mci_sleep)) {
        r.held[1] = byte;
        r.count = byte == mci_sleep ? 2 : 0;
        return 0;
    }
    if (r.count == 2 && digit(byte)) {
        *pause_ms = pause_of(byte);
        r.count = 0;
        return 0;
    }
    const int sent = mci_finish(r, shown);
    return sent + read_fresh(r, byte, shown + sent);
}

int mci_finish(mci_reader &r, unsigned char shown[mci_shown_max])
{
    const int sent = r.count;
    for (int i = 0; i < sent; i++)
        shown[i] = r.held[i];
    r.count = 0;
    return sent;
}

unsigned long long mci_count(mci_reader &r, const unsigned char *bytes, std::size_t count)
{
    unsigned long long commands = 0;
    unsigned char shown[mci_shown_max];
    std::size_t i = 0;
    while (i < count) {
        if (r.count == 0) {  // no command begun: on to the next pound sign
            const void *next = std::memchr(bytes + i, mci_command, count - i);
            if (next == nullptr)
                break;
            i = static_cast<std::size_t>(static_cast<const unsigned char *>(next) - bytes);
        }
        const int before = r.count;
        int pause_ms;
        const int sent = mci_read(r, bytes[i++], shown, &pause_ms);
        // A command is carried out when a byte completes it: N after the pound sign, or a
        // digit after S. A pound sign and S alone is not one yet.
        if (pause_ms != mci_no_pause || (before == 1 && r.count == 0 && sent == 0))
            commands++;
    }
    return commands;
}
