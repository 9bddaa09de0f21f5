// The Super Nintendo Entertainment System, for NTSC and for PAL.
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/snes/cartridge.h"
#include "systems/snes/machine.h"
#include "systems/snes/ppu.h"
#include "systems/snes/sound.h"
#include "video/generic.h"

namespace snes {
namespace {

// Describes the NTSC and the PAL console as two driver records, which the family at the end offers
// to the rest of the program. Each record names a constructor that fills in the processors, screen
// and sound. PAL builds on NTSC: its constructor runs the NTSC one and then changes two values,
// and its record is a copy with some fields replaced, so a change to NTSC mostly reaches PAL too.
constexpr CustomSoundInterface sound_unit = {.start = snes_sh_start};

void construct_snes(MachineDescription& machine) {
    // The vblank routine runs once a line, not once a frame: 262 lines at 60 frames make 15,720
    // calls a second, about 170 of this processor's cycles apart.
    const CpuSlot main_cpu = {
        .tag = "main",
        .cpu_type = CPU_G65816,
        .clock_hz = 2'680'000,
        .read_map = snes_readmem,
        .write_map = snes_writemem,
        .vblank_routine = snes_scanline_interrupt,
        .vblanks_per_frame = NTSC_LINES,
    };
    const CpuSlot sound_cpu = {
        .tag = "sound",
        .cpu_type = CPU_SPC700,
        .clock_hz = 2'048'000,
        .flags = CPU_AUDIO_CPU,
        .read_map = spc_readmem,
        .write_map = spc_writemem,
    };
    machine_add_cpu(machine, main_cpu);
    machine_add_cpu(machine, sound_cpu);
    machine.frame_rate = 60;
    machine.machine_init = machine_init_snes;
    machine.machine_stop = machine_stop_snes;

    // The bitmap is 512 wide from the start, though 256 are shown at first, because set_mode()
    // widens the visible area for modes 5 and 6.
    machine.set_screen(HIRES_WIDTH, 2 * TALL_HEIGHT, Rect::sized(0, 0, LORES_WIDTH, TALL_HEIGHT));
    machine.palette_size = COLOR_COUNT;
    machine.color_table_len = FIXED_COLOR + 1;
    machine.palette_init = palette_init_snes;
    machine.video_start = video_start_generic_bitmapped;
    machine.video_update = video_update_generic_shown;

    machine.sound_flags = SOUND_SUPPORTS_STEREO;
    machine_add_sound(machine, nullptr, sound_unit);
}

void construct_snespal(MachineDescription& machine) {
    construct_snes(machine);
    // The tag must match the one given in construct_snes(), which has to run first.
    machine_find_cpu(machine, "main").vblanks_per_frame = PAL_LINES;
    machine.frame_rate = 50;
}

void device_config_snes(DeviceConfigBlock& config) {
    config.add(cartslot_specify({
        .extensions = "smc sfc fig swc",
        .flags = DEVICE_MUST_BE_LOADED,
        .reach = SNES_LONGEST_CARTRIDGE,
        .load = device_load_snes_cart,
        .unload = snes_sram_store,
    }));
}

// The CGRAM region's last two bytes hold the fixed colour. The boot program fills the last 64
// bytes of the sound processor's region, where snes_sh_start() looks for it.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 16_MiB),
    rom_region(VRAM_REGION, VRAM_SIZE),
    rom_region(CGRAM_REGION, 2 * (FIXED_COLOR + 1)),
    rom_region(OAM_REGION, 2 * OAM_WORDS),
    rom_region(REGION_CPU2, 64_KiB),
    rom_file("spc700.rom", BOOT_PROGRAM, BOOT_PROGRAM_SIZE, crc(0x38000B6B)),
};

const SystemDriver driver_snes = {
    .source_file = "systems/snes",
    .name = "snes",
    .description = "Super Nintendo Entertainment System (NTSC)",
    .year = "1989",
    .maker = "Nintendo",
    .machine_constructor = construct_snes,
    .input_port_list = input_ports,
    .init = init_snes,
    .rom_list = roms,
    .device_config_constructor = device_config_snes,
};

const SystemDriver driver_snespal = driver_snes.with({
    .parent = &driver_snes,
    .name = "snespal",
    .description = "Super Nintendo Entertainment System (PAL)",
    .year = "1991",
    .machine_constructor = construct_snespal,
});

constexpr const SystemDriver* records[] = {&driver_snes, &driver_snespal};

} // namespace
} // namespace snes

extern constinit const Family snes_family = {.runnable = snes::records};
