// A bench with a few bytes of program for one of Motorola's 8-bit processors, and tables of such programs.
#pragma once

#include "base/bits.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

#include <random>

constexpr u16 START = 0x0400, STACK = 0x8000;

/// Each vector points at sixteen bytes of its own, within the 2K of a 6805.
constexpr u16 handler_of(u16 vector) { return 0x0600 + low_byte(vector << 3); }

struct ProgramBench : BenchMachine {
    ProgramBench(CpuType type, const std::vector<u8>& program, const Setup& patch = {}) : BenchMachine(type, patch) {
        for (u16 vector = 0xFFEE; vector != 0; vector += 2)
            poke(vector, {high_byte(handler_of(vector)), low_byte(handler_of(vector))});
        poke(START, program);
        set_reg(REG_PC, START);
        if (type != CPU_M6805) set_reg(REG_SP, STACK);
    }

    u32 pc() const { return reg(REG_PC); }
    u32 sp() const { return reg(REG_SP); }

    /// Returns the cycles.
    int step(int instructions) {
        int cycles = 0;
        while (instructions-- > 0) cycles += execute();
        return cycles;
    }
};

/// The register codes below REG_SP_CONTENTS name the big-endian words on the stack, the stack pointer's register
/// code being `s`: they read as 0 where a word would run past the top of memory, and writes go through to memory.
inline void check_stack_words(ProgramBench& bench, int s) {
    bench.set_reg(s, 0xFFFE);
    EXPECT_EQ(bench.reg(REG_SP_CONTENTS), handler_of(0xFFFE));
    bench.set_reg(s, 0xFFFF);
    EXPECT_EQ(bench.reg(REG_SP_CONTENTS), 0u);
    bench.set_reg(s, 0x2000);
    bench.set_reg(REG_SP_CONTENTS - 1, 0xABCD);
    EXPECT_THAT(bench.peek(0x2002, 2), testing::ElementsAre(0xAB, 0xCD));
}

/// What a register holds, or with `byte_at` a byte of memory.
struct Fact {
    int code;
    u32 value;
};

constexpr int MEMORY = 0x10000;
constexpr int byte_at(u16 address) { return MEMORY + address; }

struct InstructionCase {
    const char* name;
    std::vector<u8> code;
    std::vector<Fact> before, after; ///< PC is expected after the code, unless it is named
    int cycles;
};

inline void check_instructions(CpuType type, std::initializer_list<InstructionCase> cases) {
    for (const InstructionCase& each : cases) {
        SCOPED_TRACE(each.name);
        ProgramBench bench(type, each.code);
        for (const auto [code, value] : each.before)
            code >= MEMORY ? bench.poke(code - MEMORY, {low_byte(value)}) : bench.set_reg(code, value);
        EXPECT_EQ(bench.execute(), each.cycles);

        u32 pc = START + each.code.size();
        for (const auto [code, value] : each.after) {
            if (code == REG_PC) pc = value;
            EXPECT_EQ(code >= MEMORY ? bench.peek(code - MEMORY) : bench.reg(code), value) << "of code " << code;
        }
        EXPECT_EQ(bench.pc(), pc);
    }
}

/// One instruction from a state drawn from `seed`, and what it left: its cycles, the registers of `shown`, and the
/// memory that its operands can reach when they point at page zero or into `SCRATCH`, and the top of the stack. Types
/// that run an instruction alike leave the same.
struct RandomStart {
    static constexpr u16 SCRATCH = 0x2000;
    static constexpr std::pair<u16, u16> regions[] = {{0, 0x100}, {SCRATCH, 0x900}, {STACK - 0xFE, 0x100}};

    struct Setting {
        int code;
        u32 mask, offset = 0; ///< the register gets a random value within `mask`, plus `offset`
    };

    struct Outcome {
        int cycles;
        std::vector<u32> registers;
        std::vector<u8> memory;
        bool operator==(const Outcome&) const = default;
    };

    static Outcome run(CpuType type, const std::vector<u8>& code, std::initializer_list<Setting> set,
                       std::initializer_list<int> shown, unsigned seed) {
        std::mt19937 random(seed);
        ProgramBench bench(type, code);
        for (const auto& [start, length] : regions) {
            std::vector<u8> bytes(length);
            for (u8& byte : bytes) byte = static_cast<u8>(random());
            bench.poke(start, bytes);
        }
        for (const auto [register_code, mask, offset] : set) bench.set_reg(register_code, (random() & mask) + offset);

        Outcome outcome{bench.execute(0), {}, {}};
        for (const int register_code : shown) outcome.registers.push_back(bench.reg(register_code));
        for (const auto& [start, length] : regions) {
            const std::vector<u8> bytes = bench.peek(start, length);
            outcome.memory.insert(outcome.memory.end(), bytes.begin(), bytes.end());
        }
        return outcome;
    }
};
