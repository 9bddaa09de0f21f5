// The Magnavox Odyssey 2: an 8048 with 1 KB of firmware, a cartridge of up to 8 KB seen through banked windows, a
// keyboard of 48 keys, two joysticks and one chip for picture and sound.
#include "cpu/i8039/i8039.h"
#include "input/port_definitions.h"
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/odyssey2/odyssey2.h"

namespace odyssey2 {
namespace {

// clang-format off
constexpr PortDefinitionEntry input_ports[] = {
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
    port_key(0x04, "?? :", KEYCODE_F1),
    port_key(0x08, "?? $", KEYCODE_F2),
    port_key(0x10, "Space", KEYCODE_SPACE, ' '),
    port_key(0x20, "?", KEYCODE_SLASH, '?'),
    port_key(0x40, "L", KEYCODE_L, 'l'),
    port_key(0x80, "P", KEYCODE_P, 'p'),
    port_start(ACTIVE_LOW),
    port_key(0x01, "+", KEYCODE_PLUS_PAD, '+'),
    port_key(0x02, "W", KEYCODE_W, 'w'),
    port_key(0x04, "E", KEYCODE_E, 'e'),
    port_key(0x08, "R", KEYCODE_R, 'r'),
    port_key(0x10, "T", KEYCODE_T, 't'),
    port_key(0x20, "U", KEYCODE_U, 'u'),
    port_key(0x40, "I", KEYCODE_I, 'i'),
    port_key(0x80, "O", KEYCODE_O, 'o'),
    port_start(ACTIVE_LOW),
    port_key(0x01, "Q", KEYCODE_Q, 'q'),
    port_key(0x02, "S", KEYCODE_S, 's'),
    port_key(0x04, "D", KEYCODE_D, 'd'),
    port_key(0x08, "F", KEYCODE_F, 'f'),
    port_key(0x10, "G", KEYCODE_G, 'g'),
    port_key(0x20, "H", KEYCODE_H, 'h'),
    port_key(0x40, "J", KEYCODE_J, 'j'),
    port_key(0x80, "K", KEYCODE_K, 'k'),
    port_start(ACTIVE_LOW),
    port_key(0x01, "A", KEYCODE_A, 'a'),
    port_key(0x02, "Z", KEYCODE_Z, 'z'),
    port_key(0x04, "X", KEYCODE_X, 'x'),
    port_key(0x08, "C", KEYCODE_C, 'c'),
    port_key(0x10, "V", KEYCODE_V, 'v'),
    port_key(0x20, "B", KEYCODE_B, 'b'),
    port_key(0x40, "M", KEYCODE_M, 'm'),
    port_key(0x80, ".", KEYCODE_STOP, '.'),
    port_start(ACTIVE_LOW),
    port_key(0x01, "-", KEYCODE_MINUS, '-'),
    port_key(0x02, "*", KEYCODE_ASTERISK, '*'),
    port_key(0x04, "/", KEYCODE_SLASH_PAD, '/'),
    port_key(0x08, "=", KEYCODE_EQUALS, '='),
    port_key(0x10, "Yes ", KEYCODE_Y),
    port_key(0x20, "No ", KEYCODE_N),
    port_key(0x40, "CLR", KEYCODE_BACKSPACE),
    port_key(0x80, "ENT", KEYCODE_ENTER, '\n'),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP, "Player 1/left up", KEYCODE_UP),
    port_bit(0x02, P1_JOYSTICK_RIGHT, "Player 1/left right", KEYCODE_RIGHT),
    port_bit(0x04, P1_JOYSTICK_DOWN, "Player 1/left down", KEYCODE_DOWN),
    port_bit(0x08, P1_JOYSTICK_LEFT, "Player 1/left left", KEYCODE_LEFT),
    port_bit(0x10, P1_BUTTON1, "Player 1/left fire", KEYCODE_LCONTROL),
    port_unused(0xE0),
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP, "Player 2/right up", KEYCODE_HOME).player(2),
    port_bit(0x02, P1_JOYSTICK_RIGHT, "Player 2/right right", KEYCODE_PGDN).player(2),
    port_bit(0x04, P1_JOYSTICK_DOWN, "Player 2/right down", KEYCODE_END).player(2),
    port_bit(0x08, P1_JOYSTICK_LEFT, "Player 2/right left", KEYCODE_DEL).player(2),
    port_bit(0x10, P1_BUTTON1, "Player 2/right fire", KEYCODE_LALT).player(2),
    port_unused(0xE0),
};
// clang-format on

constexpr CustomSoundInterface odyssey2_sound_interface = {.start = odyssey2_sh_start};

// Only fills in `machine`, as the driver's `machine_constructor`: the work is done later, through
// the maps and routines whose addresses it stores.
void construct_odyssey2(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_I8048,
        .clock_hz = CPU_CLOCK,
        .read_map = odyssey2_readmem,
        .write_map = odyssey2_writemem,
        .port_read_map = odyssey2_readport,
        .port_write_map = odyssey2_writeport,
        .vblank_routine = odyssey2_line,
        .vblanks_per_frame = LINES,
    };
    // The only CPU, hence the 0 in the calls of `cpu_set_irq_line` by the line counter and the
    // sound.
    machine_add_cpu(machine, cpu);
    // 60 frames of 262 lines are 15,720 lines a second, or about 22.8 CPU cycles each at 358,000
    // Hz. The status register's late bit, set past 15 cycles, depends on this.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // Writes 0 to port 1, whose inverted low bits choose bank 3, so the cartridge's windows point
    // at 0x1800 and 0x1C00 before the program runs.
    machine.machine_init = machine_init_odyssey2;
    machine.video_flags = VIDEO_PIXEL_ASPECT_RATIO_2_1;
    // The bitmap must match the renderer's `WIDTH` and `HEIGHT`, since objects are also drawn
    // outside the visible 160 by 240. The last character of a quad at x = 255 starts at 303 and
    // ends before 311.
    machine.set_screen(320, 300, Rect::sized(0, 0, 160, 240));
    // No colour table: the objects are drawn straight into the bitmap in their pens, not through decoded elements
    // whose two entries a table would have to be rewritten for before each one.
    machine.palette_size = 24;
    // Sets all 24 entries; the highest that drawing asks for is an object's, 16 + 7 = 23.
    machine.palette_init = palette_init_odyssey2;
    // This also finds the collisions that the program reads at 0xA2, so they change only when a
    // frame is drawn.
    machine.video_update = video_update_odyssey2;
    // The sound's generator also raises the CPU's interrupt at a shift, if the control register
    // enables it.
    machine_add_sound(machine, nullptr, odyssey2_sound_interface);
}

// The loader repeats a smaller image through the 8 KB, so a 2 KB cartridge appears in all four
// banks.
void device_config_odyssey2(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "bin",
                                 .flags = DEVICE_MUST_BE_LOADED,
                                 .max_size = CARTRIDGE_SIZE,
                                 .load = device_load_odyssey2_cart}));
}

// No file fills `REGION_USER1`, which the cartridge loader does. It needs the full 8 KB: bank 3
// starts at 0x1800 and its 2 KB window ends exactly at 0x2000.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("o2bios.rom", 0x0000, 0x0400, crc(0x8016A315)),
    rom_region(REGION_USER1, 8_KiB),
};

// The order of `input_ports` matters, because the board reads ports by number: 0-5 are the
// keyboard rows that port 2 selects, 6 the left joystick and 7 the right. Within a row the bit
// gives the column as 7 - bit, so "8" in bit 0 of row 1 reads as column 7.
const SystemDriver driver_odyssey2 = {
    .source_file = "systems/odyssey2",
    .name = "odyssey2",
    .description = "Odyssey 2",
    .year = "1982",
    .maker = "Magnavox",
    .machine_constructor = construct_odyssey2,
    .input_port_list = input_ports,
    .init = init_odyssey2,
    .rom_list = roms,
    .device_config_constructor = device_config_odyssey2,
    .flags = GAME_COMPUTER | GAME_IMPERFECT_SOUND | GAME_NOT_WORKING,
};

constexpr const SystemDriver* records[] = {&driver_odyssey2};

} // namespace
} // namespace odyssey2

// A const object at namespace scope would be local to its file without `extern`, and `constinit`
// ensures that it is set before any code runs.
extern constinit const Family odyssey2_family = {.runnable = odyssey2::records};
