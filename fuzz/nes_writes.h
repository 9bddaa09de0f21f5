// The NES's fuzz targets: the bytes after a header also serve as writes to the mapper that it names.
#pragma once

#include "base/bits.h"
#include "base/spans.h"
#include "core/cpu.h"
#include "core/cpu_interface.h"
#include "support/nes_cartridge.h"

#include <array>
#include <functional>

namespace fuzz {

constexpr std::size_t MOST_NES_WRITES = 500;

/// Writes each address and value that `writes` lists after its header, and reads near it, with the processor active
/// once for them all, as each write and read through it alone would make it active and then not for a few accesses.
/// A last write that the list cuts short takes zeros for what it lacks.
inline void write_to_nes(std::span<const u8> writes) {
    const std::span<const u8> list = slice(writes, NES_HEADER_SIZE, 3 * MOST_NES_WRITES);
    // Taken whole from a copy with room for the cut write, as a reader that checks each field it reads cost more
    // than the writes' own handling.
    std::array<u8, 3 * MOST_NES_WRITES> padded{};
    copy_bytes(padded, list);
    const u8* const end = padded.data() + list.size();
    const CpuScope scope(0);
    const CpuBus& bus = cpunum_interface(0).bus;
    for (const u8* write = padded.data(); write < end; write += 3) {
        const u16 address = load_le<u16>(write);
        bus.memory_write(address, write[2]);
        bus.memory_read(address + 0x10);
    }
}

/// At the first frame, the writes of `write_to_nes`.
inline std::function<void(int)> nes_writes(std::span<const u8> writes) {
    return [writes](int frame) {
        if (frame == 1) write_to_nes(writes);
    };
}

} // namespace fuzz
