// What the C128's files share.
#pragma once

#include "core/memory_map.h"

#include <span>

struct MachineDescription;

namespace c128 {

// Where things lie in the Z80's region: a megabyte of RAM area, of which 128 KB are fitted, then the ROMs.
constexpr Offset FITTED_RAM = 0x20000;
constexpr Offset BASIC = 0x100000, C64_BASIC = 0x108000, C64_KERNAL = 0x10A000, EDITOR = 0x10C000, Z80_BIOS = 0x10D000,
                 KERNAL = 0x10E000, INTERNAL_FUNCTION = 0x110000, EXTERNAL_FUNCTION = 0x118000, C64_CHARGEN = 0x120000,
                 CHARGEN = 0x121000, COLOR_RAM = 0x122000, VDC_RAM = 0x122800, REGION_SIZE = 0x132800;

constexpr int Z80_CPU = 0, M8502_CPU = 1;

extern const std::span<const ReadRange8> z80_readmem, m8502_readmem, z80_readport;
extern const std::span<const WriteRange8> z80_writemem, m8502_writemem, z80_writeport;

void c128_driver_init();
void c128pal_driver_init();
/// The C128D's: its built-in drive becomes device 8 on the serial bus.
void c128d_driver_init();
constexpr int C128D_DRIVE_CPU = 2;
void machine_init_c128();
void c128_frame_interrupt();
int c128_paddle_read(int which);

/// The MMU's registers, as the 8502 and the Z80 reach them at 0xD500.
u8 c128_mmu8722_port_r(Offset offset);
void c128_mmu8722_port_w(Offset offset, u8 data);

/// The machine's video half: both chips' screens in one bitmap, one of them shown.
void mdrv_c128_video(MachineDescription& machine);

} // namespace c128
