// The Supervision handheld: a 65C02 with 8 KiB of work RAM, 8 KiB of LCD memory and a cartridge of up to 64 KiB.
#include "input/port_definitions.h"
#include "media/cartslot.h"
#include "sound/sound.h"
#include "systems/families.h"
#include "systems/svision/machine.h"

namespace svision {
namespace {

// Describes the handheld as data that the emulator's core can run. The driver record ties together
// the button port, the memory regions, the cartridge slot and a constructor, which fills in the
// processor, screen, palette and sound. The behaviour itself lies in the functions named here: the
// memory maps lead to the register handlers, and the frame routine raises the NMI.
constexpr PortDefinitionEntry input_ports[] = {
    port_start(ACTIVE_LOW),           port_bit(0x01, P1_JOYSTICK_RIGHT),   port_bit(0x02, P1_JOYSTICK_LEFT),
    port_bit(0x04, P1_JOYSTICK_DOWN), port_bit(0x08, P1_JOYSTICK_UP),      port_bit(0x10, P1_BUTTON2, "B"),
    port_bit(0x20, P1_BUTTON1, "A"),  port_bit(0x40, P1_SELECT, "Select"), port_bit(0x80, P1_START, "Start/Pause"),
};

// The update hook does nothing; the tones come from the stream that the start hook opens.
constexpr CustomSoundInterface svision_sound_interface = {.start = svision_custom_start,
                                                          .update = svision_custom_update};

void construct_svision(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_M65C02,
        .clock_hz = 4'000'000,
        .read_map = svision_readmem,
        .write_map = svision_writemem,
        .vblank_routine = svision_frame_interrupt,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_svision;
    // Must agree with the 160 rows of 40 bytes that video_update_svision writes without clipping.
    machine.set_screen(160, 160);
    // Black, white and the four greys; the drawing uses pens 2 to 5, so fewer entries would leave
    // greys undefined.
    machine.palette_size = 6;
    machine.palette_init = palette_init_svision;
    machine.video_start = video_start_svision;
    machine.video_update = video_update_svision;
    machine.sound_flags = SOUND_SUPPORTS_STEREO;
    machine_add_sound(machine, nullptr, svision_sound_interface);
}

void device_config_svision(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "bin ws sv",
                                 .flags = DEVICE_MUST_BE_LOADED,
                                 .max_size = 64_KiB,
                                 .load = device_load_svision_cart}));
}

/// Work RAM, the I/O page and the LCD memory live in the first region; the cartridge in the second.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 32_KiB),
    rom_region(REGION_USER1, 64_KiB),
};

const SystemDriver driver_svision = {
    .source_file = "systems/svision",
    .name = "svision",
    .description = "Super Vision",
    .year = "1992",
    .maker = "Watara",
    .machine_constructor = construct_svision,
    .input_port_list = input_ports,
    .init = init_svision,
    .rom_list = roms,
    .device_config_constructor = device_config_svision,
    .flags = GAME_IMPERFECT_SOUND,
};

constexpr const SystemDriver* records[] = {&driver_svision};

} // namespace
} // namespace svision

// A const object at namespace scope is private to its file by default; extern gives it the linkage
// that lets other files name it.
extern constinit const Family svision_family = {.runnable = svision::records};
