// Running the machine the way a person at the keyboard would: power on, reset to BASIC's
// READY prompt, LOAD a program, type into the keyboard buffer, print through CHROUT, SYS.
#include "machine/c64.h"

#include <algorithm>
#include <cstdio>

namespace c64test {

namespace {

struct RomImage {
    const char *file;
    std::size_t size;
};

constexpr RomImage kernal_image{"kernal.bin", 0x2000};
constexpr RomImage basic_image{"basic.bin", 0x2000};
constexpr RomImage chargen_image{"chargen.bin", 0x1000};

// Zero page and system locations the KERNAL and BASIC keep their state in.
constexpr uint16_t txttab = 0x2b;        // start of the BASIC program
constexpr uint16_t vartab = 0x2d;        // end of the program, start of variables
constexpr uint16_t arytab = 0x2f;        // start of arrays
constexpr uint16_t strend = 0x31;        // end of arrays
constexpr uint16_t load_end = 0xae;      // KERNAL LOAD: address after the last byte
constexpr uint16_t keys_queued = 0xc6;   // bytes in the keyboard buffer
constexpr uint16_t key_buffer = 0x0277;  // the ten-byte keyboard buffer
constexpr std::size_t key_buffer_size = 10;
constexpr uint16_t blink_off = 0xcc;     // non-zero: the cursor does not blink
constexpr uint16_t blink_phase = 0xcf;   // non-zero: the cursor is shown (cell reversed)
constexpr uint16_t under_cursor = 0xce;  // screen code under the shown cursor
constexpr uint16_t line_pointer = 0xd1;  // screen address of the cursor's line
constexpr uint16_t cursor_column = 0xd3;
constexpr uint16_t colour_under_cursor = 0x0287;

constexpr uint16_t basic_start = 0x0801;
constexpr uint16_t linkprg = 0xa533;  // BASIC: rebuild the line links after a LOAD
constexpr uint16_t chrout = 0xffd2;
constexpr uint16_t reset_vector = 0xfffc;
constexpr uint8_t petscii_clear = 147;

constexpr uint64_t boot_cycle_limit = 20'000'000;
constexpr uint64_t chrout_cycle_limit = 2'000'000;  // a scroll of the whole screen is far less

bool read_rom(const RomImage &image, uint8_t *into, std::string *why)
{
    const std::string path = std::string(GLYPHOR_ROM_DIR) + "/" + image.file;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (why)
            *why = "C64 ROM image " + path + " is not there";
        return false;
    }
    const std::size_t got = std::fread(into, 1, image.size, f);
    const bool longer = std::fgetc(f) != EOF;
    std::fclose(f);
    if (got != image.size || longer) {
        if (why)
            *why =
                "C64 ROM image " + path + " is not " + std::to_string(image.size) + " bytes long";
        return false;
    }
    return true;
}

}  // namespace

bool roms_available(std::string *why)
{
    static uint8_t scratch[0x2000];
    return read_rom(kernal_image, scratch, why) && read_rom(basic_image, scratch, why) &&
           read_rom(chargen_image, scratch, why);
}

Machine::Machine()
{
    read_rom(kernal_image, kernal_.data(), nullptr);
    read_rom(basic_image, basic_.data(), nullptr);
    read_rom(chargen_image, chargen_.data(), nullptr);
    for (unsigned page = 0; page < 0xa0; ++page) {
        read_map_[page] = &ram_[page << 8];
        write_map_[page] = &ram_[page << 8];
    }
    write_map_[0] = nullptr;  // the processor port lives at $00/$01
    update_banking();
    schedule_raster();
    vic_irq_latch_ = 0;
    recompute_next_event();
    regs_.pc = static_cast<uint16_t>(read(reset_vector) | (read(reset_vector + 1) << 8));
}

bool Machine::boot()
{
    // What the reset line does to the chips and the CPU.
    cia1_ = Cia{};
    cia2_ = Cia{};
    for (uint8_t &reg : vic_)
        reg = 0;
    raster_compare_ = 0;
    vic_irq_latch_ = 0;
    vic_irq_enable_ = 0;
    schedule_raster();
    vic_irq_latch_ = 0;
    port_ddr_ = 0;
    port_data_ = 0;
    update_banking();
    jammed_ = false;
    nmi_pending_ = false;
    regs_.p |= flag_i;
    regs_.sp = static_cast<uint8_t>(regs_.sp - 3);
    regs_.pc = static_cast<uint16_t>(read(reset_vector) | (read(reset_vector + 1) << 8));
    update_interrupt_lines();
    recompute_next_event();
    return run_until_pc(kernal_key_wait, boot_cycle_limit);
}

void Machine::load_prg(const std::vector<uint8_t> &prg)
{
    if (prg.size() < 2)
        return;
    const unsigned load = prg[0] | (prg[1] << 8);
    unsigned at = load;
    for (std::size_t i = 2; i < prg.size() && at <= 0xffff; ++i, ++at)
        ram_[at] = prg[i];
    // The loader's pointers wrap at 64 KB; the bytes stop at $FFFF.
    const uint16_t end = static_cast<uint16_t>(load + prg.size() - 2);
    auto put_pointer = [this](uint16_t where, uint16_t value) {
        ram_[where] = value & 0xff;
        ram_[where + 1] = value >> 8;
    };
    put_pointer(load_end, end);
    if (load != basic_start)
        return;
    for (uint16_t pointer : {vartab, arytab, strend})
        put_pointer(pointer, end);
    // BASIC relinks the lines after a LOAD; only a machine whose BASIC has started can.
    const bool basic_running = (ram_[txttab] | (ram_[txttab + 1] << 8)) == basic_start;
    if (basic_running && read_map_[0xa0] == &basic_[0])
        call(linkprg);
}

bool Machine::type(const std::string &text, uint64_t max_cycles)
{
    auto buffer_empty = [](Machine &m) { return m.ram_[keys_queued] == 0; };
    for (std::size_t first = 0; first < text.size(); first += key_buffer_size) {
        if (!run_until(buffer_empty, max_cycles))
            return false;
        const std::size_t n = std::min(key_buffer_size, text.size() - first);
        for (std::size_t i = 0; i < n; ++i)
            ram_[key_buffer + i] = static_cast<uint8_t>(text[first + i]);
        ram_[keys_queued] = static_cast<uint8_t>(n);
    }
    return run_until(buffer_empty, max_cycles);
}

void Machine::run_basic_program()
{
    type("RUN\r");
}

bool Machine::print(const std::vector<uint8_t> &petscii)
{
    return print_raw({petscii_clear}) && print_raw(petscii);
}

bool Machine::print_raw(const std::vector<uint8_t> &petscii)
{
    // Take the cursor off the screen as the editor does before it prints ($E5D6), and keep it
    // from blinking while CHROUT runs.
    ram_[blink_off] = 1;
    if (ram_[blink_phase]) {
        const uint8_t column = ram_[cursor_column];
        const uint16_t line =
            static_cast<uint16_t>(ram_[line_pointer] | (ram_[line_pointer + 1] << 8));
        const uint16_t colour_line =
            static_cast<uint16_t>(0xd800 | (line & 0x3ff));  // as $EA24 derives it
        poke(static_cast<uint16_t>(line + column), ram_[under_cursor]);
        poke(static_cast<uint16_t>(colour_line + column), ram_[colour_under_cursor]);
        ram_[blink_phase] = 0;
    }
    const Registers saved = regs_;
    for (uint8_t byte : petscii) {
        regs_.a = byte;
        if (!call(chrout, chrout_cycle_limit))
            return false;
    }
    regs_ = saved;
    return true;
}

bool Machine::call(uint16_t address, uint64_t max_cycles)
{
    const uint16_t back = regs_.pc;
    const uint8_t sp = regs_.sp;
    const uint16_t last = static_cast<uint16_t>(back - 1);
    push(last >> 8);
    push(last & 0xff);
    regs_.pc = address;
    return run_until([back, sp](Machine &m) { return m.regs_.pc == back && m.regs_.sp == sp; },
                     max_cycles);
}

uint64_t Machine::run_cycles(uint64_t n)
{
    const uint64_t start = cycles_;
    run_to(start + n, false, 0);
    return cycles_ - start;
}

void Machine::run_frames(unsigned frames)
{
    run_cycles(frames * cycles_per_frame);
}

bool Machine::run_until_pc(uint16_t address, uint64_t max_cycles)
{
    return run_to(cycles_ + max_cycles, true, address);
}

bool Machine::run_until(const std::function<bool(Machine &)> &condition, uint64_t max_cycles)
{
    const uint64_t target = cycles_ + max_cycles;
    while (cycles_ < target) {
        if (condition(*this))
            return true;
        step();
    }
    return condition(*this);
}

bool Machine::wait_for_input(uint64_t max_cycles)
{
    return run_until(
        [](Machine &m) { return m.regs_.pc == kernal_key_wait && m.ram_[keys_queued] == 0; },
        max_cycles);
}

void Machine::hold_key(int matrix_row, int matrix_column, bool down)
{
    if (matrix_row < 0 || matrix_row > 7 || matrix_column < 0 || matrix_column > 7)
        return;
    const uint8_t bit = static_cast<uint8_t>(1 << matrix_column);
    keys_[matrix_row] = down ? (keys_[matrix_row] | bit) : (keys_[matrix_row] & ~bit);
}

void Machine::hold_space(bool down)
{
    hold_key(7, 4, down);
}

void Machine::irq(bool asserted)
{
    extra_irq_ = asserted;
    update_interrupt_lines();
}

void Machine::nmi(bool asserted)
{
    extra_nmi_ = asserted;
    update_interrupt_lines();
}

}  // namespace c64test
