// The Corvus Concept: a 68000 workstation with a 720 x 560 bitmap screen, 512 KiB of RAM, a boot ROM and a debugger
// ROM, a keyboard behind a FIFO, a 6522, an MM58274C, two serial ports and four expansion slots, of which slot 1 holds
// the floppy card for four 8-inch drives.
#include "input/port_definitions.h"
#include "media/basicdsk_device.h"
#include "systems/concept/concept.h"
#include "systems/families.h"

namespace corvus {
namespace {

// Describes one machine as constant tables and two small constructors, which the emulator's core
// reads to build and run it. The memory maps send the 68000's accesses to RAM, ROM, two banks or
// the I/O functions, while construct_concept names the clock, the screen and the callbacks for
// start, reset, drawing and vertical blank. The key table feeds the keyboard scan that runs at the
// vertical blank, so the order of its ports and the mask of each key settle the code that the
// guest receives. The driver record gathers these pieces, and the family at the end makes the
// record visible outside.
constexpr int CLOCK = 8'182'000;

// clang-format off
constexpr ReadRange16 concept_readmem[] = {
    {0x00000, 0x00007, HANDLER_BANK1},
    {0x00008, 0x00FFF, HANDLER_RAM},
    {0x10000, 0x11FFF, HANDLER_ROM},
    {0x20000, 0x21FFF, HANDLER_ROM},
    {0x30000, 0x3FFFF, concept_io_r},
    {0x80000, 0xFFFFF, HANDLER_BANK2},
};

// Differs from the read map in the I/O function and in the first eight bytes. Reads there go
// through bank 1, which machine_init_concept points at region offset 0x10000, so the 68000 fetches
// its reset stack pointer and program counter from the boot ROM; writes there get the ROM handler
// to match. The I/O functions decode the low 11 bits of a word offset, so their page repeats every
// 0x1000 bytes: byte offset 0xF60 is word 0x7B0, group 7, device 3, the VIA.
constexpr WriteRange16 concept_writemem[] = {
    {0x00000, 0x00007, HANDLER_ROM},
    {0x00008, 0x00FFF, HANDLER_RAM},
    {0x10000, 0x11FFF, HANDLER_ROM},
    {0x20000, 0x21FFF, HANDLER_ROM},
    {0x30000, 0x3FFFF, concept_io_w},
    {0x80000, 0xFFFFF, HANDLER_BANK2},
};
// clang-format on

void construct_concept(MachineDescription& machine) {
    // The vertical blank routine does not itself interrupt the 68000: it scans the keys, and a
    // change that enters the FIFO raises source 6. A key pressed and released between two scans
    // goes unnoticed.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M68000,
                                 .clock_hz = CLOCK,
                                 .read_map = concept_readmem,
                                 .write_map = concept_writemem,
                                 .vblank_routine = concept_interrupt,
                                 .vblanks_per_frame = 1,
                             });
    // At 60 frames a second the 8,182,000 Hz clock gives about 136,367 cycles a frame, and the
    // keyboard is scanned 60 times a second.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // Installs the floppy card's handlers in slot 1. concept_power_on, called from
    // video_start_concept, clears the slots, so the video start has to come before the first reset
    // or the card would be lost.
    machine.machine_init = machine_init_concept;
    // The drawing code writes 45 words of 16 dots to each of 560 rows without clipping, so a
    // smaller bitmap would be overrun.
    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    // Colour 0 is white and colour 1 black, so a set bit in the frame buffer is a black dot.
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_concept;
    // Copies the two pens into a lookup table for each byte value, so the pens must be settled
    // before this runs; a later change of them would not reach the screen.
    machine.video_start = video_start_concept;
    machine.video_update = video_update_concept;
}

// Four drives match the card's control register, whose bits 1 and 4 form a drive number from 0 to
// 3: a value of 0x12 gives 1 + 2 = 3. The load function takes an image of 77 x 26 x 128 = 256,256
// bytes or an empty one.
void device_config_concept(DeviceConfigBlock& config) {
    config.add(basicdsk_floppy_specify(4, "dsk", device_load_corvus_floppy));
}

// ---- The keyboard: six ports of 16 keys, 1 while held; ports 2n and 2n + 1 make the 32 keys of group n.

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_key(0x0001, "(right)", KEYCODE_RIGHT),
    port_key(0x0002, "3", KEYCODE_3_PAD),
    port_key(0x0004, "9", KEYCODE_9_PAD),
    port_key(0x0008, "HOME", KEYCODE_HOME),
    port_key(0x0010, "6", KEYCODE_6_PAD),
    port_key(0x0020, ",", KEYCODE_PLUS_PAD),
    port_key(0x0040, "-", KEYCODE_MINUS_PAD),
    port_key(0x0080, "ENTER", KEYCODE_ENTER_PAD),
    port_key(0x0100, "(left)", KEYCODE_LEFT),
    port_key(0x0200, "1", KEYCODE_1_PAD),
    port_key(0x0400, "7", KEYCODE_7_PAD),
    port_key(0x0800, "(down)", KEYCODE_DOWN),
    port_key(0x1000, "4", KEYCODE_4_PAD),
    port_key(0x2000, "8", KEYCODE_8_PAD),
    port_key(0x4000, "5", KEYCODE_5_PAD),
    port_key(0x8000, "2", KEYCODE_2_PAD),

    port_start(),
    port_key(0x0001, "= +", KEYCODE_EQUALS, '=', '+'),
    port_unused(0x0002),
    port_key(0x0004, "[ {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x0008, "BACKSPACE", KEYCODE_BACKSPACE, '\b'),
    port_key(0x0010, "ENTER", KEYCODE_ENTER, '\r'),
    port_key(0x0020, "] }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x0040, "\\ |", KEYCODE_BACKSLASH, '\\', '|'),
    port_unused(0x0080),
    port_key(0x0100, "0 )", KEYCODE_0, '0', ')'),
    port_key(0x0200, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x0400, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x0800, "- _", KEYCODE_MINUS, '-', '_'),
    port_key(0x1000, "; :", KEYCODE_COLON, ';', ':'),
    port_key(0x2000, "` ~", KEYCODE_TILDE, '`', '~'),
    port_key(0x4000, "' \"", KEYCODE_QUOTE, '\'', '"'),
    port_key(0x8000, "SHIFT (r)", KEYCODE_RSHIFT),

    port_start(),
    port_key(0x0001, "F1", KEYCODE_F1),
    port_key(0x0002, "F2", KEYCODE_F2),
    port_key(0x0004, "F3", KEYCODE_F3),
    port_key(0x0008, "F4", KEYCODE_F4),
    port_key(0x0010, "F5", KEYCODE_F5),
    port_unused(0x00E0),
    port_key(0x0100, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x0200, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x0400, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x0800, "T", KEYCODE_T, 't', 'T'),
    port_key(0x1000, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x2000, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x4000, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x8000, "B", KEYCODE_B, 'b', 'B'),

    port_start(),
    port_key(0x0001, "2 @", KEYCODE_2, '2', '@'),
    port_key(0x0002, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x0004, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x0008, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x0010, "S", KEYCODE_S, 's', 'S'),
    port_key(0x0020, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x0040, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x0080, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x0100, "ESC", KEYCODE_ESC, U'\x1B'),
    port_key(0x0200, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x0400, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x0800, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x1000, "CAPS LOCK", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
    port_key(0x2000, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x4000, "SHIFT (l)", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x8000, "Z", KEYCODE_Z, 'z', 'Z'),

    port_start(),
    port_key(0x0001, "6 ^", KEYCODE_6, '6', '^'),
    port_key(0x0002, "7 &", KEYCODE_7, '7', '&'),
    port_key(0x0004, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x0008, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x0010, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x0020, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x0040, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x0080, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x0100, "CONTROL", KEYCODE_LCONTROL),
    port_key(0x0200, "FAST", KEYCODE_RCONTROL),
    port_key(0x0400, "COMMAND", KEYCODE_LALT),
    port_key(0x0800, "(space)", KEYCODE_SPACE, ' '),
    port_key(0x1000, "ALT", KEYCODE_RALT),
    port_key(0x2000, "0", KEYCODE_0_PAD),
    port_key(0x4000, "00", KEYCODE_SLASH_PAD),
    port_key(0x8000, ".", KEYCODE_DEL_PAD),

    port_start(),
    port_key(0x0001, "8 *", KEYCODE_8, '8', '*'),
    port_key(0x0002, "9 (", KEYCODE_9, '9', '('),
    port_key(0x0004, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x0008, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x0010, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x0020, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x0040, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x0080, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x0100, "F6", KEYCODE_F6),
    port_key(0x0200, "F7", KEYCODE_F7),
    port_key(0x0400, "F8", KEYCODE_F8),
    port_key(0x0800, "F9", KEYCODE_F9),
    port_key(0x1000, "F10", KEYCODE_F10),
    port_key(0x2000, "(up)", KEYCODE_UP),
    port_key(0x4000, "???", KEYCODE_INSERT),
    port_key(0x8000, "BREAK", KEYCODE_PAUSE),
};
// clang-format on

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x100000),
    rom_file("bootl08h", 0x10000, 0x1000, crc(0xEE479F51), ROM_16_BYTE),
    rom_file("bootl08l", 0x10001, 0x1000, crc(0xACAEFD07), ROM_16_BYTE),
    rom_file("macsbugh", 0x20000, 0x1000, crc(0xAA357112), ROM_16_BYTE),
    rom_file("macsbugl", 0x20001, 0x1000, crc(0xB4B59DE9), ROM_16_BYTE),
};

// The position of a port in the key list is its number to the scan, so moving one changes key
// codes. ESC is mask 0x0100 in port 3, the upper half of group 1: bit 24, code 32 + 24 = 56, sent
// as 0xB8 when pressed and 0x38 when released. In the ROM list each pair interleaves, even bytes
// from one file and odd from the other, to fill 0x2000 bytes at the address where the CPU sees
// them.
const SystemDriver driver_concept = {
    .source_file = "systems/concept",
    .name = "concept",
    .description = "Concept",
    .year = "1982",
    .maker = "Corvus Systems",
    .machine_constructor = construct_concept,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = device_config_concept,
    .flags = GAME_COMPUTER,
};

// Holds the driver's address, which is a constant even though the record itself is not constexpr.
constexpr const SystemDriver* records[] = {&driver_concept};

} // namespace
} // namespace corvus

// A const object has internal linkage by default, so extern is needed for other files to link to
// it; constinit makes the compiler reject an initialiser that would have to run at start-up.
extern constinit const Family concept_family = {.runnable = corvus::records};
