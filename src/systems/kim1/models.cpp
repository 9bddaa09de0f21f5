// The KIM-1 single-board computer, its keypad and its tape deck.
#include "chips/sound/dac.h"
#include "cpu/m6502/m6502.h"
#include "input/port_definitions.h"
#include "media/led_keypad.h"
#include "systems/families.h"
#include "systems/kim1/machine.h"

namespace kim1 {
namespace {

// ---- Keypad. Each port is a row of the pad, keys pulling their line low; the last row is only drawn.

constexpr PortDefinitionEntry keypad[] = {
    port_start(ACTIVE_LOW),
    port_key(0x40, "0.6: 0", KEYCODE_0, '0'),
    port_key(0x20, "0.5: 1", KEYCODE_1, '1'),
    port_key(0x10, "0.4: 2", KEYCODE_2, '2'),
    port_key(0x08, "0.3: 3", KEYCODE_3, '3'),
    port_key(0x04, "0.2: 4", KEYCODE_4, '4'),
    port_key(0x02, "0.1: 5", KEYCODE_5, '5'),
    port_key(0x01, "0.0: 6", KEYCODE_6, '6'),

    port_start(ACTIVE_LOW),
    port_key(0x40, "1.6: 7", KEYCODE_7, '7'),
    port_key(0x20, "1.5: 8", KEYCODE_8, '8'),
    port_key(0x10, "1.4: 9", KEYCODE_9, '9'),
    port_key(0x08, "1.3: A", KEYCODE_A, 'A'),
    port_key(0x04, "1.2: B", KEYCODE_B, 'B'),
    port_key(0x02, "1.1: C", KEYCODE_C, 'C'),
    port_key(0x01, "1.0: D", KEYCODE_D, 'D'),

    port_start(ACTIVE_LOW),
    port_key(0x40, "2.6: E", KEYCODE_E, 'E'),
    port_key(0x20, "2.5: F", KEYCODE_F, 'F'),
    port_key(0x10, "2.4: AD (F1)", KEYCODE_F1),
    port_key(0x08, "2.3: DA (F2)", KEYCODE_F2),
    port_key(0x04, "2.2: +  (CR)", KEYCODE_ENTER, '\n'),
    port_key(0x02, "2.1: GO (F5)", KEYCODE_F5),
    port_key(0x01, "2.0: PC (F6)", KEYCODE_F6),

    port_start(ACTIVE_LOW),
    port_key(0x40, "sw1: ST (F7)", KEYCODE_F7),
    port_key(0x20, "sw2: RS (F3)", KEYCODE_F3),
    config_switch(0x10, 0x10, "sw3: SS (NumLock)").keys(KEYCODE_NUMLOCK).with(IPF_TOGGLE),
    config_setting(0x00, "single step"),
    config_setting(0x10, "run"),
};

// ---- Hardware.

constexpr DacInterface tape_output = {.mixing_levels = {100}};

// Order matters little here, as this only fills in the description. The callbacks named here all
// work on the one static board in machine.cpp, so a second machine built from them would share its
// state.
void construct_kim1(MachineDescription& machine) {
    // The vectors depend on the 13 address bits: a reset fetch from $FFFC arrives at $1FFC, inside
    // the ROM loaded at $1C00. The timer rates in machine.cpp are fixed for 1 MHz and do not
    // follow clock_hz, so change both together.
    const CpuSlot m6502 = {
        .tag = "main",
        .cpu_type = CPU_M6502,
        .clock_hz = 1'000'000,
        .read_map = kim1_reads,
        .write_map = kim1_writes,
        .address_bits = 13, // every 8 KB shows the first, I/O included
        .vblank_routine = kim1_interrupt,
    };
    machine_add_cpu(machine, m6502);
    // Each vertical blank takes one step off every lit digit, so this rate also sets how fast a
    // digit fades once the program stops rewriting it.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // Starts both 6530 timers with a count of 255, which gives 65536 / (256 x 1,000,000) s, or 256
    // microseconds between expiries.
    machine.machine_init = machine_init_kim1;

    machine.set_screen(600, 768);
    machine.gfx_decode_list = led_keypad_gfx;
    machine.palette_size = 21;
    machine.color_table_len = 256;
    machine.palette_init = palette_init_kim1;
    machine.video_update = video_update_kim1;

    // The port code writes to DAC 0, so this must stay the first DAC.
    machine_add_sound(machine, nullptr, tape_output);
}

// Tapes are only read; what the program records goes to the DAC and reaches no image.
void device_config_kim1(DeviceConfigBlock& config) {
    config.add({
        .type = DEVICE_CASSETTE,
        .extensions = "kim",
        .flags = DEVICE_RESET_ON_LOAD,
        .open_mode = IMAGE_READ,
        .max_size = LONGEST_TAPE,
        .load = device_load_kim1_cassette,
    });
}

// ---- Firmware and record.

constexpr RomModule kim1_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("6530-003.bin", 0x1800, 0x400, crc(0xA2A56502)),
    rom_file("6530-002.bin", 0x1C00, 0x400, crc(0x2B08E923)),
    rom_region(REGION_GFX1, LED_GLYPH_BYTES),
    rom_region(REGION_GFX2, KEY_GLYPH_BYTES),
};

// The order of the ports in keypad is fixed by the code that reads them: the row select is used as
// the port number, and key 16 (AD) is looked up as port 16 / 7 = 2, bit 6 - 2 = 4, mask 0x10.
const SystemDriver driver_kim1 = {
    .source_file = "systems/kim1",
    .name = "kim1",
    .description = "KIM-1",
    .year = "1975",
    .maker = "MOS Technologies",
    .machine_constructor = construct_kim1,
    .input_port_list = keypad,
    .init = init_kim1,
    .rom_list = kim1_roms,
    .device_config_constructor = device_config_kim1,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_kim1};

} // namespace

} // namespace kim1

// A const object at namespace scope is local to its file unless declared extern.
extern constinit const Family kim1_family = {.runnable = kim1::records};
