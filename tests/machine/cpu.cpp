// The 6510 core: the documented NMOS 6502 instruction set with its flags (decimal mode as
// the NMOS chip computes it), cycle counts with page-crossing and branch penalties, and the
// IRQ, NMI and BRK sequences. Undocumented opcodes stop the CPU (jammed()), so a program that
// strays into data shows up instead of running on.
#include "machine/c64.h"

#include <iterator>

namespace c64test {

namespace {

// clang-format off
enum Op : uint8_t {
  // Enumerator order carries no meaning: the opcode table and the switch in execute() both use the
  // names.
  ADC, AND, ASL, BCC, BCS, BEQ, BIT, BMI, BNE, BPL, BRK, BVC, BVS, CLC, CLD, CLI, CLV, CMP,
  CPX, CPY, DEC, DEX, DEY, EOR, INC, INX, INY, JMP, JSR, LDA, LDX, LDY, LSR, NOP, ORA, PHA,
  PHP, PLA, PLP, ROL, ROR, RTI, RTS, SBC, SEC, SED, SEI, STA, STX, STY, TAX, TAY, TSX, TXA,
  TXS, TYA,
  XXX,  // undocumented
};

// Each mode tells execute() how to fill ea. IMP and ACC leave it at 0, IMM makes it the address of
// the operand byte itself so that immediate operands go through read(ea) like the rest, and REL
// makes it the branch target.
enum Mode : uint8_t { IMP, ACC, IMM, ZP, ZPX, ZPY, ABS, ABX, ABY, IND, IZX, IZY, REL };

struct Opcode {
  Op op;
  Mode mode;
  uint8_t cycles;  // without page-crossing or branch penalties
};

// The 2 cycles are charged once, by the step that meets the opcode; after that step() counts 1
// cycle at a time while jammed_ is set.
constexpr Opcode u{XXX, IMP, 2};

// Indexed directly by the opcode byte, so an entry's position is its encoding: eight per row, with
// the row's first opcode in the margin. Dropping or adding one shifts all that follow.
constexpr Opcode opcodes[] = {
    /* $00 */ {BRK, IMP, 7}, {ORA, IZX, 6}, u, u, u, {ORA, ZP, 3}, {ASL, ZP, 5}, u,
    /* $08 */ {PHP, IMP, 3}, {ORA, IMM, 2}, {ASL, ACC, 2}, u, u, {ORA, ABS, 4}, {ASL, ABS, 6}, u,
    /* $10 */ {BPL, REL, 2}, {ORA, IZY, 5}, u, u, u, {ORA, ZPX, 4}, {ASL, ZPX, 6}, u,
    /* $18 */ {CLC, IMP, 2}, {ORA, ABY, 4}, u, u, u, {ORA, ABX, 4}, {ASL, ABX, 7}, u,
    /* $20 */ {JSR, ABS, 6}, {AND, IZX, 6}, u, u, {BIT, ZP, 3}, {AND, ZP, 3}, {ROL, ZP, 5}, u,
    /* $28 */ {PLP, IMP, 4}, {AND, IMM, 2}, {ROL, ACC, 2}, u, {BIT, ABS, 4}, {AND, ABS, 4}, {ROL, ABS, 6}, u,
    /* $30 */ {BMI, REL, 2}, {AND, IZY, 5}, u, u, u, {AND, ZPX, 4}, {ROL, ZPX, 6}, u,
    /* $38 */ {SEC, IMP, 2}, {AND, ABY, 4}, u, u, u, {AND, ABX, 4}, {ROL, ABX, 7}, u,
    /* $40 */ {RTI, IMP, 6}, {EOR, IZX, 6}, u, u, u, {EOR, ZP, 3}, {LSR, ZP, 5}, u,
    /* $48 */ {PHA, IMP, 3}, {EOR, IMM, 2}, {LSR, ACC, 2}, u, {JMP, ABS, 3}, {EOR, ABS, 4}, {LSR, ABS, 6}, u,
    /* $50 */ {BVC, REL, 2}, {EOR, IZY, 5}, u, u, u, {EOR, ZPX, 4}, {LSR, ZPX, 6}, u,
    /* $58 */ {CLI, IMP, 2}, {EOR, ABY, 4}, u, u, u, {EOR, ABX, 4}, {LSR, ABX, 7}, u,
    /* $60 */ {RTS, IMP, 6}, {ADC, IZX, 6}, u, u, u, {ADC, ZP, 3}, {ROR, ZP, 5}, u,
    /* $68 */ {PLA, IMP, 4}, {ADC, IMM, 2}, {ROR, ACC, 2}, u, {JMP, IND, 5}, {ADC, ABS, 4}, {ROR, ABS, 6}, u,
    /* $70 */ {BVS, REL, 2}, {ADC, IZY, 5}, u, u, u, {ADC, ZPX, 4}, {ROR, ZPX, 6}, u,
    /* $78 */ {SEI, IMP, 2}, {ADC, ABY, 4}, u, u, u, {ADC, ABX, 4}, {ROR, ABX, 7}, u,
    /* $80 */ u, {STA, IZX, 6}, u, u, {STY, ZP, 3}, {STA, ZP, 3}, {STX, ZP, 3}, u,
    /* $88 */ {DEY, IMP, 2}, u, {TXA, IMP, 2}, u, {STY, ABS, 4}, {STA, ABS, 4}, {STX, ABS, 4}, u,
    /* $90 */ {BCC, REL, 2}, {STA, IZY, 6}, u, u, {STY, ZPX, 4}, {STA, ZPX, 4}, {STX, ZPY, 4}, u,
    /* $98 */ {TYA, IMP, 2}, {STA, ABY, 5}, {TXS, IMP, 2}, u, u, {STA, ABX, 5}, u, u,
    /* $A0 */ {LDY, IMM, 2}, {LDA, IZX, 6}, {LDX, IMM, 2}, u, {LDY, ZP, 3}, {LDA, ZP, 3}, {LDX, ZP, 3}, u,
    /* $A8 */ {TAY, IMP, 2}, {LDA, IMM, 2}, {TAX, IMP, 2}, u, {LDY, ABS, 4}, {LDA, ABS, 4}, {LDX, ABS, 4}, u,
    /* $B0 */ {BCS, REL, 2}, {LDA, IZY, 5}, u, u, {LDY, ZPX, 4}, {LDA, ZPX, 4}, {LDX, ZPY, 4}, u,
    /* $B8 */ {CLV, IMP, 2}, {LDA, ABY, 4}, {TSX, IMP, 2}, u, {LDY, ABX, 4}, {LDA, ABX, 4}, {LDX, ABY, 4}, u,
    /* $C0 */ {CPY, IMM, 2}, {CMP, IZX, 6}, u, u, {CPY, ZP, 3}, {CMP, ZP, 3}, {DEC, ZP, 5}, u,
    /* $C8 */ {INY, IMP, 2}, {CMP, IMM, 2}, {DEX, IMP, 2}, u, {CPY, ABS, 4}, {CMP, ABS, 4}, {DEC, ABS, 6}, u,
    /* $D0 */ {BNE, REL, 2}, {CMP, IZY, 5}, u, u, u, {CMP, ZPX, 4}, {DEC, ZPX, 6}, u,
    /* $D8 */ {CLD, IMP, 2}, {CMP, ABY, 4}, u, u, u, {CMP, ABX, 4}, {DEC, ABX, 7}, u,
    /* $E0 */ {CPX, IMM, 2}, {SBC, IZX, 6}, u, u, {CPX, ZP, 3}, {SBC, ZP, 3}, {INC, ZP, 5}, u,
    /* $E8 */ {INX, IMP, 2}, {SBC, IMM, 2}, {NOP, IMP, 2}, u, {CPX, ABS, 4}, {SBC, ABS, 4}, {INC, ABS, 6}, u,
    /* $F0 */ {BEQ, REL, 2}, {SBC, IZY, 5}, u, u, u, {SBC, ZPX, 4}, {INC, ZPX, 6}, u,
    /* $F8 */ {SED, IMP, 2}, {SBC, ABY, 4}, u, u, u, {SBC, ABX, 4}, {INC, ABX, 7}, u,
};
// clang-format on
static_assert(std::size(opcodes) == 256);

// Counted at compile time because the size check alone would miss a documented entry replaced by
// u, or the reverse.
constexpr int documented_opcodes()
{
    int n = 0;
    for (const Opcode &o : opcodes)
        n += o.op != XXX;
    return n;
}
static_assert(documented_opcodes() == 151, "the NMOS 6502 documents 151 opcodes");

// Reads whose indexed address costs a cycle more when it crosses a page. Stores and
// read-modify-write instructions always take the longer path, which their counts include.
constexpr bool page_penalty(Op op)
{
    // BIT, CPX and CPY are left out because the table gives them no indexed mode.
    return op == ADC || op == AND || op == CMP || op == EOR || op == LDA || op == LDX ||
           op == LDY || op == ORA || op == SBC;
}

constexpr uint16_t nmi_vector = 0xfffa;
constexpr uint16_t irq_vector = 0xfffe;

}  // namespace

// Shared by NMI, IRQ and BRK. PC goes on the stack high byte first, then P, so RTI can pull P, low
// and high in turn. The B flag exists just in the pushed copy, which is how a handler tells BRK
// from an IRQ through the same vector.
unsigned Machine::interrupt(uint16_t vector, bool brk)
{
    push(regs_.pc >> 8);
    push(regs_.pc & 0xff);
    push(regs_.p | flag_u | (brk ? flag_b : 0));
    regs_.p |= flag_i;
    i_changed_late_ = false;
    // The vector is fetched through the current banking, so it can come from ROM or from RAM.
    regs_.pc = static_cast<uint16_t>(read(vector) | (read(vector + 1) << 8));
    return 7;
}

// Runs one instruction in two stages: the first switch turns the operand bytes into the effective
// address ea, the second does the work. The operand itself is read in the second stage, so stores
// and jumps do not read their target, which could have side effects on I/O registers. The caller
// adds the returned cycles to cycles_.
unsigned Machine::execute()
{
    Registers &r = regs_;
    const Opcode o = opcodes[read(r.pc++)];
    unsigned cycles = o.cycles;
    uint16_t ea = 0;

    switch (o.mode) {
    case IMP:
    case ACC:
        break;
    case IMM:
        ea = r.pc++;
        break;
    case ZP:
        ea = read(r.pc++);
        break;
    case ZPX:
        // Indexing stays in page zero: $F0 with X = $20 gives $10, not $0110.
        ea = (read(r.pc++) + r.x) & 0xff;
        break;
    case ZPY:
        ea = (read(r.pc++) + r.y) & 0xff;
        break;
    case ABS:
        ea = static_cast<uint16_t>(read(r.pc) | (read(r.pc + 1) << 8));
        r.pc += 2;
        break;
    case ABX:
    case ABY: {
        const uint16_t base = static_cast<uint16_t>(read(r.pc) | (read(r.pc + 1) << 8));
        r.pc += 2;
        // The sum wraps at 64 KB: $FFFF + 1 is $0000.
        ea = static_cast<uint16_t>(base + (o.mode == ABX ? r.x : r.y));
        // The XOR leaves high bits set when the two pages differ: $12F0 + $20 = $1310 costs one
        // more cycle for a load, while $1200 + $20 does not.
        if (((base ^ ea) & 0xff00) && page_penalty(o.op))
            ++cycles;
        break;
    }
    case IND: {
        // JMP ($xxFF) takes the high byte from $xx00: the NMOS chip does not carry into the page.
        const uint16_t pointer = static_cast<uint16_t>(read(r.pc) | (read(r.pc + 1) << 8));
        r.pc += 2;
        const uint16_t high = (pointer & 0xff00) | ((pointer + 1) & 0x00ff);
        ea = static_cast<uint16_t>(read(pointer) | (read(high) << 8));
        break;
    }
    case IZX: {
        // X picks the pointer, before the fetch. Both the sum and the pointer's second byte wrap
        // within page zero, so a pointer at $FF takes its high byte from $00.
        const uint8_t zp = static_cast<uint8_t>(read(r.pc++) + r.x);
        ea = static_cast<uint16_t>(read(zp) | (read(static_cast<uint8_t>(zp + 1)) << 8));
        break;
    }
    case IZY: {
        const uint8_t zp = read(r.pc++);
        const uint16_t base =
            static_cast<uint16_t>(read(zp) | (read(static_cast<uint8_t>(zp + 1)) << 8));
        // Y is added after the pointer is fetched, so unlike IZX this can cross a page.
        ea = static_cast<uint16_t>(base + r.y);
        if (((base ^ ea) & 0xff00) && page_penalty(o.op))
            ++cycles;
        break;
    }
    case REL: {
        // The offset is signed and counts from the next instruction, because pc has already moved
        // past the operand: $FE is -2, a branch to itself.
        const int8_t offset = static_cast<int8_t>(read(r.pc++));
        ea = static_cast<uint16_t>(r.pc + offset);
        break;
    }
    }

    auto set_nz = [&r](uint8_t v) {
        r.p = static_cast<uint8_t>((r.p & ~(flag_n | flag_z)) | (v & flag_n) | (v ? 0 : flag_z));
    };
    // A subtraction that keeps just the flags; V and decimal mode play no part. C means reg >= v:
    // $10 against $20 gives $F0, so N is set and C and Z are clear.
    auto compare = [&](uint8_t reg) {
        const uint8_t v = read(ea);
        const unsigned diff = unsigned{reg} - v;
        r.p = static_cast<uint8_t>((r.p & ~flag_c) | (reg >= v ? flag_c : 0));
        set_nz(static_cast<uint8_t>(diff));
    };
    auto branch = [&](bool taken) {
        if (!taken)
            return;
        // One cycle for being taken, another when the target lies in a different page from the
        // instruction after the branch.
        ++cycles;
        if ((r.pc ^ ea) & 0xff00)
            ++cycles;
        r.pc = ea;
    };
    // Read-modify-write: the NMOS chip writes the unchanged byte back before the result, which
    // matters to I/O registers (INC $D019 acknowledges the VIC's interrupt that way).
    auto modify = [&](auto change) {
        // The accumulator form has no address, so it must not touch the bus; ea is 0 here.
        if (o.mode == ACC) {
            r.a = change(r.a);
            return;
        }
        const uint8_t old = read(ea);
        // A null map entry marks a page that needs write_slow(). For directly mapped RAM the extra
        // write would store the byte already there, so it is skipped.
        if (!write_map_[ea >> 8])
            write_slow(ea, old);
        write(ea, change(old));
    };
    // flag_c is bit 0, so the masked value is 0 or 1 and can be used directly in sums and shifts.
    auto carry = [&r]() -> unsigned { return r.p & flag_c; };
    auto shifted_out = [&r](bool c) {
        r.p = static_cast<uint8_t>((r.p & ~flag_c) | (c ? flag_c : 0));
    };

    const uint8_t old_p = r.p;
    switch (o.op) {
    case ADC: {
        const unsigned v = read(ea);
        const unsigned a = r.a;
        const unsigned c = carry();
        if (!(r.p & flag_d)) {
            const unsigned sum = a + v + c;
            r.p &= ~(flag_c | flag_v);
            // Signed overflow: both operands have the same sign and the result has the other. $50
            // + $50 = $A0 sets V but not C.
            if (~(a ^ v) & (a ^ sum) & 0x80)
                r.p |= flag_v;
            if (sum > 0xff)
                r.p |= flag_c;
            r.a = static_cast<uint8_t>(sum);
            set_nz(r.a);
        } else {
            // Z comes from the binary sum; N and V from the sum after the low digit's adjustment.
            unsigned sum = (a & 0x0f) + (v & 0x0f) + c;
            // Example with 58 + 46 and no carry: the low digits give 14, adjusted to $14; the next
            // step adds the tens for $A4, which sets N and V. The tens adjustment makes that $104,
            // so C is set and A becomes $04.
            if (sum > 9)
                sum += 6;
            // The low digits pass on at most one ten, even when they are not valid decimal digits.
            sum = (sum > 0x0f ? 0x10 : 0) + (sum & 0x0f) + (a & 0xf0) + (v & 0xf0);
            r.p &= ~(flag_n | flag_v | flag_z | flag_c);
            if (((a + v + c) & 0xff) == 0)
                r.p |= flag_z;
            r.p |= sum & flag_n;
            if (((a ^ sum) & 0x80) && !((a ^ v) & 0x80))
                r.p |= flag_v;
            if ((sum & 0x1f0) > 0x90)
                sum += 0x60;
            if ((sum & 0xff0) > 0xf0)
                r.p |= flag_c;
            r.a = static_cast<uint8_t>(sum);
        }
        break;
    }
    case SBC: {
        const unsigned v = read(ea);
        const unsigned a = r.a;
        // The 6502 holds the borrow inverted: C set means nothing more to subtract.
        const unsigned borrow = carry() ^ 1;
        // A negative difference wraps to a huge unsigned value, so the test for diff < 0x100 below
        // means that no borrow occurred.
        const unsigned diff = a - v - borrow;
        // All flags come from the binary difference, in both modes.
        r.p &= ~(flag_c | flag_v);
        if ((a ^ v) & (a ^ diff) & 0x80)
            r.p |= flag_v;
        if (diff < 0x100)
            r.p |= flag_c;
        set_nz(static_cast<uint8_t>(diff));
        if (!(r.p & flag_d)) {
            r.a = static_cast<uint8_t>(diff);
        } else {
            // low runs from -16 to 15, and bit 4 is set exactly when it is negative. For 42 - 15
            // without borrow, low is -3: the digit becomes (-3 - 6) & 15 = 7, a ten is taken from
            // $40 - $10, and the result is $27.
            unsigned low = (a & 0x0f) - (v & 0x0f) - borrow;
            unsigned result;
            if (low & 0x10)
                result = ((low - 6) & 0x0f) | ((a & 0xf0) - (v & 0xf0) - 0x10);
            else
                result = (low & 0x0f) | ((a & 0xf0) - (v & 0xf0));
            // Bit 8 shows that the tens went below zero. 15 - 42 gives a low byte of $D3 here, and
            // taking off $60 makes it $73, the decimal answer modulo 100.
            if (result & 0x100)
                result -= 0x60;
            r.a = static_cast<uint8_t>(result);
        }
        break;
    }
    case AND:
        set_nz(r.a &= read(ea));
        break;
    case ORA:
        set_nz(r.a |= read(ea));
        break;
    case EOR:
        set_nz(r.a ^= read(ea));
        break;
    case CMP:
        compare(r.a);
        break;
    case CPX:
        compare(r.x);
        break;
    case CPY:
        compare(r.y);
        break;
    case BIT: {
        const uint8_t v = read(ea);
        // N and V are copied from bits 7 and 6 of the memory byte; just Z depends on A, which
        // stays unchanged.
        r.p = static_cast<uint8_t>((r.p & ~(flag_n | flag_v | flag_z)) | (v & (flag_n | flag_v)) |
                                   ((r.a & v) ? 0 : flag_z));
        break;
    }
    case LDA:
        set_nz(r.a = read(ea));
        break;
    case LDX:
        set_nz(r.x = read(ea));
        break;
    case LDY:
        set_nz(r.y = read(ea));
        break;
    case STA:
        write(ea, r.a);
        break;
    case STX:
        write(ea, r.x);
        break;
    case STY:
        write(ea, r.y);
        break;
    case ASL:
        modify([&](uint8_t v) {
            shifted_out(v & 0x80);
            const uint8_t n = static_cast<uint8_t>(v << 1);
            set_nz(n);
            return n;
        });
        break;
    case LSR:
        modify([&](uint8_t v) {
            shifted_out(v & 0x01);
            const uint8_t n = v >> 1;
            set_nz(n);
            return n;
        });
        break;
    case ROL:
        modify([&](uint8_t v) {
            // The old carry has to be fetched before shifted_out() overwrites it, since it becomes
            // bit 0 of the result. ROR does the same for bit 7.
            const unsigned in = carry();
            shifted_out(v & 0x80);
            const uint8_t n = static_cast<uint8_t>((v << 1) | in);
            set_nz(n);
            return n;
        });
        break;
    case ROR:
        modify([&](uint8_t v) {
            const unsigned in = carry() << 7;
            shifted_out(v & 0x01);
            const uint8_t n = static_cast<uint8_t>((v >> 1) | in);
            set_nz(n);
            return n;
        });
        break;
    case INC:
        modify([&](uint8_t v) {
            // INC and DEC set N and Z but leave C alone, so programs can count inside a multi-byte
            // addition.
            const uint8_t n = static_cast<uint8_t>(v + 1);
            set_nz(n);
            return n;
        });
        break;
    case DEC:
        modify([&](uint8_t v) {
            const uint8_t n = static_cast<uint8_t>(v - 1);
            set_nz(n);
            return n;
        });
        break;
    case INX:
        set_nz(++r.x);
        break;
    case INY:
        set_nz(++r.y);
        break;
    case DEX:
        set_nz(--r.x);
        break;
    case DEY:
        set_nz(--r.y);
        break;
    case TAX:
        set_nz(r.x = r.a);
        break;
    case TAY:
        set_nz(r.y = r.a);
        break;
    case TXA:
        set_nz(r.a = r.x);
        break;
    case TYA:
        set_nz(r.a = r.y);
        break;
    case TSX:
        set_nz(r.x = r.sp);
        break;
    case TXS:
        // Unlike the other transfers, TXS changes no flags.
        r.sp = r.x;
        break;
    case BPL:
        branch(!(r.p & flag_n));
        break;
    case BMI:
        branch(r.p & flag_n);
        break;
    case BVC:
        branch(!(r.p & flag_v));
        break;
    case BVS:
        branch(r.p & flag_v);
        break;
    case BCC:
        branch(!(r.p & flag_c));
        break;
    case BCS:
        branch(r.p & flag_c);
        break;
    case BNE:
        branch(!(r.p & flag_z));
        break;
    case BEQ:
        branch(r.p & flag_z);
        break;
    case JMP:
        r.pc = ea;
        break;
    case JSR: {
        // The stacked address is the last byte of the JSR, not the next instruction: a JSR at
        // $1000 pushes $1002, and RTS adds 1 to reach $1003. Machine::call() builds its return
        // address the same way.
        const uint16_t last = static_cast<uint16_t>(r.pc - 1);
        push(last >> 8);
        push(last & 0xff);
        r.pc = ea;
        break;
    }
    case RTS: {
        // Pulled in a statement of its own because C++ does not fix the order in which two pulls
        // in one expression would run.
        const uint8_t low = pull();
        r.pc = static_cast<uint16_t>((low | (pull() << 8)) + 1);
        break;
    }
    case RTI: {
        r.p = static_cast<uint8_t>((pull() & ~flag_b) | flag_u);
        const uint8_t low = pull();
        r.pc = static_cast<uint16_t>(low | (pull() << 8));
        break;
    }
    case BRK:
        ++r.pc;  // BRK skips the byte after it
        // The returned 7 is ignored because the table's count for BRK already includes it.
        interrupt(irq_vector, true);
        break;
    case PHA:
        push(r.a);
        break;
    case PHP:
        // PHP stacks P with B set, as BRK does.
        push(r.p | flag_b | flag_u);
        break;
    case PLA:
        set_nz(r.a = pull());
        break;
    case PLP:
        r.p = static_cast<uint8_t>((pull() & ~flag_b) | flag_u);
        // The early return skips the reset of i_changed_late_ at the end of execute(), which would
        // undo this at once. CLI and SEI return early for the same reason.
        i_changed_late_ = true;
        i_before_ = old_p;
        return cycles;
    case CLI:
        // With an IRQ waiting, the instruction after CLI still runs before the interrupt is taken.
        r.p &= ~flag_i;
        i_changed_late_ = true;
        i_before_ = old_p;
        return cycles;
    case SEI:
        r.p |= flag_i;
        i_changed_late_ = true;
        i_before_ = old_p;
        return cycles;
    case CLC:
        r.p &= ~flag_c;
        break;
    case SEC:
        r.p |= flag_c;
        break;
    case CLD:
        r.p &= ~flag_d;
        break;
    case SED:
        r.p |= flag_d;
        break;
    case CLV:
        r.p &= ~flag_v;
        break;
    case NOP:
        break;
    case XXX:
        // Puts pc back on the offending opcode, so pc() shows where the program went astray.
        // jammed_ then stays set until boot().
        --r.pc;
        jammed_ = true;
        break;
    }
    // The delay lasts for one poll, so an ordinary instruction ends it.
    i_changed_late_ = false;
    return cycles;
}

unsigned Machine::step()
{
    if (cycles_ >= next_event_)
        service_events();
    unsigned cycles;
    if (jammed_) {
        cycles = 1;  // a stopped CPU takes no interrupts; time goes on
    } else if (nmi_pending_) {
        nmi_pending_ = false;
        cycles = interrupt(nmi_vector, false);
    } else if (irq_line_ && !((i_changed_late_ ? i_before_ : regs_.p) & flag_i)) {
        cycles = interrupt(irq_vector, false);
    } else {
        cycles = execute();
    }
    // Time moves on after the instruction, so its bus accesses all see the cycle count from its
    // start.
    cycles_ += cycles;
    return cycles;
}

// Common loop behind run_cycles() and run_until_pc(). It may pass target by part of an
// instruction, since step() cannot be split. Without stop_at_pc the result is false and means
// nothing.
bool Machine::run_to(uint64_t target, bool stop_at_pc, uint16_t stop_pc)
{
    if (jammed_ && cycles_ < target) {
        cycles_ = target;  // nothing but the chips runs, and they catch up in one go
        service_events();
    }
    while (cycles_ < target) {
        // Tested before stepping, so a machine already at stop_pc returns without running
        // anything.
        if (stop_at_pc && regs_.pc == stop_pc)
            return true;
        step();
    }
    // Catches the case where the last step both used up the cycles and arrived at stop_pc.
    return stop_at_pc && regs_.pc == stop_pc;
}

}  // namespace c64test
