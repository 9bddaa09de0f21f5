// The MTX 512: a Z80 with three 8 KB ROMs, 512 KB of paged RAM and 16 KB more common to every page, a TMS9929A, an
// SN76489A, a Z80 CTC and a keyboard of two ports. Programs are saved and loaded as files, through the tape routine.
#include "chips/io/z80ctc.h"
#include "chips/sound/sn76496.h"
#include "chips/video/tms9928a.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "media/device.h"
#include "systems/families.h"
#include "systems/mtx/mtx.h"

namespace mtx {
namespace {

// The processor, the CTC and the sound chip all run from this one value, so changing it alters the
// timers and the pitch along with the speed.
constexpr int CLOCK = 4'000'000;

// The CTC is the only source of processor interrupts set up here. The state it reports is used to
// get the vector from the daisy chain.
void mtx_ctc_interrupt(int state) { cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, z80_daisy_vector(0, state)); }

constexpr Z80CtcInterface ctc = {.baseclock = CLOCK, .intr = mtx_ctc_interrupt};
constexpr Z80DaisyChainEntry daisy_entries[] = {z80ctc_daisy_entry(0)};
// The machine description keeps the address of this object as the processor's reset parameter, so
// it must be a lasting object and not a local of the constructor.
constexpr Z80DaisyChain daisy_chain = daisy_entries;

u8 all_ones(Offset) { return 0xFF; }
u8 mtx_ctc_r(Offset offset) { return z80ctc_0_r(offset); }
void mtx_ctc_w(Offset offset, u8 data) { z80ctc_0_w(offset, data); }

// clang-format off
constexpr ReadRange8 reads[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1},
    {0x2000, 0x3FFF, HANDLER_BANK2},
    {0x4000, 0x5FFF, HANDLER_BANK3},
    {0x6000, 0x7FFF, HANDLER_BANK4},
    {0x8000, 0x9FFF, HANDLER_BANK5},
    {0xA000, 0xBFFF, HANDLER_BANK6},
    {0xC000, 0xDFFF, HANDLER_BANK7},
    {0xE000, 0xFFFF, HANDLER_BANK8},
};

// Stores to the first 8 KB go to the trap, because the patched tape routine signals by storing
// into itself; those to the second ROM are dropped. Banks 11-16 are separate from the read banks
// 3-8, but mtx_set_banks points each pair at the same RAM, so a program reads back what it wrote.
constexpr WriteRange8 writes[] = {
    {0x0000, 0x1FFF, mtx_trap_w},
    {0x2000, 0x3FFF, HANDLER_NOP},
    {0x4000, 0x5FFF, HANDLER_BANK11},
    {0x6000, 0x7FFF, HANDLER_BANK12},
    {0x8000, 0x9FFF, HANDLER_BANK13},
    {0xA000, 0xBFFF, HANDLER_BANK14},
    {0xC000, 0xDFFF, HANDLER_BANK15},
    {0xE000, 0xFFFF, HANDLER_BANK16},
};

constexpr ReadRange8 port_reads[] = {
    {0x01, 0x01, TMS9928A_vram_r},
    {0x02, 0x02, TMS9928A_register_r},
    {0x03, 0x03, all_ones},
    {0x05, 0x05, mtx_key_lo_r},
    {0x06, 0x06, mtx_key_hi_r},
    {0x08, 0x0B, mtx_ctc_r},
};

// A port number can mean different devices by direction: port 6 writes to the sound chip but reads
// keys. Port 5 takes the sense byte that decides what ports 5 and 6 then return.
constexpr WriteRange8 port_writes[] = {
    {0x00, 0x00, mtx_bankswitch_w},
    {0x01, 0x01, TMS9928A_vram_w},
    {0x02, 0x02, TMS9928A_register_w},
    {0x05, 0x05, mtx_sense_w},
    {0x06, 0x06, SN76496_0_w},
    {0x08, 0x0A, mtx_ctc_w},
};
// clang-format on

void mtx_machine_init() {
    // This clears the shared state, patches the ROM and maps the banks, leaving BASIC at 0x2000
    // and RAM page 0 below the common RAM.
    mtx_machine_start();
    z80ctc_init(ctc);
    TMS9928A_reset();
}

/// The video chip's frame flag is kept, but its interrupt is not wired to the processor.
void mtx_vblank() { TMS9928A_interrupt(); }

constexpr TMS9928AInterface video = {.model = TMS9929A, .vram_size = 16_KiB};
constexpr Sn76496Interface sound = {.chips = {{.clock = CLOCK, .mixing_level = 100}}};

void construct_mtx512(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                                 .vblank_routine = mtx_vblank,
                                 .reset_param = &daisy_chain,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = mtx_machine_init;
    mdrv_tms9928a(machine, video);
    machine_add_sound(machine, "psg", sound);
}

// The size must cover all 16 pages that mtx_bankswitch_w can choose: page 15 starts at 15 * 0x8000
// = 0x78000 and ends exactly at 512 KB.
void mtx_device_config(DeviceConfigBlock& config) { config.add_ram(512_KiB); }

// The three load offsets must match OS_ROM, BASIC_ROM and ASSEMBLER_ROM in machine.cpp, which
// picks the banks by them.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x20000),
    rom_file("osrom", 0x10000, 0x2000, crc(0x9CA858CC)),
    rom_file("basicrom", 0x12000, 0x2000, crc(0x87B4E59C)),
    rom_file("assemrom", 0x14000, 0x2000, crc(0x9D7538C3)),
};

const SystemDriver driver_mtx512 = {
    .source_file = "systems/mtx",
    .name = "mtx512",
    .description = "MTX 512",
    .year = "1983",
    .maker = "Memotech Ltd.",
    .machine_constructor = construct_mtx512,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = mtx_device_config,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_mtx512};

} // namespace
} // namespace mtx

extern constinit const Family mtx_family = {.runnable = mtx::records};
