// A machine without screen, input or files, for trying processors and chips.
#pragma once

#include "core/machine.h"

#include <functional>
#include <initializer_list>

/// The machine of the process while it lives. It starts reset, at time 0.
class BenchMachine {
public:
    /// Fills in or patches the description. It may also make regions and set `Machine->sample_rate`.
    using Setup = std::function<void(MachineDescription&)>;

    /// One CPU at 1 MHz on zeroed RAM over all its addresses; those beyond 24 bits are mirrors.
    explicit BenchMachine(CpuType type, const Setup& patch = {});

    /// Whatever `construct` describes, which need not have a CPU.
    explicit BenchMachine(const Setup& construct = {});

    ~BenchMachine();
    BenchMachine(const BenchMachine&) = delete;
    BenchMachine& operator=(const BenchMachine&) = delete;

    /// Runs CPUs and timers.
    void run_for(double seconds);

    /// Runs CPU 0 alone for one slice, while time stands still. Returns the cycles it took; 1 runs one instruction.
    int execute(int cycles = 1);

    /// Resets the whole machine, as after a new reset vector was poked.
    void reset();

    // CPU 0's memory, in its own byte order, and its registers.
    void poke(Offset address, std::span<const u8> bytes);
    void poke(Offset address, std::initializer_list<u8> bytes) { poke(address, {bytes.begin(), bytes.size()}); }
    u8 peek(Offset address) const;
    std::vector<u8> peek(Offset address, std::size_t count) const;
    u32 reg(int code) const;
    void set_reg(int code, u32 value);

    /// Drives one of CPU 0's lines, with effect at once.
    void set_irq_line(int line, IrqLineState state);

    SystemDriver driver = {.source_file = "tests/bench", .name = "bench", .description = "Test bench"};
    MachineDescription description;
};

/// A setup that gives CPU 0 maps of its own in place of the flat RAM; an empty map leaves that side flat.
BenchMachine::Setup with_maps(ReadMap reads, WriteMap writes = {});
