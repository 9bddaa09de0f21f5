// The NES's fuzz targets: the bytes after a header also serve as writes to the mapper that it names.
#pragma once

#include "base/spans.h"
#include "support/bus_writes.h"
#include "support/nes_cartridge.h"

#include <functional>

namespace fuzz {

constexpr std::size_t MOST_NES_WRITES = 500;

/// Writes each address and value that `writes` lists after its header, and reads near each, as `write_through_bus`
/// does.
inline void write_to_nes(std::span<const u8> writes) {
    write_through_bus(0, slice(writes, NES_HEADER_SIZE, BUS_WRITE_SIZE * MOST_NES_WRITES), 0x10);
}

/// At the first frame, the writes of `write_to_nes`.
inline std::function<void(int)> nes_writes(std::span<const u8> writes) {
    return [writes](int frame) {
        if (frame == 1) write_to_nes(writes);
    };
}

} // namespace fuzz
