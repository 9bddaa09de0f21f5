// The 8-bit bus of processors that put the high byte of a word first.
#pragma once

#include "core/cpu_interface.h"

constexpr CpuBus big_endian_byte_bus(int address_bits) {
    CpuBus bus = cpu_bus<Bus8>(address_bits);
    bus.endianess = std::endian::big;
    return bus;
}
