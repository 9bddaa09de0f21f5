// The Lynx and the Lynx II: their records, the machines, the firmware and the slots.
#include "core/regions.h"
#include "media/cartslot.h"
#include "media/snapquick.h"
#include "systems/families.h"
#include "systems/lynx/lynx.h"
#include "video/generic.h"

#include <numeric>

namespace lynx {
namespace {

// Serves all three models; `construct_lynx2` starts from it and changes only the sound.
void construct_lynx(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M65SC02,
                                 .clock_hz = CPU_CLOCK,
                                 .read_map = lynx_readmem,
                                 .write_map = lynx_writemem,
                                 .vblank_routine = lynx_frame_int,
                                 .vblanks_per_frame = 1,
                             });
    machine.frame_rate = 30;
    machine.vblank_duration_us = 2500;
    machine.slices_per_frame = 1;
    machine.machine_init = machine_init_lynx;

    // The bitmap is square, SCREEN_WIDTH each way, and the visible area takes SCREEN_LINES of its
    // height.
    machine.set_screen(SCREEN_WIDTH, SCREEN_WIDTH, Rect::sized(0, 0, SCREEN_WIDTH, SCREEN_LINES));
    // One entry for each 12-bit colour (16 * 16 * 16), the range of the pens that Mikey's colour
    // registers select.
    machine.palette_size = 4096;
    machine.palette_init = palette_init_lynx;
    // The timers draw the lines into the work bitmap, which the screen shows.
    machine.video_start = video_start_lynx;
    machine.video_update = video_update_generic_shown;

    machine_add_sound(machine, "main", lynx_sound_interface);
}

// The base must be built first, because it adds the sound entry tagged "main" that is looked up
// and replaced here.
void construct_lynx2(MachineDescription& machine) {
    construct_lynx(machine);
    machine.sound_flags |= SOUND_SUPPORTS_STEREO;
    machine_find_sound(machine, "main") = {"main", SOUND_CUSTOM, &lynx2_sound_interface};
}

void device_config_lynx(DeviceConfigBlock& config) {
    config.add(cartslot_specify({
        .extensions = "lnx",
        .max_size = HEADER_SIZE + CARTRIDGE_AREA_SIZE,
        .init = lynx_forget_database_rotation,
        .load = device_load_lynx_cart,
        .partialcrc = lynx_partialcrc,
    }));
    DeviceDescriptor& programs = config.add(snapquick_specify(DEVICE_QUICKLOAD, "o", lynx_quickload));
    programs.max_size = PROGRAM_HEADER_SIZE + RAM_SIZE; // a program put at 0 that fills the memory
}

/// The sprite data's nibbles, as graphics; nothing draws from them.
void init_lynx() {
    // The region is 0x100 bytes long, so each byte value appears in it once, at its own address.
    const std::span<u8> identity = memory_region(REGION_GFX1);
    std::iota(identity.begin(), identity.end(), u8{0});
    // Clears the pen table and the busy timing too, which `suzy_reset` leaves alone when the
    // machine starts.
    suzy_start();
}

// The processor's region holds the RAM with room for the boot ROM besides. REGION_USER1 is the
// cartridge area, which Suzy's data port reads by bank and offset.
constexpr RomModule lynx_roms[] = {
    rom_region(REGION_CPU1, RAM_SIZE + BOOT_ROM_SIZE),
    rom_file("lynx.bin", BOOT_ROM, BOOT_ROM_SIZE, crc(0xE1FFECB6)),
    rom_region(REGION_GFX1, 0x100),
    rom_region(REGION_USER1, CARTRIDGE_AREA_SIZE),
};

// Only the firmware file and its checksum differ from `lynx_roms`; the regions must stay alike, as
// the same code uses them.
constexpr RomModule lynxa_roms[] = {
    rom_region(REGION_CPU1, RAM_SIZE + BOOT_ROM_SIZE),
    rom_file("lynxa.bin", BOOT_ROM, BOOT_ROM_SIZE, crc(0x0D973C9D)),
    rom_region(REGION_GFX1, 0x100),
    rom_region(REGION_USER1, CARTRIDGE_AREA_SIZE),
};

// NO_DUMP stands where the checksum would be, as there is none to compare the file with.
constexpr RomModule lynx2_roms[] = {
    rom_region(REGION_CPU1, RAM_SIZE + BOOT_ROM_SIZE),
    rom_file("lynx2.bin", BOOT_ROM, BOOT_ROM_SIZE, NO_DUMP),
    rom_region(REGION_GFX1, 0x100),
    rom_region(REGION_USER1, CARTRIDGE_AREA_SIZE),
};

// The other two records are derived from this one, so it must be defined before them, and a change
// here reaches them unless they replace that field.
const SystemDriver driver_lynx = {
    .source_file = "systems/lynx",
    .name = "lynx",
    .description = "Lynx",
    .year = "1989",
    .maker = "Atari",
    .machine_constructor = construct_lynx,
    .input_port_list = input_ports,
    .init = init_lynx,
    .rom_list = lynx_roms,
    .device_config_constructor = device_config_lynx,
    .flags = GAME_NOT_WORKING | GAME_IMPERFECT_SOUND,
};

const SystemDriver driver_lynxa = driver_lynx.with({
    .parent = &driver_lynx,
    .name = "lynxa",
    .description = "Lynx (alternate rom save!)",
    .rom_list = lynxa_roms,
});

// Besides the firmware, this replaces the machine constructor, which brings in the stereo sound.
const SystemDriver driver_lynx2 = driver_lynx.with({
    .parent = &driver_lynx,
    .name = "lynx2",
    .description = "Lynx II",
    .year = "1991",
    .machine_constructor = construct_lynx2,
    .rom_list = lynx2_roms,
});

constexpr const SystemDriver* records[] = {&driver_lynx, &driver_lynxa, &driver_lynx2};

} // namespace
} // namespace lynx

// A const object at namespace scope is private to its source file by default; `extern` lets the
// rest of the program link to this one.
extern constinit const Family lynx_family = {.runnable = lynx::records};
