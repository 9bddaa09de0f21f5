// The Acorn Atom: a 6502, an MC6847 showing 6 KB of video RAM, an 8255 for the keyboard, the screen mode, the tape
// and the speaker, a 6522 for the printer and an 8271 for two disc drives; and the Atom with the Eprom Box, which adds
// a window of 4 KB at 0xA000 onto one of nine EPROMs.
#include "base/tables.h"
#include "chips/io/ppi8255.h"
#include "chips/sound/speaker.h"
#include "chips/video/m6847.h"
#include "core/regions.h"
#include "input/port_definitions.h"
#include "media/basicdsk_device.h"
#include "media/cassette.h"
#include "media/printer.h"
#include "media/snapquick.h"
#include "systems/atom/atom.h"
#include "systems/families.h"

namespace atom {
namespace {

// ---- The keyboard: ten rows of six keys, Ctrl and Shift beside them and Rept on its own.

constexpr HostCodes DEAD = CODE_NONE;

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_bit(0x80, IPT_VBLANK).resting(0x80),

    port_start(ACTIVE_LOW), // row 0
    port_key(0x01, "deadkey", DEAD),
    port_key(0x02, "3", KEYCODE_3, '3', '#'),
    port_key(0x04, "-", KEYCODE_MINUS, '-', '='),
    port_key(0x08, "G", KEYCODE_G, 'G'),
    port_key(0x10, "Q", KEYCODE_Q, 'Q'),
    port_key(0x20, "escape", KEYCODE_ESC, 0x1B),

    port_start(ACTIVE_LOW), // row 1
    port_key(0x01, "deadkey", DEAD),
    port_key(0x02, "2", KEYCODE_2, '2', '"'),
    port_key(0x04, ",", KEYCODE_COMMA, ',', '<'),
    port_key(0x08, "F", KEYCODE_F, 'F'),
    port_key(0x10, "P", KEYCODE_P, 'P'),
    port_key(0x20, "Z", KEYCODE_Z, 'Z'),

    port_start(ACTIVE_LOW), // row 2
    port_key(0x01, "up", KEYCODE_UP),
    port_key(0x02, "1", KEYCODE_1, '1', '!'),
    port_key(0x04, ";", KEYCODE_COLON, ';', '+'),
    port_key(0x08, "E", KEYCODE_E, 'E'),
    port_key(0x10, "O", KEYCODE_O, 'O'),
    port_key(0x20, "Y", KEYCODE_Y, 'Y'),

    port_start(ACTIVE_LOW), // row 3
    port_key(0x01, "right", KEYCODE_RIGHT),
    port_key(0x02, "0", KEYCODE_0, '0'),
    port_key(0x04, ":", KEYCODE_EQUALS, ':', '*'),
    port_key(0x08, "D", KEYCODE_D, 'D'),
    port_key(0x10, "N", KEYCODE_N, 'N'),
    port_key(0x20, "X", KEYCODE_X, 'X'),

    port_start(ACTIVE_LOW), // row 4
    port_key(0x01, "caps lock", KEYCODE_CAPSLOCK),
    port_key(0x02, "backspace", KEYCODE_BACKSPACE, 8),
    port_key(0x04, "9", KEYCODE_9, '9', ')'),
    port_key(0x08, "C", KEYCODE_C, 'C'),
    port_key(0x10, "M", KEYCODE_M, 'M'),
    port_key(0x20, "W", KEYCODE_W, 'W'),

    port_start(ACTIVE_LOW), // row 5
    port_key(0x01, "uparrow", KEYCODE_TILDE, '^'),
    port_key(0x02, "copy", KEYCODE_TAB),
    port_key(0x04, "8", KEYCODE_8, '8', '('),
    port_key(0x08, "B", KEYCODE_B, 'B'),
    port_key(0x10, "L", KEYCODE_L, 'L'),
    port_key(0x20, "V", KEYCODE_V, 'V'),

    port_start(ACTIVE_LOW), // row 6
    port_key(0x01, "]", KEYCODE_CLOSEBRACE, ']'),
    port_key(0x02, "enter", KEYCODE_ENTER, '\r'),
    port_key(0x04, "7", KEYCODE_7, '7', '\''),
    port_key(0x08, "A", KEYCODE_A, 'A'),
    port_key(0x10, "K", KEYCODE_K, 'K'),
    port_key(0x20, "U", KEYCODE_U, 'U'),

    port_start(ACTIVE_LOW), // row 7
    port_key(0x01, "\\", KEYCODE_BACKSLASH, '\\'),
    port_key(0x02, "deadkey", DEAD),
    port_key(0x04, "6", KEYCODE_6, '6', '&'),
    port_key(0x08, "@", KEYCODE_QUOTE, '@'),
    port_key(0x10, "J", KEYCODE_J, 'J'),
    port_key(0x20, "T", KEYCODE_T, 'T'),

    port_start(ACTIVE_LOW), // row 8
    port_key(0x01, "[", KEYCODE_OPENBRACE, '['),
    port_key(0x02, "deadkey", DEAD),
    port_key(0x04, "5", KEYCODE_5, '5', '%'),
    port_key(0x08, "/", KEYCODE_SLASH, '/', '?'),
    port_key(0x10, "I", KEYCODE_I, 'I'),
    port_key(0x20, "S", KEYCODE_S, 'S'),

    port_start(ACTIVE_LOW), // row 9
    port_key(0x01, "space", KEYCODE_SPACE, ' '),
    port_key(0x02, "deadkey", DEAD),
    port_key(0x04, "4", KEYCODE_4, '4', '$'),
    port_key(0x08, ".", KEYCODE_STOP, '.', '>'),
    port_key(0x10, "H", KEYCODE_H, 'H'),
    port_key(0x20, "R", KEYCODE_R, 'R'),

    port_start(ACTIVE_LOW),
    port_key(0x40, "LControl", KEYCODE_LCONTROL),
    port_key(0x40, "RControl", KEYCODE_RCONTROL),
    port_key(0x80, "LShift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x80, "RShift", KEYCODE_RSHIFT, TYPED_SHIFT_1),

    port_start(ACTIVE_LOW),
    port_key(0x40, "LAlt", KEYCODE_LALT),
    port_key(0x40, "RAlt", KEYCODE_RALT),
};

// ---- Memory.

constexpr ReadRange8 read_map[] = {
    {0x0000, 0x09FF, HANDLER_RAM},
    {0x0A00, 0x0A04, atom_disc_r},
    {0x0A05, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x97FF, HANDLER_RAM},
    {0x9800, 0x9FFF, HANDLER_RAM},
    {0xB000, 0xB003, ppi8255_0_r},
    {0xB800, 0xBBFF, atom_via_r},
    {0xC000, 0xFFFF, HANDLER_ROM},
};

// Writes are split just as reads are: the 8271 takes the five addresses 0x0A00 to 0x0A04 out of
// the middle of RAM, and 0x0A05 is RAM again. The 6522's 1 KB repeats its sixteen registers, as
// atom_via_w keeps only offset & 15, so 0xB812 reaches register 2. quickload_load_atom stores
// through this map too, so a program whose bytes run over these addresses drives the chips.
constexpr WriteRange8 write_map[] = {
    {0x0000, 0x09FF, HANDLER_RAM},
    {0x0A00, 0x0A04, atom_disc_w},
    {0x0A05, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x97FF, HANDLER_RAM},
    {0x9800, 0x9FFF, HANDLER_RAM},
    {0xB000, 0xB003, ppi8255_0_w},
    {0xB800, 0xBBFF, atom_via_w},
    {0xC000, 0xFFFF, HANDLER_ROM},
};

// Both rows fall in gaps of read_map, which ends the 6522 at 0xBBFF and starts the ROM at 0xC000.
// Bank 1 is set by select_eprom to 0x10000 + selection * 0x1000 in the CPU's region, so it must
// have been called before the guest reads 0xA000; machine_init_atomeb does that at reset. 0xBFFF
// gives back the number as written, so selection 12 reads as 12 although the ninth EPROM is shown.
constexpr ReadRange8 eprom_box_reads[] = {
    {0xA000, 0xAFFF, HANDLER_BANK1},
    {0xBFFF, 0xBFFF, atom_eprom_box_r},
};

// Only the select register is writable, and the window at 0xA000 has no row here. The handler
// keeps the low four bits: writing 0x13 selects EPROM 3, at 0x13000 in the region.
constexpr WriteRange8 eprom_box_writes[] = {
    {0xBFFF, 0xBFFF, atom_eprom_box_w},
};
// clang-format on

/// The Eprom Box's rows come first, so that they win where they overlap.
constexpr auto eprom_box_read_map = join(eprom_box_reads, read_map);
constexpr auto eprom_box_write_map = join(eprom_box_writes, write_map);

// ---- Hardware.

constexpr SpeakerInterface speaker = {.mixing_levels = {100}};

// Describes the plain Atom. construct_atomeb builds on the result, so whatever is changed here
// changes both machines unless it is replaced there.
void construct_atom(MachineDescription& machine) {
    // The tag is the key by which construct_atomeb finds this CPU again, so the two strings must
    // stay equal. The clock is the same 1 MHz that machine_init_atom gives the 6522, which keeps
    // the timers in step with the program.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M65C02,
                                 .clock_hz = 1'000'000,
                                 .read_map = read_map,
                                 .write_map = write_map,
                                 .vblank_routine = m6847_vh_interrupt,
                                 .vblanks_per_frame = M6847_INTERRUPTS_PER_FRAME,
                             });
    // At 1 MHz a frame of 1/50 s is 20,000 CPU cycles, of which the blank below takes 128. The
    // rate goes with the PAL type that video_start_atom asks for.
    machine.frame_rate = 50;
    machine.vblank_duration_us = 128;
    // Renews the 8255's latches and the tone at a reset, but not the whole board: the printer's
    // data, its strobe and the disc's interrupt level are cleared in video_start_atom.
    machine.machine_init = machine_init_atom;
    mdrv_m6847(machine, video_start_atom);
    machine.set_screen(320, 263, Rect{0, 319, 11, 250});
    machine_add_sound(machine, nullptr, speaker);
}

// The plain Atom must be built first, since machine_find_cpu looks for the CPU that construct_atom
// adds. Then just the two memory maps and the reset routine are replaced; the new routine calls
// the plain one and selects the first EPROM.
void construct_atomeb(MachineDescription& machine) {
    construct_atom(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = eprom_box_read_map;
    cpu.write_map = eprom_box_write_map;
    machine.machine_init = machine_init_atomeb;
}

void atom_device_config(DeviceConfigBlock& config) {
    config.add(cassette_device_specify());
    // Two drives share one loader. A full image is 80 * 10 * 256 = 204,800 bytes, and a shorter
    // one fills the first tracks.
    config.add(basicdsk_floppy_specify(2, "ssd", device_load_atom_floppy, IMAGE_RW_OR_READ_OR_CREATE));
    config.add(printer_specify());
    // The reach limits how much of a file is read to 22 + 65,535 = 65,557 bytes, enough for the
    // longest program a header can announce. A lower figure would cut long programs short, and
    // quickload_load_atom would then refuse them.
    config.add(snapquick_specify(DEVICE_QUICKLOAD, "atm", quickload_load_atom)).reach = ATOM_LONGEST_PROGRAM;
}

// ---- Firmware.

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("akernel.rom", 0xF000, 0x1000, crc(0xC604DB3D)),
    rom_file("dosrom.rom", 0xE000, 0x1000, crc(0xC431A9B7)),
    rom_file("afloat.rom", 0xD000, 0x1000, crc(0x81D86AF7)),
    rom_file("abasic.rom", 0xC000, 0x1000, crc(0x43798B9B)),
};

// The region is the CPU's 64 KB followed by nine EPROMs of 4 KB: 0x10000 + 9 * 0x1000 = 0x19000.
// An EPROM's place is its selection number, so axr1.rom is 0 and atomicw.rom is 8. Adding one
// means enlarging the region and raising EPROM_COUNT in machine.cpp as well.
constexpr RomModule eprom_box_roms[] = {
    rom_region(REGION_CPU1, 0x19000),
    rom_file("akernel.rom", 0xF000, 0x1000, crc(0xC604DB3D)),
    rom_file("dosrom.rom", 0xE000, 0x1000, crc(0xC431A9B7)),
    rom_file("afloat.rom", 0xD000, 0x1000, crc(0x81D86AF7)),
    rom_file("abasic.rom", 0xC000, 0x1000, crc(0x43798B9B)),
    rom_file("axr1.rom", 0x10000, 0x1000, crc(0x868FDA8B)),
    rom_file("pcharme.rom", 0x11000, 0x1000, crc(0x9E8BD79F)),
    rom_file("gags.rom", 0x12000, 0x1000, crc(0x35E1D713)),
    rom_file("werom.rom", 0x13000, 0x1000, crc(0xDFCB3BF8)),
    rom_file("unknown.rom", 0x14000, 0x1000, crc(0x013B8F93)),
    rom_file("combox.rom", 0x15000, 0x1000, crc(0x9C8210AB)),
    rom_file("salfaa.rom", 0x16000, 0x1000, crc(0xEF857B25)),
    rom_file("mousebox.rom", 0x17000, 0x1000, crc(0x0DFF30E4)),
    rom_file("atomicw.rom", 0x18000, 0x1000, crc(0xA3FD737D)),
};

const SystemDriver driver_atom = {
    .source_file = "systems/atom",
    .name = "atom",
    .description = "Atom",
    .year = "1979",
    .maker = "Acorn",
    .machine_constructor = construct_atom,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = atom_device_config,
    .flags = GAME_COMPUTER,
};

// Starts from the Atom's record and replaces the fields named here, so the keyboard and the
// devices are those of the plain machine.
const SystemDriver driver_atomeb = driver_atom.with({
    .parent = &driver_atom,
    .name = "atomeb",
    .description = "Atom with Eprom Box",
    .machine_constructor = construct_atomeb,
    .rom_list = eprom_box_roms,
});

constexpr const SystemDriver* records[] = {&driver_atom, &driver_atomeb};

} // namespace
} // namespace atom

// A const object at namespace scope is local to its source file unless declared extern. constinit
// makes the compiler reject an initialiser that would have to run at start, so the record is ready
// before any dynamic initialisation.
extern constinit const Family atom_family = {.runnable = atom::records};
