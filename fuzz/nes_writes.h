// The NES's fuzz targets: the bytes after a header also serve as writes to the mapper that it names.
#pragma once

#include "base/byte_reader.h"
#include "core/cpu.h"
#include "core/cpu_interface.h"
#include "support/nes_cartridge.h"

#include <functional>

namespace fuzz {

constexpr std::size_t MOST_NES_WRITES = 500;

/// Writes each address and value that `writes` lists after its header, and reads near it, with the processor active
/// once for them all, as each write and read through it alone would make it active and then not for a few accesses.
inline void write_to_nes(std::span<const u8> writes) {
    const CpuScope scope(0);
    const CpuBus& bus = cpunum_interface(0).bus;
    for (ByteReader list(slice(writes, NES_HEADER_SIZE, 3 * MOST_NES_WRITES)); !list.at_end();) {
        const u16 address = list.le16();
        bus.memory_write(address, list.byte());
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
