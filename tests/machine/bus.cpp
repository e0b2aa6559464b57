// The C64's address decoding: the processor port's ROM/RAM/I/O banking and the I/O chips as
// the CPU sees them (VIC-II registers, SID, colour RAM, CIA 1 and CIA 2).
#include "machine/c64.h"
#include "machine/vic_registers.h"

namespace c64test {

namespace {

// Processor port bits at $01.
constexpr uint8_t port_loram = 0x01;   // BASIC at $A000
constexpr uint8_t port_hiram = 0x02;   // KERNAL at $E000
constexpr uint8_t port_charen = 0x04;  // I/O (1) or character ROM (0) at $D000
// Inputs that read 1 when not driven: the banking bits and the cassette sense.
constexpr uint8_t port_pulled_up = 0x17;

// CIA registers.
constexpr unsigned cia_pra = 0x0;
constexpr unsigned cia_prb = 0x1;
constexpr unsigned cia_ddra = 0x2;
constexpr unsigned cia_ddrb = 0x3;
constexpr unsigned cia_ta_lo = 0x4;
constexpr unsigned cia_ta_hi = 0x5;
constexpr unsigned cia_tb_lo = 0x6;
constexpr unsigned cia_tb_hi = 0x7;
constexpr unsigned cia_icr = 0xd;
constexpr unsigned cia_cra = 0xe;
constexpr unsigned cia_crb = 0xf;

// CIA control register bits.
constexpr uint8_t cr_start = 0x01;
constexpr uint8_t cr_one_shot = 0x08;
// A strobe rather than a state: it acts at the moment of the write and is masked out both when the
// control byte is stored and when it is read back.
constexpr uint8_t cr_force_load = 0x10;
constexpr uint8_t cra_count_cnt = 0x20;   // timer A counts CNT edges instead of cycles
constexpr uint8_t crb_input_mode = 0x60;  // timer B counts something other than cycles

constexpr uint8_t sid_paddle_x = 0x19;
constexpr uint8_t sid_paddle_y = 0x1a;

}  // namespace

// Rebuilds the page maps from the two port registers, so it must run after every change to either
// of them. It first maps RAM over $A000-$FFFF and then lays ROM or I/O on top, which undoes
// whatever the previous setting had mapped.
void Machine::update_banking()
{
    // A port bit set as input counts as 1, so with a direction register of 0 all three banking
    // bits are on whatever the data register holds.
    const uint8_t bits = (port_data_ | ~port_ddr_) & 7;
    // The port registers are mirrored into RAM cells 0 and 1, so that an ordinary read of page 0
    // finds them without a special case. Output bits show the data register, input bits the
    // pulled-up level.
    ram_[0] = port_ddr_;
    ram_[1] = (port_data_ & port_ddr_) | (~port_ddr_ & port_pulled_up);
    const bool loram = bits & port_loram;
    const bool hiram = bits & port_hiram;
    for (unsigned page = 0xa0; page < 0x100; ++page) {
        read_map_[page] = &ram_[page << 8];
        // Write pages stay on RAM even where ROM is laid over the read side below, so a store
        // under a ROM lands in the RAM beneath it.
        write_map_[page] = &ram_[page << 8];
    }
    for (unsigned page = 0; page < 0x20; ++page) {
        if (loram && hiram)
            read_map_[0xa0 + page] = &basic_[page << 8];
        if (hiram)
            read_map_[0xe0 + page] = &kernal_[page << 8];
    }
    // With both bits 0 the whole range stays RAM, whatever the third bit says. For example, bits
    // of 5 give I/O at $D000 with RAM at $A000 and $E000, while 4 gives RAM everywhere.
    if (loram || hiram) {
        for (unsigned page = 0; page < 0x10; ++page) {
            if (bits & port_charen) {
                // A null page is the mark for I/O: peek() tests for it and goes to io_value()
                // instead of memory.
                read_map_[0xd0 + page] = nullptr;
                write_map_[0xd0 + page] = nullptr;
            } else {
                read_map_[0xd0 + page] = &chargen_[page << 8];
            }
        }
    }
}

// The CPU's read, with its side effect: reading an interrupt control register acknowledges the
// chip's interrupts. The value is taken first, since clearing the flags beforehand would always
// return 0.
uint8_t Machine::read_io(uint16_t address)
{
    const uint8_t value = io_value(address);
    // The mask drops bits 4 to 7, so the register's mirrors every 16 bytes, such as $DC1D,
    // acknowledge too.
    if ((address & 0xff0f) == (0xdc00 | cia_icr) || (address & 0xff0f) == (0xdd00 | cia_icr)) {
        Cia &cia = (address & 0x0100) ? cia2_ : cia1_;
        cia.icr_data = 0;
        update_interrupt_lines();
    }
    return value;
}

// Reads a chip register without changing any state, which lets peek() share it with read_io(). It
// expects an address in $D000-$DFFF; each range test relies on the ones before it having failed.
uint8_t Machine::io_value(uint16_t address) const
{
    if (address < 0xd400)
        return vic_register_read(address & 0x3f);
    if (address < 0xd800) {
        const unsigned reg = address & 0x1f;
        return (reg == sid_paddle_x || reg == sid_paddle_y) ? 0xff : 0;
    }
    if (address < 0xdc00)
        return 0xf0 | color_ram_[address & 0x3ff];  // the upper nybble is not wired
    if (address < 0xdd00)
        return cia_value(cia1_, address & 0x0f, true);
    if (address < 0xde00)
        return cia_value(cia2_, address & 0x0f, false);
    return 0;  // expansion port I/O: nothing plugged in
}

void Machine::write_slow(uint16_t address, uint8_t value)
{
    if (address < 0x100) {
        if (address == 0) {
            port_ddr_ = value;
            // Both port registers feed the banking bits, so a direction change alone can swap ROM
            // in or out.
            update_banking();
        } else if (address == 1) {
            port_data_ = value;
            update_banking();
        } else {
            ram_[address] = value;
        }
        return;
    }
    // Only the I/O area at $D000 has no write page.
    if (address < 0xd400)
        vic_register_write(address & 0x3f, value);
    else if (address < 0xd800)
        return;  // SID: sound is not emulated
    else if (address < 0xdc00)
        color_ram_[address & 0x3ff] = value & 0x0f;
    else if (address < 0xdd00)
        cia_write(cia1_, address & 0x0f, value);
    else if (address < 0xde00)
        cia_write(cia2_, address & 0x0f, value);
}

// The beam position is derived from the cycle count instead of being stored, so it can't drift
// from the timing in schedule_raster().
unsigned Machine::raster_line() const
{
    return static_cast<unsigned>((cycles_ / cycles_per_line) % lines_per_frame);
}

uint8_t Machine::vic_register_read(unsigned reg) const
{
    const unsigned line = raster_line();
    switch (reg) {
    case vic_control1:
        return (vic_[reg] & 0x7f) | ((line & 0x100) >> 1);
    case vic_raster:
        return line & 0xff;
    case vic_control2:
        return vic_[reg] | 0xc0;
    case vic_memory:
        return vic_[reg] | 0x01;
    case vic_irq_status:
        // Bit 7 sums up whether a latched source is also enabled; the unused bits 4 to 6 read as
        // 1.
        return vic_irq_latch_ | 0x70 | ((vic_irq_latch_ & vic_irq_enable_) ? 0x80 : 0);
    case vic_irq_mask:
        return vic_irq_enable_ | 0xf0;
    case vic_sprite_collisions:
    case vic_sprite_collisions + 1:
        return 0;  // sprites are not drawn, so they never collide
    default:
        break;
    }
    if (reg > vic_last_register)
        return 0xff;
    if (reg >= vic_border)
        return vic_[reg] | 0xf0;
    return vic_[reg];
}

void Machine::vic_register_write(unsigned reg, uint8_t value)
{
    switch (reg) {
    case vic_control1:
        vic_[reg] = value;
        // Each of the two registers replaces only its own part of the 9-bit compare line. Bit 7
        // moves up to bit 8, so 0x80 becomes 0x100.
        set_raster_compare(static_cast<uint16_t>((raster_compare_ & 0xff) | ((value & 0x80) << 1)));
        break;
    case vic_raster:
        set_raster_compare(static_cast<uint16_t>((raster_compare_ & 0x100) | value));
        break;
    case vic_irq_status:
        // Writing a 1 acknowledges that source and writing a 0 leaves it latched.
        vic_irq_latch_ &= ~value & 0x0f;
        break;
    case vic_irq_mask:
        vic_irq_enable_ = value & 0x0f;
        break;
    case vic_sprite_collisions:
    case vic_sprite_collisions + 1:
        break;
    default:
        vic_[reg] = value;
        break;
    }
    update_interrupt_lines();
    recompute_next_event();
}

void Machine::set_raster_compare(uint16_t line)
{
    // Rewriting the same line must not trigger again, or every write to the control register
    // during that line would latch a new interrupt.
    if (line == raster_compare_)
        return;
    raster_compare_ = line;
    schedule_raster();
    // Changing the compare value to the line being drawn triggers at once, as the VIC does.
    if (raster_line() == line)
        vic_irq_latch_ |= 1;
}

// Finds the first cycle strictly after now at which the compare line starts. A line already begun
// waits for the next frame, so the immediate trigger in set_raster_compare() isn't repeated by the
// event.
void Machine::schedule_raster()
{
    if (raster_compare_ >= lines_per_frame) {
        // A line beyond the frame is never reached; the largest value keeps the event from ever
        // being the earliest.
        raster_event_ = ~uint64_t{0};
        return;
    }
    const uint64_t frame_start = cycles_ - cycles_ % cycles_per_frame;
    uint64_t at = frame_start + raster_compare_ * cycles_per_line;
    if (at <= cycles_)
        at += cycles_per_frame;
    raster_event_ = at;
}

// A running timer stores only the cycle of its underflow, and the count is worked out on demand.
// Started with 10 at cycle 100, it underflows at 111, so it reads 10 at cycle 100 and 0 at 110.
uint16_t Machine::timer_value(const Timer &t) const
{
    if (!t.running)
        return t.counter;
    // An underflow that is due but not yet serviced reads 0; the subtraction below would wrap
    // around.
    if (t.underflow_at <= cycles_)
        return 0;
    return static_cast<uint16_t>(t.underflow_at - cycles_ - 1);
}

void Machine::timer_control(Timer &t, uint8_t control)
{
    // The count is frozen before the running flag changes, because timer_value() depends on that
    // flag. A stopped timer keeps its count, and one that was already running carries on from it.
    t.counter = timer_value(t);
    if (control & cr_force_load)
        t.counter = t.latch;
    t.one_shot = control & cr_one_shot;
    t.running = control & cr_start;
    if (t.running)
        t.underflow_at = cycles_ + t.counter + 1;
}

// Selection and result are both active low. With a key on bit 2 of row 1, a select of 0xfd returns
// 0xfb; several selected rows merge their keys.
uint8_t Machine::keyboard_columns(uint8_t row_select) const
{
    uint8_t down = 0;
    for (int row = 0; row < 8; ++row)
        if (!(row_select & (1 << row)))
            down |= keys_[row];
    return static_cast<uint8_t>(~down);
}

uint8_t Machine::cia_value(const Cia &cia, unsigned reg, bool is_cia1) const
{
    // Pins set as input read 1, so a row or column that isn't driven as an output is never
    // selected in the keyboard scan.
    const uint8_t port_a = cia.pra | ~cia.ddra;
    const uint8_t port_b = cia.prb | ~cia.ddrb;
    switch (reg) {
    case cia_pra:
        if (is_cia1) {
            // A key also pulls its row low when its column is driven low.
            uint8_t rows = port_a;
            for (int row = 0; row < 8; ++row)
                if (keys_[row] & ~port_b)
                    rows &= ~(1 << row);
            return rows;
        }
        return port_a;
    case cia_prb:
        return is_cia1 ? (port_b & keyboard_columns(port_a)) : port_b;
    case cia_ddra:
        return cia.ddra;
    case cia_ddrb:
        return cia.ddrb;
    case cia_ta_lo:
        return timer_value(cia.ta) & 0xff;
    case cia_ta_hi:
        return timer_value(cia.ta) >> 8;
    case cia_tb_lo:
        return timer_value(cia.tb) & 0xff;
    case cia_tb_hi:
        return timer_value(cia.tb) >> 8;
    case cia_icr:
        return cia.icr_data | ((cia.icr_data & cia.icr_mask) ? 0x80 : 0);
    case cia_cra:
        // The start bit comes from the timer itself, so a one-shot timer that has run out, or one
        // refused because it counts something other than cycles, reads as stopped.
        return (cia.cra & ~(cr_start | cr_force_load)) | (cia.ta.running ? cr_start : 0);
    case cia_crb:
        return (cia.crb & ~(cr_start | cr_force_load)) | (cia.tb.running ? cr_start : 0);
    default:
        return 0;  // time of day clock and serial register: unused here
    }
}

void Machine::cia_write(Cia &cia, unsigned reg, uint8_t value)
{
    switch (reg) {
    case cia_pra:
        cia.pra = value;
        break;
    case cia_prb:
        cia.prb = value;
        break;
    case cia_ddra:
        cia.ddra = value;
        break;
    case cia_ddrb:
        cia.ddrb = value;
        break;
    case cia_ta_lo:
        cia.ta.latch = (cia.ta.latch & 0xff00) | value;
        break;
    case cia_ta_hi:
        cia.ta.latch = static_cast<uint16_t>((cia.ta.latch & 0x00ff) | (value << 8));
        // A stopped timer takes the latch over when the high byte is written, so the low byte
        // should go first. A running one keeps counting and uses the new latch at its next reload.
        if (!cia.ta.running)
            cia.ta.counter = cia.ta.latch;
        break;
    case cia_tb_lo:
        cia.tb.latch = (cia.tb.latch & 0xff00) | value;
        break;
    case cia_tb_hi:
        cia.tb.latch = static_cast<uint16_t>((cia.tb.latch & 0x00ff) | (value << 8));
        if (!cia.tb.running)
            cia.tb.counter = cia.tb.latch;
        break;
    case cia_icr:
        // Bit 7 chooses between setting and clearing the mask bits given as 1; the others stay.
        // 0x81 enables timer A, 0x7f disables all five sources.
        if (value & 0x80)
            cia.icr_mask |= value & 0x1f;
        else
            cia.icr_mask &= ~value & 0x1f;
        break;
    case cia_cra:
        // Only cycle counting is modelled, so a timer set to another source is kept stopped.
        timer_control(cia.ta, (value & cra_count_cnt) ? value & ~cr_start : value);
        cia.cra = value & ~cr_force_load;
        break;
    case cia_crb:
        timer_control(cia.tb, (value & crb_input_mode) ? value & ~cr_start : value);
        cia.crb = value & ~cr_force_load;
        break;
    default:
        break;
    }
    update_interrupt_lines();
    recompute_next_event();
}

// Handles everything due by the current cycle, then refreshes the interrupt lines and the next
// event time. Several periods missed since the last call set the flag just once.
void Machine::service_events()
{
    if (cycles_ >= raster_event_) {
        vic_irq_latch_ |= 1;
        while (raster_event_ <= cycles_)
            raster_event_ += cycles_per_frame;
    }
    for (Cia *cia : {&cia1_, &cia2_}) {
        Timer *timers[] = {&cia->ta, &cia->tb};
        for (int i = 0; i < 2; ++i) {
            Timer &t = *timers[i];
            if (!t.running || cycles_ < t.underflow_at)
                continue;
            // Timer A sets bit 0 and timer B bit 1, even when masked, so a program can poll for
            // them.
            cia->icr_data |= 1 << i;
            if (t.one_shot) {
                t.running = false;
                t.counter = t.latch;
                (i == 0 ? cia->cra : cia->crb) &= ~cr_start;
            } else {
                const uint64_t period = uint64_t{t.latch} + 1;
                // Skips all the underflows already past while keeping the phase. With a latch of
                // 9, an underflow due at 100 and the clock at 125, it adds 3 periods of 10 and
                // lands on 130.
                t.underflow_at += period * ((cycles_ - t.underflow_at) / period + 1);
            }
        }
    }
    update_interrupt_lines();
    recompute_next_event();
}

// IRQ is a level and follows its sources. NMI is an edge: it becomes pending only as the line goes
// from inactive to active, so CIA 2 must be acknowledged before it can cause another.
void Machine::update_interrupt_lines()
{
    irq_line_ =
        (vic_irq_latch_ & vic_irq_enable_) || (cia1_.icr_data & cia1_.icr_mask) || extra_irq_;
    const bool nmi = (cia2_.icr_data & cia2_.icr_mask) || extra_nmi_;
    if (nmi && !nmi_line_)
        nmi_pending_ = true;
    nmi_line_ = nmi;
}

// Keeps the earliest cycle at which service_events() has work, so it must follow any change to a
// timer or the raster compare line.
void Machine::recompute_next_event()
{
    uint64_t next = raster_event_;
    for (const Cia *cia : {&cia1_, &cia2_}) {
        if (cia->ta.running && cia->ta.underflow_at < next)
            next = cia->ta.underflow_at;
        if (cia->tb.running && cia->tb.underflow_at < next)
            next = cia->tb.underflow_at;
    }
    next_event_ = next;
}

// Sees memory through the current banking but doesn't acknowledge CIA interrupts, unlike
// read_io().
uint8_t Machine::peek(uint16_t address) const
{
    const uint8_t *page = read_map_[address >> 8];
    return page ? page[address & 0xff] : io_value(address);
}

// Bypasses the banking, so it shows the RAM beneath a ROM or the I/O area.
uint8_t Machine::ram(uint16_t address) const
{
    return ram_[address];
}

void Machine::poke(uint16_t address, uint8_t value)
{
    write(address, value);
}

std::vector<uint8_t> Machine::peek_range(uint16_t address, std::size_t count) const
{
    std::vector<uint8_t> bytes(count);
    // The cast wraps the address, so a range running past $FFFF continues at $0000.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = peek(static_cast<uint16_t>(address + i));
    return bytes;
}

}  // namespace c64test
