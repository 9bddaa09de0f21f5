// What the C65's files share.
#pragma once

#include "core/memory_map.h"

#include <span>

struct MachineDescription;

namespace c65 {

// Where things lie in the processor's region, which its 20-bit addresses reach directly.
constexpr Offset COLOR_RAM = 0x1F800, ROM = 0x20000, C65_CHARGEN = 0x29000, C64_BASIC = 0x2A000, INTERFACE = 0x2C000,
                 C64_CHARGEN = 0x2D000, C64_KERNAL = 0x2E000, EXPANSION = 0x80000, BIG_EXPANSION = 0x400000,
                 REGION_SIZE = 0x800000;

extern const std::span<const ReadRange8> c65_readmem;
extern const std::span<const WriteRange8> c65_writemem;

void c65_driver_init();
void c65pal_driver_init();
void machine_init_c65();
void c65_frame_interrupt();
int c65_paddle_read(int which);

} // namespace c65
