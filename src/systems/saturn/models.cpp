// The Saturn. It is only a beginning, and so is known to ROM identification alone.
#include "systems/families.h"

#include "input/port_definitions.h"
#include "systems/saturn/machine.h"
#include "systems/saturn/video.h"

namespace saturn {
namespace {

// Fills in the machine that driver_saturn describes: two SH-2s sharing one slot definition and one
// pair of memory maps, then the 68000 as the audio processor. The hooks it sets reach into the
// video code, while the ROM list provides the memory behind the maps.
void construct_saturn(MachineDescription& machine) {
    const CpuSlot sh2 = {
        .cpu_type = CPU_SH2,
        .clock_hz = SH2_CLOCK,
        .read_map = sh2_read_map,
        .write_map = sh2_write_map,
    };
    const CpuSlot m68000 = {
        .cpu_type = CPU_M68000,
        .clock_hz = 11'300'000,
        .flags = CPU_AUDIO_CPU,
        .read_map = sound_read_map,
        .write_map = sound_write_map,
    };
    // The order gives the processors their numbers, which must agree with the enum Processor: 0
    // and 1 for the SH-2s, 2 for the sound processor.
    machine_add_cpu(machine, sh2);
    machine_add_cpu(machine, sh2);
    machine_add_cpu(machine, m68000);
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_saturn;

    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    machine.palette_size = machine.color_table_len = COLOR_COUNT;
    machine.palette_init = saturn_init_palette;
    machine.video_start = saturn_vh_start;
    machine.video_update = saturn_vh_update;
}

constexpr PortDefinitionEntry input_ports[] = {port_start(ACTIVE_LOW), port_unused(0xFF)};

// The first region holds the program ROM and also every Area of machine.h, so it must reach at
// least 0x411000, where BACKUP_RAM ends.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x421000),
    rom_file("sega_101.bin", 0, PROGRAM_ROM.size, crc(0x224B752C)),
    rom_region(REGION_CPU2, PROGRAM_ROM.size),
    rom_region(REGION_CPU3, 512_KiB),
};

const SystemDriver driver_saturn = {
    .source_file = "systems/saturn",
    .name = "saturn",
    .description = "Saturn",
    .year = "1994",
    .maker = "Sega",
    .machine_constructor = construct_saturn,
    .input_port_list = input_ports,
    .init = init_saturn,
    .rom_list = roms,
    .flags = GAME_NOT_WORKING,
};

constexpr const SystemDriver* records[] = {&driver_saturn};

} // namespace
} // namespace saturn

extern constinit const Family saturn_family = {.identification_only = saturn::records};
