// A processor of the 68000 family with a program, and a handler of its own behind every vector.
#pragma once

#include "core/cpu.h"
#include "cpu/m68000/m68000.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

#include <optional>
#include <utility>

using Words = std::vector<u16>;

struct Model {
    CpuType type;
    std::optional<M68kCpuType> playing = {}; ///< for the generic core
};

constexpr Model M68000 = {CPU_M68000}, M68010 = {CPU_M68010}, M68EC020 = {CPU_M68EC020}, M68020 = {CPU_M68020};
constexpr Model GENERIC_68000 = {CPU_M68EC020, M68kCpuType::m68000};
constexpr Model GENERIC_68010 = {CPU_M68EC020, M68kCpuType::m68010};

constexpr u16 NOP = 0x4E71, STOP = 0x4E72, RTE = 0x4E73, MOVE_TO_SR = 0x46FC;
constexpr u16 START = 0x2000, DATA = 0x3000, USER_STACK = 0x7000, STACK = 0x8000;

// Handlers lie 16 bytes apart, which gives each room for eight words: vector 28 begins at $41C0,
// and vector 65, the last one set up, at $4410.
constexpr u32 handler_of(int vector) { return 0x4000 + 16 * vector; }

struct M68kBench : BenchMachine {
    // The vectors and the program are in memory before reset(), because the reset takes the stack
    // pointer and the PC from the first four words. The user stack pointer and the type to play
    // are set after it. With 16 address bits, the high word of each vector is 0.
    M68kBench(Model model, const Words& program, const Setup& patch = {})
        : BenchMachine(model.type, [&](MachineDescription& machine) {
              machine.cpus[0].address_bits = 16;
              if (patch) patch(machine);
          }) {
        put(0, {0, STACK, 0, START});
        // Vectors 0 and 1 are the initial stack pointer and PC, so the handlers begin at 2; 64 and
        // 65 are the first of the vectors left to devices.
        for (int vector = 2; vector < 66; ++vector) put(4 * vector, {0, static_cast<u16>(handler_of(vector))});
        put(START, program);
        reset();
        set_reg(M68K_USP, USER_STACK);
        const CpuScope scope(0);
        if (model.playing) m68k_set_cpu_type(*model.playing);
    }

    void put(Offset address, const Words& values) {
        for (const u16 word : values) poke(std::exchange(address, address + 2), {high_byte(word), low_byte(word)});
    }

    Words words(Offset address, u32 count) const {
        Words values;
        for (u32 i = 0; i < count; ++i) values.push_back(make_word(peek(address + 2 * i), peek(address + 2 * i + 1)));
        return values;
    }

    /// All that is on the interrupt stack.
    Words stacked() const { return words(reg(M68K_ISP), (STACK - reg(M68K_ISP)) / 2); }

    u32 pc() const { return reg(REG_PC); }
    u32 sr() const { return reg(M68K_SR); }
};
