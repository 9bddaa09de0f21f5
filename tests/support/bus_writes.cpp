// Writes and reads through a processor's bus from a list. The fuzz build leaves this folder uncounted: in a fuzz
// target's own file, which it counts and traces, each write's call through the bus's pointer was traced, with the
// compares of its type check, at a cost above the write's own.
#include "support/bus_writes.h"

#include "base/bits.h"
#include "base/spans.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/cpu_interface.h"

#include <array>

namespace {

template <typename Write, typename Read>
void write_and_read_each(std::span<const u8> list, Offset read_distance, Write write, Read read) {
    const auto write_and_read = [&](const u8* entry) {
        const Offset address = load_le<u16>(entry);
        write(address, entry[2]);
        read(address + read_distance);
    };
    std::size_t at = 0;
    for (; at + BUS_WRITE_SIZE <= list.size(); at += BUS_WRITE_SIZE) write_and_read(list.data() + at);
    if (at == list.size()) return;
    std::array<u8, BUS_WRITE_SIZE> cut{};
    copy_bytes(cut, list.subspan(at));
    write_and_read(cut.data());
}

} // namespace

void write_through_bus(int cpu, std::span<const u8> list, Offset read_distance) {
    const CpuScope scope(cpu);
    const CpuBus& bus = cpunum_interface(cpu).bus;
    // A processor of bytes has the bus of bytes, whose accesses are made here as its functions make them, without a
    // call through their pointers for each.
    if (bus.databus_width == Bus8::data_bits && bus.endianess == Bus8::byte_order)
        return write_and_read_each(
            list, read_distance, [](Offset address, u8 data) { Bus8::write<u8>(address, data); },
            [](Offset address) { Bus8::read<u8>(address); });
    write_and_read_each(list, read_distance, bus.memory_write, bus.memory_read);
}
