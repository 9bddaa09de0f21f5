// Programs that add up the numbers from 1 to 100. Each leaves the sum at byte address 0x100.
#include "support/sum_programs.h"

#include "core/cpu.h"
#include "core/timer.h"
#include "cpu/apexc/apexc.h"
#include "cpu/pdp1/pdp1.h"

namespace {

constexpr Offset RESULT = 0x100;

int word_bytes() { return cpunum_databus_width(0) / 8; }
CpuType type_of(const BenchMachine& bench) { return bench.description.cpus[0].cpu_type; }

u32 stored_sum(const BenchMachine& bench) {
    if (word_bytes() > 1) return peek_bus_word(bench, RESULT / word_bytes());
    if (type_of(bench) != CPU_SATURN) return make_word(bench.peek(RESULT), bench.peek(RESULT + 1));
    u32 sum = 0;
    for (int nibble = 0; nibble < 5; ++nibble) sum |= bench.peek(RESULT + nibble) << 4 * nibble;
    return sum;
}

} // namespace

std::span<const SumProgram> sum_programs() {
    // clang-format off
    static const SumProgram programs[] = {
        {"s2650", CPU_S2650, {
            0x75, 0x08, 0x20, 0xC2, 0x05, 100,        // CPSL WC; EORZ R0; STRZ R2; LODI,R1 100
            0x81, 0xB5, 0x01, 0x98, 0x02, 0x86, 0x01, // loop: ADDZ R1; TPSL C; BCFR,0 over ADDI,R2 1
            0xF9, 0x77,                               // BDRR,R1 loop
            0xCC, 1, 1, 0xCE, 1, 0, 0x9B, 0}},        // STRA,R0; STRA,R2; ZBRR 0
        {"cp1600", CPU_CP1600, {
            0x1C0, 0x2B9, 100,                // CLRR R0; MVII 100,R1
            0x0C8, 0x011, 0x22C, 3,           // loop: ADDR R1,R0; DECR R1; BNEQ loop
            0x240, 0x080, 0x004, 0x300, 0}},  // MVO R0; J 0
        {"cdp1802", CPU_CDP1802, {
            0xF8, 1, 0xB2, 0xA2, 0xE2,            // R2 = 0x101; SEX 2
            0xF8, 0, 0x52, 0xA3, 0xF8, 100, 0xA1, // M(R2) = R3.0 = 0; R1.0 = 100
            0x81, 0xF4, 0x52, 0x3B, 0x12, 0x13,   // loop: GLO 1; ADD; STR 2; BNF over INC 3
            0x21, 0x81, 0x3A, 0x0C,               // DEC 1; GLO 1; BNZ loop
            0x22, 0x83, 0x52, 0xC0, 0, 0}},       // DEC 2; GLO 3; STR 2; LBR 0
        {"f8", CPU_F8, {
            0x70, 0x50, 0x52, 0x20, 100, 0x51,  // R0 = R2 = 0; R1 = 100
            0x40, 0xC1, 0x50, 0x42, 0x19, 0x52, // loop: R0 += R1; R2 += carry
            0x31, 0x94, 0xF8,                   // DS 1; BNZ loop
            0x2A, 1, 0, 0x42, 0x17, 0x40, 0x17, // DCI; store R2 and R0
            0x29, 0, 0}},                       // JMP 0
        {"sc61860", CPU_SC61860, {
            0x90, 0x00, 1, 0x02, 0, 0x1E,          // LP 10; LII 1; LIA 0; FILM
            0x03, 0, 0x02, 100,                    // LIB 0; LIA 100
            0x90, 0x14, 0x43, 0x29, 4,             // loop: LP 10; ADB; DECA; JRNZM loop
            0x10, 1, 0, 0x53, 0x51, 0x11, 1, 0x53, // LIDP; MVDM; DECP; LIDL; MVDM
            0x79, 0, 0}},                          // JP 0
        {"saturn", CPU_SATURN, nibbles(
            "D0 3446000"             // A=0 A; LCHEX 00064
            "CA CE 8AE9F"            // loop: A=A+C A; C=C-1 A; ?C#0 A, GOYES loop
            "1B00100 140 8D00000")}, // D0=00100; DAT0=A A; GOVLNG 0
        {"pdp1", CPU_PDP1, {
            0340100, 0710144, 0240101,   // dzm sum; law i 100; dac count
            0200100, 0420101, 0240100,   // loop: lac sum; sub count; dac sum
            0460101, 0600003, 0600000}}, // isp count; jmp loop; jmp 0
        {"apexc", CPU_APEXC, {
            apexc_order(8, 11, 1), apexc_order(14, 64, 2),                          // sum = 0
            apexc_order(9, 12, 3), apexc_order(14, 65, 4),                          // count = -100
            apexc_order(8, 64, 5), apexc_order(11, 65, 6), apexc_order(14, 64, 7),  // loop: sum -= count
            apexc_order(8, 65, 8), apexc_order(10, 13, 9), apexc_order(14, 65, 10), // count += 1
            apexc_order(3, 4, 0),                                                   // loop while negative
            0, 100, 1}},
    };
    // clang-format on
    return programs;
}

void poke_bus_words(BenchMachine& bench, Offset first, const std::vector<u32>& words) {
    Offset address = first * word_bytes();
    for (const u32 word : words) {
        for (int byte = word_bytes() - 1; byte >= 0; --byte) bench.poke(address++, {low_byte(word >> 8 * byte)});
    }
}

u32 peek_bus_word(const BenchMachine& bench, Offset number) {
    u32 word = 0;
    for (const u8 byte : bench.peek(number * word_bytes(), word_bytes())) word = word << 8 | byte;
    return word;
}

void load_program(BenchMachine& bench, const std::vector<u32>& code) {
    timer_adjust_global_time(0); // the CP1600's reset arrives as a pulse
    poke_bus_words(bench, 0, code);
    bench.set_reg(REG_PC, 0);
    if (type_of(bench) == CPU_PDP1) bench.set_reg(PDP1_RUN, 1);
    if (type_of(bench) == CPU_APEXC) {
        bench.set_reg(APEXC_CR, code.front());
        bench.set_reg(APEXC_STATE, 1);
    }
}

std::vector<u32> nibbles(std::string_view digits) {
    std::vector<u32> code;
    for (const char digit : digits) {
        if (digit != ' ') code.push_back(digit <= '9' ? digit - '0' : digit - 'A' + 10);
    }
    return code;
}

SumPass run_sum_pass(BenchMachine& bench) {
    SumPass pass;
    for (int step = 0; step < 10'000; ++step) {
        pass.cycles += bench.execute();
        if (type_of(bench) == CPU_PDP1 && bench.reg(PDP1_CYC)) continue; // its steps are memory cycles
        ++pass.instructions;
        if (bench.reg(REG_PC) != 0) continue;
        pass.sum = stored_sum(bench);
        break;
    }
    return pass;
}
