// The Intellivision and the Sears model, which differs only in its executive.
#include "chips/sound/ay8910.h"
#include "input/port_definitions.h"
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/intv/machine.h"

namespace intv {
namespace {

// clang-format off
constexpr PortDefinitionEntry input_ports[] = {
    port_start(),
    port_key(0x80, "1", KEYCODE_1),
    port_key(0x40, "2", KEYCODE_2),
    port_key(0x20, "3", KEYCODE_3),
    port_key(0x10, "4", KEYCODE_4),
    port_key(0x08, "5", KEYCODE_5),
    port_key(0x04, "6", KEYCODE_6),
    port_key(0x02, "7", KEYCODE_7),
    port_key(0x01, "8", KEYCODE_8),

    port_start(),
    port_key(0x80, "9", KEYCODE_9),
    port_key(0x40, "DEL", KEYCODE_DEL),
    port_key(0x20, "0", KEYCODE_0),
    port_key(0x10, "ENTER", KEYCODE_ENTER),
    port_key(0x08, "But1", KEYCODE_LCONTROL),
    port_key(0x04, "But2", KEYCODE_Z),
    port_key(0x02, "But3", KEYCODE_X),
    port_key(0x01, "NA", CODE_NONE),

    // Eight of the disc's sixteen directions.
    port_start(),
    port_key(0x80, "UP", KEYCODE_UP),
    port_key(0x40, "PGUP", KEYCODE_PGUP),
    port_key(0x20, "RIGHT", KEYCODE_RIGHT),
    port_key(0x10, "PGDN", KEYCODE_PGDN),
    port_key(0x08, "DOWN", KEYCODE_DOWN),
    port_key(0x04, "END", KEYCODE_END),
    port_key(0x02, "LEFT", KEYCODE_LEFT),
    port_key(0x01, "HOME", KEYCODE_HOME),

    port_start(),
    port_start(),
    port_start(),
};
// clang-format on

constexpr Ay8910Interface sound = {
    .clock = 1'789'772,
    .chips = {{.mixing_level = 100, .port_a_read = intv_right_control_r, .port_b_read = intv_left_control_r}},
};

void construct_intv(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_CP1600,
        .clock_hz = 894'886,
        .read_map = intv_readmem,
        .write_map = intv_writemem,
        .vblank_routine = intv_interrupt,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 59.92f;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_intv;
    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    machine.palette_size = 32;
    machine.palette_init = palette_init_intv;
    machine.video_start = video_start_intv;
    machine.video_update = video_update_intv;
    machine_add_sound(machine, nullptr, sound);
}

void device_config_intv(DeviceConfigBlock& config) {
    config.add(
        cartslot_specify({.extensions = "int rom", .flags = DEVICE_MUST_BE_LOADED, .load = device_load_intv_cart}));
}

/// The processor's words, high byte first; the graphics ROM gives the low byte of each of its words.
constexpr RomModule intv_roms[] = {
    rom_region(REGION_CPU1, 128_KiB),
    rom_file("exec.bin", 0x2000, 8_KiB, crc(0xCBCE86F7)),
    rom_file("grom.bin", 0x6001, 2_KiB, crc(0x683A4158), ROM_16_BYTE),
};

constexpr RomModule intvsrs_roms[] = {
    rom_region(REGION_CPU1, 128_KiB),
    rom_file("searsexc.bin", 0x2000, 8_KiB, crc(0xEA552A22)),
    rom_file("grom.bin", 0x6001, 2_KiB, crc(0x683A4158), ROM_16_BYTE),
};

const SystemDriver driver_intv = {
    .source_file = "systems/intv",
    .name = "intv",
    .description = "Intellivision",
    .year = "1979",
    .maker = "Mattel",
    .machine_constructor = construct_intv,
    .input_port_list = input_ports,
    .init = [] {},
    .rom_list = intv_roms,
    .device_config_constructor = device_config_intv,
    .flags = GAME_NOT_WORKING,
};

const SystemDriver driver_intvsrs = driver_intv.with({
    .name = "intvsrs",
    .description = "Intellivision (Sears)",
    .year = "1981",
    .rom_list = intvsrs_roms,
});

constexpr const SystemDriver* records[] = {&driver_intv, &driver_intvsrs};

} // namespace
} // namespace intv

extern constinit const Family intv_family = {.runnable = intv::records};
