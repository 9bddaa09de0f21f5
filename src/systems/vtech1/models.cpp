// The Laser 110, 210 and 310 and their badged twins: a Z80 with an MC6847, a one-bit speaker driven from two latch
// bits, a tape port, a 16 KB RAM module and a disk-operating ROM chosen by switches, a disk interface for two
// drives, two joysticks and "vz" snapshots. The models differ in where their RAM lies, in their clock and in the Laser
// 110's grey picture.
#include "chips/sound/speaker.h"
#include "chips/sound/wave.h"
#include "chips/video/m6847.h"
#include "input/port_definitions.h"
#include "media/cassette.h"
#include "media/snapquick.h"
#include "systems/families.h"
#include "systems/vtech1/vtech1.h"

namespace vtech1 {
namespace {

constexpr int LASER110_CLOCK = 3'579'500, LASER310_CLOCK = 3'546'800;

constexpr ReadRange8 readmem_laser110[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_keyboard_r}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0x7FFF, HANDLER_RAM}, {0xC000, 0xFFFF, HANDLER_NOP},
};
constexpr WriteRange8 writemem_laser110[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_latch_w}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0x7FFF, HANDLER_RAM}, {0xC000, 0xFFFF, HANDLER_NOP},
};
constexpr ReadRange8 readmem_laser210[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_keyboard_r}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0x8FFF, HANDLER_RAM}, {0xD000, 0xFFFF, HANDLER_NOP},
};
constexpr WriteRange8 writemem_laser210[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_latch_w}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0x8FFF, HANDLER_RAM}, {0xD000, 0xFFFF, HANDLER_NOP},
};
constexpr ReadRange8 readmem_laser310[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_keyboard_r}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0xB7FF, HANDLER_RAM}, {0xF800, 0xFFFF, HANDLER_NOP},
};
constexpr WriteRange8 writemem_laser310[] = {
    {0x0000, 0x67FF, HANDLER_ROM}, {0x6800, 0x6FFF, vtech1_latch_w}, {0x7000, 0x77FF, HANDLER_RAM},
    {0x7800, 0xB7FF, HANDLER_RAM}, {0xF800, 0xFFFF, HANDLER_NOP},
};

constexpr ReadRange8 readport_vtech1[] = {{0x10, 0x1F, vtech1_fdc_r}, {0x20, 0x2F, vtech1_joystick_r}};
constexpr WriteRange8 writeport_vtech1[] = {{0x10, 0x1F, vtech1_fdc_w}};

constexpr SpeakerInterface speaker = {.mixing_levels = {75}};
constexpr WaveInterface tape_sound = {.mixing_levels = {25}};

void construct_laser110(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = LASER110_CLOCK,
                                 .read_map = readmem_laser110,
                                 .write_map = writemem_laser110,
                                 .port_read_map = readport_vtech1,
                                 .port_write_map = writeport_vtech1,
                                 .vblank_routine = vtech1_interrupt,
                                 .vblanks_per_frame = 1,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 0;
    machine.slices_per_frame = 1;
    machine.machine_init = machine_init_laser110;
    mdrv_m6847(machine, video_start_vtech1);
    machine.palette_init = palette_init_laser110;
    machine_add_sound(machine, nullptr, speaker);
    machine_add_sound(machine, nullptr, tape_sound);
}

void construct_laser210(MachineDescription& machine) {
    construct_laser110(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = readmem_laser210;
    cpu.write_map = writemem_laser210;
    machine.machine_init = machine_init_laser210;
    machine.palette_init = palette_init_vtech1;
}

void construct_laser310(MachineDescription& machine) {
    construct_laser110(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.cpu_type = CPU_Z80;
    cpu.clock_hz = LASER310_CLOCK;
    cpu.read_map = readmem_laser310;
    cpu.write_map = writemem_laser310;
    machine.machine_init = machine_init_laser310;
    machine.palette_init = palette_init_vtech1;
}

constexpr const CassetteFormat* vtech1_cassette_formats[] = {&wavfile_format, &vtech1_cas_format};

void vtech1_device_config(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.formats = vtech1_cassette_formats, .default_state = CASSETTE_PLAY}));
    config.add(snapquick_specify(DEVICE_SNAPSHOT, "vz", snapshot_load_vtech1, 0.5));
    config.add({
        .type = DEVICE_FLOPPY,
        .count = 2,
        .extensions = "dsk",
        .open_mode = IMAGE_RW_OR_READ_OR_CREATE,
        .load_file = device_load_vtech1_floppy,
    });
}

// ---- The keyboard: eight rows of six keys, in bits 5 to 0, 0 when held.

// clang-format off
constexpr PortDefinitionEntry input_ports_vtech1[] = {
    port_start(ACTIVE_HIGH),
    dip_switch(0x80, 0x80, "16K RAM module"),
    dip_setting(0x00, "No"),
    dip_setting(0x80, "Yes"),
    dip_switch(0x40, 0x40, "DOS extension"),
    dip_setting(0x00, "No"),
    dip_setting(0x40, "Yes"),
    port_key(0x20, "Reset", KEYCODE_F3).with(IPF_RESETCPU),
    port_unused(0x1F),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "R       RETURN  LEFT$", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x08, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x04, "n/a", CODE_NONE),
    port_key(0x02, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x01, "T", KEYCODE_T, 't', 'T'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x08, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x04, "CTRL", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),
    port_key(0x02, "S", KEYCODE_S, 's', 'S'),
    port_key(0x01, "G", KEYCODE_G, 'g', 'G'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x10, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x08, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x04, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x02, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x01, "B", KEYCODE_B, 'b', 'B'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "4", KEYCODE_4, '4', '$'),
    port_key(0x10, "1", KEYCODE_1, '1', '!'),
    port_key(0x08, "3", KEYCODE_3, '3', '#'),
    port_key(0x04, "n/a", CODE_NONE),
    port_key(0x02, "2", KEYCODE_2, '2', '"'),
    port_key(0x01, "5", KEYCODE_5, '5', '%'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x10, "SPACE   [Down]", KEYCODE_SPACE, ' '),
    port_key(0x08, ",", KEYCODE_COMMA, ',', '<'),
    port_key(0x04, "n/a", CODE_NONE),
    port_key(0x02, ".", KEYCODE_STOP, '.', '>'),
    port_key(0x01, "N", KEYCODE_N, 'n', 'N'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "7", KEYCODE_7, '7', '\''),
    port_key(0x10, "0", KEYCODE_0, '0', '@'),
    port_key(0x08, "8", KEYCODE_8, '8', '('),
    port_key(0x04, "-", KEYCODE_MINUS, '-', '='),
    port_key(0x02, "9", KEYCODE_9, '9', ')'),
    port_key(0x01, "6", KEYCODE_6, '6', '&'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x10, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x08, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x04, "RETURN", KEYCODE_ENTER, '\n'),
    port_key(0x02, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x01, "Y", KEYCODE_Y, 'y', 'Y'),

    port_start(ACTIVE_LOW),
    port_unused(0xC0),
    port_key(0x20, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x10, ";", KEYCODE_QUOTE, ';', '+'),
    port_key(0x08, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x04, ":", KEYCODE_COLON, ':', '*'),
    port_key(0x02, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x01, "H", KEYCODE_H, 'h', 'H'),

    port_start(ACTIVE_LOW),
    port_key(0x80, "(Inverse)", KEYCODE_LALT),
    port_key(0x40, "(Rubout)", KEYCODE_DEL),
    port_key(0x20, "(Cursor left)", KEYCODE_LEFT),
    port_key(0x10, "(Cursor down)", KEYCODE_DOWN),
    port_key(0x08, "(Cursor right)", KEYCODE_RIGHT),
    port_key(0x04, "(Backspace)", KEYCODE_BACKSPACE, 8),
    port_key(0x02, "(Cursor up)", KEYCODE_UP),
    port_key(0x01, "(Insert)", KEYCODE_INSERT),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP),
    port_bit(0x02, P1_JOYSTICK_DOWN),
    port_bit(0x04, P1_JOYSTICK_LEFT),
    port_bit(0x08, P1_JOYSTICK_RIGHT),
    port_bit(0x10, P1_BUTTON1),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_unused(0xEF),
    port_bit(0x10, P1_BUTTON2),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP).player(2),
    port_bit(0x02, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x04, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x08, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x10, P1_BUTTON1).player(2),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_unused(0xEF),
    port_bit(0x10, P1_BUTTON2).player(2),
};
// clang-format on

// ---- Firmware.

constexpr RomModule rom_laser110[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("vtechv12.lo", 0x0000, 0x2000, crc(0x99412D43)),
    rom_file("vtechv12.hi", 0x2000, 0x2000, crc(0xE4C24E8B)),
};

constexpr RomModule rom_laser210[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("vtechv20.lo", 0x0000, 0x2000, crc(0xCC854FE9)),
    rom_file("vtechv20.hi", 0x2000, 0x2000, crc(0x7060F91A)),
};

constexpr RomModule rom_laser310[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("vtechv20.rom", 0x0000, 0x4000, crc(0x613DE12C)),
};

const SystemDriver driver_laser110 = {
    .source_file = "systems/vtech1",
    .name = "laser110",
    .description = "Laser 110",
    .year = "1983",
    .maker = "Video Technology",
    .machine_constructor = construct_laser110,
    .input_port_list = input_ports_vtech1,
    .rom_list = rom_laser110,
    .device_config_constructor = vtech1_device_config,
    .flags = GAME_COMPUTER,
};

const SystemDriver driver_laser210 = driver_laser110.with({
    .name = "laser210",
    .description = "Laser 210",
    .machine_constructor = construct_laser210,
    .rom_list = rom_laser210,
});

const SystemDriver driver_laser200 = driver_laser210.with({
    .parent = &driver_laser210,
    .name = "laser200",
    .description = "Laser 200",
    .rom_list = rom_laser110,
});

const SystemDriver driver_vz200 = driver_laser200.with({
    .name = "vz200",
    .description = "VZ200",
    .rom_list = rom_laser210,
});

const SystemDriver driver_fellow = driver_vz200.with({
    .name = "fellow",
    .description = "Salora Fellow",
});

const SystemDriver driver_tx8000 = driver_laser200.with({
    .name = "tx8000",
    .description = "Texet TX8000",
});

const SystemDriver driver_laser310 = driver_laser110.with({
    .name = "laser310",
    .description = "Laser 310",
    .machine_constructor = construct_laser310,
    .rom_list = rom_laser310,
});

const SystemDriver driver_vz300 = driver_laser310.with({
    .parent = &driver_laser310,
    .name = "vz300",
    .description = "VZ300",
});

constexpr const SystemDriver* records[] = {&driver_laser110, &driver_laser200, &driver_laser210, &driver_laser310,
                                           &driver_vz200,    &driver_vz300,    &driver_fellow,   &driver_tx8000};

} // namespace
} // namespace vtech1

extern constinit const Family vtech1_family = {.runnable = vtech1::records};
