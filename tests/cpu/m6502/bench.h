// A bench machine for any member of the 6502 family.
#pragma once

#include "cpu/m6502/m6502.h"
#include "cpu/m6502/registers.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

constexpr u16 START = 0x0400;
constexpr u8 CLI = 0x58, RTI = 0x40, INX = 0xE8, NOP = 0xEA;

using Bytes = std::vector<u8>;

struct Bench6502 : BenchMachine {
    explicit Bench6502(CpuType type, const Setup& patch = {})
        : BenchMachine(type, patch), bank(type == CPU_M6509 ? 0xF0000 : 0) {}

    void load(const Bytes& program) {
        poke(bank + START, program);
        set_reg(REG_PC, START);
    }

    /// Runs a program without jumps to its end, and returns its cycles.
    int run(const Bytes& program) {
        load(program);
        int cycles = 0;
        while (pc() >= START && pc() < START + program.size() && cycles < 1'000'000) cycles += execute();
        return cycles;
    }

    u16 pc() const { return reg(M6502_PC); }
    int a() const { return reg(M6502_A); }
    int x() const { return reg(M6502_X); }
    int flags(u8 mask) const { return reg(M6502_P) & mask; }

    Offset bank;
};
