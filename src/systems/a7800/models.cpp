// The Atari 7800 for NTSC and for PAL televisions.
#include "chips/sound/pokey.h"
#include "chips/sound/tia_sound.h"
#include "chips/video/atari_palette.h"
#include "media/cartslot.h"
#include "systems/a7800/a7800.h"
#include "systems/families.h"
#include "video/generic.h"

namespace a7800 {
namespace {

constexpr int NTSC_CLOCK = 1'789'772, PAL_CLOCK = 1'773'447;

constexpr TiaInterface tia_sound = {.clock = 31'400, .mixing_level = 100, .gain = 16};
constexpr PokeyInterface ntsc_pokey = {.clock = NTSC_CLOCK, .chips = {{.mixing_level = 100}}};
constexpr PokeyInterface pal_pokey = {.clock = PAL_CLOCK, .chips = {{.mixing_level = 100}}};

/// The PAL palette takes the NTSC hues in another order, hue 7 twice.
void palette_init_pal(std::span<u16> color_table, std::span<const u8> color_prom) {
    constexpr int ntsc_rows[16] = {0, 14, 1, 2, 3, 4, 5, 6, 7, 7, 8, 9, 10, 11, 12, 13};
    palette_init_atari(color_table, color_prom);
    for (int row = 0; row < 16; ++row)
        palette_set_colors(row * 16, std::span(atari_palette).subspan(ntsc_rows[row] * 16, 16));
}

void construct_a7800(MachineDescription& machine) {
    machine_add_cpu(machine, {.tag = "main",
                              .cpu_type = CPU_M6502,
                              .clock_hz = NTSC_CLOCK,
                              .read_map = a7800_readmem,
                              .write_map = a7800_writemem,
                              .vblank_routine = a7800_interrupt,
                              .vblanks_per_frame = NTSC_LINES});
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_a7800;
    machine.set_screen(SCREEN_WIDTH, NTSC_LINES, {0, 319, 25, 249});
    machine.palette_size = 256;
    machine.color_table_len = 256;
    machine.palette_init = palette_init_atari;
    machine.video_start = video_start_a7800;
    machine.video_eof = video_eof_a7800;
    machine.video_update = video_update_generic_shown;
    machine_add_sound(machine, nullptr, tia_sound);
    machine_add_sound(machine, "pokey", ntsc_pokey);
}

void construct_a7800p(MachineDescription& machine) {
    construct_a7800(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.clock_hz = PAL_CLOCK;
    cpu.vblanks_per_frame = PAL_LINES;
    machine.frame_rate = 50;
    machine.set_screen(SCREEN_WIDTH, PAL_LINES, {0, 319, 50, 275});
    machine.palette_init = palette_init_pal;
    machine_remove_sound(machine, "pokey");
    machine_add_sound(machine, "pokey", pal_pokey);
}

void a7800_device_config(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "a78",
                                 .flags = DEVICE_MUST_BE_LOADED,
                                 .reach = A7800_LONGEST_FILE,
                                 .load = device_load_a7800_cart,
                                 .partialcrc = a7800_partialcrc}));
}

/// The address space, the cartridge's banks, and its top 16 KB, which lie apart from the BIOS at 0xC000 rather than
/// over it with a copy of the BIOS kept aside: a copy taken as a cartridge loads would be the last cartridge's top
/// when a new one is loaded while the machine runs.
constexpr u32 REGION_SIZE = 0x34000;

constexpr RomModule ntsc_bios[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("7800.rom", 0xF000, 0x1000, crc(0x649913E5)),
};
constexpr RomModule pal_bios[] = {
    rom_region(REGION_CPU1, REGION_SIZE),
    rom_file("7800pal.rom", 0xC000, 0x4000, crc(0xD5B61170)),
};

const SystemDriver driver_a7800 = {
    .source_file = "systems/a7800",
    .name = "a7800",
    .description = "Atari 7800 NTSC",
    .year = "1986",
    .maker = "Atari",
    .machine_constructor = construct_a7800,
    .input_port_list = input_ports,
    .init = init_a7800_ntsc,
    .rom_list = ntsc_bios,
    .device_config_constructor = a7800_device_config,
};

const SystemDriver driver_a7800p = driver_a7800.with({
    .parent = &driver_a7800,
    .name = "a7800p",
    .description = "Atari 7800 PAL",
    .machine_constructor = construct_a7800p,
    .init = init_a7800_pal,
    .rom_list = pal_bios,
});

constexpr const SystemDriver* records[] = {&driver_a7800, &driver_a7800p};

} // namespace
} // namespace a7800

extern constinit const Family a7800_family = {.runnable = a7800::records};
