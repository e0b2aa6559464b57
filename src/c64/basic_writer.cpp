// --save-basic: a BASIC V2 program that sets the border and background, then PRINTs the SEQ
// encoder's stream from string literals, so that the C64's own screen editor draws the picture
// (in about half a second, where READ and POKE of its 2,000 numbers take over twenty), and waits
// for a key; an animation loops through its frames with their delays until a key is pressed.
//
// Art in a font of its own: the glyphs of its set follow the program in the file, at the first
// place above it where the VIC-II of the C64's first bank can read them, and the first line
// points the VIC-II at them.
//
// Every line stays LISTable: at most 80 characters as LIST shows it (two screen rows, the
// longest logical line the screen editor reads back when RETURN is pressed on it), and every
// byte inside the literals is one that LIST shows as a single character and RETURN reads back
// as the same byte. The others go as CHR$(n).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "c64/c64.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "petscii/petscii.h"

namespace {

using byte_list = std::vector<unsigned char>;

constexpr unsigned basic_start = 0x0801;  // $0801: where LOAD puts a BASIC program
constexpr unsigned basic_top = 0xa000;    // $A000: BASIC ROM; the variables need a few bytes below
constexpr unsigned variable_room = 64;    // T, D, K$ and the string K$ points to
constexpr int listed_limit = 80;          // characters of a line as LIST shows it
constexpr int line_step = 10;
constexpr int wait_line = 60000;          // the delay subroutine of an animation
constexpr unsigned vic_border = 53280;    // $D020
constexpr unsigned vic_background = 53281; // $D021
constexpr unsigned vic_memory = 53272;     // $D018
// The places of a font's upper case set in the first bank, above the character ROM's image at
// $1000-$1FFF; the lower case set lies 2 KB higher, where the case code 14 makes the VIC-II look.
constexpr unsigned font_places[] = {0x2000, 0x3000};
constexpr int jiffies_per_second = 60;    // TI counts the KERNAL's interrupts, PAL and NTSC alike

// The BASIC V2 keywords the program uses, with their tokens.
struct keyword {
    const char *name;
    unsigned char token;
};
const keyword keywords[] = {
    {"END", 0x80},    {"GOTO", 0x89}, {"IF", 0x8b},  {"GOSUB", 0x8d}, {"RETURN", 0x8e},
    {"POKE", 0x97},   {"PRINT", 0x99}, {"GET", 0xa1}, {"THEN", 0xa7},  {"AND", 0xaf},
    {"+", 0xaa},      {"=", 0xb2},    {"<", 0xb3},   {"CHR$", 0xc7},
};

struct basic_line {
    int number;
    byte_list body;  // tokenised, without link, number and the ending 0
    int listed;      // characters LIST shows for it, line number and its space included
};

basic_line start_line(int number)
{
    return {number, {}, static_cast<int>(std::to_string(number).size()) + 1};
}

// Appends program text: keywords outside quotes become their tokens, as BASIC's own
// tokeniser makes them when the line is typed in.
void put_text(basic_line &line, const std::string &text)
{
    bool quoted = false;
    for (std::size_t i = 0; i < text.size();) {
        const keyword *found = nullptr;
        if (!quoted)
            for (const keyword &k : keywords)
                if (text.compare(i, std::strlen(k.name), k.name) == 0) {
                    found = &k;
                    break;
                }
        if (found != nullptr) {
            line.body.push_back(found->token);
            line.listed += static_cast<int>(std::strlen(found->name));
            i += std::strlen(found->name);
            continue;
        }
        quoted = quoted != (text[i] == '"');
        line.body.push_back(static_cast<unsigned char>(text[i]));
        line.listed++;
        i++;
    }
}

// The byte that prints the same glyph and that RETURN on a LISTed line gives back: the screen
// editor reads codes 96-127 back as 192-223, 224-254 as 160-190, and its pi glyph as 255.
unsigned char listed_form(unsigned char byte)
{
    if (byte >= 96 && byte <= 127)
        byte = static_cast<unsigned char>(byte + 96);
    else if (byte >= 224 && byte <= 254)
        byte = static_cast<unsigned char>(byte - 64);
    return byte == 222 ? 255 : byte;
}

// Bytes a literal cannot hold: 0 ends the line, a quote the literal, and LIST would carry out
// return, shifted return and delete instead of showing them.
bool needs_chr(unsigned char byte)
{
    return byte == 0 || byte == petscii_quote || byte == petscii_return ||
           byte == petscii_shifted_return || byte == petscii_delete;
}

struct program {
    std::vector<basic_line> lines;
    int next_number = line_step;

    basic_line &add(const std::string &text)
    {
        lines.push_back(start_line(next_number));
        next_number += line_step;
        put_text(lines.back(), text);
        return lines.back();
    }
};

// PRINT statements that send `stream` to the screen, each line as full as the limit allows.
void put_prints(program &p, const byte_list &stream)
{
    bool open = false;  // the current line's literal is open
    basic_line *line = nullptr;
    const auto finish = [&] {
        if (open)
            put_text(*line, "\"");
        put_text(*line, ";");
        open = false;
    };
    for (const unsigned char raw : stream) {
        const unsigned char byte = listed_form(raw);
        const std::string chr = "CHR$(" + std::to_string(byte) + ")";
        const bool as_chr = needs_chr(byte);
        // The piece's characters on the listing, and what closing the line then costs.
        const int cost = as_chr ? static_cast<int>(chr.size()) + (open ? 1 : 0) : (open ? 1 : 2);
        const int closing = (as_chr ? 0 : 1) + 1;
        if (line != nullptr && line->listed + cost + closing > listed_limit) {
            finish();
            line = nullptr;
        }
        if (line == nullptr)
            line = &p.add("PRINT");
        if (as_chr) {
            if (open)
                put_text(*line, "\"");
            put_text(*line, chr);
            open = false;
        } else {
            if (!open)
                put_text(*line, "\"");
            line->body.push_back(byte);
            line->listed++;
            open = true;
        }
    }
    if (line != nullptr)
        finish();
}

// What the program prints between its waits: frame 0 after a clear and the case byte, the
// changes of each later frame, and, for an animation, frame 0 once more drawn as changes from
// the last frame (empty when the store has no room to encode it).
struct print_plan {
    std::vector<byte_list> frames;
    byte_list back;
};

// Frame 0 copied after the last frame while it lives, so that an encoder comparing each frame
// with the one before it in the store draws the way back from the last frame to frame 0.
class frame0_after_last {
public:
    explicit frame0_after_last(int frames)
        : cells_(static_cast<std::size_t>(inwidth) * inheight),
          at_(static_cast<std::size_t>(frames) * cells_),
          fits_(at_ + cells_ <= store_bytes)
    {
        if (!fits_)
            return;
        kept_screen_.assign(screen + at_, screen + at_ + cells_);
        kept_colors_.assign(colors + at_, colors + at_ + cells_);
        std::copy(screen, screen + cells_, screen + at_);
        std::copy(colors, colors + cells_, colors + at_);
    }
    ~frame0_after_last()
    {
        if (!fits_)
            return;
        std::copy(kept_screen_.begin(), kept_screen_.end(), screen + at_);
        std::copy(kept_colors_.begin(), kept_colors_.end(), colors + at_);
    }
    frame0_after_last(const frame0_after_last &) = delete;
    frame0_after_last &operator=(const frame0_after_last &) = delete;
    bool fits() const { return fits_; }

private:
    std::size_t cells_;
    std::size_t at_;
    bool fits_;
    byte_list kept_screen_;
    byte_list kept_colors_;
};

unsigned char case_byte()
{
    return inchar == 1 ? petscii_lower_case : petscii_upper_case;
}

// Frame f of the animation (frames .. the way back), or the still's rows, by either encoder;
// false when the shortest one cannot encode it.
bool put_frame(byte_list &out, int f, int rows, bool shortest_form)
{
    const bool animation = animframes > 0;
    if (animation)
        out.push_back(petscii_home);
    const int first = animation ? f * inheight : 0;
    const int end = animation ? first + inheight : rows;
    if (shortest_form)
        return seq_shortest_frame(out, first, end, false);
    seq_drop_line_ends();
    save_seq_lines(out, first, end, f);
    return true;
}

// The plan of a still (frames 0: `rows` rows) or an animation, by one encoder. False when the
// shortest encoder cannot draw it, or its stream would not show the store.
bool plan_prints(int frames, int rows, bool shortest_form, print_plan &plan)
{
    const bool animation = animframes > 0;
    const int count = animation ? frames : 1;
    if (shortest_form) {
        if (!seq_shortest_supported(animation ? inheight : rows, animation))
            return false;
        seq_shortest_begin(animation ? inheight : rows);
    }
    plan = print_plan{};
    byte_list whole;  // everything in order, for the proof of the shortest stream
    for (int f = 0; f < count; f++) {
        byte_list out;
        if (f == 0) {
            seq_put_clear(out);
            out.push_back(case_byte());
        }
        if (!put_frame(out, f, rows, shortest_form))
            return false;
        whole.insert(whole.end(), out.begin(), out.end());
        plan.frames.push_back(out);
    }
    if (animation) {
        const frame0_after_last back(frames);
        if (back.fits() && !put_frame(plan.back, frames, rows, shortest_form))
            return false;
        whole.insert(whole.end(), plan.back.begin(), plan.back.end());
        if (shortest_form) {
            // The proof plays the way back as one frame more.
            const int kept = animframes;
            animframes = plan.back.empty() ? frames : frames + 1;
            const bool drawn = seq_stream_draws_store(whole, animframes);
            animframes = kept;
            return drawn;
        }
        return true;
    }
    if (!shortest_form)
        return true;
    // A still is proved without the SEQ writer's clear in its second line.
    const int kept = clrbeforeseq;
    clrbeforeseq = 0;
    const bool drawn = seq_stream_draws_store(whole, rows);
    clrbeforeseq = kept;
    return drawn;
}

std::size_t plan_bytes(const print_plan &plan)
{
    std::size_t n = plan.back.size();
    for (const byte_list &frame : plan.frames)
        n += frame.size();
    return n;
}

long long jiffies(int ms)
{
    return ms <= 0 ? 0 : (static_cast<long long>(ms) * jiffies_per_second + 500) / 1000;
}

void put_delay(program &p, int ms, const std::string &then)
{
    p.add("D=" + std::to_string(jiffies(ms)) + ":GOSUB" + std::to_string(wait_line) + then);
}

void build_still(program &p, const print_plan &plan)
{
    put_prints(p, plan.frames[0]);
    const std::string wait = std::to_string(p.next_number);
    p.add("GETK$:IFK$=\"\"THEN" + wait);
}

void build_animation(program &p, const print_plan &plan)
{
    const int start = p.next_number;
    put_prints(p, plan.frames[0]);
    put_delay(p, initdelayms, "");
    const int cycle = p.next_number;
    for (std::size_t f = 1; f < plan.frames.size(); f++) {
        put_prints(p, plan.frames[f]);
        put_delay(p, framedelayms, "");
    }
    if (!plan.back.empty()) {
        put_prints(p, plan.back);
        put_delay(p, initdelayms, ":GOTO" + std::to_string(cycle));
    } else {
        // No room to encode the way back: start again from a cleared screen.
        put_text(p.lines.back(), ":GOTO" + std::to_string(start));
    }
    const std::string loop = std::to_string(wait_line + line_step);
    p.next_number = wait_line;
    p.add("T=TI+D");
    p.add("GETK$:IFK$=\"\"ANDTI<T THEN" + loop);
    p.add("IFK$=\"\"THENRETURN");
    p.add("END");
}

void put_le16(byte_list &out, unsigned value)
{
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}

// The PRG: load address, then each line with its link to the next, and the ending 0 link.
byte_list program_bytes(const program &p)
{
    byte_list out;
    put_le16(out, basic_start);
    unsigned address = basic_start;
    for (const basic_line &line : p.lines) {
        const unsigned next = address + 2 + 2 + static_cast<unsigned>(line.body.size()) + 1;
        put_le16(out, next & 0xffff);
        put_le16(out, static_cast<unsigned>(line.number));
        out.insert(out.end(), line.body.begin(), line.body.end());
        out.push_back(0);
        address = next;
    }
    put_le16(out, 0);
    return out;
}

// The program that prints `plan`, with the VIC-II pointed at a font at `font_address` (0: none).
program build_program(const print_plan &plan, unsigned font_address)
{
    program p;
    std::string colours = "POKE" + std::to_string(vic_border) + "," +
                          std::to_string(bordercolor & 0x0f) + ":POKE" +
                          std::to_string(vic_background) + "," + std::to_string(bgcolor & 0x0f);
    if (font_address != 0)  // the video matrix stays at $0400, where the screen editor prints
        colours += ":POKE" + std::to_string(vic_memory) + "," +
                   std::to_string(0x10 | (font_address & 0x3800) >> 10);
    p.add(colours);
    if (animframes > 0)
        build_animation(p, plan);
    else
        build_still(p, plan);
    return p;
}

// The program for `plan` in `p`, and where the glyphs of the art's set go behind it: the first
// of their places that it leaves free. 0 when the art is in the ROM's set or no place is free.
unsigned build_with_font(const print_plan &plan, program &p)
{
    p = build_program(plan, 0);
    if (font_set_is_rom(inchar))
        return 0;
    for (const unsigned place : font_places) {
        const unsigned address = place + (inchar != 0 ? font_set_bytes : 0);
        program pointed = build_program(plan, address);
        if (basic_start + program_bytes(pointed).size() - 2 <= address) {
            p = pointed;
            return address;
        }
    }
    return 0;
}

}  // namespace

int save_basic(const char *path)
{
    const int frames = frames_to_save(path);
    if (frames == 0)
        return result_reported;
    // Encoded for the font the program carries; where it finds no room for it, the stream
    // shows the art in the ROM's set as well.
    seqlook = seq_look_of(font_set(inchar));
    print_plan plan;
    const int rows = rows_to_save();
    plan_prints(frames, rows, false, plan);
    print_plan shorter;
    if (shortest && plan_prints(frames, rows, true, shorter) && plan_bytes(shorter) < plan_bytes(plan))
        plan = shorter;
    seqlook = seq_rom_look;
    program p;
    const unsigned font_address = build_with_font(plan, p);
    byte_list prg = program_bytes(p);
    const std::size_t program_size = prg.size() - 2;
    if (font_address != 0) {
        prg.resize(font_address - basic_start + 2, 0);
        prg.insert(prg.end(), font_set(inchar), font_set(inchar) + font_set_bytes);
    }
    const unsigned long long end = basic_start + prg.size() - 2;
    // An animation too long for the numbers below the delay subroutine is far too long for
    // the memory as well; the check is for the numbers' sake.
    bool numbered = true;
    for (std::size_t i = 1; i < p.lines.size(); i++)
        numbered = numbered && p.lines[i].number > p.lines[i - 1].number;
    if (end + variable_room > basic_top || !numbered) {
        warning(path, "error: a BASIC program of %zu bytes does not fit in the C64's BASIC memory "
                      "($0801-$9fff)\n",
                program_size);
        return result_reported;
    }
    output_file out;
    if (!output_open(out, path))
        return result_cannot_open;
    if (font_address == 0 && !font_set_is_rom(inchar))
        warning(path,
                "warning: a BASIC program of %zu bytes leaves no room for the font below $%04X: "
                "the art is shown in the ROM set\n",
                program_size, font_places[std::size(font_places) - 1] + (inchar != 0 ? 0x800u : 0u));
    std::fwrite(prg.data(), 1, prg.size(), out.stream);
    const int result = output_finish(out);
    if (result == result_ok)
        progress(path, "saved %d frame%s of %dx%d as a basic program of %zu lines\n", frames,
                 frames == 1 ? "" : "s", inwidth, rows, p.lines.size());
    return result;
}
