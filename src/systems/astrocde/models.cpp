// The Bally Professional Arcade and the Bally Computer System before it: a Z80 with 8 KB of BIOS, an 8 KB
// cartridge window, 4 KB of screen RAM behind the magic write path, and the I/O chip's sound.
#include "chips/sound/astrocade.h"
#include "core/interrupts.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/astrocde/astrocde.h"
#include "systems/families.h"
#include "video/generic.h"

namespace astrocde {
namespace {

constexpr int CPU_CLOCK = 1'789'000, SOUND_CLOCK = 1'789'773;

u8 astrocade_port_r(Offset offset) { return u8(readinputport(int(offset))); }
u8 astrocade_extra_port_r(Offset offset) { return u8(readinputport(8 + int(offset))); }

constexpr ReadRange8 read_map[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0x4FFF, HANDLER_RAM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x0FFF, astrocade_magicram_w},
    {0x1000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0x4FFF, astrocade_videoram_w},
};

constexpr ReadRange8 port_read_map[] = {
    {0x08, 0x08, astrocade_intercept_r},
    {0x0E, 0x0E, astrocade_video_retrace_r},
    {0x10, 0x17, astrocade_port_r},
    {0x1C, 0x1F, astrocade_extra_port_r},
};

constexpr WriteRange8 port_write_map[] = {
    {0x00, 0x07, astrocade_colour_register_w},
    {0x08, 0x08, astrocade_mode_w},
    {0x09, 0x09, astrocade_colour_split_w},
    {0x0A, 0x0A, astrocade_vertical_blank_w},
    {0x0B, 0x0B, astrocade_colour_block_w},
    {0x0C, 0x0C, astrocade_magic_control_w},
    {0x0D, 0x0D, interrupt_vector_w},
    {0x0E, 0x0E, astrocade_interrupt_enable_w},
    {0x0F, 0x0F, astrocade_interrupt_w},
    {0x10, 0x18, astrocade_sound1_w},
    {0x19, 0x19, astrocade_magic_expand_color_w},
};

constexpr AstrocadeInterface sound = {.clock = SOUND_CLOCK, .mixing_levels = {255}};

void construct_astrocde(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CPU_CLOCK,
                                 .read_map = read_map,
                                 .write_map = write_map,
                                 .port_read_map = port_read_map,
                                 .port_write_map = port_write_map,
                                 .vblank_routine = astrocade_interrupt,
                                 .vblanks_per_frame = 256,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.slices_per_frame = 1;
    machine.set_screen(320, 204);
    machine.palette_size = 256;
    machine.color_table_len = 8;
    machine.palette_init = palette_init_astrocade;
    machine.video_start = video_start_astrocade;
    machine.video_update = video_update_generic_shown;
    machine_add_sound(machine, nullptr, sound);
}

/// Up to 32 KB from 0x2000: what lies past the first 8 KB lands on the screen RAM and beyond. The console would take
/// the first 32 KB of a longer file, and nothing of an empty one; the cartridge loader that every system shares
/// refuses both with a message instead, so that a wrong file does not start as a cartridge. That loader also clears
/// the whole 32 KB first, where the console writes only the file's bytes: a shorter cartridge would otherwise show
/// the end of the one before it, in the window and in the space above the screen RAM that unmapped reads show, and
/// the screen RAM starts clear at every load, as at power-on.
void device_config_astrocde(DeviceConfigBlock& config) {
    config.add(cartslot_dump<CartridgeLayout{REGION_CPU1, 0x2000, 1, 32_KiB}>({.extensions = "bin"}));
}

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("astro.bin", 0x0000, 0x2000, crc(0xEBC77F3A)),
};

constexpr RomModule roms_astrocdw[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("bioswhit.bin", 0x0000, 0x2000, crc(0x6EB53E79)),
};

const SystemDriver driver_astrocde = {
    .source_file = "systems/astrocde",
    .name = "astrocde",
    .description = "Bally Professional Arcade",
    .year = "1978",
    .maker = "Bally Manufacturing",
    .machine_constructor = construct_astrocde,
    .input_port_list = astrocade_input_ports,
    .rom_list = roms,
    .device_config_constructor = device_config_astrocde,
};

const SystemDriver driver_astrocdw = driver_astrocde.with({
    .parent = &driver_astrocde,
    .name = "astrocdw",
    .description = "Bally Computer System",
    .year = "1977",
    .rom_list = roms_astrocdw,
});

constexpr const SystemDriver* records[] = {&driver_astrocde, &driver_astrocdw};

} // namespace
} // namespace astrocde

extern constinit const Family astrocde_family = {.runnable = astrocde::records};
