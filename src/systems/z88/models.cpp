// The Cambridge Computers Z88: a Z80 at 3.2768 MHz and the blink chip, which does all else: 16 KB banks of ROM and
// RAM in four segments, the clock, interrupts, keyboard, speaker and the LCD's addresses. Marked as not working.
#include "chips/sound/speaker.h"
#include "cpu/z80/z80.h"
#include "input/port_definitions.h"
#include "systems/families.h"
#include "systems/z88/z88.h"

namespace z88 {
namespace {

// Describes the computer as constant tables that the constructor and the driver record tie
// together. CPU memory accesses go through ten numbered banks, which the blink code points at ROM
// or RAM as the program writes the segment registers; all port accesses go to blink_r and blink_w.
// The bank numbers, ROM offset and keyboard row order here must agree with those that code uses.
// At this clock its 5 ms tick lasts 16,384 CPU cycles.
constexpr int CLOCK = 3'276'800;

// Segment 0 takes two banks because COM's RAMS bit switches its lower 8 KB separately. Segments 1
// to 3 read through bank segment + 2, so segment 3 at 0xC000 is bank 5.
constexpr ReadRange8 reads[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1}, {0x2000, 0x3FFF, HANDLER_BANK2}, {0x4000, 0x7FFF, HANDLER_BANK3},
    {0x8000, 0xBFFF, HANDLER_BANK4}, {0xC000, 0xFFFF, HANDLER_BANK5},
};

// Each write bank is its read bank plus 5. They are separate so that a segment showing ROM can be
// read while writes to it are ignored.
constexpr WriteRange8 writes[] = {
    {0x0000, 0x1FFF, HANDLER_BANK6}, {0x2000, 0x3FFF, HANDLER_BANK7},  {0x4000, 0x7FFF, HANDLER_BANK8},
    {0x8000, 0xBFFF, HANDLER_BANK9}, {0xC000, 0xFFFF, HANDLER_BANK10},
};

// The range spans all 16 bits because the low byte picks the register and, for the keyboard at
// 0xB2, the high byte picks rows by its 0 bits: a read of 0xFEB2 returns row 0 alone.
constexpr ReadRange8 port_reads[] = {{0x0000, 0xFFFF, blink_r}};
// The high byte carries data for the screen registers: writing 0x12 to port 0x3470 stores 0x3412.
constexpr WriteRange8 port_writes[] = {{0x0000, 0xFFFF, blink_w}};

constexpr SpeakerInterface speaker = {.mixing_levels = {50}};

void construct_z88(MachineDescription& machine) {
    // CPU_16BIT_PORT matters here: the port handlers need the high byte for keyboard rows and
    // screen addresses.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .flags = CPU_16BIT_PORT,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                             });
    // The clock does not depend on this rate, as the blink counts on its own 5 ms timer, four
    // ticks to a frame.
    machine.frame_rate = 50;
    // Maps all four segments with their registers at 0, so after a reset the Z80 finds ROM bank 0
    // at address 0.
    machine.machine_init = machine_init_z88;
    // The LCD is 64 lines of the 480 that the screen has; only they are shown, since the rest is never drawn and
    // putting it on the host's screen every frame would cost more than all the emulation.
    machine.set_screen(856, 480, Rect::sized(0, 0, 856, 64));
    // Black, white and grey, in the order of the pen numbers 0 to 2 that the LCD code uses.
    machine.palette_size = 3;
    machine.color_table_len = 3;
    machine.palette_init = palette_init_z88;
    // Empties the saved cells, so the first update differs from them and is drawn.
    machine.video_start = video_start_z88;
    // Draws 107 columns of 8 dots, which is the 856 of the screen's width.
    machine.video_update = video_update_z88;
    machine_add_sound(machine, nullptr, speaker);
}

// Eight rows of the blink's keyboard, bit 7 first as the matrix is drawn.
// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_key(0x80, "DEL", KEYCODE_BACKSPACE, 8),
    port_key(0x40, "ENTER", KEYCODE_ENTER, '\n'),
    port_key(0x20, "6", KEYCODE_6, '6', '^'),
    port_key(0x10, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x08, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x04, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x02, "7", KEYCODE_7, '7', '&'),
    port_key(0x01, "8", KEYCODE_8, '8', '*'),

    port_start(ACTIVE_LOW),
    port_key(0x80, "\\", KEYCODE_BACKSLASH, '\\', '|'),
    port_key(0x40, "UP", KEYCODE_UP),
    port_key(0x20, "5", KEYCODE_5, '5', '%'),
    port_key(0x10, "T", KEYCODE_T, 't', 'T'),
    port_key(0x08, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x04, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x02, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x01, "I", KEYCODE_I, 'i', 'I'),

    port_start(ACTIVE_LOW),
    port_key(0x80, "=", KEYCODE_EQUALS, '=', '+'),
    port_key(0x40, "DOWN", KEYCODE_DOWN),
    port_key(0x20, "4", KEYCODE_4, '4', '$'),
    port_key(0x10, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x08, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x04, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x02, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x01, "O", KEYCODE_O, 'o', 'O'),

    port_start(ACTIVE_LOW),
    port_key(0x80, "-", KEYCODE_MINUS, '-', '_'),
    port_key(0x40, "RIGHT", KEYCODE_RIGHT),
    port_key(0x20, "3", KEYCODE_3, '3', '#'),
    port_key(0x10, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x04, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x02, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x01, "9", KEYCODE_9, '9', '('),

    port_start(ACTIVE_LOW),
    port_key(0x80, "]", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x40, "LEFT", KEYCODE_LEFT),
    port_key(0x20, "2", KEYCODE_2, '2', '@'),
    port_key(0x10, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x08, "S", KEYCODE_S, 's', 'S'),
    port_key(0x04, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x02, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x01, "P", KEYCODE_P, 'p', 'P'),

    port_start(ACTIVE_LOW),
    port_key(0x80, "[", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x40, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x20, "1", KEYCODE_1, '1', '!'),
    port_key(0x10, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x08, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x04, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x02, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x01, "0", KEYCODE_0, '0', ')'),

    port_start(ACTIVE_LOW),
    port_key(0x80, "HELP", KEYCODE_1_PAD),
    port_key(0x40, "LEFT SHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x20, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x10, "DIA", KEYCODE_2_PAD),
    port_key(0x08, "MENU", KEYCODE_3_PAD),
    port_key(0x04, ",", KEYCODE_COMMA, ',', '<'),
    port_key(0x02, ";", KEYCODE_COLON, ';', ':'),
    port_key(0x01, "'", KEYCODE_4_PAD, '\'', '"'),

    port_start(ACTIVE_LOW),
    port_key(0x80, "RIGHT SHIFT", KEYCODE_RSHIFT),
    port_key(0x40, "SQR", KEYCODE_5_PAD),
    port_key(0x20, "ESC", KEYCODE_ESC, 27),
    port_key(0x10, "INDEX", KEYCODE_6_PAD),
    port_key(0x08, "CAPS", KEYCODE_CAPSLOCK),
    port_key(0x04, ".", KEYCODE_STOP, '.', '>'),
    port_key(0x02, "/", KEYCODE_SLASH, '/', '?'),
    port_key(0x01, "\xC2\xA3", KEYCODE_TILDE, U'\u00A3', '~'),
};
// clang-format on

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x30000),
    rom_file("z88v400.rom", 0x10000, 0x20000, crc(0x1356D440)),
};

// The position of a port in the list is its row number, and the memory dump expects ENTER at bit
// 0x40 of row 0. The ROM loads at 0x10000 in its region, where the blink code looks for bank 0.
// The name is also passed to the dump's file saving.
const SystemDriver driver_z88 = {
    .source_file = "systems/z88",
    .name = "z88",
    .description = "Z88",
    .year = "1988",
    .maker = "Cambridge Computers",
    .machine_constructor = construct_z88,
    .input_port_list = controls,
    .rom_list = roms,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

constexpr const SystemDriver* records[] = {&driver_z88};

} // namespace
} // namespace z88

// A const object at namespace scope is otherwise local to its file, hence extern; constinit makes
// it ready before any dynamic initialisation runs.
extern constinit const Family z88_family = {.runnable = z88::records};
