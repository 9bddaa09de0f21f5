// The Entex Adventure Vision: an 8048 with 1 KB of firmware, a cartridge of 4 KB and RAM in four banks, a joystick
// with four buttons, and a picture that a column of LEDs draws by way of a turning mirror.
#include "cpu/i8039/i8039.h"
#include "input/port_definitions.h"
#include "media/cartslot.h"
#include "systems/advision/advision.h"
#include "systems/families.h"

namespace advision {
namespace {

// clang-format off
constexpr PortDefinitionEntry input_ports[] = {
    port_start(ACTIVE_HIGH),
    port_bit(0x01, P1_BUTTON4),
    port_bit(0x02, P1_BUTTON3),
    port_bit(0x04, P1_BUTTON2),
    port_bit(0x08, P1_BUTTON1),
    port_bit(0x10, P1_JOYSTICK_DOWN).resting(ACTIVE_LOW),
    port_bit(0x20, P1_JOYSTICK_UP).resting(ACTIVE_LOW),
    port_bit(0x40, P1_JOYSTICK_RIGHT).resting(ACTIVE_LOW),
    port_bit(0x80, P1_JOYSTICK_LEFT).resting(ACTIVE_LOW),
};
// clang-format on

void construct_advision(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_I8048,
        .clock_hz = 933'333,
        .read_map = advision_readmem,
        .write_map = advision_writemem,
        .port_read_map = advision_readport,
        .port_write_map = advision_writeport,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 120;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_advision;
    machine.set_screen(320, 200);
    machine.palette_size = 10;
    machine.color_table_len = 16;
    machine.palette_init = palette_init_advision;
    machine.video_start = video_start_advision;
    machine.video_update = video_update_advision;
}

void device_config_advision(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "bin",
                                 .flags = DEVICE_MUST_BE_LOADED,
                                 .max_size = CARTRIDGE_SIZE,
                                 .load = device_load_advision_cart}));
}

/// The cartridge, the firmware and the RAM.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x2800),
    rom_file("avbios.rom", 0x1000, 0x0400, crc(0x279E33D1)),
};

const SystemDriver driver_advision = {
    .source_file = "systems/advision",
    .name = "advision",
    .description = "Adventurevision",
    .year = "1982",
    .maker = "Entex",
    .machine_constructor = construct_advision,
    .input_port_list = input_ports,
    .rom_list = roms,
    .device_config_constructor = device_config_advision,
    .flags = GAME_NO_SOUND,
};

constexpr const SystemDriver* records[] = {&driver_advision};

} // namespace
} // namespace advision

extern constinit const Family advision_family = {.runnable = advision::records};
