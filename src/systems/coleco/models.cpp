// The ColecoVision and its thick-lettered twin, which differ only in their BIOS.
#include "chips/sound/sn76496.h"
#include "chips/video/tms9928a.h"
#include "media/cartslot.h"
#include "systems/coleco/machine.h"
#include "systems/families.h"

namespace coleco {
namespace {

// One clock feeds both the Z80 and the SN76496, so a change here moves the program's speed and the
// pitch of its sound together.
constexpr int CLOCK = 3'579'545;

// The callback remembers the line's last state and pulses the NMI only on a rise, so two reports
// of true in a row give one NMI.
constexpr TMS9928AInterface video = {
    .model = TMS9928A, .vram_size = 16_KiB, .interrupt_callback = coleco_vdp_interrupt};
constexpr Sn76496Interface sound = {.chips = {{.clock = CLOCK, .mixing_level = 100}}};

// The vblank routine does not touch the processor itself: it calls the video chip's own interrupt
// step, and an NMI comes back through the callback in `video`.
void construct_coleco(MachineDescription& machine) {
    const CpuSlot z80 = {
        .tag = "main",
        .cpu_type = CPU_Z80,
        .clock_hz = CLOCK,
        .read_map = coleco_readmem,
        .write_map = coleco_writemem,
        .port_read_map = coleco_readport,
        .port_write_map = coleco_writeport,
        .vblank_routine = coleco_interrupt,
    };
    machine_add_cpu(machine, z80);
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_coleco;
    mdrv_tms9928a(machine, video);
    machine_add_sound(machine, nullptr, sound);
}

/// The console runs its BIOS alone when the slot is empty.
void device_config_coleco(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "rom col bin", .max_size = 32_KiB, .load = device_load_coleco_cart}));
}

// The region spans the Z80's whole 64 KiB although the BIOS fills 8 KiB of it: the RAM bank at
// 0x6000 and the cartridge at 0x8000 lie in the same region, so a smaller one would leave them no
// room.
constexpr RomModule coleco_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("coleco.rom", 0x0000, 8_KiB, crc(0x3AA93EF3)),
};

constexpr RomModule colecoa_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("colecoa.rom", 0x0000, 8_KiB, crc(0x39BB16FC)),
};

} // namespace

const SystemDriver driver_coleco = {
    .source_file = "systems/coleco",
    .name = "coleco",
    .description = "Colecovision",
    .year = "1982",
    .maker = "Coleco",
    .machine_constructor = construct_coleco,
    .input_port_list = input_ports,
    .init = init_coleco,
    .rom_list = coleco_roms,
    .device_config_constructor = device_config_coleco,
};

namespace {

// Fields not named here come from `driver_coleco`, so a change to its constructor or inputs
// reaches this machine too.
const SystemDriver driver_colecoa = driver_coleco.with({
    .parent = &driver_coleco,
    .name = "colecoa",
    .description = "Colecovision (Thick Characters)",
    .rom_list = colecoa_roms,
});

constexpr const SystemDriver* records[] = {&driver_coleco, &driver_colecoa};

} // namespace
} // namespace coleco

extern constinit const Family coleco_family = {.runnable = coleco::records};
