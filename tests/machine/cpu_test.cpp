// The test machine's 6510: results, flags and cycle counts of short programs, interrupts, and
// the VIC-II's raster timing. None of this needs the ROM images: the cases bank all RAM in.
#include "machine/c64.h"

#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <utility>

namespace {

using c64test::flag_b;
using c64test::flag_c;
using c64test::flag_d;
using c64test::flag_i;
using c64test::flag_n;
using c64test::flag_u;
using c64test::flag_v;
using c64test::flag_z;
using c64test::Machine;

constexpr uint8_t u = flag_u;  // reads as 1 in every pushed or shown status
using memory = std::vector<std::pair<uint16_t, uint8_t>>;

// A program run from `origin` until the PC leaves its end; SP starts at $FD.
struct cpu_case {
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // made of letters, digits and underscores, as gtest demands of parameter names.
    const char *name;
    // Both the load address and the starting PC. The branch case at $02FC needs its own value: the
    // branch ends at $02FE and its target is $0300, which is what makes it cross a page.
    uint16_t origin;
    // The run stops at origin plus the size of this, so every path through a program must land
    // exactly there. JmpIndirectDoesNotCarryIntoThePage uses that as its check: taking the high
    // byte from $3000 gives $0203, the end, while taking it from $3100 would give $4003 and miss
    // it.
    std::vector<uint8_t> code;
    uint8_t a, x, y, p;  // before
    // Address and value pairs poked after the code is in place, so an entry inside the program's
    // own range would replace its bytes.
    memory before;
    uint8_t want_a, want_x, want_y, want_p;
    // The sum over all instructions executed, loops included. BranchLoopCountsDown is LDX 2, three
    // DEX at 2, two taken branches at 3 and a last untaken one at 2, 16 in all.
    unsigned want_cycles;
    // Just the listed addresses are compared; a stray write elsewhere goes unnoticed. Stack
    // entries count down from $01FD, where the first push lands.
    memory want;
};

// clang-format off
const cpu_case cpu_cases[] = {
    // Binary arithmetic: carry in and out, signed overflow.
    {"AdcAddsCarryIn", 0x0200, {0x69, 0x22}, 0x11, 0, 0, u | flag_c, {},
     0x34, 0, 0, u, 2, {}},
    {"AdcSetsCarryAndZeroOnWrap", 0x0200, {0x69, 0x01}, 0xff, 0, 0, u, {},
     0x00, 0, 0, u | flag_c | flag_z, 2, {}},
    {"AdcSetsOverflowForTwoPositives", 0x0200, {0x69, 0x50}, 0x50, 0, 0, u, {},
     0xa0, 0, 0, u | flag_n | flag_v, 2, {}},
    {"AdcSetsOverflowForTwoNegatives", 0x0200, {0x69, 0x90}, 0xd0, 0, 0, u, {},
     0x60, 0, 0, u | flag_c | flag_v, 2, {}},
    {"SbcWithCarrySetSubtractsExactly", 0x0200, {0xe9, 0x30}, 0x50, 0, 0, u | flag_c, {},
     0x20, 0, 0, u | flag_c, 2, {}},
    {"SbcBorrowsWithCarryClear", 0x0200, {0xe9, 0x01}, 0x00, 0, 0, u, {},
     0xfe, 0, 0, u | flag_n, 2, {}},
    {"SbcSetsOverflowCrossingMinus128", 0x0200, {0xe9, 0x01}, 0x80, 0, 0, u | flag_c, {},
     0x7f, 0, 0, u | flag_c | flag_v, 2, {}},

    // Decimal mode: valid BCD, and the NMOS chip's flags (Z from the binary sum, N and V from
    // the half-adjusted sum; SBC's flags all binary).
    {"DecimalAdcCarriesIntoTens", 0x0200, {0x69, 0x48}, 0x25, 0, 0, u | flag_d, {},
     0x73, 0, 0, u | flag_d, 2, {}},
    {"DecimalAdcWrapsPast99WithCarry", 0x0200, {0x69, 0x46}, 0x58, 0, 0, u | flag_d | flag_c, {},
     0x05, 0, 0, u | flag_d | flag_c | flag_n | flag_v, 2, {}},
    {"DecimalAdc99Plus1GivesZeroWithZClearAndNSet", 0x0200, {0x69, 0x01}, 0x99, 0, 0, u | flag_d, {},
     0x00, 0, 0, u | flag_d | flag_c | flag_n, 2, {}},
    {"DecimalAdcOverflowFromAdjustedSum", 0x0200, {0x69, 0x79}, 0x79, 0, 0, u | flag_d, {},
     0x58, 0, 0, u | flag_d | flag_c | flag_n | flag_v, 2, {}},
    {"DecimalSbcBorrowsFromTens", 0x0200, {0xe9, 0x13}, 0x40, 0, 0, u | flag_d | flag_c, {},
     0x27, 0, 0, u | flag_d | flag_c, 2, {}},
    {"DecimalSbcBelowZeroGives99", 0x0200, {0xe9, 0x01}, 0x00, 0, 0, u | flag_d | flag_c, {},
     0x99, 0, 0, u | flag_d | flag_n, 2, {}},
    {"DecimalSbcWithBorrowIn", 0x0200, {0xe9, 0x20}, 0x32, 0, 0, u | flag_d, {},
     0x11, 0, 0, u | flag_d | flag_c, 2, {}},
    {"DecimalSbcZeroResultSetsZ", 0x0200, {0xe9, 0x45}, 0x45, 0, 0, u | flag_d | flag_c, {},
     0x00, 0, 0, u | flag_d | flag_c | flag_z, 2, {}},

    // Compares: carry is "register >= operand", N from the difference.
    {"CmpEqualSetsZeroAndCarry", 0x0200, {0xc9, 0x41}, 0x41, 0, 0, u, {},
     0x41, 0, 0, u | flag_z | flag_c, 2, {}},
    {"CmpLessClearsCarry", 0x0200, {0xc9, 0x42}, 0x41, 0, 0, u | flag_c, {},
     0x41, 0, 0, u | flag_n, 2, {}},
    {"CpxGreaterSetsCarryOnly", 0x0200, {0xe0, 0x10}, 0, 0x20, 0, u, {},
     0, 0x20, 0, u | flag_c, 2, {}},
    {"CpyIsUnsigned", 0x0200, {0xc4, 0x10}, 0, 0, 0x01, u, {{0x10, 0x80}},
     0, 0, 0x01, u | flag_n, 3, {}},

    // Shifts and rotates, on A and in memory.
    {"AslShiftsBit7IntoCarry", 0x0200, {0x0a}, 0x81, 0, 0, u, {},
     0x02, 0, 0, u | flag_c, 2, {}},
    {"LsrShiftsBit0IntoCarry", 0x0200, {0x4a}, 0x01, 0, 0, u | flag_n, {},
     0x00, 0, 0, u | flag_c | flag_z, 2, {}},
    {"RolTakesCarryIntoBit0", 0x0200, {0x26, 0x10}, 0, 0, 0, u | flag_c, {{0x10, 0x40}},
     0, 0, 0, u | flag_n, 5, {{0x10, 0x81}}},
    {"RorTakesCarryIntoBit7", 0x0200, {0x6e, 0x00, 0x30}, 0, 0, 0, u | flag_c, {{0x3000, 0x02}},
     0, 0, 0, u | flag_n, 6, {{0x3000, 0x81}}},
    {"IncAbsoluteXAlwaysTakesSeven", 0x0200, {0xfe, 0xff, 0x30}, 0, 0x01, 0, u, {{0x3100, 0xff}},
     0, 0x01, 0, u | flag_z, 7, {{0x3100, 0x00}}},

    // BIT: N and V from memory, Z from A AND memory.
    {"BitCopiesBits7And6", 0x0200, {0x24, 0x10}, 0x01, 0, 0, u, {{0x10, 0xc1}},
     0x01, 0, 0, u | flag_n | flag_v, 3, {}},
    {"BitSetsZeroWhenNoBitsShared", 0x0200, {0x2c, 0x00, 0x30}, 0x02, 0, 0, u | flag_n | flag_v, {{0x3000, 0x01}},
     0x02, 0, 0, u | flag_z, 4, {}},

    // Page-crossing penalties for indexed reads, none for stores.
    {"LdaAbsoluteXCrossingAPageCostsACycle", 0x0200, {0xbd, 0xff, 0x30}, 0, 0x01, 0, u, {{0x3100, 0x80}},
     0x80, 0x01, 0, u | flag_n, 5, {}},
    {"LdaAbsoluteYInPageTakesFour", 0x0200, {0xb9, 0x00, 0x30}, 0, 0, 0x05, u, {{0x3005, 0x01}},
     0x01, 0, 0x05, u, 4, {}},
    {"LdaIndirectYCrossingAPageCostsACycle", 0x0200, {0xb1, 0x10}, 0, 0, 0x02, u, {{0x10, 0xff}, {0x11, 0x30}, {0x3101, 0x7f}},
     0x7f, 0, 0x02, u, 6, {}},
    {"LdaIndirectXWrapsInZeroPage", 0x0200, {0xa1, 0xff}, 0, 0x03, 0, u, {{0x02, 0x00}, {0x03, 0x30}, {0x3000, 0x55}},
     0x55, 0x03, 0, u, 6, {}},
    {"StaAbsoluteXTakesFiveEitherWay", 0x0200, {0x9d, 0xff, 0x30}, 0x42, 0x01, 0, u, {},
     0x42, 0x01, 0, u, 5, {{0x3100, 0x42}}},
    {"JmpIndirectDoesNotCarryIntoThePage", 0x0200, {0x6c, 0xff, 0x30}, 0, 0, 0, u, {{0x30ff, 0x03}, {0x3000, 0x02}, {0x3100, 0x40}},
     0, 0, 0, u, 5, {}},

    // Branches: 2 not taken, 3 taken, 4 taken to another page.
    {"BranchNotTakenTakesTwo", 0x0200, {0xd0, 0x00}, 0, 0, 0, u | flag_z, {},
     0, 0, 0, u | flag_z, 2, {}},
    {"BranchTakenTakesThree", 0x0200, {0xf0, 0x00}, 0, 0, 0, u | flag_z, {},
     0, 0, 0, u | flag_z, 3, {}},
    {"BranchTakenAcrossAPageTakesFour", 0x02fc, {0x90, 0x02, 0xea, 0xea}, 0, 0, 0, u, {},
     0, 0, 0, u, 4, {}},
    {"BranchLoopCountsDown", 0x0200, {0xa2, 0x03, 0xca, 0xd0, 0xfd}, 0, 0, 0, u, {},
     0, 0, 0, u | flag_z, 2 + 3 * 2 + 2 * 3 + 2, {}},
    {"BvsAndBmiFollowTheirFlags", 0x0200, {0x70, 0x01, 0xe8, 0x30, 0x01, 0xc8}, 0, 0, 0, u | flag_v, {},
     0, 0, 0x01, u | flag_v, 3 + 2 + 2, {}},

    // Stack: PHP pushes B and bit 5, PLP drops B; TSX/TXS.
    {"PhpPushesBreakAndBit5", 0x0200, {0x08}, 0, 0, 0, u | flag_c, {},
     0, 0, 0, u | flag_c, 3, {{0x01fd, u | flag_b | flag_c}}},
    {"PlpIgnoresBreak", 0x0200, {0xa9, 0xdf, 0x48, 0x28}, 0, 0, 0, u, {},
     0xdf, 0, 0, 0xff & ~flag_b, 2 + 3 + 4, {}},
    {"PhaPlaRoundTripAndSetFlags", 0x0200, {0x48, 0xa9, 0x01, 0x68}, 0x80, 0, 0, u, {},
     0x80, 0, 0, u | flag_n, 3 + 2 + 4, {{0x01fd, 0x80}}},
    {"TsxAndTxsMoveTheStackPointer", 0x0200, {0xa2, 0x40, 0x9a, 0x48, 0xba}, 0x07, 0, 0, u, {},
     0x07, 0x3f, 0, u, 2 + 2 + 3 + 2, {{0x0140, 0x07}}},

    // JSR pushes the address of its last byte; RTS returns after it.
    {"JsrAndRtsReturnAfterTheCall", 0x0200,
     {0x20, 0x07, 0x02,   // $0200 JSR $0207
      0xe8,               // $0203 INX
      0x4c, 0x0b, 0x02,   // $0204 JMP $020B
      0xc8,               // $0207 INY
      0xba,               // $0208 TSX
      0x60,               // $0209 RTS
      0xea},              // $020A
     0, 0, 0, u, {},
     0, 0xfc, 0x01, u | flag_n, 6 + 2 + 2 + 6 + 2 + 3, {{0x01fd, 0x02}, {0x01fc, 0x02}}},
    // RTI pulls the status (without B) and then the PC, unadjusted.
    {"RtiRestoresStatusAndPc", 0x0200,
     {0xa9, 0x02, 0x48,   // $0200 push $02
      0xa9, 0x0b, 0x48,   // $0203 push $0B: return to $020B
      0xa9, 0xd3, 0x48,   // $0206 push status N V B Z C
      0x40,               // $0209 RTI
      0xea},              // $020A skipped
     0, 0, 0, u, {},
     0xd3, 0, 0, u | flag_n | flag_v | flag_z | flag_c, 3 * (2 + 3) + 6, {}},
};
// clang-format on

class CpuCase : public ::testing::TestWithParam<cpu_case> {};

// RAM everywhere but the I/O area: no ROM is needed, and the vectors are the test's.
std::unique_ptr<Machine> ram_machine()
{
    auto m = std::make_unique<Machine>();
    // The data direction register goes first: $2F makes the three banking bits outputs, so that
    // the value written to $01 decides the memory map.
    m->poke(0x00, 0x2f);
    // The low bits 101 bank BASIC and KERNAL out and keep I/O at $D000. With the KERNAL banked in,
    // the CPU would fetch its vectors from ROM instead of the ones the tests put at $FFFA and
    // $FFFE.
    m->poke(0x01, 0x35);
    return m;
}

// Goes through CPU-style writes, so bytes aimed at $D000-$DFFF would reach the chips and not RAM.
// The cast wraps addresses past $FFFF to zero.
void put(Machine &m, uint16_t address, const std::vector<uint8_t> &bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
        m.poke(static_cast<uint16_t>(address + i), bytes[i]);
}

void put_vector(Machine &m, uint16_t vector, uint16_t to)
{
    // Low byte first, as the 6510 reads a vector: $0300 is stored as $00, $03.
    m.poke(vector, to & 0xff);
    m.poke(static_cast<uint16_t>(vector + 1), to >> 8);
}

TEST_P(CpuCase, ResultFlagsAndCycles)
{
    const cpu_case &c = GetParam();
    auto m = ram_machine();
    put(*m, c.origin, c.code);
    for (const auto &[address, value] : c.before)
        m->poke(address, value);
    // A reference into the machine, so the values set here are what step() starts from, and the
    // same name shows the results afterwards.
    c64test::Registers &r = m->registers();
    r.a = c.a;
    r.x = c.x;
    r.y = c.y;
    r.p = c.p;
    // Fixes where pushes land. The stack cases name $01FD and $01FC outright, and
    // JsrAndRtsReturnAfterTheCall expects TSX to give $FC, the low byte sign-extended into N,
    // after the two bytes RTS has yet to pull are counted off.
    r.sp = 0xfd;
    r.pc = c.origin;
    const uint16_t end = static_cast<uint16_t>(c.origin + c.code.size());
    unsigned cycles = 0;
    // The bound of 100 steps turns a program that runs astray into a failure instead of an endless
    // loop; the longest case in the table needs seven.
    for (int steps = 0; r.pc != end && steps < 100; ++steps)
        cycles += m->step();
    // Fatal, because registers and cycles of a program that stopped somewhere else would only add
    // misleading failures.
    ASSERT_EQ(r.pc, end) << "the program did not run to its end";
    EXPECT_EQ(r.a, c.want_a);
    EXPECT_EQ(r.x, c.want_x);
    EXPECT_EQ(r.y, c.want_y);
    // The whole byte is compared, bit 5 included, which is why the wanted values carry u.
    // PlpIgnoresBreak pulls $DF and wants $EF: bit 5 forced on, B dropped.
    EXPECT_EQ(r.p, c.want_p) << "flags NV-BDIZC: got " << std::bitset<8>(r.p) << ", want "
                             << std::bitset<8>(c.want_p);
    // For some cases this is the check that matters: with a branch offset of 0, taken and not
    // taken both end at $0202 and differ just in 3 cycles against 2.
    EXPECT_EQ(cycles, c.want_cycles);
    for (const auto &[address, value] : c.want)
        EXPECT_EQ(m->ram(address), value) << "at $" << std::hex << address;
}

INSTANTIATE_TEST_SUITE_P(Cpu, CpuCase, ::testing::ValuesIn(cpu_cases),
                         [](const ::testing::TestParamInfo<cpu_case> &i) {
                             return std::string(i.param.name);
                         });

// Decimal mode over every operand pair and carry, against the NMOS rules as Bruce Clark's
// decimal mode tutorial states them: the accumulator and C from the adjusted sums, N and V of
// ADC from the sum with only the low digit adjusted (signed), Z of ADC and all of SBC's flags
// from the binary result.
struct decimal_result {
    uint8_t a;
    uint8_t p;  // N, V, Z and C only
};

// Takes bytes as ints and a carry of 0 or 1. For $58 + $46 + 1 the low digits give 15, adjusted to
// $15; the tens make it $A5, which is adjusted to $105, so A is $05 with C set. The signed sum is
// 80 + 64 + 21 = 165, which sets both N and V.
decimal_result nmos_decimal_adc(int a, int b, int c)
{
    int low = (a & 0x0f) + (b & 0x0f) + c;
    // The adjusted low part is a digit plus at most one carry into the tens, even for digits that
    // are not BCD: $F + $F + 1 = 31 becomes (37 & 15) + 16 = $15.
    if (low >= 0x0a)
        low = ((low + 0x06) & 0x0f) + 0x10;
    int sum = (a & 0xf0) + (b & 0xf0) + low;
    // Must use the adjusted low part but not the tens adjustment below. For $99 + $01 it is -112 +
    // 0 + 16 = -96, so N is set although A ends up as 0.
    const int signed_sum = static_cast<int8_t>(a & 0xf0) + static_cast<int8_t>(b & 0xf0) + low;
    if (sum >= 0xa0)
        sum += 0x60;
    uint8_t p = 0;
    // Tested after the tens adjustment, since that is what lifts a sum from $A0 up to $100 or
    // more; a sum below $A0 leaves C clear.
    if (sum >= 0x100)
        p |= flag_c;
    // Z can disagree with A both ways: $99 + $01 is $9A in binary, so A is 0 with Z clear, and $80
    // + $80 wraps to 0 in binary, so A is $60 with Z set.
    if (((a + b + c) & 0xff) == 0)
        p |= flag_z;
    if (signed_sum & 0x80)
        p |= flag_n;
    if (signed_sum < -128 || signed_sum > 127)
        p |= flag_v;
    return {static_cast<uint8_t>(sum), p};
}

// Here c = 1 means no borrow coming in. For $40 - $13 with c = 1 the low part is -3, adjusted to 7
// - 16 = -9, and $40 - $10 - 9 is $27.
decimal_result nmos_decimal_sbc(int a, int b, int c)
{
    int low = (a & 0x0f) - (b & 0x0f) + c - 1;
    // Leaves a low digit with one ten borrowed, as a negative number that the sum below takes off
    // the tens.
    if (low < 0)
        low = ((low - 0x06) & 0x0f) - 0x10;
    int difference = (a & 0xf0) - (b & 0xf0) + low;
    // Below zero the tens wrap within decimal too: $00 - $01 gives -7 here, then -103, which is
    // $99 as a byte.
    if (difference < 0)
        difference -= 0x60;
    // Kept apart from the adjusted difference because the flags below ignore the decimal
    // correction; a negative value means a borrow and so a clear C.
    const int binary = a - b - (1 - c);
    uint8_t p = 0;
    if (binary >= 0)
        p |= flag_c;
    if ((binary & 0xff) == 0)
        p |= flag_z;
    if (binary & 0x80)
        p |= flag_n;
    // Signed overflow: the operands differ in sign and the result's sign differs from that of a,
    // as in $80 - $01 = $7F.
    if ((a ^ b) & (a ^ binary) & 0x80)
        p |= flag_v;
    return {static_cast<uint8_t>(difference), p};
}

TEST(Cpu, DecimalModeFollowsTheNmosRulesForEveryOperand)
{
    // One machine serves all 262,144 combinations. That works because each round writes the
    // opcode, operand, PC, A and status anew, so nothing carries over from the round before.
    auto m = ram_machine();
    c64test::Registers &r = m->registers();
    // The reference functions return these four flags alone, so D, I, B and bit 5 have to be
    // masked out before comparing.
    const uint8_t nvzc = flag_n | flag_v | flag_z | flag_c;
    int mismatches = 0;
    for (uint8_t opcode : {0x69, 0xe9})  // ADC #, SBC #
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                for (int c = 0; c < 2; ++c) {
                    m->poke(0x0200, opcode);
                    m->poke(0x0201, static_cast<uint8_t>(b));
                    r.pc = 0x0200;
                    r.a = static_cast<uint8_t>(a);
                    r.p = u | flag_d | (c ? flag_c : 0);
                    m->step();
                    const decimal_result want =
                        opcode == 0x69 ? nmos_decimal_adc(a, b, c) : nmos_decimal_sbc(a, b, c);
                    if (r.a == want.a && (r.p & nvzc) == want.p)
                        continue;
                    // Every mismatch is counted but just the first ten are printed, so a broken
                    // rule does not flood the log with thousands of lines.
                    if (++mismatches <= 10)
                        ADD_FAILURE() << (opcode == 0x69 ? "ADC" : "SBC") << std::hex << " A=$" << a
                                      << " #$" << b << " C=" << c << ": got A=$" << int(r.a)
                                      << " NV-BDIZC " << std::bitset<8>(r.p) << ", want A=$"
                                      << int(want.a) << " NVZC " << std::bitset<8>(want.p);
                }
    EXPECT_EQ(mismatches, 0);
}

// Interrupts: a program of NOPs at $0200, the IRQ handler at $0300, the NMI handler at $0400.
class Interrupts : public ::testing::Test {
protected:
    void SetUp() override
    {
        m = ram_machine();
        put(*m, 0x0200, std::vector<uint8_t>(16, nop));
        put(*m, 0x0300, {rti});
        put(*m, 0x0400, {rti});
        put_vector(*m, 0xfffe, 0x0300);
        put_vector(*m, 0xfffa, 0x0400);
        r().pc = 0x0200;
        r().sp = 0xfd;
        r().p = u;
    }
    c64test::Registers &r() { return m->registers(); }
    static constexpr uint8_t nop = 0xea;
    static constexpr uint8_t rti = 0x40;
    std::unique_ptr<Machine> m;
};

TEST_F(Interrupts, IrqPushesPcAndStatusSetsIAndTakesSeven)
{
    r().p = u | flag_c;
    m->irq(true);
    // The interrupt entry is a step of its own, taken before the NOP at $0200. That is why the
    // pushed PC is $0200: high byte at $01FD, low byte at $01FC, status at $01FB, leaving SP at
    // $FA.
    EXPECT_EQ(m->step(), 7u);
    EXPECT_EQ(r().pc, 0x0300);
    EXPECT_EQ(r().sp, 0xfa);
    EXPECT_EQ(m->ram(0x01fd), 0x02);
    EXPECT_EQ(m->ram(0x01fc), 0x00);
    EXPECT_EQ(m->ram(0x01fb), u | flag_c) << "B must be clear for a hardware interrupt";
    EXPECT_EQ(r().p, u | flag_c | flag_i);
    EXPECT_EQ(m->step(), 6u) << "RTI";
    EXPECT_EQ(r().pc, 0x0200);
    EXPECT_EQ(r().p, u | flag_c);
}

TEST_F(Interrupts, IrqWaitsWhileIIsSet)
{
    r().p = u | flag_i;
    m->irq(true);
    // Two cycles is the NOP; an interrupt entry would have returned 7.
    EXPECT_EQ(m->step(), 2u);
    EXPECT_EQ(r().pc, 0x0201);
}

TEST_F(Interrupts, CliLetsOneMoreInstructionRunFirst)
{
    // Replaces just the first NOP; the one at $0201 remains and is the instruction that runs
    // before the interrupt.
    put(*m, 0x0200, {0x58});  // CLI
    r().p = u | flag_i;
    m->irq(true);
    m->step();
    m->step();
    EXPECT_EQ(r().pc, 0x0202) << "the instruction after CLI runs before the interrupt";
    EXPECT_EQ(m->step(), 7u);
    EXPECT_EQ(r().pc, 0x0300);
}

TEST_F(Interrupts, IrqPendingAcrossCliSeiIsTakenWithIPushedSet)
{
    put(*m, 0x0200, {0x58, 0x78});  // CLI, SEI
    r().p = u | flag_i;
    m->irq(true);
    m->step();
    m->step();
    EXPECT_EQ(r().pc, 0x0202);
    m->step();
    EXPECT_EQ(r().pc, 0x0300);
    EXPECT_EQ(m->ram(0x01fb), u | flag_i);
}

TEST_F(Interrupts, RtiEnablesAHeldIrqAtOnce)
{
    m->irq(true);
    m->step();  // interrupt
    m->step();  // RTI
    EXPECT_EQ(r().pc, 0x0200);
    EXPECT_EQ(m->step(), 7u) << "no instruction runs between RTI and the next interrupt";
    EXPECT_EQ(r().pc, 0x0300);
}

TEST_F(Interrupts, NmiIgnoresIAndTriggersOnTheEdgeOnly)
{
    r().p = u | flag_i;
    m->irq(true);
    m->nmi(true);
    EXPECT_EQ(m->step(), 7u);
    EXPECT_EQ(r().pc, 0x0400) << "NMI goes first";
    m->step();  // RTI
    EXPECT_EQ(r().pc, 0x0200);
    m->step();
    EXPECT_EQ(r().pc, 0x0201) << "a held NMI line does not interrupt again";
    // The line has to drop before it can rise again; asserting it while it is already held would
    // make no new edge.
    m->nmi(false);
    m->nmi(true);
    m->step();
    EXPECT_EQ(r().pc, 0x0400);
}

// BRK shares the vector at $FFFE with IRQ, so it lands at $0300, and B in the pushed status is
// what tells the two apart. The pushed address is $0202, so RTI skips the padding byte at $0201.
TEST_F(Interrupts, BrkPushesTheAddressTwoOnWithBSet)
{
    put(*m, 0x0200, {0x00, 0xff});  // BRK and its padding byte
    // D starts set so that the check below can show that entering the handler does not clear it.
    r().p = u | flag_d;
    EXPECT_EQ(m->step(), 7u);
    EXPECT_EQ(r().pc, 0x0300);
    EXPECT_EQ(m->ram(0x01fd), 0x02);
    EXPECT_EQ(m->ram(0x01fc), 0x02);
    EXPECT_EQ(m->ram(0x01fb), u | flag_b | flag_d);
    EXPECT_EQ(r().p, u | flag_d | flag_i) << "the NMOS chip leaves D alone";
    m->step();
    EXPECT_EQ(r().pc, 0x0202);
}

TEST_F(Interrupts, UndocumentedOpcodeStopsTheCpu)
{
    put(*m, 0x0200, {0x02});
    m->step();
    // A second step shows that the stop lasts: the PC must still be at $0200.
    m->step();
    EXPECT_TRUE(m->jammed());
    EXPECT_EQ(r().pc, 0x0200);
}

// The VIC-II and CIA timing, with a JMP * loop (3 cycles) running.
class Chips : public Interrupts {
protected:
    void SetUp() override
    {
        // The base goes first: it creates the machine and fills $0200 with the NOPs that the loop
        // then overwrites.
        Interrupts::SetUp();
        put(*m, 0x0200, {0x58, 0x4c, 0x01, 0x02});  // CLI; JMP *
    }
    unsigned line() const { return m->peek(0xd012) | ((m->peek(0xd011) & 0x80) << 1); }
};

TEST_F(Chips, RasterCounterRuns312LinesOf63Cycles)
{
    ASSERT_TRUE(
        m->run_until([this](Machine &) { return line() == 0; }, 2 * c64test::cycles_per_frame));
    ASSERT_TRUE(m->run_until([this](Machine &) { return line() == 1; }, c64test::cycles_per_frame));
    std::vector<uint64_t> starts;
    unsigned last = 1;
    starts.push_back(m->cycles());
    ASSERT_TRUE(m->run_until(
        [&](Machine &machine) {
            const unsigned now = line();
            if (now != last) {
                EXPECT_EQ(now, (last + 1) % 312) << "lines go up by one and wrap after 311";
                starts.push_back(machine.cycles());
                last = now;
            }
            return starts.size() == 313;
        },
        2 * c64test::cycles_per_frame));
    EXPECT_EQ(last, 1u);
    EXPECT_EQ(starts.back() - starts.front(), 19656u);
    // Exact equality holds because the condition is checked between instructions and 63 cycles are
    // 21 rounds of the 3-cycle JMP, so each line is noticed at the same point of the loop. An
    // instruction length that does not divide 63 would make the differences jitter.
    for (std::size_t i = 1; i < starts.size(); ++i)
        ASSERT_EQ(starts[i] - starts[i - 1], 63u) << "line " << i;
}

TEST_F(Chips, RasterCompareLatchesWithoutEnableAndIsAcknowledgedByWriting)
{
    m->poke(0xd011, 0x1b);
    m->poke(0xd012, 100);
    // Writing ones clears the latches. It comes after the compare writes because those can
    // themselves trigger a match on the current line.
    m->poke(0xd019, 0x0f);
    // Bits 4 to 6 are unconnected and read as 1, hence $70 with nothing latched; bit 7 would show
    // an active interrupt.
    EXPECT_EQ(m->peek(0xd019), 0x70);
    ASSERT_TRUE(m->run_until([](Machine &machine) { return machine.peek(0xd019) & 1; },
                             c64test::cycles_per_frame));
    EXPECT_EQ(m->peek(0xd012), 100);
    EXPECT_EQ(m->peek(0xd019), 0x71) << "latched, but no interrupt while $D01A is 0";
    EXPECT_EQ(r().pc & 0xff00, 0x0200);
    m->poke(0xd019, 0x01);
    EXPECT_EQ(m->peek(0xd019), 0x70);
    m->run_cycles(c64test::cycles_per_line);
    ASSERT_EQ(line(), 101u);
    m->poke(0xd012, static_cast<uint8_t>(line()));
    EXPECT_EQ(m->peek(0xd019), 0x71) << "moving the compare onto the current line triggers";
}

TEST_F(Chips, RasterInterruptComesOncePerFrameAndIncD019AcknowledgesIt)
{
    // INC $D019; LDA #$9B; STA $D011 (same compare line); INC $10; RTI
    put(*m, 0x0300, {0xee, 0x19, 0xd0, 0xa9, 0x9b, 0x8d, 0x11, 0xd0, 0xe6, 0x10, 0x40});
    m->poke(0x10, 0);
    m->poke(0xd011, 0x9b);  // compare line 256 + 44
    m->poke(0xd012, 44);
    // Clears whatever was latched while the compare line was being set, before the next line
    // enables the interrupt; a stale latch would enter the handler on the wrong line.
    m->poke(0xd019, 0x0f);
    m->poke(0xd01a, 0x01);
    ASSERT_TRUE(m->run_until_pc(0x0300, c64test::cycles_per_frame));
    EXPECT_EQ(line(), 300u);
    const uint64_t first = m->cycles();
    // Steps past the handler's first instruction, since run_until_pc checks the PC before running
    // anything and would return at once.
    m->step();
    ASSERT_TRUE(m->run_until_pc(0x0300, c64test::cycles_per_frame + 100));
    // Exact because the loop's phase repeats: entry and handler take 7 + 23 = 30 cycles and a
    // frame 19,656, both multiples of the loop's 3.
    EXPECT_EQ(m->cycles() - first, c64test::cycles_per_frame);
    m->run_frames(3);
    // The first handler has counted 1 and the second was stopped at its start; three more frames
    // finish that one and run two more, which makes 4. INC acknowledges through the NMOS
    // write-back of the unchanged value, $F1, whose bit 0 is set; the incremented $F2 would leave
    // the raster latch alone.
    EXPECT_EQ(m->peek(0x10), 4) << "one interrupt a frame: INC $D019 must acknowledge, and "
                                   "rewriting the compare line must not trigger again";
}

TEST_F(Chips, CiaTimerAUnderflowsEveryLatchPlusOneCycles)
{
    // Reading $DC0D is what acknowledges the CIA. Without it the IRQ line would stay asserted and
    // the handler would be entered again right after each RTI.
    put(*m, 0x0300, {0xad, 0x0d, 0xdc, 0xe6, 0x10, 0x40});  // LDA $DC0D; INC $10; RTI
    m->poke(0x10, 0);
    m->poke(0xdc04, 999 & 0xff);
    m->poke(0xdc05, 999 >> 8);
    // Bit 7 set means that the other ones are added to the interrupt mask; bit 0 is timer A.
    m->poke(0xdc0d, 0x81);
    m->poke(0xdc0e, 0x11);  // force load, start, continuous
    // A latch of 999 gives a period of 1000 cycles, so ten underflows fit, and the extra half
    // period keeps the count clear of start-up and interrupt delays.
    m->run_cycles(10'500);
    EXPECT_EQ(m->peek(0x10), 10);
    m->poke(0xdc0e, 0x19);  // force load, start, one shot
    // Long enough for about five periods, so a count of 11 shows that the timer fired once and did
    // not go on.
    m->run_cycles(5'000);
    EXPECT_EQ(m->peek(0x10), 11);
    EXPECT_EQ(m->peek(0xdc0e) & 0x01, 0) << "a one-shot timer stops";
}

}  // namespace
