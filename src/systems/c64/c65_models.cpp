// The C65 (C64DX) prototypes: five NTSC firmware versions and a German PAL one.
#include "chips/disk/cbm_drive.h"
#include "chips/sound/sid6581.h"
#include "chips/video/vic2.h"
#include "core/regions.h"
#include "media/formats/cbm_files.h"
#include "systems/c64/c65.h"
#include "systems/c64/machine.h"
#include "systems/families.h"

namespace c65 {
namespace {

constexpr int CLOCK = 3'500'000;

// Two chips in stereo, the first on the right with the paddles.
constexpr Sid6581Interface sid_ntsc = {.chips = {{.mixing_level = mixer_level(50, MIXER_PAN_RIGHT), .type = MOS8580},
                                                 {.mixing_level = mixer_level(50, MIXER_PAN_LEFT), .type = MOS8580}},
                                       .clock = 985'248,
                                       .potentiometer = c65_paddle_read};
constexpr Sid6581Interface sid_pal = {.chips = {{.mixing_level = mixer_level(50, MIXER_PAN_RIGHT), .type = MOS8580},
                                                {.mixing_level = mixer_level(50, MIXER_PAN_LEFT), .type = MOS8580}},
                                      .clock = 1'022'727,
                                      .potentiometer = c65_paddle_read};

// The German model runs this first and then replaces two of its settings, so a change here reaches
// all six systems. c65_frame_interrupt, hooked to the vertical blank, samples the keyboard and the
// RESTORE key, so a key press reaches the program with the next frame.
void construct_c65(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M4510,
                                 .clock_hz = CLOCK,
                                 .read_map = c65_readmem,
                                 .write_map = c65_writemem,
                                 .vblank_routine = c65_frame_interrupt,
                                 .periodic_routine = vic3_raster_irq,
                                 .periodic_rate = 15625,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // Runs at every reset, after the record's .init has run. That earlier step leaves the PAL flag
    // and the DMA version in the board, and the reset carries just those two over.
    machine.machine_init = machine_init_c65;
    mdrv_vic3(machine);
    machine.sound_flags |= SOUND_SUPPORTS_STEREO;
    machine_add_sound(machine, "custom", sid_ntsc);
}

// Changes just the frame rate and the sound interface. The PAL flag that the VIC-III and the CIAs'
// clocks get comes from c65pal_driver_init, so a PAL record has to name both functions, as
// driver_c65ger does.
void construct_c65pal(MachineDescription& machine) {
    construct_c65(machine);
    machine.frame_rate = 50;
    // The tag has to match the one construct_c65 gave the sound, or there is nothing to find.
    machine_find_sound(machine, "custom").interface = &sid_pal;
}

/// The C65's BASIC keeps the end of its program at 130 and 131, not where the C64's does.
bool quickload_load_cbm_c65(ImageSlot& image, std::span<const u8> file) {
    // The loader gets the first 64 KB of the region itself, not the processor's banked view, so a
    // program that reaches 0xA000 or above lands in the RAM beneath the ROMs.
    return cbm_quickload(image, file, memory_region(REGION_CPU1).first(0x10000),
                         {.end_pointers = {130}, .end_pointer_count = 1});
}

void c65_device_config(DeviceConfigBlock& config) {
    config.add(cbm_drive_floppy_specify());
    config.add(cbm_quickload_specify(quickload_load_cbm_c65));
}

// The region spans 8 MB, for the DMA controller reaches that far, while the image fills
// 0x20000-0x3FFFF. Every image needs the same layout, since the constants in c65.h point into it:
// C64_KERNAL at 0x2E000 is byte 0xE000 of the file.
constexpr auto roms(const char* name, u32 checksum) {
    return std::array{rom_region(REGION_CPU1, REGION_SIZE), rom_file(name, ROM, 0x20000, crc(checksum))};
}

constexpr auto c65_roms = roms("911001.bin", 0x0888B50F);
constexpr auto c65e_roms = roms("910828.bin", 0x3EE40B06);
constexpr auto c65d_roms = roms("910626.bin", 0x12527742);
constexpr auto c65c_roms = roms("910523.bin", 0xE8235DD4);
constexpr auto c65ger_roms = roms("910429.bin", 0xB025805C);
constexpr auto c65a_roms = roms("910111.bin", 0xC5D8D32E);

// ---- Records.

const SystemDriver driver_c65 = {
    .source_file = "systems/c65",
    .name = "c65",
    .description = "C65 / C64DX (Prototype, NTSC, 911001)",
    .year = "1991",
    .maker = "Commodore Business Machines Co.",
    .machine_constructor = construct_c65,
    .input_port_list = c64::c65_ports,
    .init = c65_driver_init,
    .rom_list = c65_roms,
    .device_config_constructor = c65_device_config,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

// Fields not named here come from driver_c65. The later records derive from this one, so that they
// inherit its parent too, and therefore have to follow it.
const SystemDriver driver_c65e = driver_c65.with({
    .parent = &driver_c65,
    .name = "c65e",
    .description = "C65 / C64DX (Prototype, NTSC, 910828)",
    .rom_list = c65e_roms,
});

const SystemDriver driver_c65d = driver_c65e.with({
    .name = "c65d",
    .description = "C65 / C64DX (Prototype, NTSC, 910626)",
    .rom_list = c65d_roms,
});

const SystemDriver driver_c65c = driver_c65e.with({
    .name = "c65c",
    .description = "C65 / C64DX (Prototype, NTSC, 910523)",
    .rom_list = c65c_roms,
});

const SystemDriver driver_c65ger = driver_c65e.with({
    .name = "c65ger",
    .description = "C65 / C64DX (Prototype, German PAL, 910429)",
    .machine_constructor = construct_c65pal,
    .input_port_list = c64::c65ger_ports,
    .init = c65pal_driver_init,
    .rom_list = c65ger_roms,
});

const SystemDriver driver_c65a = driver_c65e.with({
    .name = "c65a",
    .description = "C65 / C64DX (Prototype, NTSC, 910111)",
    .rom_list = c65a_roms,
});

constexpr const SystemDriver* runnable[] = {&driver_c65,  &driver_c65e,   &driver_c65d,
                                            &driver_c65c, &driver_c65ger, &driver_c65a};

} // namespace
} // namespace c65

// `extern` gives the constant external linkage, and constinit makes the compiler reject a table
// that would need code at startup.
extern constinit const Family c65_family = {.runnable = c65::runnable};
