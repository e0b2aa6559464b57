// A small Commodore 64 for the tests: a 6510 with the C64's banking, 64 KB of RAM, colour RAM,
// the VIC-II's raster counter, raster interrupt and memory view, CIA 1's keyboard matrix and
// timers, and CIA 2's bank bits. It runs the real KERNAL and BASIC ROM images, read at run
// time, so a test can ask the C64 itself what a program or a PETSCII stream shows.
//
// Timing is exact per instruction (documented NMOS cycle counts with page-crossing and branch
// penalties); the chips are brought up to date between instructions. Bad lines, sprites and
// the SID are not emulated.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace c64test {

// Loads kernal/basic/chargen from GLYPHOR_ROM_DIR; false with a reason when they are absent.
bool roms_available(std::string *why);

constexpr uint64_t cycles_per_line = 63;                                  // PAL
constexpr unsigned lines_per_frame = 312;                                 // PAL
constexpr uint64_t cycles_per_frame = cycles_per_line * lines_per_frame;  // 19,656
constexpr int render_width = 320;
constexpr int render_height = 200;

// Status register bits.
constexpr uint8_t flag_c = 0x01;
constexpr uint8_t flag_z = 0x02;
constexpr uint8_t flag_i = 0x04;
constexpr uint8_t flag_d = 0x08;
constexpr uint8_t flag_b = 0x10;
constexpr uint8_t flag_u = 0x20;  // always reads as 1
constexpr uint8_t flag_v = 0x40;
constexpr uint8_t flag_n = 0x80;

// The KERNAL screen editor's wait-for-a-key loop ($E5CD: LDA $C6 / STA $CC / STA $0292 / BEQ).
constexpr uint16_t kernal_key_wait = 0xe5cd;

struct Registers {
    uint8_t a = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t sp = 0xfd;
    uint8_t p = flag_u | flag_i;
    uint16_t pc = 0;
};

class Machine {
public:
    // Power-on state with the ROMs loaded (call roms_available first).
    Machine();
    // Reset vector to BASIC's READY prompt (cursor blinking, waiting for keys); false if it
    // never got there.
    bool boot();
    // As LOAD"name",8,1: bytes at the load address; for $0801 programs also BASIC's pointers
    // ($2D/$2E, $2F/$30, $31/$32, $AE/$AF) and the line links, as the KERNAL and BASIC set them.
    void load_prg(const std::vector<uint8_t> &prg);
    // PETSCII bytes into the keyboard buffer, at most 10 at a time, running until consumed.
    // False when the machine stops taking keys within max_cycles.
    bool type(const std::string &text, uint64_t max_cycles = 20'000'000);
    // Types "RUN\r".
    void run_basic_program();
    // Clear and home the screen (CHROUT 147), then CHROUT ($FFD2) once per byte, each call run
    // to its RTS. The cursor is switched off first as the screen editor does before printing,
    // so right after the call the screen shows only what was printed; once the editor's key
    // loop runs again, the cursor blinks at the new cursor position. False if CHROUT hangs.
    bool print(const std::vector<uint8_t> &petscii);
    // The same without clearing first.
    bool print_raw(const std::vector<uint8_t> &petscii);
    // JSR to address and run until it returns (the return lands where the PC was). False when
    // it did not return within max_cycles.
    bool call(uint16_t address, uint64_t max_cycles = 50'000'000);
    // At least n cycles, up to an instruction boundary; returns the cycles run.
    uint64_t run_cycles(uint64_t n);
    // PAL frames of 19,656 cycles.
    void run_frames(unsigned frames);
    // True when PC == address (checked before each instruction) within max_cycles.
    bool run_until_pc(uint16_t address, uint64_t max_cycles);
    // True when the condition (checked before each instruction) holds within max_cycles.
    bool run_until(const std::function<bool(Machine &)> &condition, uint64_t max_cycles);
    // True when the screen editor waits for a key with an empty buffer (BASIC's READY state,
    // or an INPUT); runs until then.
    bool wait_for_input(uint64_t max_cycles = 50'000'000);
    // CIA 1's keyboard matrix: the row is the $DC00 bit, the column the $DC01 bit.
    void hold_key(int matrix_row, int matrix_column, bool down);
    // Row 7, column 4.
    void hold_space(bool down);

    // What the CPU would read with the current banking (no side effects).
    uint8_t peek(uint16_t address) const;
    std::vector<uint8_t> peek_range(uint16_t address, std::size_t count) const;
    // RAM underneath.
    uint8_t ram(uint16_t address) const;
    // A CPU-style write.
    void poke(uint16_t address, uint8_t value);

    // From the VIC's current video matrix ($DD00 bank + $D018).
    uint8_t screen_code(int row, int column) const;
    // Colour RAM, low 4 bits.
    uint8_t color(int row, int column) const;
    // $D020 and $D021, low 4 bits.
    uint8_t border() const;
    uint8_t background() const;
    // A byte as the VIC sees it in its current bank (0-$3FFF).
    uint8_t vic_read(uint16_t vic_address) const;
    // $0000, $4000, $8000 or $C000.
    uint16_t vic_bank_base() const;
    // CPU address of the video matrix.
    uint16_t video_matrix() const;
    // 320x200 colour indices (row by row) from the VIC's current mode and memory: standard,
    // multicolour and extended-colour text, hires and multicolour bitmap; the border colour
    // when the display is off, black for the invalid modes. Scroll registers and sprites are
    // ignored.
    std::vector<uint8_t> render() const;
    // 25 lines as ASCII-ish text for failure messages (screen codes 1-26 -> A-Z etc.).
    std::string screen_text() const;

    uint64_t cycles() const { return cycles_; }
    uint16_t pc() const { return regs_.pc; }
    unsigned raster_line() const;

    // CPU access for the CPU cases.
    Registers &registers() { return regs_; }
    const Registers &registers() const { return regs_; }
    // One instruction (or interrupt entry); returns its cycles.
    unsigned step();
    // An extra IRQ source (a level), ORed with the chips'.
    void irq(bool asserted);
    // An extra NMI source; taken once on the edge where it is asserted.
    void nmi(bool asserted);
    // True when an undocumented opcode stopped the CPU.
    bool jammed() const { return jammed_; }

private:
    struct Timer {
        bool running = false;
        bool one_shot = false;
        uint16_t latch = 0xffff;
        uint16_t counter = 0xffff;  // valid while stopped
        uint64_t underflow_at = 0;  // while running: the cycle of the next underflow
    };
    struct Cia {
        uint8_t pra = 0, prb = 0, ddra = 0, ddrb = 0;
        uint8_t icr_data = 0, icr_mask = 0;
        uint8_t cra = 0, crb = 0;
        Timer ta, tb;
    };

    // Bus.
    uint8_t read(uint16_t address)
    {
        const uint8_t *page = read_map_[address >> 8];
        return page ? page[address & 0xff] : read_io(address);
    }
    void write(uint16_t address, uint8_t value)
    {
        uint8_t *page = write_map_[address >> 8];
        if (page)
            page[address & 0xff] = value;
        else
            write_slow(address, value);
    }
    uint8_t read_io(uint16_t address);
    uint8_t io_value(uint16_t address) const;
    void write_slow(uint16_t address, uint8_t value);
    void update_banking();
    uint8_t vic_register_read(unsigned reg) const;
    void vic_register_write(unsigned reg, uint8_t value);
    uint8_t cia_value(const Cia &cia, unsigned reg, bool is_cia1) const;
    void cia_write(Cia &cia, unsigned reg, uint8_t value);
    uint16_t timer_value(const Timer &t) const;
    void timer_control(Timer &t, uint8_t control);
    uint8_t keyboard_columns(uint8_t row_select) const;

    // Time.
    void service_events();
    void set_raster_compare(uint16_t line);
    void schedule_raster();
    void update_interrupt_lines();
    void recompute_next_event();
    bool run_to(uint64_t target, bool stop_at_pc, uint16_t stop_pc);

    // CPU.
    unsigned execute();
    unsigned interrupt(uint16_t vector, bool brk);
    void push(uint8_t v) { ram_[0x100 | regs_.sp--] = v; }
    uint8_t pull() { return ram_[0x100 | ++regs_.sp]; }

    Registers regs_;
    uint64_t cycles_ = 0;
    uint64_t next_event_ = ~uint64_t{0};
    bool jammed_ = false;
    bool irq_line_ = false;  // chips' and the test's IRQ sources combined
    bool extra_irq_ = false;
    bool extra_nmi_ = false;
    bool nmi_line_ = false;  // combined NMI sources, for the edge
    bool nmi_pending_ = false;
    // CLI, SEI and PLP change I after the CPU has polled for interrupts, so the next poll still
    // sees the I flag from before them.
    bool i_changed_late_ = false;
    uint8_t i_before_ = 0;

    std::array<uint8_t, 0x10000> ram_{};
    std::array<uint8_t, 0x400> color_ram_{};
    std::array<uint8_t, 0x2000> kernal_{};
    std::array<uint8_t, 0x2000> basic_{};
    std::array<uint8_t, 0x1000> chargen_{};
    const uint8_t *read_map_[256] = {};
    uint8_t *write_map_[256] = {};
    uint8_t port_ddr_ = 0;
    uint8_t port_data_ = 0;

    uint8_t vic_[64] = {};
    uint16_t raster_compare_ = 0;
    uint8_t vic_irq_latch_ = 0;
    uint8_t vic_irq_enable_ = 0;
    uint64_t raster_event_ = ~uint64_t{0};

    Cia cia1_, cia2_;
    uint8_t keys_[8] = {};  // keys_[row] bit column: held down
};

}  // namespace c64test
