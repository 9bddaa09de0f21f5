// The Vectrex, and the Spectrum I+ built on it.
#include "chips/sound/ay8910.h"
#include "chips/sound/dac.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/vectrex/machine.h"

namespace vectrex {
namespace {

// clang-format off
constexpr PortDefinitionEntry vectrex_ports[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_BUTTON1), port_bit(0x02, P1_BUTTON2), port_bit(0x04, P1_BUTTON3), port_bit(0x08, P1_BUTTON4),
    port_bit(0x10, P1_BUTTON1).player(2), port_bit(0x20, P1_BUTTON2).player(2),
    port_bit(0x40, P1_BUTTON3).player(2), port_bit(0x80, P1_BUTTON4).player(2),

    port_start(),
    port_bit(0x01, P1_JOYSTICK_RIGHT), port_bit(0x02, P1_JOYSTICK_LEFT),
    port_bit(0x04, P1_JOYSTICK_UP), port_bit(0x08, P1_JOYSTICK_DOWN),
    port_bit(0x10, P1_JOYSTICK_RIGHT).player(2), port_bit(0x20, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x40, P1_JOYSTICK_UP).player(2), port_bit(0x80, P1_JOYSTICK_DOWN).player(2),

    port_start(),
    dip_switch(0x01, 0x00, "3D Imager"),
    dip_setting(0x00, "Off"),
    dip_setting(0x01, "On"),
    dip_switch(0x02, 0x00, "Separate images"),
    dip_setting(0x00, "No"),
    dip_setting(0x02, "Yes"),
    dip_switch(0x1C, 0x10, "Left eye"),
    dip_setting(0x00, "Black"),
    dip_setting(0x04, "Red"),
    dip_setting(0x08, "Green"),
    dip_setting(0x0C, "Blue"),
    dip_setting(0x10, "Color"),
    dip_switch(0xE0, 0x80, "Right eye"),
    dip_setting(0x00, "Black"),
    dip_setting(0x20, "Red"),
    dip_setting(0x40, "Green"),
    dip_setting(0x60, "Blue"),
    dip_setting(0x80, "Color"),
};

// The order of the ports must match InputPort, since handlers read them by index. The empty third
// port keeps IMAGER_SETTINGS valid: vectrex_configuration reads it before it tests for the
// Spectrum. The select button at bit 0 of the second port reaches the program as bit 6 of the
// VIA's port B.
constexpr PortDefinitionEntry raaspec_ports[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_BUTTON1), port_bit(0x02, P1_BUTTON2), port_bit(0x04, P1_BUTTON3), port_bit(0x08, P1_BUTTON4),
    port_bit(0x10, P1_BUTTON5), port_bit(0x20, P1_BUTTON6), port_bit(0x40, P1_BUTTON7), port_bit(0x80, P1_BUTTON8),

    port_start(),
    port_bit(0x01, P1_SELECT),

    port_start(),
};
// clang-format on

constexpr Ay8910Interface psg = {
    .clock = 1'500'000,
    .chips = {{.mixing_level = 20, .port_a_read = input_port_0_r, .port_a_write = vectrex_psg_port_w}},
};
// Fed by vectrex_sample_hold_w whenever multiplexer channel 3 is sampled; the signed value is
// shifted by 128, so silence at 0 is sent as 128.
constexpr DacInterface dac = {.mixing_levels = {50}};

void construct_vectrex(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_M6809,
        .clock_hz = 1'500'000,
        .read_map = vectrex_readmem,
        .write_map = vectrex_writemem,
    };
    machine_add_cpu(machine, cpu);
    // At 60 frames a second the 0.05 s of segments that video.cpp redraws span three frames.
    machine.frame_rate = 60;
    machine.video_flags = VIDEO_TYPE_VECTOR | VIDEO_RGB_DIRECT;
    // vector_generator_start derives the beam's centre from this visible area: x = 500 / 2 = 250
    // and y = 600 / 2 - 10 = 290, both held in 16.16 fixed point.
    machine.set_screen(300, 400, {0, 500, 0, 600});
    machine.palette_size = 0x8100;
    machine.video_start = video_start_vectrex;
    machine.video_update = video_update_vectrex;
    machine_add_sound(machine, nullptr, psg);
    machine_add_sound(machine, nullptr, dac);
}

// Starts from the complete Vectrex and then overrides parts of it, so a change to
// construct_vectrex reaches this machine too. The CPU is edited in place through the reference,
// found by the tag given there.
void construct_raaspec(MachineDescription& machine) {
    construct_vectrex(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = raaspec_readmem;
    cpu.write_map = raaspec_writemem;
    machine.palette_size = 254;
    // This start routine also selects the VIA wiring without the joystick comparator and allocates
    // no wheel timer.
    machine.video_start = video_start_raaspec;
}

void device_config_vectrex(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "bin gam vec", .max_size = 32_KiB, .load = device_load_vectrex_cart}));
}

// The region spans the whole 64 KiB address space: the cartridge is copied to its first 32 KiB,
// and the mirror handlers reach the RAM at 0xC800 inside it.
constexpr RomModule vectrex_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("system.img", 0xE000, 8_KiB, crc(0xBA13FB57)),
};

// spectrum.bin fills the 32 KiB that a Vectrex cartridge would take, so raaspec has no cartridge
// slot.
constexpr RomModule raaspec_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("spectrum.bin", 0x0000, 32_KiB, crc(0x20AF7F3F)),
    rom_file("system.img", 0xE000, 8_KiB, crc(0xBA13FB57)),
};

const SystemDriver driver_vectrex = {
    .source_file = "systems/vectrex",
    .name = "vectrex",
    .description = "Vectrex",
    .year = "1982",
    .maker = "General Consumer Electronics",
    .machine_constructor = construct_vectrex,
    .input_port_list = vectrex_ports,
    .rom_list = vectrex_roms,
    .device_config_constructor = device_config_vectrex,
};

const SystemDriver driver_raaspec = driver_vectrex.with({
    .parent = &driver_vectrex,
    .name = "raaspec",
    .description = "Spectrum I+",
    .year = "1984",
    .maker = "RAA",
    .machine_constructor = construct_raaspec,
    .input_port_list = raaspec_ports,
    .rom_list = raaspec_roms,
    .device_config_constructor = nullptr,
});

constexpr const SystemDriver* records[] = {&driver_vectrex, &driver_raaspec};

} // namespace
} // namespace vectrex

extern constinit const Family vectrex_family = {.runnable = vectrex::records};
