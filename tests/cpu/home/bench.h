// A bench machine with a program in it.
#pragma once

#include "core/record_ref.h"
#include "support/sum_programs.h"

struct ProgramOnBench : BenchMachine {
    ProgramOnBench(CpuType type, const std::vector<u32>& code, RecordRef parameter = {})
        : BenchMachine(type, [=](MachineDescription& machine) { machine.cpus[0].reset_param = parameter; }) {
        load_program(*this, code);
    }

    /// Returns the cycles that they took.
    int steps(int count) {
        int cycles = 0;
        while (count-- > 0) cycles += execute();
        return cycles;
    }

    /// The same, for as many as it takes to get there.
    int run_to(std::size_t address) {
        int cycles = 0;
        while (reg(REG_PC) != address && cycles < 100'000) cycles += execute();
        return cycles;
    }
};

constexpr u32 to_bcd(u32 number) { return number == 0 ? 0 : to_bcd(number / 10) << 4 | number % 10; }
