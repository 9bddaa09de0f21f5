// The 8086 family: the self-checking programs, and what needs the outside: lines, the A20 gate, cycles and states.
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/state.h"
#include "cpu/i86/i286.h"
#include "cpu/i86/i86.h"
#include "cpu/i86/nec.h"
#include "support/bench_machine.h"
#include "support/guests.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

constexpr Offset START = 0x1000, HANDLER = 0x2000, VERDICT = 0x500;
constexpr u8 NOP = 0x90, INC_BX = 0x43, INC_CX = 0x41, IRET = 0xCF, HLT = 0xF4, CLI = 0xFA, STI = 0xFB, POP_SS = 0x17;
constexpr CpuType ALL_TYPES[] = {CPU_I86, CPU_I88, CPU_I186, CPU_I286, CPU_V20, CPU_V30};

u8 latches[2];
u8 latch_r(Offset offset) { return latches[offset]; }
void latch_w(Offset offset, u8 data) { latches[offset] = data; }
void raise_irq_w(Offset, u8) { i86_set_irq_line(0, true); }

constexpr ReadRange8 port_read_map[] = {{0x40, 0x41, latch_r}};
constexpr WriteRange8 port_write_map[] = {{0x40, 0x41, latch_w}, {0x80, 0x80, raise_irq_w}};

/// Stands at 0000:1000. Its NMI and its interrupt 255 count in CX.
struct Computer : BenchMachine {
    Computer(CpuType type, const std::vector<u8>& code)
        : BenchMachine(type, [](MachineDescription& machine) {
              machine.cpus[0].port_read_map = port_read_map;
              machine.cpus[0].port_write_map = port_write_map;
          }) {
        poke(START, code);
        poke(HANDLER, {INC_CX, IRET});
        for (const Offset vector : {2, 255}) poke(4 * vector, {low_byte(HANDLER), high_byte(HANDLER)});
        set_reg(I86_CS, 0);
        set_reg(I86_IP, START);
        set_reg(I86_SP, 0x900);
    }

    u16 word(Offset address) const { return make_word(peek(address + 1), peek(address)); }
    u16 last_return_address() const { return word(0x900 - 6); }
};

TEST(I86, ProgramsPassTheirOwnChecks) {
    const std::pair<const char*, std::vector<CpuType>> programs[] = {
        {"i86_basics", {std::begin(ALL_TYPES), std::end(ALL_TYPES)}},
        {"i86_i80186", {CPU_I186, CPU_I286, CPU_V20}},
        {"i86_i80286", {CPU_I286}},
        {"i86_nec", {CPU_V20, CPU_V30}},
    };
    for (const auto& [name, types] : programs) {
        const std::vector<u8> image = read_guest(name);
        if (image.empty()) GTEST_SKIP() << "nasm is not installed";
        for (const CpuType type : types) {
            for (const int slice : {1, 20'000}) {
                Computer computer(type, image);
                for (int cycles = 0; cycles < 20'000;) cycles += computer.execute(slice);
                EXPECT_EQ(computer.word(VERDICT), 0xFFFF) << name << " on " << get_cpu_interface(type).name;
            }
        }
    }
}

class I86Lines : public testing::TestWithParam<CpuType> {};

TEST_P(I86Lines, HaltWaitsForAnInterruptAndGoesOnAfterIt) {
    Computer computer(GetParam(), {STI, HLT, INC_BX, CLI, HLT, INC_BX, HLT});
    computer.execute(1000);
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I86_BX), 0);
    computer.set_irq_line(0, HOLD_LINE);
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I86_BX), 1);

    computer.set_irq_line(0, HOLD_LINE);
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I86_BX), 1) << "masked";
    for (int twice = 0; twice < 2; ++twice) {
        computer.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
        computer.execute(1000);
    }
    EXPECT_EQ(computer.reg(I86_BX), 2);
    EXPECT_EQ(computer.reg(I86_CX), 2);
}

TEST_P(I86Lines, InterruptsWaitForTheInstructionAfterStiAndALoadOfSs) {
    Computer computer(GetParam(), {STI, CLI, 0x16, STI, POP_SS, NOP, NOP, HLT}); // 16 is PUSH SS
    computer.set_irq_line(0, HOLD_LINE);
    for (int step = 0; step < 20; ++step) computer.execute();
    EXPECT_EQ(computer.reg(I86_CX), 1);
    EXPECT_EQ(computer.last_return_address(), START + 6);
}

TEST_P(I86Lines, ARequestFromAHandlerWaitsForTheEndOfTheInstruction) {
    Computer computer(GetParam(), {STI, NOP, 0xE7, 0x80, NOP, HLT}); // OUT 80h,AX
    computer.poke(HANDLER, {HLT});
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I86_IP), HANDLER + 1);
    EXPECT_EQ(computer.last_return_address(), START + 4);
}

TEST_P(I86Lines, ASliceMayEndAmongPrefixesWithoutLosingThem) {
    std::vector<u8> code = {0x26}; // ES:
    code.insert(code.end(), 100, 0xF3);
    code.insert(code.end(), {0xAC, HLT}); // LODSB
    Computer computer(GetParam(), code);
    computer.set_reg(I86_ES, 0x300);
    computer.set_reg(I86_CX, 2);
    computer.poke(0x3000, {11, 22});
    EXPECT_LT(computer.execute(10), 20);
    const std::vector<u8> state = state_save_capture();
    computer.reset();
    ASSERT_TRUE(state_save_restore(state));
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I86_AX), 22);
}

INSTANTIATE_TEST_SUITE_P(, I86Lines, testing::Values(CPU_I86, CPU_I286, CPU_V20));

TEST(I86, APulseBetweenSlicesIsEnteredAtOnceAndPaidByTheNextSlice) {
    Computer computer(CPU_I86, {});
    computer.set_reg(I86_FLAGS, 0x0200);
    computer.set_irq_line(0, PULSE_LINE);
    EXPECT_EQ(computer.reg(I86_IP), HANDLER);
    EXPECT_EQ(computer.execute(), 51);
    EXPECT_EQ(computer.reg(I86_IP), HANDLER);
}

TEST(I86, InstructionsCostWhatTheirChipCharges) {
    const struct {
        const char* text;
        std::vector<u8> code;
        int cycles[std::size(ALL_TYPES)];
    } cases[] = {
        {"add [bx+si],ax", {0x01, 0x00}, {16 + 7, 16 + 7, 10 + 7, 7 + 7, 24, 16}},
        {"add es:[bp+1],ax", {0x26, 0x01, 0x46, 1}, {2 + 16 + 9, 2 + 16 + 9, 2 + 10 + 9, 2 + 7 + 9, 2 + 24, 2 + 24}},
        {"shl ax,cl", {0xD3, 0xE0}, {8 + 4, 8 + 4, 5 + 1, 5, 7 + 3, 7 + 3}},
        {"jnz taken", {0x75, 0x10}, {16, 16, 13, 7, 10, 10}},
        {"jz not taken", {0x74, 0x10}, {4, 4, 4, 3, 4, 4}},
        {"in ax,41h", {0xE5, 0x41}, {14, 14, 10, 5, 13, 13}},
        {"int 9", {0xCD, 9}, {51 + 14, 51 + 14, 2 + 45 + 9, 2 + 23 + 3, 50 + 12, 50 + 8}},
        {"rep stosw", {0xF3, 0xAB}, {9 + 10, 9 + 10, 6 + 9, 4 + 3, 2 + 3 * 8, 2 + 3 * 4}},
    };
    for (std::size_t column = 0; column < std::size(ALL_TYPES); ++column) {
        Computer computer(ALL_TYPES[column], {});
        for (const auto& each : cases) {
            computer.poke(START, each.code);
            computer.set_reg(I86_IP, START);
            computer.set_reg(I86_CX, 3);
            computer.set_reg(I86_FLAGS, 0);
            EXPECT_EQ(computer.execute(), each.cycles[column]) << each.text << ", column " << column;
        }
    }
}

TEST(I86, OnlyThe80186And80286UseFiveBitsOfAShiftCount) {
    const std::vector<u8> forms[] = {{0xD3, 0xE0}, {0xC1, 0xE0, 33}}; // SHL AX,CL and SHL AX,33
    for (const CpuType type : ALL_TYPES) {
        const bool masks = type == CPU_I186 || type == CPU_I286, has_immediate = type != CPU_I86 && type != CPU_I88;
        for (const std::vector<u8>& code : std::span(forms).first(has_immediate ? 2 : 1)) {
            Computer computer(type, code);
            computer.set_reg(I86_AX, 1);
            computer.set_reg(I86_CX, 33);
            computer.execute();
            EXPECT_EQ(computer.reg(I86_AX), masks ? 2 : 0) << get_cpu_interface(type).name << " " << int{code[0]};
        }
    }
}

TEST(I86, AnUndefinedOpcodeIsRetriedByIntelAndSkippedByNec) {
    const LogCapture log;
    for (const CpuType type : {CPU_I86, CPU_V20}) {
        Computer computer(type, {0xF1});
        EXPECT_EQ(computer.execute(), 10);
        EXPECT_EQ(computer.reg(I86_IP), type == CPU_I86 ? START : START + 1);
    }
    EXPECT_NE(log.text().find("illegal instruction f1 at 01000\n"), std::string::npos);
    EXPECT_NE(log.text().find("001001: Invalid Opcode\n"), std::string::npos);
}

TEST(Nec, StartsAtTheTopAndKeepsItsRegistersByTheirCodes) {
    for (const CpuType type : {CPU_V20, CPU_V30}) {
        Computer computer(type, {});
        computer.poke(0xFFFF0, {INC_BX});
        computer.reset();
        EXPECT_EQ(computer.reg(NEC_FLAGS), 0x8000);
        EXPECT_EQ(computer.reg(NEC_CS), 0xFFFF);
        for (const int code : {NEC_IP, NEC_AW, NEC_CW, NEC_DW, NEC_BW, NEC_SP, NEC_BP, NEC_IX, NEC_IY, NEC_ES, NEC_SS,
                               NEC_DS, NEC_VECTOR, NEC_PENDING, NEC_NMI_STATE, NEC_IRQ_STATE})
            EXPECT_EQ(computer.reg(code), 0) << code;
        computer.execute();
        EXPECT_EQ(computer.reg(NEC_BW), 1) << "the first opcode comes from FFFF0";

        computer.set_reg(NEC_IP, 0x10);
        EXPECT_EQ(computer.reg(REG_PC), 0x100000) << "not cut to 20 bits";
        for (const auto& [segment, expected_segment, expected_ip] :
             {std::tuple{0x1000, 0x1000, 0x2345}, std::tuple{0x2000, 0x1234, 0x0005}}) {
            computer.set_reg(NEC_CS, segment);
            computer.set_reg(REG_PC, 0x12345);
            EXPECT_EQ(computer.reg(NEC_CS), expected_segment);
            EXPECT_EQ(computer.reg(NEC_IP), expected_ip);
        }
        computer.set_reg(NEC_SS, 0x0100);
        computer.set_reg(NEC_SP, 0x0010);
        computer.poke(0x1016, {0x34, 0x12});
        EXPECT_EQ(computer.reg(REG_SP_CONTENTS - 3), 0x1234);

        computer.set_reg(NEC_FLAGS, 0xFFFF);
        EXPECT_EQ(computer.reg(NEC_FLAGS), 0x8FD5);
        EXPECT_EQ(cpunum_flags(0), "M...ODITSZ.A.P.C");
        EXPECT_EQ(cpunum_dump_reg(0, NEC_IX), "IX:0000");

        computer.set_reg(NEC_CS, 0);
        computer.set_reg(NEC_IP, START);
        computer.poke(START, {HLT});
        EXPECT_EQ(computer.execute(0), 0);
        EXPECT_EQ(computer.reg(NEC_IP), START);
        EXPECT_EQ(computer.execute(1000), 1000) << "HALT ends the slice";
        EXPECT_EQ(computer.reg(NEC_IP), START + 1);
    }
}

TEST(Nec, TakesAnInterruptWhileItsPendingBitIsSet) {
    Computer computer(CPU_V20, {NOP, NOP, NOP, HLT});
    computer.set_reg(NEC_FLAGS, 0x0200);
    computer.set_irq_line(0, ASSERT_LINE);
    computer.set_reg(NEC_PENDING, 0);
    computer.execute();
    EXPECT_EQ(computer.reg(NEC_CW), 0) << "nothing is pending, though the line is asserted";
    EXPECT_EQ(computer.reg(NEC_IRQ_STATE), 1);

    computer.set_reg(NEC_PENDING, 1);
    computer.execute();
    EXPECT_EQ(computer.reg(NEC_CW), 1);
    EXPECT_EQ(computer.reg(NEC_PENDING), 0);
    EXPECT_EQ(computer.reg(NEC_IRQ_STATE), 0);
}

TEST(Nec, StacksTheFlagsBeforeItReadsTheVector) {
    Computer computer(CPU_V20, {});
    computer.set_reg(NEC_SP, 4 * 2 + 4); // the flags go where the segment of the NMI's vector was
    computer.set_reg(NEC_FLAGS, 0x0001);
    computer.set_irq_line(IRQ_LINE_NMI, ASSERT_LINE);
    computer.execute();
    EXPECT_EQ(computer.reg(NEC_CS), 0x0001);
    EXPECT_EQ(computer.word(4 * 2 - 2), START) << "the IP, pushed last";
}

TEST(Nec, CarriesTheCorrectionOfUnpackedDigitsIntoAh) {
    constexpr u8 AAA = 0x37, AAS = 0x3F;
    constexpr u16 AUXILIARY = 0x10, CARRY = 0x01;
    const struct {
        u8 opcode;
        u16 ax, flags, expected_ax;
    } cases[] = {
        {AAA, 0x12FA, AUXILIARY, 0x1400}, {AAA, 0x12F5, AUXILIARY, 0x130B}, {AAA, 0x1209, 0, 0x1209},
        {AAS, 0x1203, AUXILIARY, 0x100D}, {AAS, 0x1208, AUXILIARY, 0x1102}, {AAS, 0x120C, 0, 0x1106},
    };
    for (const CpuType type : {CPU_V20, CPU_V30}) {
        for (const auto& each : cases) {
            Computer computer(type, {each.opcode});
            computer.set_reg(NEC_AW, each.ax);
            computer.set_reg(NEC_FLAGS, each.flags);
            computer.execute();
            const bool adjusts = each.ax != each.expected_ax;
            EXPECT_EQ(computer.reg(NEC_AW), each.expected_ax) << std::hex << int{each.opcode} << " " << each.ax;
            EXPECT_EQ(computer.reg(NEC_FLAGS) & (AUXILIARY | CARRY), adjusts ? AUXILIARY | CARRY : 0);
        }
    }
}

TEST(Nec, ChargesForWhatAnInstructionDoes) {
    const struct {
        const char* text;
        std::vector<u8> code;
        u16 ax, cx;
        int cycles[2]; // V20, V30
    } cases[] = {
        {"divu cl by zero, with the entry's push", {0xF6, 0xF1}, 0x1000, 0, {43 + 12, 43 + 8}},
        {"divu byte [bx] by zero", {0xF6, 0x37}, 0x1000, 0, {53 + 12, 53 + 8}},
        {"divu cl, quotient too large", {0xF6, 0xF1}, 0x1000, 0x10, {12, 8}},
        {"div cl", {0xF6, 0xF9}, 0x0064, 0x10, {43, 43}},
        {"rcl al,cl by 9", {0xD2, 0xD0}, 0, 9, {7 + 9, 7 + 9}},
        {"shl al,cl by 0", {0xD2, 0xE0}, 0, 0, {7, 7}},
        {"shl al,1", {0xD0, 0xE0}, 0, 0, {6 + 1, 6 + 1}},
        {"rol al,1", {0xD0, 0xC0}, 0, 0, {6, 6}},
        {"undefined shift", {0xD0, 0xF0}, 0, 0, {6, 6}},
        {"undefined member of F6", {0xF6, 0xC8}, 0, 0, {1, 1}},
        {"mov ax,[0001]", {0xA1, 0x01, 0x00}, 0, 0, {14, 14}},
        {"mov ax,[0002]", {0xA1, 0x02, 0x00}, 0, 0, {14, 10}},
        {"push byte 1", {0x6A, 0x01}, 0, 0, {11, 7}},
        {"add word [bx+1],ax", {0x01, 0x47, 0x01}, 0, 0, {24, 24}},
        {"cmp word [bx],ax", {0x39, 0x07}, 0, 0, {15, 11}},
    };
    for (const CpuType type : {CPU_V20, CPU_V30}) {
        for (const auto& each : cases) {
            Computer computer(type, each.code);
            computer.set_reg(NEC_AW, each.ax);
            computer.set_reg(NEC_CW, each.cx);
            EXPECT_EQ(computer.execute(), each.cycles[type == CPU_V30])
                << each.text << " on " << get_cpu_interface(type).name;
        }
    }
}

TEST(I286, TheA20GateWrapsCodeAndDataAndOutlastsAReset) {
    Computer computer(CPU_I286, {});
    computer.poke(0x000000, {0x2E, 0xA1, 0x0F, 0x00}); // MOV AX,CS:[000F]
    computer.poke(0x0FFFFF, {0x77, 0xB8, 0x34, 0x12}); // and from 100000: MOV AX,1234h
    for (const auto& [mask, expected] : {std::pair{0xFFFFFF, 0x1234}, std::pair{0x0FFFFF, 0x2E77}}) {
        i286_set_address_mask(mask);
        computer.reset();
        computer.set_reg(I286_CS, 0xFFFF);
        computer.set_reg(I286_IP, 0x10);
        computer.execute();
        EXPECT_EQ(computer.reg(I286_AX), expected);
    }
}

TEST(I286, ABadGateForTheProtectionFaultStopsTheProcessorUntilAReset) {
    Computer computer(CPU_I286, {0x40, 0x0F, 0x01, 0xF0, 0x8E, 0xD3, INC_BX}); // INC AX; LMSW AX; MOV SS,BX
    computer.poke(8 * 13 + 5, {0x86});
    computer.execute(1000);
    computer.set_irq_line(IRQ_LINE_NMI, PULSE_LINE);
    computer.execute(1000);
    EXPECT_EQ(computer.reg(I286_SP), 0x900 - 6);
    EXPECT_EQ(computer.reg(I286_BX), 0);

    computer.poke(0xFFFF0, {INC_BX});
    computer.reset();
    computer.execute();
    EXPECT_EQ(computer.reg(I286_BX), 1);
    EXPECT_EQ(computer.reg(I286_AX), 1) << "a reset keeps the general registers";
}

} // namespace
