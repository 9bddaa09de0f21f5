// The Macintosh 512ke and Macintosh Plus: a 68000 with 512 KB or 4 MB of RAM, the 128 KB ROM of the Plus, a VIA, the
// IWM with two 800 KB drives, and on the Plus the SCSI port.
#include "chips/disk/sony.h"
#include "chips/video/videomap.h"
#include "cpu/m68000/m68000.h"
#include "sound/sound.h"
#include "systems/families.h"
#include "systems/mac/mac.h"

namespace mac {
namespace {

// Describes the two models to the emulator, the Plus being the 512ke's description with other
// maps. Each driver pairs a constructor with an init that sets the model and RAM size, and that
// init has to run before machine_init_mac, which sizes the memory by it. All timing hangs on
// mac_interrupt being called once a scanline.
constexpr int CPU_CLOCK = 7'833'600;

constexpr CustomSoundInterface sound = {.start = mac_sh_start};

void construct_mac512ke(MachineDescription& machine) {
    // The routine runs 370 times a frame, 22,200 times a second, which leaves about 353 CPU cycles
    // to a line.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M68000,
                                 .clock_hz = CPU_CLOCK,
                                 .read_map = mac512ke_read_map,
                                 .write_map = mac512ke_write_map,
                                 .vblank_routine = mac_interrupt,
                                 .vblanks_per_frame = SCANLINES,
                             });
    // The sound stream's rate is fixed at SCANLINES times 60, so another frame rate would feed it
    // too fast or too slowly.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_mac;
    machine.machine_stop = machine_stop_mac;
    machine.nvram_handler = nvram_handler_mac;
    machine.set_screen(SCREEN_WIDTH, VISIBLE_LINES);
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_mac;
    machine.video_start = video_start_mac;
    machine.video_update = video_update_videomap;
    machine_add_sound(machine, "custom", sound);
}

void construct_macplus(MachineDescription& machine) {
    construct_mac512ke(machine);
    // The tag has to match the one given in construct_mac512ke.
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = macplus_read_map;
    cpu.write_map = macplus_write_map;
}

void mac_device_config(DeviceConfigBlock& config) { config.add(sony_floppy_specify<SONY_400K | SONY_800K>()); }

// The region holds 4 MB for RAM and the ROM behind it, 0x400000 + 0x20000 = 0x420000. The 512ke
// shares it and uses only the first 512 KB for RAM.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("macplus.rom", ROM_START, ROM_SIZE, crc(0xB2102E8E)),
};

const SystemDriver driver_macplus = {
    .source_file = "systems/mac",
    .name = "macplus",
    .description = "Macintosh Plus",
    .year = "1986",
    .maker = "Apple Computer",
    .machine_constructor = construct_macplus,
    .input_port_list = mac_ports,
    .init = init_macplus,
    .rom_list = roms,
    .device_config_constructor = mac_device_config,
    .flags = GAME_COMPUTER,
};

// What is not named here, such as the ROM, ports and drives, comes from the Plus.
const SystemDriver driver_mac512ke = driver_macplus.with({
    .parent = &driver_macplus,
    .name = "mac512ke",
    .description = "Macintosh 512ke",
    .machine_constructor = construct_mac512ke,
    .init = init_mac512ke,
});

constexpr const SystemDriver* records[] = {&driver_macplus, &driver_mac512ke};

} // namespace
} // namespace mac

extern constinit const Family mac_family = {.runnable = mac::records};
