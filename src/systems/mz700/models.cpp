// The Sharp MZ-700, its Japanese model and the MZ-800 in its MZ-700 mode: a Z80 at 3.5 MHz with 64 KiB of RAM under
// banks of ROM, video RAM and I/O, a 40 x 25 colour character screen, a beeper from an 8253, and "m12" tapes.
#include "chips/sound/beep.h"
#include "chips/sound/wave.h"
#include "input/port_definitions.h"
#include "media/cassette.h"
#include "systems/families.h"
#include "systems/mz700/mz700.h"

namespace mz700 {
namespace {

// Describes three computers to the emulator core as constant tables: address and port maps,
// keyboard, ROM files and driver records. The maps name numbered banks, and the routines in
// machine.cpp decide at run time what each bank shows. One shared constructor sets the screen,
// sound and reset routines, and two thin ones add the maps of their model. The later drivers are
// copies of an earlier one with some fields replaced, and the family at the end makes the list
// known to the rest of the program.
constexpr int CLOCK = 3'500'000;

// Banks 2 to 5 are left out because that space is plain RAM on this model. The upper banks keep
// the numbers 6 to 8, so the same bank routines serve both models.
constexpr ReadRange8 readmem_mz700[] = {
    {0x0000, 0x0FFF, HANDLER_BANK1}, {0x1000, 0xCFFF, HANDLER_RAM},   {0xD000, 0xD7FF, HANDLER_BANK6},
    {0xD800, 0xDFFF, HANDLER_BANK7}, {0xE000, 0xFFFF, HANDLER_BANK8},
};

// The same ranges as for reading, kept apart because a bank can have different handlers in each
// direction: with the monitor in, bank 1 reads ROM while its writes are only logged.
constexpr WriteRange8 writemem_mz700[] = {
    {0x0000, 0x0FFF, HANDLER_BANK1}, {0x1000, 0xCFFF, HANDLER_RAM},   {0xD000, 0xD7FF, HANDLER_BANK6},
    {0xD800, 0xDFFF, HANDLER_BANK7}, {0xE000, 0xFFFF, HANDLER_BANK8},
};

// 0x1000, 0x8000, 0xA000 and 0xC000 become banks of their own here, since the character ROM and
// the graphics planes can cover the RAM there. 0x2000 to 0x7FFF is never switched.
constexpr ReadRange8 readmem_mz800[] = {
    {0x0000, 0x0FFF, HANDLER_BANK1}, {0x1000, 0x1FFF, HANDLER_BANK2}, {0x2000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, HANDLER_BANK3}, {0xA000, 0xBFFF, HANDLER_BANK4}, {0xC000, 0xCFFF, HANDLER_BANK5},
    {0xD000, 0xD7FF, HANDLER_BANK6}, {0xD800, 0xDFFF, HANDLER_BANK7}, {0xE000, 0xFFFF, HANDLER_BANK8},
};

// Must be split exactly as the read map is: the bank routines set the read and write handlers of a
// bank together, and a range present in one map alone would be switched in one direction only.
constexpr WriteRange8 writemem_mz800[] = {
    {0x0000, 0x0FFF, HANDLER_BANK1}, {0x1000, 0x1FFF, HANDLER_BANK2}, {0x2000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, HANDLER_BANK3}, {0xA000, 0xBFFF, HANDLER_BANK4}, {0xC000, 0xCFFF, HANDLER_BANK5},
    {0xD000, 0xD7FF, HANDLER_BANK6}, {0xD800, 0xDFFF, HANDLER_BANK7}, {0xE000, 0xFFFF, HANDLER_BANK8},
};

// Handlers get the offset from the start of their range, so port 0xE4 arrives as 4, the case that
// brings in the monitor and the video RAM.
constexpr WriteRange8 writeport_mz700[] = {{0xE0, 0xE6, mz700_bank_w}};

// Ports 0xE0 and 0xE1 switch banks when read, and each read of 0xEA steps the RAM disk's address,
// so reading these ports is not free of effects.
constexpr ReadRange8 readport_mz800[] = {
    {0xCE, 0xCE, mz800_crtc_r},
    {0xD0, 0xD7, mz800_mmio_r},
    {0xE0, 0xE9, mz800_bank_r},
    {0xEA, 0xEA, mz800_ramdisk_r},
};

// A program sets the RAM disk's address through 0xEB and then moves bytes through 0xEA, one
// address further each time. 0xE8 falls in the bank range as offset 8; offsets 7 and 9 do nothing.
constexpr WriteRange8 writeport_mz800[] = {
    {0xCC, 0xCD, mz800_ignored_w}, {0xCE, 0xCE, mz800_display_mode_w}, {0xCF, 0xCF, mz800_ignored_w},
    {0xD0, 0xD7, mz800_mmio_w},    {0xE0, 0xE9, mz800_bank_w},         {0xEA, 0xEA, mz800_ramdisk_w},
    {0xEB, 0xEB, mz800_ramaddr_w}, {0xF0, 0xF0, mz800_palette_w},
};

// This is the beeper that the 8253's counter 0 drives, as number 0.
constexpr BeepInterface beeper = {.mixing_levels = {50}};
constexpr WaveInterface tape_sound = {.mixing_levels = {50}};

// Everything that the models have in common; the callers differ in the CPU slot they pass, which
// carries the maps.
void construct(MachineDescription& machine, const CpuSlot& cpu) {
    machine_add_cpu(machine, cpu);
    // A frame lasts 20 ms, of which the blank below takes 2.5 ms. The program sees the blank as
    // bit 7 of the 8255's port C.
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_mz700;
    machine.machine_stop = machine_stop_mz700;
    // 40 x 25 characters of 8 x 8 pixels.
    machine.set_screen(320, 200);
    machine.gfx_decode_list = mz700_gfxdecodeinfo;
    machine.palette_size = 8;
    machine.color_table_len = 512;
    machine.palette_init = palette_init_mz700;
    machine.video_start = video_start_mz700;
    machine.video_update = video_update_mz700;
    machine_add_sound(machine, nullptr, beeper);
    machine_add_sound(machine, nullptr, tape_sound);
}

// No port read map is given: on this model the ports switch banks by writes alone, and the devices
// are read through the page at 0xE000.
void construct_mz700(MachineDescription& machine) {
    construct(machine, {.tag = "main",
                        .cpu_type = CPU_Z80,
                        .clock_hz = CLOCK,
                        .read_map = readmem_mz700,
                        .write_map = writemem_mz700,
                        .port_write_map = writeport_mz700});
}

// Adds the port read map, without which the bank switches made by reading, the RAM disk and the
// 8255 and 8253 at 0xD0 to 0xD7 could not be read.
void construct_mz800(MachineDescription& machine) {
    construct(machine, {.tag = "main",
                        .cpu_type = CPU_Z80,
                        .clock_hz = CLOCK,
                        .read_map = readmem_mz800,
                        .write_map = writemem_mz800,
                        .port_read_map = readport_mz800,
                        .port_write_map = writeport_mz800});
}

// A tape image is either a recording or the bytes of an "m12" file, which tape.cpp turns into
// pulses.
constexpr const CassetteFormat* mz700_cassette_formats[] = {&wavfile_format, &mz700_cas_format};

void device_config_mz700(DeviceConfigBlock& config) {
    config.add(cassette_device_specify({.formats = mz700_cassette_formats}));
}

// ---- The keyboard: ten rows of eight keys, 0 when held, chosen by the 8255's port A.

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_bit(0x80, IPT_VBLANK).resting(ACTIVE_LOW), // 0 during the vertical blank

    port_start(ACTIVE_LOW),
    port_key(0x01, "CR", KEYCODE_ENTER, '\n'),
    port_key(0x02, ":  *", KEYCODE_COLON, ':', '*'),
    port_key(0x04, ";  +", KEYCODE_QUOTE, ';', '+'),
    port_unused(0x08),
    port_key(0x10, "Alpha", KEYCODE_PGUP),
    port_key(0x20, "~  ^", KEYCODE_TILDE, '~', '^'),
    port_key(0x40, "Graph", KEYCODE_PGDN),
    port_key(0x80, "#  '", KEYCODE_BACKSLASH, '#', '\''),

    port_start(ACTIVE_LOW),
    port_unused(0x07),
    port_key(0x08, "] }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x10, "[ {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x20, "@  ", KEYCODE_ASTERISK, '@'),
    port_key(0x40, "z Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x80, "y Y", KEYCODE_Y, 'y', 'Y'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "x  X", KEYCODE_X, 'x', 'X'),
    port_key(0x02, "w  W", KEYCODE_W, 'w', 'W'),
    port_key(0x04, "v  V", KEYCODE_V, 'v', 'V'),
    port_key(0x08, "u  U", KEYCODE_U, 'u', 'U'),
    port_key(0x10, "t  T", KEYCODE_T, 't', 'T'),
    port_key(0x20, "s  S", KEYCODE_S, 's', 'S'),
    port_key(0x40, "r  R", KEYCODE_R, 'r', 'R'),
    port_key(0x80, "q  Q", KEYCODE_Q, 'q', 'Q'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "p  P", KEYCODE_P, 'p', 'P'),
    port_key(0x02, "o  O", KEYCODE_O, 'o', 'O'),
    port_key(0x04, "n  N", KEYCODE_N, 'n', 'N'),
    port_key(0x08, "m  M", KEYCODE_M, 'm', 'M'),
    port_key(0x10, "l  L", KEYCODE_L, 'l', 'L'),
    port_key(0x20, "k  K", KEYCODE_K, 'k', 'K'),
    port_key(0x40, "j  J", KEYCODE_J, 'j', 'J'),
    port_key(0x80, "i  I", KEYCODE_I, 'i', 'I'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "h  H", KEYCODE_H, 'h', 'H'),
    port_key(0x02, "g  G", KEYCODE_G, 'g', 'G'),
    port_key(0x04, "f  F", KEYCODE_F, 'f', 'F'),
    port_key(0x08, "e  E", KEYCODE_E, 'e', 'E'),
    port_key(0x10, "d  D", KEYCODE_D, 'd', 'D'),
    port_key(0x20, "c  C", KEYCODE_C, 'c', 'C'),
    port_key(0x40, "b  B", KEYCODE_B, 'b', 'B'),
    port_key(0x80, "a  A", KEYCODE_A, 'a', 'A'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "8  (", KEYCODE_8, '8', '('),
    port_key(0x02, "7  '", KEYCODE_7, '7', '\''),
    port_key(0x04, "6  &", KEYCODE_6, '6', '&'),
    port_key(0x08, "5  %", KEYCODE_5, '5', '%'),
    port_key(0x10, "4  $", KEYCODE_4, '4', '$'),
    port_key(0x20, "3  #", KEYCODE_3, '3', '#'),
    port_key(0x40, "2  \"", KEYCODE_2, '2', '"'),
    port_key(0x80, "1  !", KEYCODE_1, '1', '!'),

    port_start(ACTIVE_LOW),
    port_key(0x01, ".  <", KEYCODE_STOP, '.', '<'),
    port_key(0x02, ",  >", KEYCODE_COMMA, ',', '>'),
    port_key(0x04, "9  )", KEYCODE_9, '9', ')'),
    port_key(0x08, "0   ", KEYCODE_0, '0'),
    port_key(0x10, "Space", KEYCODE_SPACE, ' '),
    port_key(0x20, "-  =", KEYCODE_EQUALS, '-', '='),
    port_key(0x40, "Up-Arrow", KEYCODE_ESC),
    port_key(0x80, "\\  |", KEYCODE_BACKSLASH, '\\', '|'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "/   ", KEYCODE_SLASH, '/'),
    port_key(0x02, "?   ", KEYCODE_END, '?'),
    port_key(0x04, "Left", KEYCODE_LEFT),
    port_key(0x08, "Right", KEYCODE_RIGHT),
    port_key(0x10, "Down", KEYCODE_DOWN),
    port_key(0x20, "Up", KEYCODE_UP),
    port_key(0x40, "Del", KEYCODE_DEL),
    port_key(0x40, "Backspace", KEYCODE_BACKSPACE, 8),
    port_key(0x80, "Ins", KEYCODE_INSERT),

    port_start(ACTIVE_LOW),
    port_key(0x01, "LShift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x01, "RShift", KEYCODE_RSHIFT),
    port_unused(0x3E),
    port_key(0x40, "LCtrl", KEYCODE_LCONTROL),
    port_key(0x40, "RCtrl", KEYCODE_RCONTROL),
    port_key(0x80, "Break", KEYCODE_HOME),

    port_start(ACTIVE_LOW),
    port_unused(0x07),
    port_key(0x08, "F5", KEYCODE_F5),
    port_key(0x10, "F4", KEYCODE_F4),
    port_key(0x20, "F3", KEYCODE_F3),
    port_key(0x40, "F2", KEYCODE_F2),
    port_key(0x80, "F1", KEYCODE_F1),

    port_start(), // no keys

    port_start(),
    port_bit(0x02, P1_JOYSTICK_UP),
    port_bit(0x04, P1_JOYSTICK_DOWN),
    port_bit(0x08, P1_JOYSTICK_LEFT),
    port_bit(0x10, P1_JOYSTICK_RIGHT),
};
// clang-format on

constexpr RomModule roms_mz700[] = {
    rom_region(REGION_CPU1, 0x18000),
    rom_file("1z-013a.rom", 0x10000, 0x1000, crc(0x4C6C6B7B)),
    rom_region(REGION_GFX1, 0x1000),
    rom_file("mz700fon.int", 0x0000, 0x1000, crc(0x42B9E8FB)),
};

// Same monitor, another font. The CPU region must keep its 0x18000 bytes, although the ROM fills
// only 0x1000 of them: the RAM lies below the ROM and the video and colour RAM from 0x12000 on.
constexpr RomModule roms_mz700j[] = {
    rom_region(REGION_CPU1, 0x18000),
    rom_file("1z-013a.rom", 0x10000, 0x1000, crc(0x4C6C6B7B)),
    rom_region(REGION_GFX1, 0x1000),
    rom_file("mz700fon.jap", 0x0000, 0x1000, crc(0x425EEDF5)),
};

// The 8 KiB file fills both the monitor's place at 0x10000 and the character ROM's at 0x11000. The
// last region has no file; init_mz800 fills it with 0xFF. Its 64 KiB match the 16-bit RAM disk
// address, so no address falls outside.
constexpr RomModule roms_mz800[] = {
    rom_region(REGION_CPU1, 0x18000),  rom_file("mz800h.rom", 0x10000, 0x2000, bad_dump(0x0C281675)),
    rom_region(REGION_GFX1, 0x1000),   rom_file("mz700fon.int", 0x0000, 0x1000, crc(0x42B9E8FB)),
    rom_region(REGION_USER1, 0x10000), // the RAM disk
};

// The constructor, the init routine and the ROM list belong together: init_mz700 takes its video
// memory from the region that the list sizes, and sets the banks that the constructor's maps name.
const SystemDriver driver_mz700 = {
    .source_file = "systems/mz700",
    .name = "mz700",
    .description = "MZ-700",
    .year = "1982",
    .maker = "Sharp",
    .machine_constructor = construct_mz700,
    .input_port_list = controls,
    .init = init_mz700,
    .rom_list = roms_mz700,
    .device_config_constructor = device_config_mz700,
    .flags = GAME_COMPUTER,
};

// Fields not named here are taken from driver_mz700, including its constructor, keyboard and init
// routine. That driver has to stay above this one, as its values are read here.
const SystemDriver driver_mz700j = driver_mz700.with({
    .parent = &driver_mz700,
    .name = "mz700j",
    .description = "MZ-700 (Japan)",
    .rom_list = roms_mz700j,
});

// Built from the Japanese model, so its parent is still driver_mz700. The init routine and the ROM
// list must be replaced together, because init_mz800 fills the RAM disk region, which roms_mz800
// alone declares.
const SystemDriver driver_mz800 = driver_mz700j.with({
    .name = "mz800",
    .description = "MZ-800",
    .machine_constructor = construct_mz800,
    .init = init_mz800,
    .rom_list = roms_mz800,
});

// A new driver has to be added here as well, or the family does not offer it.
constexpr const SystemDriver* records[] = {&driver_mz700, &driver_mz700j, &driver_mz800};

} // namespace
} // namespace mz700

// A const object would be private to its source file without `extern`. `constinit` has it ready
// before any code runs, so start-up code elsewhere can use the list in any order.
extern constinit const Family mz700_family = {.runnable = mz700::records};
