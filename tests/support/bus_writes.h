// Writes and reads through a processor's bus, as its stores and loads make them, from a list of addresses and values.
#pragma once

#include "base/types.h"

#include <span>

constexpr std::size_t BUS_WRITE_SIZE = 3; ///< an address, low byte first, and a value

/// Writes each address and value that `list` holds, and after each reads the address `read_distance` above it, with
/// CPU `cpu` active once for them all, as each write and read through it alone would make it active and then not for a
/// few accesses. A last write that the list cuts short takes zeros for what it lacks.
void write_through_bus(int cpu, std::span<const u8> list, Offset read_distance);
