// Runs guests/workload.c on the processors that have a C compiler.
#include "support/workload.h"

#include "support/guests.h"

#include <stdint.h> // here, so that the guest's include of it adds nothing to the namespace

namespace host {
#include "guests/workload.c" // NOLINT(bugprone-suspicious-include): the same source, as the host compiles it
}

namespace {

// Compiles the guest's workload for the host too, so that the bytes a guest leaves in its mailbox
// can be compared with the host's own. A table entry says which image to load, where, and how to
// start it; load_workload must come before run_workload, which polls the mailbox for the mark that
// follows the result.
constexpr u64 CYCLE_LIMIT = 200'000'000;

/// The images for the 6502 and 8086 families have no vectors.
void start_above_stack(BenchMachine& bench) { bench.set_reg(REG_PC, 0x0200); }

// Processors that can run the same image share it; the load address is the bench's, so the m6509
// entry loads at 0xF0200 while PC is still set to 0x0200.
constexpr Workload table[] = {
    {"z80", CPU_Z80, "workload_z80", 0x0000, 0xB000},
    {"z180", CPU_Z180, "workload_z180", 0x0000, 0xB000},
    {"z80gb", CPU_Z80GB, "workload_sm83", 0x0000, 0xB000},
    {"m6502", CPU_M6502, "workload_6502", 0x0200, 0xB000, start_above_stack},
    {"m6510", CPU_M6510, "workload_6502", 0x0200, 0xB000, start_above_stack},
    {"m6509", CPU_M6509, "workload_6502", 0xF0200, 0xFB000, start_above_stack},
    {"m65c02", CPU_M65C02, "workload_65c02", 0x0200, 0xB000, start_above_stack},
    {"m4510", CPU_M4510, "workload_65c02", 0x0200, 0xB000, start_above_stack},
    {"h6280", CPU_H6280, "workload_huc6280", 0x0200, 0xB000, start_above_stack},
    {"g65816", CPU_G65816, "workload_65sc02", 0x0200, 0xB000, start_above_stack},
    {"i86", CPU_I86, "i86_workload", 0x0200, 0xB000, start_above_stack},
    {"i186", CPU_I186, "i86_workload", 0x0200, 0xB000, start_above_stack},
    {"i286", CPU_I286, "i86_workload", 0x0200, 0xB000, start_above_stack},
    {"v20", CPU_V20, "i86_workload", 0x0200, 0xB000, start_above_stack},
    {"m68000", CPU_M68000, "workload_68000", 0x0000, 0xB000},
    {"m68010", CPU_M68010, "workload_68000", 0x0000, 0xB000},
    {"m68ec020", CPU_M68EC020, "workload_68020", 0x0000, 0xB000},
    {"m68020", CPU_M68020, "workload_68020", 0x0000, 0xB000},
    {"mips", CPU_MIPS, "workload_mips", 0xBFC00000, 0xB000},
};

} // namespace

std::span<const Workload> workloads() { return table; }

std::vector<u8> expected_workload_result() {
    // One byte more than the result, for the mark that the workload writes after it; the mark is
    // dropped again below.
    std::vector<u8> mailbox(host::WORKLOAD_RESULT_SIZE + 1);
    host::workload(mailbox.data());
    mailbox.pop_back();
    return mailbox;
}

bool load_workload(BenchMachine& bench, const Workload& workload) {
    const std::vector<u8> image = read_guest(workload.guest);
    if (image.empty()) return false;
    bench.poke(workload.load_address, image);
    bench.reset();
    // Has to follow the reset, which would otherwise replace the PC set here.
    if (workload.start) workload.start(bench);
    return true;
}

WorkloadPass run_workload(BenchMachine& bench, const Workload& workload, int slice_cycles) {
    WorkloadPass pass;
    while (bench.peek(workload.mailbox + host::WORKLOAD_RESULT_SIZE) != host::WORKLOAD_DONE) {
        // Slices are limited as well as cycles, so the loop ends even if execute keeps returning
        // 0. The result is then left empty.
        if (pass.cycles > CYCLE_LIMIT || pass.slices > CYCLE_LIMIT) return pass;
        pass.cycles += bench.execute(slice_cycles);
        ++pass.slices;
    }
    pass.result = bench.peek(workload.mailbox, host::WORKLOAD_RESULT_SIZE);
    return pass;
}
