// The decimal field reader that Tovra's C source and Sorvi's raw export share, and the
// characters it reads: all of a text in memory, or a file a large block at a time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

constexpr std::size_t text_block_bytes = 1 << 16;  // read from the file at a time

// All of a text in memory: two pointers and nothing else, so that a reader's loop can hold a
// copy of them in registers.
struct text_memory {
    const unsigned char *next;  // the next character
    const unsigned char *end;   // the end of the text
};

// The text is the `size` bytes at `data`, which must outlive the input.
text_memory text_in_memory(const unsigned char *data, std::size_t size);

// The next character, or EOF (again and again) at the end.
inline int text_get(text_memory &in)
{
    return in.next != in.end ? *in.next++ : EOF;
}

// A file read a block at a time.
struct text_input {
    const unsigned char *next;         // the next character
    const unsigned char *end;          // the end of the characters in memory
    std::FILE *file;                   // where the next block comes from
    std::vector<unsigned char> block;  // the block read last
    int error;                         // errno of a failed read of `file`, which ended it; or 0
};

// The text is read from `file` one block of `block_bytes` at a time.
text_input text_in_blocks(std::FILE *file, std::size_t block_bytes = text_block_bytes);

// Reads the next block and takes its first character; EOF when the input has ended.
int text_refill(text_input &in);

// The next character, or EOF (again and again) once the input has ended.
inline int text_get(text_input &in)
{
    return in.next != in.end ? *in.next++ : text_refill(in);
}

// True for the digits 0-9.
inline bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// Line feed, carriage return and comma end a field.
inline bool is_field_end(int c)
{
    return c == '\n' || c == '\r' || c == ',';
}

// True for a line feed or a carriage return.
inline bool is_line_break(int c)
{
    return c == '\n' || c == '\r';
}

// Reads one field whose first character `first` the caller has already taken from `input`:
// the value of up to three digits goes to *value, and the last character consumed comes back
// (`first` itself when it ends the field). A field end in the second or third place ends the
// number; without one, a fourth character is swallowed whatever it is, so 1234 reads as 123.
// Inline, for either kind of text: the readers spend most of their time here.
template <class Text>
inline int parse_getnumber(int *value, Text &input, int first)
{
    if (is_field_end(first)) {
        *value = 0;
        return first;
    }
    int v = is_digit(first) ? first - '0' : 0;
    for (int place = 0; place < 2; place++) {  // at most three characters
        const int c = text_get(input);
        if (is_field_end(c)) {
            *value = v;
            return c;
        }
        // A space, a sign or the end of the input adds nothing.
        if (is_digit(c))
            v = v * 10 + (c - '0');
    }
    *value = v;
    return text_get(input);
}
