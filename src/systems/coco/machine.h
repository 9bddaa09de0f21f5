// The Color Computers and Dragons: memory maps, interrupt lines and start-up.
#pragma once

#include "core/memory_map.h"
#include "core/regions.h"

namespace coco {

constexpr int CPU_CLOCK = 894'886;

/// The CPU's region is an image of the ROMs, and not of the address space.
inline std::span<u8> rom_image() { return memory_region(REGION_CPU1); }

// Where in it the ROM lies that a cartridge shows from 0xC000 on.
constexpr u32 COCO_CARTRIDGE_ROM = 0x4000, COCO3_CARTRIDGE_ROM = 0xC000;

extern const ReadMap coco_readmem, dragon64_readmem, coco3_readmem;
extern const WriteMap coco_writemem, dragon64_writemem, coco3_writemem;

void init_coco();
void machine_init_coco();
void machine_init_coco2();
void machine_init_coco3();
void machine_init_dragon32();
void machine_init_dragon64();
void machine_stop_coco();

/// Points a bank at RAM, or at ROM, which ignores writes.
void map_bank(int bank, std::span<u8> memory, bool writable);

/// From bit 2 of PIA 1's port B.
void dragon64_select_rom(bool first);

// The interrupt outputs of PIA 0 and of PIA 1.
void coco_pia0_irq(bool asserted);
void coco_pia1_firq(bool asserted);

// Drive the CPU's lines from the PIAs and, on the Color Computer 3, the GIME.
void coco_recalc_irq();
void coco_recalc_firq();

/// Interrupts wait while the CPU is halted, and arrive a cycle after its release.
void coco_set_halt_line(bool halt);

} // namespace coco
