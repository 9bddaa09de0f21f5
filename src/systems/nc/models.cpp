// The Amstrad NC100 and NC200 notebooks: a Z80 at 4.6 MHz over ROM, 64 or 128 KB of RAM and a memory card, an LCD
// of 480 x 64 or 480 x 128 dots, a keyboard of ten rows, two tones, a serial port, a printer port, a clock, and on
// the NC200 a floppy drive. Known by their ROMs only.
#include "chips/disk/nec765.h"
#include "chips/io/mc146818.h"
#include "chips/io/msm8251.h"
#include "chips/io/tc8521.h"
#include "chips/sound/beep.h"
#include "input/port_definitions.h"
#include "media/floppy_device.h"
#include "media/formats/pc_dsk.h"
#include "media/printer.h"
#include "systems/families.h"
#include "systems/nc/nc.h"

namespace nc {
namespace {

// Describes three machines as constant tables and ties them together in driver records that the
// family at the end lists. A driver names a constructor for the CPU, screen and sound, a function
// that adds RAM and devices, a list of input ports and a ROM list. The NC200 is built as changes
// to the NC100: its constructor runs the NC100's first and its driver record is copied from the
// NC100's, so an edit to the NC100 reaches it wherever it does not override. The two keyboards are
// likewise joined from shared pieces of rows, whose order and bit masks have to fit together.
constexpr int CLOCK = 4'606'000;

// The address space is four windows of 16 KB, and reads and writes go through separate banks:
// address 0x9000 is read through bank 3 and written through bank 7. A window can therefore be
// readable while its writes go elsewhere, as ROM needs.
constexpr ReadRange8 readmem_nc[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};

constexpr WriteRange8 writemem_nc[] = {
    {0x0000, 0x3FFF, HANDLER_BANK5},
    {0x4000, 0x7FFF, HANDLER_BANK6},
    {0x8000, 0xBFFF, HANDLER_BANK7},
    {0xC000, 0xFFFF, HANDLER_BANK8},
};

// The last entry covers the whole port range and overlaps the others, so it must stay last: an
// earlier entry has to win. A port with no entry of its own, such as 0x80, reads 0xFF.
constexpr ReadRange8 readport_nc100[] = {
    {0x10, 0x13, nc_memory_management_r},
    {0x90, 0x90, nc_irq_status_r},
    {0xA0, 0xAF, nc100_card_battery_status_r},
    {0xB0, 0xB9, nc_key_data_in_r},
    {0xC0, 0xC0, msm8251_data_r},
    {0xC1, 0xC1, msm8251_status_r},
    {0xD0, 0xDF, tc8521_r},
    {0x00, 0xFF, constant_r<0xFF>},
};

// As in the read list, the catch-all must stay last. It drops writes to ports that only read, such
// as the keyboard's 0xB0, and to ports that only the NC200 has, such as 0x20.
constexpr WriteRange8 writeport_nc100[] = {
    {0x00, 0x00, nc100_display_memory_start_w},
    {0x10, 0x13, nc_memory_management_w},
    {0x30, 0x30, nc_uart_control_w},
    {0x40, 0x40, nc_printer_data_w},
    {0x50, 0x53, nc_sound_w},
    {0x60, 0x60, nc_irq_mask_w},
    {0x70, 0x70, nc100_poweroff_control_w},
    {0x90, 0x90, nc_irq_status_w},
    {0xC0, 0xC0, msm8251_data_w},
    {0xC1, 0xC1, msm8251_control_w},
    {0xD0, 0xDF, tc8521_w},
    {0x00, 0xFF, HANDLER_NOP},
};

// Unlike the NC100's list, this has no catch-all entry. The clock is another chip here, reached
// through two ports instead of sixteen, and the ten ports from 0xB0 match the ten keyboard rows of
// the input list.
constexpr ReadRange8 readport_nc200[] = {
    {0x10, 0x13, nc_memory_management_r}, {0x80, 0x80, nc200_printer_status_r}, {0x90, 0x90, nc_irq_status_r},
    {0xA0, 0xA0, nc200_card_status_r},    {0xB0, 0xB9, nc_key_data_in_r},       {0xC0, 0xC0, msm8251_data_r},
    {0xC1, 0xC1, msm8251_status_r},       {0xD0, 0xD1, mc146818_port_r},        {0xE0, 0xE0, nec765_status_r},
    {0xE1, 0xE1, nec765_data_r},
};

// The floppy controller takes writes at 0xE1 only, since 0xE0 is its status register, which is
// read only.
constexpr WriteRange8 writeport_nc200[] = {
    {0x00, 0x00, nc200_display_memory_start_w},
    {0x10, 0x13, nc_memory_management_w},
    {0x20, 0x20, nc200_memory_card_wait_state_w},
    {0x30, 0x30, nc200_uart_control_w},
    {0x40, 0x40, nc_printer_data_w},
    {0x50, 0x53, nc_sound_w},
    {0x60, 0x60, nc_irq_mask_w},
    {0x70, 0x70, nc200_poweroff_control_w},
    {0x90, 0x90, nc_irq_status_w},
    {0xC0, 0xC0, msm8251_data_w},
    {0xC1, 0xC1, msm8251_control_w},
    {0xD0, 0xD1, mc146818_port_w},
    {0xE1, 0xE1, nec765_data_w},
};

// Two tone generators at equal levels, which add up to 100.
constexpr BeepInterface beepers = {.mixing_levels = {50, 50}};

void construct_nc100(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = readmem_nc,
                                 .write_map = writemem_nc,
                                 .port_read_map = readport_nc100,
                                 .port_write_map = writeport_nc100,
                             });
    // At 50 frames a second the CPU gets 4,606,000 / 50 = 92,120 cycles a frame.
    machine.frame_rate = 50;
    // An eighth of the 20,000 microseconds that a frame lasts.
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_nc100;
    machine.machine_stop = machine_stop_nc100;
    machine.set_screen(640, 480);
    // Two pairs of background and ink: pens 0 and 1 for the unlit LCD, 2 and 3 for the lit one.
    // The NC100 is always drawn with the second pair, but shares the palette with the NC200, which
    // uses both.
    machine.palette_size = 4;
    machine.color_table_len = 4;
    machine.palette_init = palette_init_nc;
    machine.video_start = video_start_nc;
    machine.video_update = video_update_nc;
    machine_add_sound(machine, "beep", beepers);
}

void construct_nc200(MachineDescription& machine) {
    // This has to come first: it adds the CPU that is looked up next, and it would overwrite the
    // settings below if it ran after them. The memory maps, clock, frame rate, palette, video
    // functions and sound stay as it sets them.
    construct_nc100(machine);
    // A reference, so that the assignments below change the machine's own CPU slot and not a copy.
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.port_read_map = readport_nc200;
    cpu.port_write_map = writeport_nc200;
    // Init and stop are replaced together, so that a machine started as an NC200 is also stopped
    // as one.
    machine.machine_init = machine_init_nc200;
    machine.machine_stop = machine_stop_nc200;
    // Exactly the LCD: 60 shown bytes of 8 dots make 480 across, by 128 lines.
    machine.set_screen(480, 128);
}

void nc_device_config(DeviceConfigBlock& config) {
    config.add(printer_specify());
    config.add(nc_pcmcia_card_specify());
    config.add(nc_serial_specify());
}

void nc100_device_config(DeviceConfigBlock& config) {
    config.add_ram(64_KiB);
    nc_device_config(config);
}

void nc200_device_config(DeviceConfigBlock& config) {
    config.add_ram(128_KiB);
    nc_device_config(config);
    // One drive, for disk images in the PC formats.
    config.add(floppy_device_specify(1, floppyoptions_pc));
}

// clang-format off
constexpr PortDefinitionEntry switches[] = {
    port_start(),
    port_key(0x01, "ON BUTTON", KEYCODE_END),
    dip_switch(0x02, 0x02, "PCMCIA Memory card write enable").keys(CODE_NONE).with(IPF_TOGGLE),
    dip_setting(0x00, "Off"),
    dip_setting(0x02, "On"),
};

// The keys both keyboards have in the same places; each keyboard adds the keys it places differently.
constexpr PortDefinitionEntry qwe_sd[] = {
    port_key(0x04, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x08, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x10, "E", KEYCODE_E, 'e', 'E'),
    port_unused(0x20),
    port_key(0x40, "S", KEYCODE_S, 's', 'S'),
    port_key(0x80, "D", KEYCODE_D, 'd', 'D'),
};
// Holds bits 0x04 to 0x80 of a row and no port_start. Whoever joins it must put a port_start
// before it and account for bits 0x01 and 0x02, which differ between the keyboards.
constexpr PortDefinitionEntry zxa_rf[] = {
    port_key(0x04, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x08, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x10, "A", KEYCODE_A, 'a', 'A'),
    port_unused(0x20),
    port_key(0x40, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x80, "F", KEYCODE_F, 'f', 'F'),
};
// The one shared piece that is a whole row with its own port_start, as neither keyboard has a key
// on its two lowest bits.
constexpr PortDefinitionEntry bvtygc_row[] = {
    port_start(),
    port_unused(0x03),
    port_key(0x04, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x08, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x10, "T", KEYCODE_T, 't', 'T'),
    port_key(0x20, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x40, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x80, "C", KEYCODE_C, 'c', 'C'),
};
// Starts at bit 0x02, so the joining list supplies the port_start and bit 0x01 only.
constexpr PortDefinitionEntry down_to_n[] = {
    port_key(0x02, "DOWN/BLUE", KEYCODE_DOWN),
    port_unused(0x04),
    port_key(0x08, "RIGHT/GREEN", KEYCODE_RIGHT),
    port_key(0x10, "#", KEYCODE_TILDE, '#'),
    port_key(0x20, "?", KEYCODE_SLASH, '?'),
    port_key(0x40, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x80, "N", KEYCODE_N, 'n', 'N'),
};
constexpr PortDefinitionEntry slash_to_k[] = {
    port_key(0x04, "/ |", KEYCODE_BACKSLASH, '/', '|'),
    port_key(0x08, "UP", KEYCODE_UP),
    port_key(0x10, "MENU", KEYCODE_PGUP),
    port_key(0x20, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x40, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x80, "K", KEYCODE_K, 'k', 'K'),
};
// The character typed without shift is given first, whatever the order on the label: "} ]" gives
// ']' and then '}'.
constexpr PortDefinitionEntry minus_to_comma[] = {
    port_key(0x02, "- _", KEYCODE_MINUS, '-', '_'),
    port_key(0x04, "} ]", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x08, "{ [", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x10, "@", KEYCODE_QUOTE, '@'),
    port_key(0x20, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x40, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x80, ",", KEYCODE_COMMA, ','),
};
// The 8 given for DEL is the ASCII backspace character.
constexpr PortDefinitionEntry del_to_stop[] = {
    port_key(0x04, "DEL", KEYCODE_BACKSPACE, 8),
    port_key(0x08, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x10, ": ;", KEYCODE_COLON, ';', ':'),
    port_key(0x20, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x40, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x80, ".", KEYCODE_STOP, '.'),
};

// Rows 0 to 2, which differ too much to share. In a row the masks cover the eight bits once: in
// the first, 0x01, 0x02, 0x04, 0x08, 0x10 and 0xE0 make 0xFF.
constexpr PortDefinitionEntry nc100_top_rows[] = {
    port_start(),
    port_key(0x01, "LEFT SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x02, "RIGHT SHIFT", KEYCODE_RSHIFT),
    port_unused(0x04),
    port_key(0x08, "LEFT/RED", KEYCODE_LEFT),
    port_key(0x10, "RETURN", KEYCODE_ENTER, '\n'),
    port_unused(0xE0),

    port_start(),
    port_key(0x01, "YELLOW/FUNCTION", KEYCODE_RALT),
    port_key(0x02, "CONTROL", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),
    port_key(0x04, "ESCAPE/STOP", KEYCODE_ESC),
    port_key(0x08, "SPACE", KEYCODE_SPACE, ' '),
    port_unused(0x30),
    port_key(0x40, "5 %", KEYCODE_5, '5', '%'),
    port_unused(0x80),

    port_start(),
    port_key(0x01, "ALT", KEYCODE_LALT),
    port_key(0x02, "SYMBOL", KEYCODE_HOME),
    port_key(0x04, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x08, "TAB", KEYCODE_TAB, '\t'),
    port_unused(0xF0),
};

// Digits move between rows here: 4 is in row 0, 9 in row 1, and 5 and 6 in row 2, where the NC100
// has 4 in row 4, 9 in row 9, 5 in row 1 and 6 in row 6.
constexpr PortDefinitionEntry nc200_top_rows[] = {
    port_start(),
    port_key(0x01, "LEFT SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x02, "RIGHT SHIFT", KEYCODE_RSHIFT),
    port_key(0x04, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x08, "LEFT/RED", KEYCODE_LEFT),
    port_key(0x10, "RETURN", KEYCODE_ENTER, '\n'),
    port_unused(0xE0),

    port_start(),
    port_key(0x01, "YELLOW/FUNCTION", KEYCODE_RALT),
    port_key(0x02, "CONTROL", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),
    port_key(0x04, "ESCAPE/STOP", KEYCODE_ESC),
    port_key(0x08, "SPACE", KEYCODE_SPACE, ' '),
    port_unused(0x70),
    port_key(0x80, "9 (", KEYCODE_9, '9', '('),

    port_start(),
    port_key(0x01, "ALT", KEYCODE_LALT),
    port_key(0x02, "SYMBOL", KEYCODE_HOME),
    port_key(0x04, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x08, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x10, "5", KEYCODE_5, '5', '%'),
    port_unused(0x20),
    port_key(0x40, "6 ^", KEYCODE_6, '6', '^'),
    port_unused(0x80),
};
// The lower rows, one to a line: each keyboard's own keys, then those both share.
constexpr auto nc100_keys = join(nc100_top_rows,
    std::array{port_start(), port_key(0x01, "3", KEYCODE_3, '3'), port_key(0x02, "2 \" ", KEYCODE_2, '2', '"')}, qwe_sd,
    std::array{port_start(), port_key(0x01, "4 $", KEYCODE_4, '4', '$'), port_unused(0x02)}, zxa_rf,
    bvtygc_row,
    std::array{port_start(), port_key(0x01, "6 ^", KEYCODE_6, '6', '^')}, down_to_n,
    std::array{port_start(), port_key(0x01, "+ =", KEYCODE_EQUALS, '=', '+'), port_key(0x02, "7 & ", KEYCODE_7, '7', '&')}, slash_to_k,
    std::array{port_start(), port_key(0x01, "8 *", KEYCODE_8, '8', '*')}, minus_to_comma,
    std::array{port_start(), port_key(0x01, "0 )", KEYCODE_0, '0', ')'), port_key(0x02, "9 (", KEYCODE_9, '9', '(')}, del_to_stop);

// The order of the pieces sets the row numbers, so a row can be neither moved nor left out. Where
// a digit has gone to another row, its old bit is kept as unused: row 6 begins with
// port_unused(0x01), where the NC100 has its 6.
constexpr auto nc200_keys = join(nc200_top_rows,
    std::array{port_start(), port_key(0x01, "3", KEYCODE_3, '3'), port_key(0x02, "2 \"", KEYCODE_2, '2', '"')}, qwe_sd,
    std::array{port_start(), port_key(0x01, "8 *", KEYCODE_8, '8', '*'), port_key(0x02, "7 &", KEYCODE_7, '7', '&')}, zxa_rf,
    bvtygc_row,
    std::array{port_start(), port_unused(0x01)}, down_to_n,
    std::array{port_start(), port_unused(0x01), port_key(0x02, "+ = ", KEYCODE_EQUALS, '=', '+')}, slash_to_k,
    std::array{port_start(), port_unused(0x01)}, minus_to_comma,
    std::array{port_start(), port_unused(0x01), port_key(0x02, "0 )", KEYCODE_0, '0', ')')}, del_to_stop);
// clang-format on

constexpr auto nc100_controls = join(nc100_keys, switches);
// The switches go last, as port 10, so that the keyboard keeps ports 0 to 9.
constexpr auto nc200_controls = join(nc200_keys, switches);

/// The firmware, loaded above the region's first 64 KB.
constexpr auto firmware(const char* name, u32 length, u32 checksum) {
    // The region is 64 KB longer than the file: for 0x40000 bytes it is 0x50000 long, with the ROM
    // from 0x10000 to 0x4FFFF.
    return std::array{rom_region(REGION_CPU1, 0x10000 + length), rom_file(name, 0x10000, length, crc(checksum))};
}

constexpr auto nc100_roms = firmware("nc100.rom", 0x40000, 0xA699ECA3);
constexpr auto nc100a_roms = firmware("nc100a.rom", 0x40000, 0x849884F9);
// Twice the NC100's size, or 32 pages of 16 KB instead of 16, in a region of 0x90000 bytes.
constexpr auto nc200_roms = firmware("nc200.rom", 0x80000, 0xBB8180E7);

const SystemDriver driver_nc100 = {
    .source_file = "systems/nc",
    .name = "nc100",
    .description = "NC100",
    .year = "1992",
    .maker = "Amstrad plc",
    .machine_constructor = construct_nc100,
    .input_port_list = nc100_controls,
    .rom_list = nc100_roms,
    .device_config_constructor = nc100_device_config,
    .flags = GAME_COMPUTER,
};

// Only the ROMs and the names differ; the constructor, the keys and the devices are the NC100's.
// The record copied from has to be defined above this one.
const SystemDriver driver_nc100a = driver_nc100.with({
    .parent = &driver_nc100,
    .name = "nc100a",
    .description = "NC100 (Version 1.09)",
    .rom_list = nc100a_roms,
});

// Names no parent, so it stands as a machine of its own and not as a variant of the NC100. The
// maker, the source file and the flags are carried over.
const SystemDriver driver_nc200 = driver_nc100.with({
    .name = "nc200",
    .description = "NC200",
    .year = "1993",
    .machine_constructor = construct_nc200,
    .input_port_list = nc200_controls,
    .rom_list = nc200_roms,
    .device_config_constructor = nc200_device_config,
});

constexpr const SystemDriver* records[] = {&driver_nc100, &driver_nc100a, &driver_nc200};

} // namespace
} // namespace nc

// A const object at namespace scope would be private to its source file without extern. constinit
// makes the compiler insist on a constant initializer, which works because records holds only the
// drivers' addresses, not their contents.
extern constinit const Family nc_family = {.identification_only = nc::records};
