// The Amiga 500 and the CDTV: a 68000 with 512 KB of chip RAM, the custom chips' copper, playfields and sprites, two
// CIAs, four floppy drives, and the system ROM at 0xF80000. The CDTV is the same machine with its own ROM; its CD drive
// is not there.
#include "cpu/m68000/m68000.h"
#include "media/device.h"
#include "systems/amiga/amiga.h"
#include "systems/families.h"

namespace amiga {
namespace {

void construct_amiga(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M68000,
                                 .clock_hz = CPU_CLOCK,
                                 .read_map = amiga_read_map,
                                 .write_map = amiga_write_map,
                                 .vblank_routine = amiga_vblank_irq,
                                 .vblanks_per_frame = 1,
                             });
    machine.frame_rate = FRAME_RATE;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_amiga;
    machine.machine_stop = machine_stop_amiga;
    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT, {VISIBLE_LEFT, SCREEN_WIDTH - 1, VISIBLE_TOP, SCREEN_HEIGHT - 1});
    machine.palette_size = 4096;
    machine.color_table_len = 4096;
    machine.palette_init = palette_init_amiga;
    machine.video_start = video_start_amiga;
    machine.video_update = video_update_amiga;
}

// Disks are opened for writing where the file allows it, and a written track goes back into its file.
void device_config_amiga(DeviceConfigBlock& config) {
    config.add({
        .type = DEVICE_FLOPPY,
        .count = 4,
        .extensions = "adf",
        .open_mode = IMAGE_RW_OR_READ,
        .init = device_init_amiga_fdc,
        .load_file = device_load_amiga_fdc,
        .unload = device_unload_amiga_fdc,
    });
}

constexpr RomModule amiga_roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("kick13.rom", ROM_START, ROM_SIZE, crc(0xF6290043)),
};

constexpr RomModule cdtv_roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("cdtv13.rom", ROM_START, ROM_SIZE, crc(0x42BAA124)),
};

const SystemDriver driver_amiga = {
    .source_file = "systems/amiga",
    .name = "amiga",
    .description = "Amiga 500 (NTSC)",
    .year = "1984",
    .maker = "Commodore Business Machines Co.",
    .machine_constructor = construct_amiga,
    .input_port_list = amiga_ports,
    .rom_list = amiga_roms,
    .device_config_constructor = device_config_amiga,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

const SystemDriver driver_cdtv = driver_amiga.with({
    .name = "cdtv",
    .description = "Amiga CDTV (NTSC)",
    .year = "1990",
    .rom_list = cdtv_roms,
});

constexpr const SystemDriver* records[] = {&driver_amiga, &driver_cdtv};

} // namespace
} // namespace amiga

extern constinit const Family amiga_family = {.runnable = amiga::records};
