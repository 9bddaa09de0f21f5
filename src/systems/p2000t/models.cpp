// The Philips P2000T and P2000M: a Z80 at 2.5 MHz with the monitor in ROM and BASIC loaded into RAM, a keyboard of
// ten rows, a speaker, and a teletext screen of 40 x 24 on the T or a screen of 80 x 24 with attributes on the M.
#include "chips/sound/speaker.h"
#include "chips/video/saa5050.h"
#include "core/interrupts.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "systems/families.h"
#include "systems/p2000t/p2000t.h"
#include "video/generic.h"

#include <array>

namespace p2000t {
namespace {

// Describes two computers that share one Z80 set-up, one port map, one keyboard and one ROM list.
// The family record at the end leads to the two drivers, and a driver's constructor fills in the
// machine description through add_cpu before it adds its own video. While the machine runs, port
// writes land in `ports` or go to the speaker, and the latch kept there decides how the next
// keyboard read is answered. The models differ in how much of the address space is video memory
// and in the code that draws it.
constexpr int CLOCK = 2'500'000;
// Must equal the number of port_start groups in `controls`, because a row number is used directly
// as an input port number.
constexpr int KEY_ROWS = 10;
constexpr u8 SCAN_ALL = 0x40; ///< of the output latch: a key anywhere shows on every row

// What the CPU last wrote to the latching ports. The output latch is the one that changes
// behaviour here, through its scan-all bit.
struct Ports {
    u8 output_latch = 0;
    u8 port_303f = 0, port_707f = 0; ///< kept, though nothing reads them
};

Ports ports;

/// A row of keys, or with the scan-all bit every row at once; a held key reads 0.
u8 p2000t_port_000f_r(Offset offset) {
    // Scan-all is tested before the offset, so in that mode a read of 0x00 to 0x0F gives the same
    // answer whichever port is used.
    if (ports.output_latch & SCAN_ALL) {
        u8 keys = 0xFF;
        // Held keys are 0 bits, so AND merges the rows. Q alone, bit 3 of row 0, makes its row
        // 0xF7 and the result 0xF7; S, bit 3 of row 1, gives the same byte. The result shows that
        // a key is down but not in which row.
        for (int row = 0; row < KEY_ROWS; ++row) keys &= u8(readinputport(row));
        return keys;
    }
    // Offsets 10 to 15 are inside the mapped range but have no row, so they read as if no key were
    // held.
    return offset < KEY_ROWS ? u8(readinputport(int(offset))) : 0xFF;
}

// A constant with the bits high, which does not depend on anything written earlier.
u8 p2000t_port_202f_r(Offset) { return 0xFF; }
// The whole byte is kept, though SCAN_ALL is the one bit of it that is tested. The write takes
// effect at the next keyboard read.
void p2000t_port_101f_w(Offset, u8 data) { ports.output_latch = data; }
void p2000t_port_303f_w(Offset, u8 data) { ports.port_303f = data; }
// Bit 0 alone is the speaker's level, so a program makes a tone by toggling it; the other seven
// bits are ignored.
void p2000t_port_505f_w(Offset, u8 data) { speaker_level_w(0, data & 1); }
void p2000t_port_707f_w(Offset, u8 data) { ports.port_707f = data; }
// This and the two handlers below accept a write and drop it, which keeps their ports mapped
// without any effect.
void p2000t_port_888b_w(Offset, u8) {}
void p2000t_port_8c90_w(Offset, u8) {}
void p2000t_port_9494_w(Offset, u8) {}

/// The machine's own code left the latch and the two stored bytes as they were over a reset; here a reset starts them
/// at 0 as a power-on does, so that a keyboard left in scan-all mode does not outlive it.
void machine_init_p2000t() { ports = {}; }

// ---- Maps.

constexpr ReadRange8 p2000t_reads[] = {
    {0x0000, 0x0FFF, HANDLER_ROM}, {0x1000, 0x4FFF, HANDLER_RAM}, {0x5000, 0x57FF, videoram_r},
    {0x5800, 0x9FFF, HANDLER_RAM}, {0xA000, 0xFFFF, HANDLER_NOP},
};

// Video memory is 2 KiB here. Its entry also names `videoram`, the span that the drawing code
// reads. The RAM from 0x1000 to 0x4FFF is where the ROM list loads BASIC, so a program can
// overwrite it until the ROMs are loaded again.
constexpr WriteRange8 p2000t_writes[] = {
    {0x0000, 0x0FFF, HANDLER_ROM}, {0x1000, 0x4FFF, HANDLER_RAM}, {0x5000, 0x57FF, videoram_w, &videoram},
    {0x5800, 0x9FFF, HANDLER_RAM}, {0xA000, 0xFFFF, HANDLER_NOP},
};

// Differs from the T's map in that video memory runs on to 0x5FFF and plain RAM starts at 0x6000.
constexpr ReadRange8 p2000m_reads[] = {
    {0x0000, 0x0FFF, HANDLER_ROM}, {0x1000, 0x4FFF, HANDLER_RAM}, {0x5000, 0x5FFF, videoram_r},
    {0x6000, 0x9FFF, HANDLER_RAM}, {0xA000, 0xFFFF, HANDLER_NOP},
};

// The 4 KiB hold character codes in the first half and attributes in the second. A screen needs 80
// * 24 = 1920 bytes of each, which fits in 2048, so the attribute of the cell at 0x5000 is at
// 0x5800. The read map must keep the same bounds.
constexpr WriteRange8 p2000m_writes[] = {
    {0x0000, 0x0FFF, HANDLER_ROM}, {0x1000, 0x4FFF, HANDLER_RAM}, {0x5000, 0x5FFF, videoram_w, &videoram},
    {0x6000, 0x9FFF, HANDLER_RAM}, {0xA000, 0xFFFF, HANDLER_NOP},
};

// The first range must start at 0x00, since the handler takes its offset as the row number. The
// second answers with the constant on sixteen ports.
constexpr ReadRange8 port_reads[] = {
    {0x00, 0x0F, p2000t_port_000f_r},
    {0x20, 0x2F, p2000t_port_202f_r},
};

// The ranges of sixteen ports ignore the low four address bits, so 0x10 and 0x1F both write the
// output latch.
constexpr WriteRange8 port_writes[] = {
    {0x10, 0x1F, p2000t_port_101f_w}, {0x30, 0x3F, p2000t_port_303f_w}, {0x50, 0x5F, p2000t_port_505f_w},
    {0x70, 0x7F, p2000t_port_707f_w}, {0x88, 0x8B, p2000t_port_888b_w}, {0x8C, 0x90, p2000t_port_8c90_w},
    {0x94, 0x94, p2000t_port_9494_w},
};

constexpr SpeakerInterface speaker = {.mixing_levels = {100}};

// The part common to both models. Only the memory maps are passed in, so a change to the ports,
// the clock, the interrupt or the reset reaches both machines.
void add_cpu(MachineDescription& machine, std::span<const ReadRange8> reads, std::span<const WriteRange8> writes) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                                 .vblank_routine = irq_line_pulse<0>,
                             });
    machine.machine_init = machine_init_p2000t;
    machine_add_sound(machine, nullptr, speaker);
}

// Sets no screen size, palette or drawing routine itself; the teletext chip's constructor is left
// to supply the video side.
void construct_p2000t(MachineDescription& machine) {
    add_cpu(machine, p2000t_reads, p2000t_writes);
    construct_vh_saa5050(machine);
}

// Does by hand what the teletext chip's constructor does for the T, with the routines of the M's
// own video code.
void construct_p2000m(MachineDescription& machine) {
    add_cpu(machine, p2000m_reads, p2000m_writes);
    // The flash counter wraps after 50 frames, so at this rate one flash cycle lasts a second.
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    // 80 columns of 6 dots and 24 rows of 10 lines. The drawing code clips to the same 480 x 240.
    machine.set_screen(480, 240);
    // 256 characters of 10 bytes take 0xA00 bytes of the character region. The font file is loaded
    // at 0x140, which is 32 * 10, so its first byte belongs to character 32, the lowest that the
    // drawing code uses.
    machine.gfx_decode_list = p2000m_gfxdecodeinfo;
    machine.palette_size = 2;
    // Two colour codes of two pens: one for normal cells and one for inverse.
    machine.color_table_len = 4;
    machine.palette_init = palette_init_p2000m;
    // Builds the table of ready-made dot rows from the machine's pens, which the update routine
    // copies from, so it has to run before the first frame.
    machine.video_start = video_start_p2000m;
    machine.video_update = video_update_p2000m;
    // The machine's own flash step had no caller, so that flashing cells never blinked; it runs once a frame here, and
    // a flashing cell is hidden for 24 frames of every 50.
    machine.video_eof = p2000m_vh_callback;
}

// ---- The keyboard: ten rows of eight keys, 0 when held.

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "Left", KEYCODE_LEFT),
    port_key(0x02, "6", KEYCODE_6, '6'),
    port_key(0x04, "Up", KEYCODE_UP),
    port_key(0x08, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x10, "3", KEYCODE_3, '3'),
    port_key(0x20, "5", KEYCODE_5, '5'),
    port_key(0x40, "7", KEYCODE_7, '7'),
    port_key(0x80, "4", KEYCODE_4, '4'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Tab", KEYCODE_TAB, '\t'),
    port_key(0x02, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x04, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x08, "S", KEYCODE_S, 's', 'S'),
    port_key(0x10, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x20, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x40, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x80, "F", KEYCODE_F, 'f', 'F'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Pad .", KEYCODE_DEL_PAD),
    port_key(0x02, "Space", KEYCODE_SPACE, ' '),
    port_key(0x04, "Pad 00", KEYCODE_ENTER_PAD),
    port_key(0x08, "Pad 0", KEYCODE_0_PAD),
    port_key(0x10, "#", KEYCODE_BACKSLASH, '#'),
    port_key(0x20, "Down", KEYCODE_DOWN),
    port_key(0x40, ",", KEYCODE_COMMA, ','),
    port_key(0x80, "Right", KEYCODE_RIGHT),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Shift Lock", KEYCODE_CAPSLOCK),
    port_key(0x02, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x04, "<", KEYCODE_OPENBRACE, '<'),
    port_key(0x08, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x10, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x20, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x40, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x80, "V", KEYCODE_V, 'v', 'V'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Code", KEYCODE_HOME),
    port_key(0x02, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x04, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x08, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x10, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x20, "T", KEYCODE_T, 't', 'T'),
    port_key(0x40, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x80, "R", KEYCODE_R, 'r', 'R'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Clrln", KEYCODE_END),
    port_key(0x02, "9", KEYCODE_9, '9'),
    port_key(0x04, "Pad +", KEYCODE_PLUS_PAD),
    port_key(0x08, "Pad -", KEYCODE_MINUS_PAD),
    port_key(0x10, "Backspace", KEYCODE_BACKSPACE, 8),
    port_key(0x20, "0", KEYCODE_0, '0'),
    port_key(0x40, "1", KEYCODE_1, '1'),
    port_key(0x80, "-", KEYCODE_MINUS, '-'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Pad 9", KEYCODE_9_PAD),
    port_key(0x02, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x04, "Pad 8", KEYCODE_8_PAD),
    port_key(0x08, "Pad 7", KEYCODE_7_PAD),
    port_key(0x10, "Enter", KEYCODE_ENTER, '\n'),
    port_key(0x20, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x40, "8", KEYCODE_8, '8'),
    port_key(0x80, "@", KEYCODE_QUOTE, '@'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Pad 3", KEYCODE_3_PAD),
    port_key(0x02, ".", KEYCODE_STOP, '.'),
    port_key(0x04, "Pad 2", KEYCODE_2_PAD),
    port_key(0x08, "Pad 1", KEYCODE_1_PAD),
    port_key(0x10, "->", KEYCODE_CLOSEBRACE),
    port_key(0x20, "/", KEYCODE_SLASH, '/'),
    port_key(0x40, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x80, "2", KEYCODE_2, '2'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Pad 6", KEYCODE_6_PAD),
    port_key(0x02, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x04, "Pad 5", KEYCODE_5_PAD),
    port_key(0x08, "Pad 4", KEYCODE_4_PAD),
    port_key(0x10, "1/4", KEYCODE_TILDE),
    port_key(0x20, ";", KEYCODE_EQUALS, ';'),
    port_key(0x40, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x80, ":", KEYCODE_COLON, ':'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "LShift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x02, "deadkey", CODE_NONE),
    port_key(0x04, "deadkey", CODE_NONE),
    port_key(0x08, "deadkey", CODE_NONE),
    port_key(0x10, "deadkey", CODE_NONE),
    port_key(0x20, "deadkey", CODE_NONE),
    port_key(0x40, "deadkey", CODE_NONE),
    port_key(0x80, "RShift", KEYCODE_RSHIFT),
};
// clang-format on

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("p2000.rom", 0x0000, 0x1000, crc(0x650784A3)),
    rom_file("basic.rom", 0x1000, 0x4000, crc(0x9D9D38F9)),
    rom_region(REGION_GFX1, 0x1000),
    rom_file("p2000.chr", 0x0140, 0x08C0, bad_dump(0x78C17E3E)),
};

const SystemDriver driver_p2000t = {
    .source_file = "systems/p2000t",
    .name = "p2000t",
    .description = "Philips P2000T",
    .year = "1980",
    .maker = "Philips",
    .machine_constructor = construct_p2000t,
    .input_port_list = controls,
    .rom_list = roms,
    .flags = GAME_COMPUTER,
};

// Starts from the T's record and replaces three fields. The year, the maker, the keyboard, the ROM
// list and the flags are the T's, so editing those there changes this model too.
const SystemDriver driver_p2000m = driver_p2000t.with({
    .name = "p2000m",
    .description = "Philips P2000M",
    .machine_constructor = construct_p2000m,
});

constexpr const SystemDriver* records[] = {&driver_p2000t, &driver_p2000m};

} // namespace
} // namespace p2000t

// A const object at namespace scope is local to its source file unless declared extern, which is
// why the word is needed here. With constinit the record is filled in before any dynamic
// initialisation runs, so start-up order cannot matter to its users.
extern constinit const Family p2000t_family = {.runnable = p2000t::records};
