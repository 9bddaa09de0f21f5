// The Compis: Telenova's school computer of 1985, an 80186 with 512 KiB of RAM, a uPD7220 with 32 KiB of display
// memory, two floppy drives and a printer port.
#include "chips/io/i80186.h"
#include "chips/video/upd7220.h"
#include "input/port_definitions.h"
#include "media/floppy_device.h"
#include "media/printer.h"
#include "systems/compis/compis.h"
#include "systems/families.h"

namespace compis {
namespace {

// This is the processor's clock alone: the 8253's counters take theirs from `TIMER_CLOCK` in
// machine.cpp, so a change here leaves the timers' rate as it was.
constexpr int CLOCK = 8'000'000;

// clang-format off
constexpr ReadRange8 compis_readmem[] = {
    {0x00000, 0x3FFFF, HANDLER_RAM},
    {0x40000, 0x4FFFF, HANDLER_RAM},
    {0x50000, 0x5FFFF, HANDLER_RAM},
    {0x60000, 0x6FFFF, HANDLER_RAM},
    {0x70000, 0x7FFFF, HANDLER_RAM},
    {0x80000, 0xEFFFF, HANDLER_NOP},
    {0xF0000, 0xFFFFF, HANDLER_ROM},
};

// The rows match those of the read map and must change with them. The RAM rows join without a gap:
// 0x40000 bytes and four times 0x10000 make 0x80000, the 512 KiB of the machine. The last row ends
// at 0xFFFFF, which keeps the ROM under 0xFFFF0, where an 80186 starts after a reset.
constexpr WriteRange8 compis_writemem[] = {
    {0x00000, 0x3FFFF, HANDLER_RAM},
    {0x40000, 0x4FFFF, HANDLER_RAM},
    {0x50000, 0x5FFFF, HANDLER_RAM},
    {0x60000, 0x6FFFF, HANDLER_RAM},
    {0x70000, 0x7FFFF, HANDLER_RAM},
    {0x80000, 0xEFFFF, HANDLER_NOP},
    {0xF0000, 0xFFFFF, HANDLER_ROM},
};

// The clock's reads and writes take the same ports.
constexpr ReadRange8 compis_readport[] = {
    {0x0001, 0x0008, compis_ppi_r},
    {0x0080, 0x0087, compis_pit_r},
    {0x0100, 0x011F, compis_rtc_r},
    {0x0280, 0x0282, compis_osp_pic_r},
    {0x0311, 0x031F, compis_usart_r},
    {0x0330, 0x033E, compis_gdc_r},
    {0x0340, 0x0342, compis_fdc_r},
    {0x0351, 0x0351, compis_fdc_dack_r},
    {0xFF00, 0xFFFF, i186_internal_port_r},
};

// A handler gets its offset from the start of its row, not the port number, so moving a row's
// start renumbers the chip's registers. Most of the handlers halve the offset, because the
// registers stand two ports apart: a write to 0x0005 has offset 4 and reaches register 2 of the
// 8255, port C, which strobes the printer. The USART and floppy handlers compare the offset
// itself: 0x0311 is the USART's data and 0x0313 its control, and another offset in that row is
// logged and dropped.
constexpr WriteRange8 compis_writeport[] = {
    {0x0001, 0x0008, compis_ppi_w},
    {0x0080, 0x0087, compis_pit_w},
    {0x0100, 0x011F, compis_rtc_w},
    {0x0280, 0x0282, compis_osp_pic_w},
    {0x0311, 0x031F, compis_usart_w},
    {0x0330, 0x033E, compis_gdc_w},
    {0x0340, 0x0342, compis_fdc_w},
    {0xFF00, 0xFFFF, i186_internal_port_w},
};
// clang-format on

void construct_compis(MachineDescription& machine) {
    // The vblank routine is the keyboard scan, so a key is noticed only if it is down when a
    // frame's vblank comes. The scan walks ports 0 to 5 from bit 0 up and keeps the last code
    // found: with A (port 1, bit 13, code 0x42) and S (bit 14, code 0x3B) both held, S wins. A
    // shift key gives no code of its own but sets a modifier bit, so left shift with A leaves key
    // 0x42 and modifiers 0x81.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_I186,
                                 .clock_hz = CLOCK,
                                 .read_map = compis_readmem,
                                 .write_map = compis_writemem,
                                 .port_read_map = compis_readport,
                                 .port_write_map = compis_writeport,
                                 .vblank_routine = compis_vblank_int,
                                 .vblanks_per_frame = 1,
                             });
    // With one vblank routine a frame, this is also the keyboard's scan rate: 50 scans a second,
    // one every 20 ms.
    machine.frame_rate = 50;
    // One eighth of the 20,000 microseconds that a frame lasts at 50 Hz.
    machine.vblank_duration_us = 2500;
    // This sets up the chips and clears the waiting key, but leaves the printer's latch and strobe
    // alone. Those are cleared by `init_compis`, once a run, so a reset between the strobe's rise
    // and its fall does not lose the byte held in the latch.
    machine.machine_init = machine_init_compis;
    // The size is in bytes, 32 KiB. The shared display code that this call brings in also serves
    // ports 0x0330 to 0x033E in the maps above.
    mdrv_compisgdc(machine, {.type = 0, .display_memory_size = 32768});
}

void device_config_compis(DeviceConfigBlock& config) {
    // The board uses this slot in two places: port B of the 8255 sets bit 5 while the printer is
    // not ready, and a fall of the strobe on port C sends the latched byte to it.
    config.add(printer_specify());
    // Both drives take the one raw format, which has no header and is told by its length: two
    // sides of 80 tracks with 9 sectors of 512 bytes make 737,280 bytes. An image of a length that
    // matches none of the known geometries is refused.
    config.add(floppy_device_specify(2, floppyoptions_compis));
}

// ---- The keyboard: six ports of sixteen keys, 1 while held, and two switch ports. The Swedish letters and the
// accents are named as Unicode has them, not as their Latin-1 bytes.

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_key(0x0001, "Esc", KEYCODE_ESC, U'\x1B'),
    port_key(0x0002, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x0004, "2  ", KEYCODE_2, '2', '"'),
    port_key(0x0008, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x0010, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x0020, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x0040, "6 &", KEYCODE_6, '6', '&'),
    port_key(0x0080, "7 /", KEYCODE_7, '7', '/'),
    port_key(0x0100, "8 (", KEYCODE_8, '8', '('),
    port_key(0x0200, "9 )", KEYCODE_9, '9', ')'),
    port_key(0x0400, "0 =", KEYCODE_0, '0', '='),
    port_key(0x0800, "+ ?", KEYCODE_MINUS, '+', '?'),
    port_key(0x1000, "\xC2\xB4 `", KEYCODE_EQUALS, U'\u00B4', '`'),
    port_key(0x2000, "BACKSPACE", KEYCODE_BACKSPACE, '\b'),
    port_key(0x4000, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x8000, "q Q", KEYCODE_Q, 'q', 'Q'),

    port_start(),
    port_key(0x0001, "w W", KEYCODE_W, 'w', 'W'),
    port_key(0x0002, "e E", KEYCODE_E, 'e', 'E'),
    port_key(0x0004, "r R", KEYCODE_R, 'r', 'R'),
    port_key(0x0008, "t T", KEYCODE_T, 't', 'T'),
    port_key(0x0010, "y Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x0020, "u U", KEYCODE_U, 'u', 'U'),
    port_key(0x0040, "i I", KEYCODE_I, 'i', 'I'),
    port_key(0x0080, "o O", KEYCODE_O, 'o', 'O'),
    port_key(0x0100, "p P", KEYCODE_P, 'p', 'P'),
    port_key(0x0200, "\xC3\xA5 \xC3\x85", KEYCODE_OPENBRACE, U'\u00E5', U'\u00C5'),
    port_key(0x0400, "\xC3\xBC \xC3\x9C", KEYCODE_CLOSEBRACE, U'\u00FC', U'\u00DC'),
    port_key(0x0800, "ENTER", KEYCODE_ENTER, '\r'),
    port_key(0x1000, "CAPS", KEYCODE_CAPSLOCK),
    port_key(0x2000, "a A", KEYCODE_A, 'a', 'A'),
    port_key(0x4000, "s S", KEYCODE_S, 's', 'S'),
    port_key(0x8000, "d D", KEYCODE_D, 'd', 'D'),

    port_start(),
    port_key(0x0001, "f F", KEYCODE_F, 'f', 'F'),
    port_key(0x0002, "g G", KEYCODE_G, 'g', 'G'),
    port_key(0x0004, "h H", KEYCODE_H, 'h', 'H'),
    port_key(0x0008, "j J", KEYCODE_J, 'j', 'J'),
    port_key(0x0010, "k K", KEYCODE_K, 'k', 'K'),
    port_key(0x0020, "l L", KEYCODE_L, 'l', 'L'),
    port_key(0x0040, "\xC3\xB6 \xC3\x96", KEYCODE_COLON, U'\u00F6', U'\u00D6'),
    port_key(0x0080, "\xC3\xA4 \xC3\x84", KEYCODE_QUOTE, U'\u00E4', U'\u00C4'),
    port_key(0x0100, "'' *", KEYCODE_BACKSLASH, '\'', '*'),
    port_key(0x0200, "LSHIFT", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x0400, "< >", KEYCODE_BACKSLASH2, '<', '>'),
    port_key(0x0800, "z Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x1000, "x X", KEYCODE_X, 'x', 'X'),
    port_key(0x2000, "c C", KEYCODE_C, 'c', 'C'),
    port_key(0x4000, "v V", KEYCODE_V, 'v', 'V'),
    port_key(0x8000, "b B", KEYCODE_B, 'b', 'B'),

    port_start(),
    port_key(0x0001, "n N", KEYCODE_N, 'n', 'N'),
    port_key(0x0002, "m M", KEYCODE_M, 'm', 'M'),
    port_key(0x0004, ", ;", KEYCODE_COMMA, ',', ';'),
    port_key(0x0008, ". :", KEYCODE_STOP, '.', ':'),
    port_key(0x0010, "-  ", KEYCODE_SLASH, '-', '_'),
    port_key(0x0020, "RSHIFT", KEYCODE_RSHIFT),
    port_key(0x0040, "LSSHIFT", KEYCODE_LALT),
    port_key(0x0080, "LCTRL", KEYCODE_LCONTROL),
    port_key(0x0100, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x0200, "RCTRL", KEYCODE_RCONTROL),
    port_key(0x0400, "RSSHIFT", KEYCODE_RALT),
    port_key(0x0800, "INPASSA", KEYCODE_INSERT),
    port_key(0x1000, "S\xC3\x96K", KEYCODE_F3),
    port_key(0x2000, "UTPL\xC3\x85NA", KEYCODE_DEL),
    port_key(0x4000, "START-STOP", KEYCODE_F4),
    port_key(0x8000, "UP", KEYCODE_UP),

    port_start(),
    port_key(0x0001, "AVBRYT", KEYCODE_F5),
    port_key(0x0002, "LEFT", KEYCODE_LEFT),
    port_key(0x0004, "HOME", KEYCODE_HOME),
    port_key(0x0008, "RIGHT", KEYCODE_RIGHT),
    port_key(0x0010, "TABL", KEYCODE_PGUP),
    port_key(0x0020, "DOWN", KEYCODE_DOWN),
    port_key(0x0040, "TABR", KEYCODE_PGDN),
    port_key(0x0080, "COMPIS !", KEYCODE_F6),
    port_key(0x0100, "COMPIS ?", KEYCODE_F7),
    port_key(0x0200, "COMPIS |", KEYCODE_F8),
    port_key(0x0400, "F1", KEYCODE_F1),
    port_key(0x0800, "F2", KEYCODE_F2),
    port_key(0x1000, "COMPIS S", KEYCODE_F9),
    port_key(0x2000, "KP 7", KEYCODE_7_PAD),
    port_key(0x4000, "KP 8", KEYCODE_8_PAD),
    port_key(0x8000, "KP 9", KEYCODE_9_PAD),

    port_start(),
    port_key(0x0001, "KP 4", KEYCODE_4_PAD),
    port_key(0x0002, "KP 5", KEYCODE_5_PAD),
    port_key(0x0004, "KP 6", KEYCODE_6_PAD),
    port_key(0x0008, "KP 1", KEYCODE_1_PAD),
    port_key(0x0010, "KP 2", KEYCODE_2_PAD),
    port_key(0x0020, "KP 3", KEYCODE_3_PAD),
    port_key(0x0040, "KP 0", KEYCODE_0_PAD),
    port_key(0x0080, "KP 00", KEYCODE_NUMLOCK),
    port_key(0x0100, "KP 000", KEYCODE_SLASH_PAD),
    port_key(0x0200, "KP ENTER", KEYCODE_ENTER_PAD),
    port_key(0x0400, "KP ,", KEYCODE_DEL_PAD),
    port_key(0x0800, "KP -", KEYCODE_MINUS_PAD),
    port_key(0x1000, "KP +", KEYCODE_PLUS_PAD),
    port_unused(0xE000),

    port_start(0x00),
    dip_switch(0x18, 0x00, "S8 Test mode"),
    dip_setting(0x00, "Normal"),
    dip_setting(0x08, "Remote"),
    dip_setting(0x10, "Stand alone"),
    dip_setting(0x18, "Reserved"),

    port_start(0x00),
    dip_switch(0x01, 0x00, "iSBX-218A DMA"),
    dip_setting(0x01, "Enabled"),
    dip_setting(0x00, "Disabled"),
};
// clang-format on

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x100000),
    rom_file("compis.rom", 0xF0000, 0x10000, crc(0x89877688)),
};

// The order of the ports in `controls` is part of the contract with machine.cpp, which reads them
// by number: 0 to 5 are the keys, 6 the test-mode switches and 7 the DMA switch. A port put in
// between would shift those after it, and a key's mask must stay in step with `compis_keyb_codes`,
// where its bit number is the column.
const SystemDriver driver_compis = {
    .source_file = "systems/compis",
    .name = "compis",
    .description = "Compis",
    .year = "1985",
    .maker = "Telenova",
    .machine_constructor = construct_compis,
    .input_port_list = controls,
    .init = init_compis,
    .rom_list = roms,
    .device_config_constructor = device_config_compis,
    .flags = GAME_COMPUTER,
};

// The table holds addresses, which are constant expressions for static objects even where the
// driver itself is not one.
constexpr const SystemDriver* records[] = {&driver_compis};

} // namespace
} // namespace compis

// `constinit` makes the compiler reject an initialiser that would have to run at startup, so the
// family can be read before any dynamic initialisation has happened.
extern constinit const Family compis_family = {.runnable = compis::records};
