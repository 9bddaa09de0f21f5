// The 8048: results known from arithmetic, its costs, its ports, its banks, its timer and its interrupts.
#include "cpu/i8039/i8039.h"

#include "core/cpu.h"
#include "support/crc_programs.h"

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr u8 JMP = 0x04, EN_I = 0x05, INC_R7 = 0x1F, MOV_A = 0x23, EN_TCNTI = 0x25, RETR = 0x93;

std::map<Offset, u8> pins;

/// T1 changes with every reading, and a read of external memory pulses INT.
u8 port_r(Offset port) {
    if (port < 0x100) {
        activecpu_set_irq_line(0, true);
        activecpu_set_irq_line(0, false);
    }
    return port == I8039_T1 ? pins[port] ^= 1 : pins[port];
}

void port_w(Offset port, u8 data) { pins[port] = data; }

constexpr ReadRange8 port_read_map[] = {{0x000, 0x1FF, port_r}};
constexpr WriteRange8 port_write_map[] = {{0x000, 0x1FF, port_w}};

void connect_ports(MachineDescription& machine) {
    machine.cpus[0].port_read_map = port_read_map;
    machine.cpus[0].port_write_map = port_write_map;
    pins.clear();
}

struct Bench8048 : BenchMachine {
    explicit Bench8048(std::initializer_list<u8> program = {}) : BenchMachine(CPU_I8048, connect_ports) {
        poke(0x10, program);
        set_reg(REG_PC, 0x10);
    }
};

TEST(I8048, ComputesACrc) {
    Bench8048 bench;
    load_crc_program(bench);
    EXPECT_EQ(run_crc_pass(bench).crc, 0xCBF43926);
}

TEST(I8048, AddsInDecimal) {
    const auto packed = [](int number) -> u8 { return number / 10 % 10 * 16 + number % 10; };
    Bench8048 bench;
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 100; ++b) {
            bench.poke(0, {MOV_A, packed(a), 0x03, packed(b), 0x57}); // ADD A,#; DA A
            bench.reset();
            bench.execute(5);
            ASSERT_EQ(bench.reg(I8039_A), packed(a + b));
            ASSERT_EQ(bit(bench.reg(I8039_PSW), 7), a + b > 99);
        }
    }
}

TEST(I8048, EachOpcodeCostsItsCycles) {
    // By high digit of the opcode, then low digit, in machine cycles; - is an illegal opcode, which costs one.
    // clang-format off
    const char* const costs[16] = {
        "1-2221-1222-2222",
        "1122212111111111",
        "11-2212111111111",
        "112-2121-22-2222",
        "1112212111111111",
        "1122212111111111",
        "111-21-111111111",
        "112-212111111111",
        "22-2212-222-2222",
        "22222121222-2222",
        "11-221-111111111",
        "2222212-22222222",
        "----212111111111",
        "112221-111111111",
        "---2212122222222",
        "112-212111111111",
    };
    // clang-format on
    Bench8048 bench;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const char cost = costs[opcode >> 4][opcode & 15];
        bench.reset();
        bench.poke(0x10, {static_cast<u8>(opcode), 0x40});
        bench.set_reg(REG_PC, 0x10);
        EXPECT_EQ(bench.execute(), cost == '-' ? 1 : cost - '0') << "opcode " << std::hex << opcode;
    }
}

TEST(I8048, WorksItsPorts) {
    Bench8048 bench({0x99, 0x3C, 0x09, 0x02, 0x0D, 0x8E}); // ANL P1,#3C; IN A,P1; OUTL BUS,A; MOVD A,P5; ORLD P6,A
    pins = {{I8039_P5, 0xF3}, {I8039_P6, 0x04}};
    bench.execute(2);
    EXPECT_EQ(std::exchange(pins[I8039_P1], 0xF0), 0x3C);
    bench.execute(8);
    EXPECT_EQ(pins[I8039_BUS], 0x30);
    EXPECT_EQ(pins[I8039_P6], 0x07);
}

TEST(I8048, PcStaysInItsBank) {
    Bench8048 bench;
    for (const u16 bank : {0x000, 0x800}) {
        bench.set_reg(REG_PC, bank + 0x7FF);
        bench.execute();
        EXPECT_EQ(bench.reg(REG_PC), bank);
    }
}

TEST(I8048, TimerInterruptsAnIdleLoopOnTime) {
    for (const u8 target : {0x12, 0x11}) { // the jump itself, and the NOP before it
        Bench8048 bench({EN_TCNTI, 0x00, JMP, target});
        bench.poke(7, {INC_R7, RETR});
        bench.execute(20 * 8192 - 10);
        EXPECT_EQ(bench.reg(I8039_R7), 19);
        bench.execute(20);
        EXPECT_EQ(bench.reg(I8039_R7), 20);
    }
}

TEST(I8048, CountsTheRisesOfT1) {
    Bench8048 bench({0x45, JMP, 0x11}); // STRT CNT
    bench.execute(101);
    EXPECT_EQ(bench.reg(I8039_TC), 50);
}

TEST(I8048, InterruptFromAHandlerWaitsForTheInstructionAndRunsInBankZero) {
    Bench8048 bench({EN_I, 0xF5, 0x80, 0x24, 0x50}); // SEL MB1; MOVX A,@R0; JMP 150
    bench.poke(3, {JMP, 0x40});
    bench.poke(0x40, {0xAF, 0xD5, RETR}); // MOV R7,A; SEL RB1
    pins[0] = 0x5A;
    EXPECT_EQ(bench.execute(4), 4 + 2);
    EXPECT_EQ(bench.reg(REG_SP_CONTENTS), 0x13);
    bench.execute(8);
    EXPECT_EQ(bench.reg(REG_PC), 0x950);
    EXPECT_EQ(bench.reg(I8039_R7), 0x5A);
}

TEST(I8048, TimerWaitsForTheExternalRoutine) {
    Bench8048 bench({EN_TCNTI, EN_I});
    bench.poke(3, {0xE8, 0x03, RETR, 0x00, JMP, 0x07}); // DJNZ R0 to itself; the timer's handler idles
    bench.set_reg(I8039_TC, 0xFF);
    bench.set_irq_line(0, HOLD_LINE);
    bench.execute(400);
    EXPECT_EQ(bench.reg(REG_PC), 3);
    bench.execute(400);
    EXPECT_EQ(bench.reg(REG_PC), 7);
    EXPECT_EQ(bench.reg(I8039_SP), 2);
}

} // namespace
