// The Spectravideo SVI-318 and SVI-328: a Z80 at 3.58 MHz with a TMS9928A, an AY-3-8910 whose ports read the
// joysticks and choose the memory banks, an 8255 for the keyboard and the tape, a printer port, a WD179x and a
// cartridge slot.
#include "chips/disk/wd179x.h"
#include "chips/sound/ay8910.h"
#include "chips/sound/dac.h"
#include "chips/sound/wave.h"
#include "chips/video/tms9928a.h"
#include "input/port_definitions.h"
#include "media/basicdsk_device.h"
#include "media/cartslot.h"
#include "media/cassette.h"
#include "media/printer.h"
#include "systems/families.h"
#include "systems/svi318/svi318.h"

namespace svi318 {
namespace {

// At 50 frames a second this gives about 71,591 cycles a frame.
constexpr int CLOCK = 3'579'545;

// The upper half is split into two 16 KiB banks because select_banks may point them at different
// memory: on the SVI-318, bank 02 shows the empty page at 0x8000 and RAM at 0xC000.
constexpr ReadRange8 reads[] = {
    {0x0000, 0x7FFF, HANDLER_BANK1},
    {0x8000, 0xBFFF, HANDLER_BANK2},
    {0xC000, 0xFFFF, HANDLER_BANK3},
};

// The ranges have to match those of the reads, since select_write_banks works by bank number. It
// also counts on bank 3 starting 16 KiB into the upper half: with a cartridge hiding that half, a
// write to 0xC005 goes to offset 0x4005 of the hidden RAM.
constexpr WriteRange8 writes[] = {
    // The banks of the reads, which the machine points at nothing where they show no RAM.
    {0x0000, 0x7FFF, HANDLER_BANK1},
    {0x8000, 0xBFFF, HANDLER_BANK2},
    {0xC000, 0xFFFF, HANDLER_BANK3},
};

// Answers for ports with no readable device, including ones that are only written, such as the
// printer's 0x10 and 0x11.
u8 all_ones(Offset) { return 0xFF; }

// clang-format off
constexpr ReadRange8 port_reads[] = {
    {0x00, 0x11, all_ones},
    {0x12, 0x12, svi318_printer_r},
    {0x13, 0x2F, all_ones},
    {0x30, 0x30, wd179x_status_r},
    {0x31, 0x31, wd179x_track_r},
    {0x32, 0x32, wd179x_sector_r},
    {0x33, 0x33, wd179x_data_r},
    {0x34, 0x34, svi318_fdc_status_r},
    {0x35, 0x83, all_ones},
    {0x84, 0x84, TMS9928A_vram_r},
    {0x85, 0x85, TMS9928A_register_r},
    {0x86, 0x8F, all_ones},
    {0x90, 0x90, AY8910_read_port_0_r},
    {0x91, 0x95, all_ones},
    {0x98, 0x9A, svi318_ppi_r},
    {0x9B, 0xFF, all_ones},
};

// A handler's offset counts from the start of its range. The printer thus sees 0 for the data
// latch and 1 for the strobe, and svi318_ppi_w adds 2, which turns 0x96 into the 8255's port C and
// 0x97 into its control register. The sound chip takes a register number at 0x88 before the data
// at 0x8C; data for its port B ends in select_banks, so an output here can change the memory that
// the processor is running from.
constexpr WriteRange8 port_writes[] = {
    {0x10, 0x11, svi318_printer_w},
    {0x30, 0x30, wd179x_command_w},
    {0x31, 0x31, wd179x_track_w},
    {0x32, 0x32, wd179x_sector_w},
    {0x33, 0x33, wd179x_data_w},
    {0x34, 0x34, fdc_disk_motor_w},
    {0x38, 0x38, fdc_density_side_w},
    {0x80, 0x80, TMS9928A_vram_w},
    {0x81, 0x81, TMS9928A_register_w},
    {0x88, 0x88, AY8910_control_port_0_w},
    {0x8C, 0x8C, AY8910_write_port_0_w},
    {0x96, 0x97, svi318_ppi_w},
};
// clang-format on

constexpr TMS9928AInterface video = {
    .model = TMS9929A, .vram_size = 16_KiB, .interrupt_callback = svi318_vdp_interrupt};

// The clock is half the processor's, rounded up from 1,789,772.5 Hz. Port A returns both joysticks
// in one byte, and port B drives the banks: 0xFE, for example, puts the cartridge in the lower
// half and leaves bank 02 in the upper one.
constexpr Ay8910Interface psg = {
    .clock = 1'789'773,
    .chips = {{.mixing_level = 75, .port_a_read = svi318_psg_port_a_r, .port_b_write = svi318_psg_port_b_w}}};
// ppi_port_c_w feeds this with 62 for each of port C's bits 6 and 7, so the levels are 0, 62 and
// 124. The sum stays below 128 and so never turns negative as a signed byte.
constexpr DacInterface dac = {.mixing_levels = {25}};
constexpr WaveInterface tape_sound = {.mixing_levels = {25}};

// Shared by all three drivers. The models differ in their port and ROM lists and in the RAM that
// init_svi318 sets up, so nothing here may assume one model.
void construct_svi318(MachineDescription& machine) {
    // The vblank routine runs the video chip's frame work and follows the RAM switches, but does
    // not itself interrupt the Z80. That line is driven by svi318_vdp_interrupt, the callback
    // given in the video interface.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                                 .vblank_routine = svi318_interrupt,
                             });
    // The rate goes with the TMS9929A chosen above, the 50 Hz member of its family. The blanking
    // time of 2,500 microseconds is about 8,949 processor cycles.
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    // Relies on init_svi318 having made the RAM areas. It sets port B to 0xFF, which selects the
    // system ROM below and bank 02 above, and leaves the contents of RAM alone.
    machine.machine_init = machine_init_svi318;
    // Clears the running flag, so a cartridge put in or taken out between runs changes its area
    // without switching banks.
    machine.machine_stop = machine_stop_svi318;
    mdrv_tms9928a(machine, video);
    machine_add_sound(machine, "psg", psg);
    machine_add_sound(machine, nullptr, dac);
    machine_add_sound(machine, nullptr, tape_sound);
}

// Whatever the format, the machine sees just a signal level: ppi_port_a_r sets bit 7 when the
// sample is 256 or more.
constexpr const CassetteFormat* svi_cassette_formats[] = {&wavfile_format, &svi_cas_format};

// The count of two floppy drives is tied to the machine code: State::sides has two entries,
// indexed by drive number, and fdc_disk_motor_w selects drive 0 or 1. Another drive would need
// both extended.
void device_config_svi318(DeviceConfigBlock& config) {
    config.add(printer_specify());
    config.add(cassette_device_specify({.formats = svi_cassette_formats}));
    // The limit equals the 32 KiB area that the loader fills; a shorter file is padded with 0xFF.
    // The loader can run before the machine starts, in which case init_svi318 carries the
    // cartridge over its clearing of the state and machine_init_svi318 makes it selectable.
    config.add(cartslot_specify({.extensions = "rom",
                                 .max_size = 32_KiB,
                                 .load = device_load_svi318_cart,
                                 .unload = device_unload_svi318_cart}));
    // No disk is made for a name that has none: the loader turns a new image down, so a file made for it would be
    // left behind empty.
    config.add(basicdsk_floppy_specify(2, "dsk", device_load_svi318_floppy, IMAGE_RW_OR_READ));
}

// ---- The keyboard: nine rows of eight keys, 0 when held, and on the SVI-328 two rows of the keypad.

// clang-format off
constexpr PortDefinitionEntry keys[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "0", KEYCODE_0, '0'),
    port_key(0x02, "1", KEYCODE_1, '1'),
    port_key(0x04, "2", KEYCODE_2, '2'),
    port_key(0x08, "3", KEYCODE_3, '3'),
    port_key(0x10, "4", KEYCODE_4, '4'),
    port_key(0x20, "5", KEYCODE_5, '5'),
    port_key(0x40, "6", KEYCODE_6, '6'),
    port_key(0x80, "7", KEYCODE_7, '7'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "8", KEYCODE_8, '8'),
    port_key(0x02, "9", KEYCODE_9, '9'),
    port_key(0x04, ":", KEYCODE_COLON, ':'),
    port_key(0x08, "'", KEYCODE_QUOTE, '\''),
    port_key(0x10, ",", KEYCODE_COMMA, ','),
    port_key(0x20, "=", KEYCODE_EQUALS, '='),
    port_key(0x40, ".", KEYCODE_STOP, '.'),
    port_key(0x80, "/", KEYCODE_SLASH, '/'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "-", KEYCODE_MINUS, '-'),
    port_key(0x02, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x04, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x08, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x10, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x20, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x40, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x80, "G", KEYCODE_G, 'g', 'G'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x02, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x04, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x08, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x10, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x20, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x40, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x80, "O", KEYCODE_O, 'o', 'O'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x02, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x04, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x08, "S", KEYCODE_S, 's', 'S'),
    port_key(0x10, "T", KEYCODE_T, 't', 'T'),
    port_key(0x20, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x40, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x80, "W", KEYCODE_W, 'w', 'W'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x02, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x04, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x08, "[", KEYCODE_OPENBRACE, '['),
    port_key(0x10, "\\", KEYCODE_BACKSLASH, '\\'),
    port_key(0x20, "]", KEYCODE_CLOSEBRACE, ']'),
    port_key(0x40, "BACKSPACE", KEYCODE_BACKSPACE, 8),
    port_key(0x80, "Up", KEYCODE_UP),

    port_start(ACTIVE_LOW),
    port_key(0x01, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x02, "CTRL", KEYCODE_LCONTROL),
    port_key(0x04, "LEFT GRAPH", KEYCODE_LALT),
    port_key(0x08, "RIGHT GRAPH", KEYCODE_RALT),
    port_key(0x10, "ESC", KEYCODE_ESC),
    port_key(0x20, "STOP", KEYCODE_END),
    port_key(0x40, "ENTER", KEYCODE_ENTER, '\n'),
    port_key(0x80, "Left", KEYCODE_LEFT),

    port_start(ACTIVE_LOW),
    port_key(0x01, "F1", KEYCODE_F1),
    port_key(0x02, "F2", KEYCODE_F2),
    port_key(0x04, "F3", KEYCODE_F3),
    port_key(0x08, "F4", KEYCODE_F4),
    port_key(0x10, "F5", KEYCODE_F5),
    port_key(0x20, "Home", KEYCODE_HOME),
    port_key(0x40, "Insert", KEYCODE_INSERT),
    port_key(0x80, "Down", KEYCODE_DOWN),

    port_start(ACTIVE_LOW),
    port_key(0x01, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x02, "Tab", KEYCODE_TAB, '\t'),
    port_key(0x04, "Delete", KEYCODE_DEL),
    port_key(0x08, "CAPS", KEYCODE_CAPSLOCK),
    port_key(0x10, "SELECT", KEYCODE_PGUP),
    port_key(0x20, "PRINT", KEYCODE_PRTSCR),
    port_unused(0x40),
    port_key(0x80, "Right", KEYCODE_RIGHT),
};

// The two empty rows hold the place of the SVI-328's keypad. Without them the joystick, button and
// switch ports would move up by two on this model, while the machine code reads them by the same
// constants on both.
constexpr PortDefinitionEntry no_keypad[] = {
    port_start(ACTIVE_LOW),
    port_start(ACTIVE_LOW),
};

// These are keyboard rows 9 and 10, which ppi_port_b_r returns when the low four bits of the
// 8255's port C hold those numbers. Unlike the main digits, the keys name no typed character, so
// typed text has to go through the main rows.
constexpr PortDefinitionEntry keypad[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "NUM 0", KEYCODE_0_PAD),
    port_key(0x02, "NUM 1", KEYCODE_1_PAD),
    port_key(0x04, "NUM 2", KEYCODE_2_PAD),
    port_key(0x08, "NUM 3", KEYCODE_3_PAD),
    port_key(0x10, "NUM 4", KEYCODE_4_PAD),
    port_key(0x20, "NUM 5", KEYCODE_5_PAD),
    port_key(0x40, "NUM 6", KEYCODE_6_PAD),
    port_key(0x80, "NUM 7", KEYCODE_7_PAD),

    port_start(ACTIVE_LOW),
    port_key(0x01, "NUM 8", KEYCODE_8_PAD),
    port_key(0x02, "NUM 9", KEYCODE_9_PAD),
    port_key(0x04, "NUM +", KEYCODE_PLUS_PAD),
    port_key(0x08, "NUM -", KEYCODE_MINUS_PAD),
    port_key(0x10, "NUM *", KEYCODE_ASTERISK),
    port_key(0x20, "NUM /", KEYCODE_SLASH_PAD),
    port_key(0x40, "NUM .", KEYCODE_DEL_PAD),
    port_key(0x80, "NUM ,", KEYCODE_ENTER_PAD),
};

/// The joysticks, their buttons and the settings.
template <bool svi318> constexpr PortDefinitionEntry controllers[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP),
    port_bit(0x02, P1_JOYSTICK_DOWN),
    port_bit(0x04, P1_JOYSTICK_LEFT),
    port_bit(0x08, P1_JOYSTICK_RIGHT),
    port_bit(0x10, P1_JOYSTICK_UP).player(2),
    port_bit(0x20, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x40, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x80, P1_JOYSTICK_RIGHT).player(2),

    port_start(ACTIVE_LOW),
    port_unused(0x0F),
    port_bit(0x10, P1_BUTTON1),
    port_bit(0x20, P1_BUTTON1).player(2),
    port_unused(0xC0),

    port_start(),
    config_switch(0x20, 0x20, "Enforce 4 sprites/line"),
    config_setting(0x00, "No"),
    config_setting(0x20, "Yes"),
    config_switch(0x01, 0x00, "Bank 21 RAM"),
    config_setting(0x00, "Off"),
    config_setting(0x01, "On"),
    svi318 ? config_switch(0x02, 0x00, "Bank 22 RAM") : port_unused(0x02).resting(0x02),
    svi318 ? config_setting(0x00, "Off") : port_unused(0x00),
    svi318 ? config_setting(0x02, "On") : port_unused(0x00),
    config_switch(0x04, 0x00, "Bank 31 RAM"),
    config_setting(0x00, "Off"),
    config_setting(0x04, "On"),
    config_switch(0x08, 0x00, "Bank 32 RAM"),
    config_setting(0x00, "Off"),
    config_setting(0x08, "On"),
};
// clang-format on

constexpr auto svi318_ports = join(keys, no_keypad, controllers<true>);
// With false, the bank 22 switch becomes an unused bit, and svi318_interrupt skips that bank,
// because here it is built-in RAM that must not be freed. The zero-mask entries stand where the
// switch's settings would be, as the conditional has to yield an entry either way.
constexpr auto svi328_ports = join(keys, keypad, controllers<false>);

// area() takes the first 32 KiB of this region as the system ROM, so the file must start at 0 and
// fill that half. RAM and cartridge live in vectors in the machine's state, not in the region.
constexpr RomModule roms_svi318[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("svi100.rom", 0x0000, 32_KiB, crc(0x98D48655)),
};

constexpr RomModule roms_svi328[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("svi110.rom", 0x0000, 32_KiB, crc(0x709904E9)),
};

constexpr RomModule roms_svi328a[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("svi111.rom", 0x0000, 32_KiB, crc(0xBC433DF6)),
};

// The name is more than a label: init_svi318 compares it with "svi318" to choose 16 KiB of main
// RAM. Under another name this model would get the full bank 02 and a built-in bank 22.
const SystemDriver driver_svi318 = {
    .source_file = "systems/svi318",
    .name = "svi318",
    .description = "SVI-318",
    .year = "1983",
    .maker = "Spectravideo",
    .machine_constructor = construct_svi318,
    .input_port_list = svi318_ports,
    .init = init_svi318,
    .rom_list = roms_svi318,
    .device_config_constructor = device_config_svi318,
    .flags = GAME_COMPUTER,
};

// init_svi318 is inherited, and since this name does not match its test, it provides two 32 KiB
// banks, 02 and 22, which make up the 64 KiB.
const SystemDriver driver_svi328 = driver_svi318.with({
    .parent = &driver_svi318,
    .name = "svi328",
    .description = "SVI-328",
    .input_port_list = svi328_ports,
    .rom_list = roms_svi328,
});

// Built from the SVI-328, so it keeps that model's keypad, RAM and parent, and changes just the
// ROM and the names. Each driver must be defined after the one it copies.
const SystemDriver driver_svi328a = driver_svi328.with({
    .name = "svi328a",
    .description = "SVI-328 (BASIC 1.11)",
    .rom_list = roms_svi328a,
});

// The drivers have internal linkage, so a new model can be reached from outside only once it is
// listed here.
constexpr const SystemDriver* records[] = {&driver_svi318, &driver_svi328, &driver_svi328a};

} // namespace
} // namespace svi318

// extern gives this const object external linkage, and constinit makes the compiler reject any
// initializer that would have to run at start-up.
extern constinit const Family svi318_family = {.runnable = svi318::records};
