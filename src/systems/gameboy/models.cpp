// The Game Boy, the Game Boy Pocket, the Super Game Boy and the Game Boy Color.
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/gameboy/cartridge.h"
#include "systems/gameboy/color.h"
#include "systems/gameboy/machine.h"
#include "systems/gameboy/sound.h"
#include "systems/gameboy/super.h"
#include "video/generic.h"

namespace gameboy {
namespace {

// A program tells the models apart by what it finds in AF.
constexpr u16 ORIGINAL_AF = 0x01B0, POCKET_AF = 0xFFB0, COLOR_AF = 0x11B0;

// gameboy_sh_start assigns the whole `sound` object, which clears its power flag and every
// channel. It has to run before machine_init writes the boot settings, or they would be lost, and
// gb_sound_w also needs the stream that it opens.
constexpr CustomSoundInterface sound_generator = {.start = gameboy_sh_start};

// The other three constructors call this one first and then overwrite fields, so a change here
// reaches each model that does not replace the same field.
void construct_gameboy(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_Z80GB,
        .clock_hz = 4'194'304,
        .read_map = gb_readmem,
        .write_map = gb_writemem,
        // Once for each of the LCD's lines, at equal spacing: the same lines as three calls a line of which the
        // third acts, with a third as many slices of the processor's time between them.
        .vblank_routine = gb_scanline_interrupt,
        .vblanks_per_frame = LINES_PER_FRAME,
        .reset_param = &ORIGINAL_AF,
    };
    // The tag "main" is the key by which the other constructors find this slot again to alter it.
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 59.732155f;
    machine.machine_init = machine_init_gb;
    // No later constructor replaces this, so every model saves its battery RAM and leaves `gb_ram`
    // on the spare memory when it stops.
    machine.machine_stop = machine_stop_gb;

    machine.set_screen(LCD_WIDTH, LCD_HEIGHT);
    machine.palette_size = machine.color_table_len = 4;
    machine.palette_init = palette_init_gb;
    machine.video_start = video_start_gb;
    machine.video_update = video_update_generic_shown;

    machine.sound_flags = SOUND_SUPPORTS_STEREO;
    machine_add_sound(machine, nullptr, sound_generator);
}

void construct_supergb(MachineDescription& machine) {
    construct_gameboy(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    // The frame rate stays as it was, so a frame holds about 2.4% more cycles: some 71,900 against
    // 70,200.
    cpu.clock_hz = 4'295'454;
    // Only writes to 0xFF00-0xFF0F change hands, to sgb_io_w. Reads keep the base map.
    cpu.write_map = sgb_writemem;
    // This replaces the base routine and does not follow it, so machine_init_sgb calls gb_init
    // itself.
    machine.machine_init = machine_init_sgb;

    machine.set_screen(SGB_WIDTH, SGB_HEIGHT);
    machine.palette_size = COLOR_COUNT;
    machine.color_table_len = SGB_COLOR_TABLE_LENGTH;
    machine.palette_init = palette_init_sgb;
    machine.video_start = video_start_sgb;
}

void construct_gbpocket(MachineDescription& machine) {
    construct_gameboy(machine);
    // The high byte of AF is the A register: 0xFF here, against 0x01 on the original and 0x11 on
    // the Color.
    machine_find_cpu(machine, "main").reset_param = &POCKET_AF;
    machine.palette_init = palette_init_gbpocket;
}

void construct_gbcolor(MachineDescription& machine) {
    construct_gameboy(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    // Both maps must change together, so that banked video and work RAM are read from the bank
    // they were written to.
    cpu.read_map = gbc_readmem;
    cpu.write_map = gbc_writemem;
    cpu.reset_param = &COLOR_AF;
    machine.machine_init = machine_init_gbc;

    machine.palette_size = COLOR_COUNT;
    machine.color_table_len = GBC_COLOR_TABLE_LENGTH;
    machine.palette_init = palette_init_gbc;
}

void device_config_gameboy(DeviceConfigBlock& config) {
    config.add(cartslot_specify({
        .extensions = "gb gmb cgb gbc sgb",
        .flags = DEVICE_MUST_BE_LOADED,
        .max_size = LONGEST_CARTRIDGE_FILE,
        .load = device_load_gb_cart,
        .unload = unload_cartridge,
    }));
}

// The region spans the whole address space, because `gb_ram` points at its start and is indexed by
// full addresses up to IE at 0xFFFF.
constexpr RomModule gameboy_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
};

/// The second region holds the tiles of the border.
constexpr RomModule supergb_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_region(REGION_GFX1, 8_KiB),
};

const SystemDriver driver_gameboy = {
    .source_file = "systems/gb",
    .name = "gameboy",
    .description = "GameBoy",
    .year = "1990",
    .maker = "Nintendo",
    .machine_constructor = construct_gameboy,
    .input_port_list = input_ports,
    .rom_list = gameboy_roms,
    .device_config_constructor = device_config_gameboy,
};

const SystemDriver driver_supergb = driver_gameboy.with({
    .name = "supergb",
    .description = "Super GameBoy",
    .year = "1994",
    .machine_constructor = construct_supergb,
    .rom_list = supergb_roms,
    .compatible_parent = &driver_gameboy,
});

const SystemDriver driver_gbpocket = driver_gameboy.with({
    .parent = &driver_gameboy,
    .name = "gbpocket",
    .description = "GameBoy Pocket",
    .year = "1996",
    .machine_constructor = construct_gbpocket,
});

const SystemDriver driver_gbcolor = driver_gameboy.with({
    .name = "gbcolor",
    .description = "GameBoy Color",
    .year = "1998",
    .machine_constructor = construct_gbcolor,
    .compatible_parent = &driver_gameboy,
});

constexpr const SystemDriver* records[] = {&driver_gameboy, &driver_supergb, &driver_gbpocket, &driver_gbcolor};

} // namespace
} // namespace gameboy

// A const object at namespace scope is local to its file by default; `extern` lets other files
// link to it.
extern constinit const Family gameboy_family = {.runnable = gameboy::records};
