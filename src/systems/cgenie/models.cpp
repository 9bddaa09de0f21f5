// The Colour Genie EG2000: a Z80 with 16 KB of RAM that the screen shows and 16 KB more, BASIC in ROM, a CRT
// controller, colour and font RAM, an AY-3-8910 that also reads the joysticks and keypads, a one-bit tape output and
// a WD179x.
#include "core/regions.h"
#include "core/scheduler.h"
#include "cpu/z80/z80.h"
#include "input/port_definitions.h"
#include "media/cartslot.h"
#include "systems/cgenie/cgenie.h"
#include "systems/families.h"

namespace cgenie {
namespace {

// Wires the handlers and maps of the other parts into the description. The maps given here are
// only a starting point: machine_init_cgenie replaces the entries for 0x8000-0xBFFF, 0xC000-0xDFFF
// and 0xE000-0xEFFF according to the memory switches.
void construct_cgenie(MachineDescription& machine) {
    // The periodic routine latches the timer bit and holds the interrupt line. The program has to
    // read 0xFFE0-0xFFE3 to clear the bit; a tick that comes while it is still set is dropped by
    // raise_interrupt, so a slow program loses ticks rather than queueing them.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = 2'216'800,
                                 .read_map = cgenie_reads,
                                 .write_map = cgenie_writes,
                                 .port_read_map = cgenie_port_reads,
                                 .port_write_map = cgenie_port_writes,
                                 .vblank_routine = cgenie_frame_interrupt,
                                 .periodic_routine = cgenie_timer_interrupt,
                                 .periodic_rate = 40,
                             });
    // cgenie_note counts its display time in frames: 30 of them at this rate make the half second
    // it promises, so a different rate changes how long notes stay up.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.slices_per_frame = 4;
    // The switches for the DOS ROM, the extension and the memory size are read only here, so
    // changing one has no effect until the next reset. The floppy switch is also tested at each
    // disk register access, and the virtual tape switch when port 0xFF is used, so those act at
    // once on the registers and the tape.
    machine.machine_init = machine_init_cgenie;
    machine.machine_stop = machine_stop_cgenie;
    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    machine.palette_size = 49;
    machine.color_table_len = 108;
    machine.gfx_decode_list = graphics_sets;
    machine.palette_init = palette_init_cgenie;
    machine.video_start = video_start_cgenie;
    machine.video_update = video_update_cgenie;
    // The chip's port callbacks carry the joysticks and keypads: the program writes a level or a
    // keypad selection to port A, then reads the answer from port B. Without this interface the
    // input ports from JOYSTICK_PORT up would have no reader.
    machine_add_sound(machine, nullptr, psg);
    // Sounds the tape bit of port 0xFF, as 0x7F or 0, but only while the virtual tape is switched
    // off; otherwise a change of the bit goes to cgenie_tape_write instead.
    machine_add_sound(machine, nullptr, dac);
}

/// The BASIC runs a fifth slower than the crystal, as the screen's accesses hold the processor back.
void init_cgenie() {
    // 2,216,800 Hz times 0.8 leaves an effective 1,773,440 Hz.
    cpunum_set_clockscale(0, 0.8);
    // No ROM file is loaded into this region; rom_cgenie only reserves it, and its contents come
    // from the loop below.
    const std::span<u8> blocks = memory_region(REGION_GFX2);
    // Each code gets eight equal bytes holding the code itself: bytes 0-7 are 0, bytes 8-15 are 1,
    // and bytes 2040-2047 are 255. The region's 0x800 bytes thus hold exactly 256 patterns; in a
    // larger one the cast would wrap and start again from 0.
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = u8(i / 8);
}

// The image is kept beyond the processor's 64 KB, and machine_init_cgenie copies it to 0xE000 when
// the extension switch is on. That switch is off by default, so a loaded cartridge stays invisible
// until it is turned on and the machine reset. The offset must equal CARTRIDGE_COPY in
// machine.cpp, and offset plus size, 0x13000, is just the length of the region in rom_cgenie.
constexpr CartridgeLayout cartridge = {.region = REGION_CPU1, .offset = 0x12000, .max_size = 0x1000};

void cgenie_device_config(DeviceConfigBlock& config) {
    config.add(cartslot_dump<cartridge>({.extensions = "rom"}));
    // Its four drives match the four select bits that cgenie_motor_w decodes. Loading a recognised
    // disk also writes ten bytes into the drive table in RAM, at 0x5A71 for drive 0 and 0x5A8F for
    // drive 3.
    config.add(cgenie_floppy_device());
    config.add(cgenie_cassette_device());
}

// The maximum stays below 0xD0 because from there up port A selects keypad halves instead of
// giving a level to compare. A program finds a position by trying levels: with the stick at 0x60,
// level 0x5F sets the axis's bit and 0x60 clears it. At 0xD0 or more no usable level would clear
// the bit.
constexpr AnalogRange STICK = {.minimum = 0, .maximum = 0xCF, .sensitivity = 40};

// clang-format off
constexpr PortDefinitionEntry input_ports_cgenie[] = {
    port_start(),
    config_switch(FLOPPIES, FLOPPIES, "Floppy Disc Drives"),
    config_setting(0x00, "Off"),
    config_setting(FLOPPIES, "On"),
    config_switch(DOS_ROM, DOS_ROM, "CG-DOS ROM C000-DFFF"),
    config_setting(0x00, "Off"),
    config_setting(DOS_ROM, "On"),
    config_switch(EXTENSION, 0x00, "Extension  E000-EFFF"),
    config_setting(0x00, "Off"),
    config_setting(EXTENSION, "On"),
    config_switch(TV_SET, TV_SET, "Video Display accuracy").keys(KEYCODE_F5).with(IPF_TOGGLE),
    config_setting(TV_SET, "TV set"),
    config_setting(0x00, "RGB monitor"),
    config_switch(VIRTUAL_TAPE, VIRTUAL_TAPE, "Virtual tape support").keys(KEYCODE_F6).with(IPF_TOGGLE),
    config_setting(0x00, "Off"),
    config_setting(VIRTUAL_TAPE, "On"),
    config_switch(MEMORY_32K, MEMORY_32K, "Memory Size"),
    config_setting(MEMORY_32K, "32K"),
    config_setting(0x00, "16K"),

    port_start(),
    port_key(0x01, "0.0: @", KEYCODE_BACKSLASH, '@'), // the host's quote key is the semicolon's
    port_key(0x02, "0.1: A  a", KEYCODE_A, 'a', 'A'),
    port_key(0x04, "0.2: B  b", KEYCODE_B, 'b', 'B'),
    port_key(0x08, "0.3: C  c", KEYCODE_C, 'c', 'C'),
    port_key(0x10, "0.4: D  d", KEYCODE_D, 'd', 'D'),
    port_key(0x20, "0.5: E  e", KEYCODE_E, 'e', 'E'),
    port_key(0x40, "0.6: F  f", KEYCODE_F, 'f', 'F'),
    port_key(0x80, "0.7: G  g", KEYCODE_G, 'g', 'G'),

    port_start(),
    port_key(0x01, "1.0: H  h", KEYCODE_H, 'h', 'H'),
    port_key(0x02, "1.1: I  i", KEYCODE_I, 'i', 'I'),
    port_key(0x04, "1.2: J  j", KEYCODE_J, 'j', 'J'),
    port_key(0x08, "1.3: K  k", KEYCODE_K, 'k', 'K'),
    port_key(0x10, "1.4: L  l", KEYCODE_L, 'l', 'L'),
    port_key(0x20, "1.5: M  m", KEYCODE_M, 'm', 'M'),
    port_key(0x40, "1.6: N  n", KEYCODE_N, 'n', 'N'),
    port_key(0x80, "1.7: O  o", KEYCODE_O, 'o', 'O'),

    port_start(),
    port_key(0x01, "2.0: P  p", KEYCODE_P, 'p', 'P'),
    port_key(0x02, "2.1: Q  q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x04, "2.2: R  r", KEYCODE_R, 'r', 'R'),
    port_key(0x08, "2.3: S  s", KEYCODE_S, 's', 'S'),
    port_key(0x10, "2.4: T  t", KEYCODE_T, 't', 'T'),
    port_key(0x20, "2.5: U  u", KEYCODE_U, 'u', 'U'),
    port_key(0x40, "2.6: V  v", KEYCODE_V, 'v', 'V'),
    port_key(0x80, "2.7: W  w", KEYCODE_W, 'w', 'W'),

    port_start(),
    port_key(0x01, "3.0: X  x", KEYCODE_X, 'x', 'X'),
    port_key(0x02, "3.1: Y  y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x04, "3.2: Z  z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x08, "3.3: [  {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x10, "3.4: F1 F5", KEYCODE_F1),
    port_key(0x20, "3.5: F2 F6", KEYCODE_F2),
    port_key(0x40, "3.6: F3 F7", KEYCODE_F3),
    port_key(0x80, "3.7: F4 F8", KEYCODE_F4),
    port_key(0x10, "3.4: \\  |", KEYCODE_ASTERISK, '\\', '|'),
    port_key(0x20, "3.5: ]  }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x40, "3.6: ^  ~", KEYCODE_TILDE, '^', '~'),
    port_key(0x80, "3.7: _", KEYCODE_EQUALS, '_'),

    port_start(),
    port_key(0x01, "4.0: 0", KEYCODE_0, '0'),
    port_key(0x02, "4.1: 1  !", KEYCODE_1, '1', '!'),
    port_key(0x04, "4.2: 2  \"", KEYCODE_2, '2', '"'),
    port_key(0x08, "4.3: 3  #", KEYCODE_3, '3', '#'),
    port_key(0x10, "4.4: 4  $", KEYCODE_4, '4', '$'),
    port_key(0x20, "4.5: 5  %", KEYCODE_5, '5', '%'),
    port_key(0x40, "4.6: 6  &", KEYCODE_6, '6', '&'),
    port_key(0x80, "4.7: 7  '", KEYCODE_7, '7', '\''),

    port_start(),
    port_key(0x01, "5.0: 8  (", KEYCODE_8, '8', '('),
    port_key(0x02, "5.1: 9  )", KEYCODE_9, '9', ')'),
    port_key(0x04, "5.2: :  *", KEYCODE_COLON, ':', '*'),
    port_key(0x08, "5.3: ;  +", KEYCODE_QUOTE, ';', '+'),
    port_key(0x10, "5.4: ,  <", KEYCODE_COMMA, ',', '<'),
    port_key(0x20, "5.5: -  =", KEYCODE_MINUS, '-', '='),
    port_key(0x40, "5.6: .  >", KEYCODE_STOP, '.', '>'),
    port_key(0x80, "5.7: /  ?", KEYCODE_SLASH, '/', '?'),

    port_start(),
    port_key(0x01, "6.0: ENTER", KEYCODE_ENTER, '\n'),
    port_key(0x02, "6.1: CLEAR", KEYCODE_HOME),
    port_key(0x04, "6.2: BREAK", KEYCODE_END),
    port_key(0x08, "6.3: UP", KEYCODE_UP),
    port_key(0x10, "6.4: DOWN", KEYCODE_DOWN),
    port_key(0x20, "6.5: LEFT", KEYCODE_LEFT),
    port_key(0x20, "6.5: (BSP)", KEYCODE_BACKSPACE),
    port_key(0x40, "6.6: RIGHT", KEYCODE_RIGHT),
    port_key(0x80, "6.7: SPACE", KEYCODE_SPACE, ' '),

    port_start(),
    port_key(0x01, "7.0: SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x02, "7.1: MODSEL", KEYCODE_LALT),
    port_key(0x04, "7.2: (PGUP)", KEYCODE_PGUP),
    port_key(0x08, "7.3: (PGDN)", KEYCODE_PGDN),
    port_key(0x10, "7.4: (INS)", KEYCODE_INSERT),
    port_key(0x20, "7.5: (DEL)", KEYCODE_DEL),
    port_key(0x40, "7.6: (CTRL)", KEYCODE_LCONTROL),
    port_key(0x80, "7.7: (ALTGR)", KEYCODE_RALT),

    port_start(),
    port_analog(0xFF, 0x60, P1_AD_STICK_X, STICK),
    port_start(),
    port_analog(0xFF, 0x60, P1_AD_STICK_Y | IPF_REVERSE, STICK),
    port_start(),
    port_analog(0xFF, 0x60, P1_AD_STICK_X, STICK).player(2),
    port_start(),
    port_analog(0xFF, 0x60, P1_AD_STICK_Y | IPF_REVERSE, STICK).player(2),

    port_start(),
    port_key(0x01, "Joy 1 [3]", KEYCODE_3_PAD),
    port_key(0x02, "Joy 1 [6]", KEYCODE_6_PAD),
    port_key(0x04, "Joy 1 [9]", KEYCODE_9_PAD),
    port_key(0x08, "Joy 1 [#]", {KEYCODE_SLASH_PAD, JOYCODE_1_BUTTON2}),
    port_key(0x10, "Joy 1 [2]", KEYCODE_2_PAD),
    port_key(0x20, "Joy 1 [5]", KEYCODE_5_PAD),
    port_key(0x40, "Joy 1 [8]", KEYCODE_8_PAD),
    port_key(0x80, "Joy 1 [0]", KEYCODE_0_PAD),

    port_start(),
    port_key(0x01, "Joy 1 [1]", KEYCODE_1_PAD),
    port_key(0x02, "Joy 1 [4]", KEYCODE_4_PAD),
    port_key(0x04, "Joy 1 [7]", KEYCODE_7_PAD),
    port_key(0x08, "Joy 1 [*]", JOYCODE_1_BUTTON1),
    port_key(0x10, "Joy 2 [3]", CODE_DEFAULT),
    port_key(0x20, "Joy 2 [6]", CODE_DEFAULT),
    port_key(0x40, "Joy 2 [9]", CODE_DEFAULT),
    port_key(0x80, "Joy 2 [#]", JOYCODE_2_BUTTON2),

    port_start(),
    port_key(0x01, "Joy 2 [2]", CODE_DEFAULT),
    port_key(0x02, "Joy 2 [5]", CODE_DEFAULT),
    port_key(0x04, "Joy 2 [8]", CODE_DEFAULT),
    port_key(0x08, "Joy 2 [0]", CODE_DEFAULT),
    port_key(0x10, "Joy 2 [1]", CODE_DEFAULT),
    port_key(0x20, "Joy 2 [4]", CODE_DEFAULT),
    port_key(0x40, "Joy 2 [7]", CODE_DEFAULT),
    port_key(0x80, "Joy 2 [*]", JOYCODE_2_BUTTON1),
};
// clang-format on

constexpr RomModule rom_cgenie[] = {
    rom_region(REGION_CPU1, 0x13000),
    rom_file("cgenie.rom", 0x0000, 0x4000, crc(0xD359EAD7)),
    rom_file("cgdos.rom", 0x10000, 0x2000, crc(0x2A96CF74)),
    rom_region(REGION_GFX1, 0x0C00),
    rom_file("cgenie1.fnt", 0x0000, 0x0800, crc(0x4FED774A)),
    rom_region(REGION_GFX2, 0x0800),
};

// The order of the port list matters, as ports are read by number: switches at 0, eight keyboard
// rows from 1, four stick axes from 9 and three keypad ports from 13. A port inserted in between
// would shift those after it away from the constants in cgenie.h.
const SystemDriver driver_cgenie = {
    .source_file = "systems/cgenie",
    .name = "cgenie",
    .description = "Colour Genie EG2000",
    .year = "1982",
    .maker = "EACA Computers Ltd.",
    .machine_constructor = construct_cgenie,
    .input_port_list = input_ports_cgenie,
    .init = init_cgenie,
    .rom_list = rom_cgenie,
    .device_config_constructor = cgenie_device_config,
    .flags = GAME_COMPUTER,
};

// Holds just the driver's address, which is a constant expression even though driver_cgenie itself
// is not declared constexpr.
constexpr const SystemDriver* records[] = {&driver_cgenie};

} // namespace
} // namespace cgenie

// A const object at namespace scope is otherwise local to its source file, so extern is what lets
// others link to it. constinit has it filled in before any dynamic initialisation runs.
extern constinit const Family cgenie_family = {.runnable = cgenie::records};
