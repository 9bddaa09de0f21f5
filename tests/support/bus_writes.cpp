// Writes and reads through a processor's bus from a list. The fuzz build leaves this folder uncounted: in a fuzz
// target's own file, which it counts and traces, each write's call through the bus's pointer was traced, with the
// compares of its type check, at a cost above the write's own.
#include "support/bus_writes.h"

#include "base/bits.h"
#include "base/spans.h"
#include "core/cpu.h"
#include "core/cpu_interface.h"

#include <array>

void write_through_bus(int cpu, std::span<const u8> list, Offset read_distance) {
    const CpuScope scope(cpu);
    const CpuBus& bus = cpunum_interface(cpu).bus;
    const auto write_and_read = [&](const u8* write) {
        const Offset address = load_le<u16>(write);
        bus.memory_write(address, write[2]);
        bus.memory_read(address + read_distance);
    };
    std::size_t at = 0;
    for (; at + BUS_WRITE_SIZE <= list.size(); at += BUS_WRITE_SIZE) write_and_read(list.data() + at);
    if (at == list.size()) return;
    std::array<u8, BUS_WRITE_SIZE> cut{};
    copy_bytes(cut, list.subspan(at));
    write_and_read(cut.data());
}
