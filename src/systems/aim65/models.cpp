// The AIM 65: a 6502 with a full keyboard on a 6532, a 6522 that takes the printer's timing pulses, and a 6821 that
// writes a row of twenty sixteen-segment characters, four to each of five intelligent displays.
#include "base/bits.h"
#include "base/log.h"
#include "chips/io/pia6821.h"
#include "chips/io/riot6532.h"
#include "chips/io/via6522.h"
#include "core/timer.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/indicators.h"
#include "systems/families.h"
#include "video/palette.h"

#include <array>

namespace aim65 {
namespace {

// ---- Keyboard: a bit for each key, and the matrix through which the 6532 reads them.

constexpr PortDefinitionEntry keyboard[] = {
    port_start(),
    port_key(0x0001, "1     !", KEYCODE_1, '1', '!'),
    port_key(0x0002, "2     \"", KEYCODE_2, '2', '"'),
    port_key(0x0004, "3     #", KEYCODE_3, '3', '#'),
    port_key(0x0008, "4     $", KEYCODE_4, '4', '$'),
    port_key(0x0010, "5     %", KEYCODE_5, '5', '%'),
    port_key(0x0020, "6     &", KEYCODE_6, '6', '&'),
    port_key(0x0040, "7     '", KEYCODE_7, '7', '\''),
    port_key(0x0080, "8     (", KEYCODE_8, '8', '('),
    port_key(0x0100, "9     )", KEYCODE_9, '9', ')'),
    port_key(0x0200, "0", KEYCODE_0, '0'),
    port_key(0x0400, ":     *", KEYCODE_MINUS, ':', '*'),
    port_key(0x0800, "F3", {KEYCODE_EQUALS, KEYCODE_F3}),
    port_key(0x1000, "PRINT", {KEYCODE_BACKSPACE, KEYCODE_PRTSCR}),

    port_start(),
    port_key(0x0001, "ESC", {KEYCODE_TAB, KEYCODE_ESC}),
    port_key(0x0002, "Q", KEYCODE_Q, 'Q'),
    port_key(0x0004, "W", KEYCODE_W, 'W'),
    port_key(0x0008, "E", KEYCODE_E, 'E'),
    port_key(0x0010, "R", KEYCODE_R, 'R'),
    port_key(0x0020, "T", KEYCODE_T, 'T'),
    port_key(0x0040, "Y", KEYCODE_Y, 'Y'),
    port_key(0x0080, "U", KEYCODE_U, 'U'),
    port_key(0x0100, "I", KEYCODE_I, 'I'),
    port_key(0x0200, "O", KEYCODE_O, 'O'),
    port_key(0x0400, "P", KEYCODE_P, 'P'),
    port_key(0x0800, "-     =", KEYCODE_OPENBRACE, '-', '='),
    port_key(0x1000, "F2    ]", {KEYCODE_CLOSEBRACE, KEYCODE_F2}),
    port_key(0x2000, "Return", KEYCODE_ENTER, '\n'),

    port_start(),
    port_key(0x0001, "CRTL", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),
    port_key(0x0002, "A", KEYCODE_A, 'A'),
    port_key(0x0004, "S", KEYCODE_S, 'S'),
    port_key(0x0008, "D", KEYCODE_D, 'D'),
    port_key(0x0010, "F", KEYCODE_F, 'F'),
    port_key(0x0020, "G", KEYCODE_G, 'G'),
    port_key(0x0040, "H", KEYCODE_H, 'H'),
    port_key(0x0080, "J", KEYCODE_J, 'J'),
    port_key(0x0100, "K", KEYCODE_K, 'K'),
    port_key(0x0200, "L", KEYCODE_L, 'L'),
    port_key(0x0400, ";     +", KEYCODE_COLON, ';', '+'),
    port_key(0x0800, "LF    @", KEYCODE_QUOTE, '@'),
    port_key(0x1000, "F1    [", {KEYCODE_BACKSLASH, KEYCODE_F1}),
    port_key(0x2000, "DEL", KEYCODE_BACKSPACE),

    port_start(),
    port_key(0x0001, "Left Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x0002, "Z", KEYCODE_Z, 'Z'),
    port_key(0x0004, "X", KEYCODE_X, 'X'),
    port_key(0x0008, "C", KEYCODE_C, 'C'),
    port_key(0x0010, "V", KEYCODE_V, 'V'),
    port_key(0x0020, "B", KEYCODE_B, 'B'),
    port_key(0x0040, "N", KEYCODE_N, 'N'),
    port_key(0x0080, "M", KEYCODE_M, 'M'),
    port_key(0x0100, ",    <", KEYCODE_COMMA, ',', '<'),
    port_key(0x0200, ".    >", KEYCODE_STOP, '.', '>'),
    port_key(0x0400, "/    ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x0800, "Right Shift", KEYCODE_RSHIFT),
    port_key(0x1000, "Space", KEYCODE_SPACE, ' '),

    port_start(),
    dip_switch(0x08, 0x08, "Terminal").keys(CODE_DEFAULT).with(IPF_TOGGLE),
    dip_setting(0x00, "TTY"),
    dip_setting(0x08, "Keyboard"),
};

// One key's place in the input ports: the port's index follows the order of the port_start
// entries, and the mask is the key's bit there.
struct Key {
    u8 port;
    u16 mask;
};

// The zero mask marks an empty crossing. Its port number is a real port, so only the mask can tell
// it from a key.
constexpr Key NONE = {0, 0};
// Takes a bit number, not a mask: key(3, 12) becomes port 3 with mask 0x1000, the space bar.
constexpr Key key(int port, int bit_number) { return {u8(port), u16(1 << bit_number)}; }

/// By column (a clear bit of the 6532's port A) and row (a bit of its port B).
constexpr Key MATRIX[8][8] = {
    {key(3, 12), NONE, key(3, 9), key(3, 7), key(3, 5), key(3, 3), key(3, 1), NONE},
    {key(2, 13), key(2, 11), key(2, 9), key(2, 7), key(2, 5), key(2, 3), key(2, 1), NONE},
    {NONE, key(0, 12), key(1, 10), key(1, 8), key(1, 6), key(1, 4), key(1, 2), key(1, 0)},
    {key(1, 13), NONE, key(1, 11), key(1, 9), key(1, 7), key(1, 5), key(1, 3), key(1, 1)},
    {key(2, 0), NONE, key(0, 10), key(0, 8), key(0, 6), key(0, 4), key(0, 2), key(0, 0)},
    {key(3, 0), NONE, key(0, 9), key(0, 7), key(0, 5), key(0, 3), key(0, 1), key(0, 11)},
    {key(3, 11), NONE, key(2, 10), key(2, 8), key(2, 6), key(2, 4), key(2, 2), key(1, 12)},
    {NONE, NONE, key(3, 10), key(3, 8), key(3, 6), key(3, 4), key(3, 2), key(2, 12)},
};

// Reads back the column pattern on port A, then pulls low each row that has a pressed key in a
// selected column. With only column 0 selected (0xFE) and the space bar held, row 0 goes low and
// the result is 0xFE. When several columns are selected their rows merge, and with none selected
// the result is 0xFF.
u8 aim65_riot_b_r(int) {
    const u8 columns = riot_0_a_r(0);
    u8 rows = 0xFF;
    for (int column = 0; column < 8; ++column) {
        if (bit(columns, column)) continue;
        for (int row = 0; row < 8; ++row) {
            const Key& key = MATRIX[column][row];
            if (key.mask && (readinputport(key.port) & key.mask)) rows &= u8(~(1 << row));
        }
    }
    return rows;
}

// ---- Printer: while the 6522 holds CB2 low, the printer's pulses reach CA1 and CB1 every millisecond.

struct Printer {
    // Allocated anew by the driver's init function; the CB2 handler only starts and stops it.
    Timer timer;
    // The level that the next tick will send, not the one last sent.
    bool level = false;
};

Printer printer;

// Sends one level to both inputs and then flips it, so each tick is an edge for the 6522 and a
// full low-high cycle takes two ticks, 2 ms.
void aim65_printer_timer(int) {
    via_set_input_cb1(0, printer.level);
    via_set_input_ca1(0, printer.level);
    printer.level = !printer.level;
}

// A write of 0 makes the first tick due at once and repeats it each millisecond; any other value
// parks the timer. The level is left alone, so a restart goes on from where the pulses stopped.
void aim65_printer_cb2_w(Offset, u8 data) {
    if (data == 0)
        timer_adjust(printer.timer, TIME_NOW, 0, time_in_msec(1));
    else
        timer_adjust(printer.timer, TIME_NEVER);
}

// ---- Display: five chips of four characters, each character a code or, with its cursor set, every segment.

struct Dl1416a {
    // Indexed by position on the screen, 0 being the leftmost of the chip's four.
    std::array<u8, 4> codes{};
    // A set flag hides the character without losing its code, which shows again once the flag is
    // cleared.
    std::array<bool, 4> cursors{};
};

// The chips, with the last byte written to each of the 6821's ports. Both bytes are kept because a
// write to one port is carried out with whatever the other holds.
struct Display {
    std::array<Dl1416a, 5> chips;
    u8 control = 0, data = 0;
};

Display display;

// Mixed units: the first and last are masks, while the chip select is a bit number. Chips 0 to 4
// use bits 2 to 6 of the control byte, each selected when its bit is 0.
enum ControlBit : u8 { WRITE_DISABLE = 0x80, FIRST_CHIP_SELECT = 2, ADDRESS = 0x03 };
// In the data byte, not the control byte: set for a character code, clear for a cursor write.
constexpr u8 CHARACTER_WRITE = 0x80;

// A character write changes one position. A cursor write ignores the address and sets all four
// flags from the low four bits of the value, so it can clear cursors as well as set them.
void dl1416a_write(int chip, int address, u8 value, bool cursor) {
    // The chip's addresses run from right to left: address 3 is digit 0, at the left, and address
    // 0 is digit 3.
    const int digit = address ^ 3;
    logerror("dl1416a:%d digit:%d value:%.2x cursor:%d\n", chip, digit, value, cursor);
    Dl1416a& display_chip = display.chips[chip];
    if (cursor)
        for (int d = 0; d < 4; ++d) display_chip.cursors[d] = bit(value, d);
    else
        display_chip.codes[digit] = value;
}

// Acts on levels, not on an edge: while bit 7 of the control byte is 0, each write to either port
// stores again. Control 0x7B with data 0xC1 selects chip 0 at address 3 and stores code 0x41 in
// its leftmost digit. If several select bits are low, all those chips take the same value.
void aim65_update_display() {
    if (display.control & WRITE_DISABLE) return;
    for (int chip = 0; chip < 5; ++chip)
        if (!bit(display.control, FIRST_CHIP_SELECT + chip))
            dl1416a_write(chip, display.control & ADDRESS, display.data & 0x7F, !(display.data & CHARACTER_WRITE));
}

// Port A carries the write line, the chip selects and the address; changing the address while
// writing is enabled stores the current data at the new place.
void aim65_pia_a_w(Offset, u8 data) {
    display.control = data;
    aim65_update_display();
}

// Port B carries the value, and reaches the chips at once if the control byte already enables a
// write.
void aim65_pia_b_w(Offset, u8 data) {
    display.data = data;
    aim65_update_display();
}

/// Bit n lights segment n, the letters a-p of the drawing; codes 0x20-0x5F show the printable characters.
constexpr u16 FONT[0x40] = {
    0x0000, 0x1121, 0x0180, 0x0F3C, 0x0FBB, 0xAF99, 0x5979, 0x2000, 0x6000, 0x9000, 0xFF00, 0x0F00, 0x8000,
    0x0A00, 0x0020, 0xA000, 0x05E1, 0x0500, 0x0961, 0x0D21, 0x0D80, 0x0CA1, 0x0CE1, 0x0501, 0x0DE1, 0x0DA1,
    0x0021, 0x8001, 0xA030, 0x0A30, 0x5030, 0x0607, 0x0C7F, 0x0ACF, 0x073F, 0x00F3, 0x053F, 0x08F3, 0x08C3,
    0x02FB, 0x0ACC, 0x0533, 0x0563, 0x68C0, 0x00F0, 0x30CC, 0x50CC, 0x00FF, 0x0AC7, 0x40FF, 0x4AC7, 0x0ABB,
    0x0503, 0x00FC, 0xA0C0, 0xC0CC, 0xF000, 0x3400, 0xA033, 0x00E1, 0x5000, 0x001E, 0xC000, 0x0030,
};

// The range test keeps the index within the table's 64 entries and leaves other codes blank, such
// as the 0 that each digit starts with. Code 0x41 takes entry 0x21, 0x0ACF, which lights segments
// a, b, c, d, g, h, j and l: the letter A.
constexpr u16 segments_of(u8 code) { return code >= 0x20 && code < 0x60 ? FONT[code - 0x20] : 0; }

// Each letter marks the cells of one segment, and \r ends a row. The rows are at most 26 cells
// wide, which has to stay below the 30 that separate neighbouring characters.
constexpr std::string_view CHARACTER = "      aaaaaaa    bbbbbb\r"
                                       "      aaaaaaa    bbbbbb\r"
                                       "   hh         ii        cc\r"
                                       "   hh mm      ii     nn cc\r"
                                       "   hh  mm     ii    nn  cc\r"
                                       "   hh   mm    ii   nn   cc\r"
                                       "  hh    mm   ii   nn   cc\r"
                                       "  hh     mm  ii  nn    cc\r"
                                       "  hh      mm ii nn     cc\r"
                                       "  hh         ii        cc\r"
                                       "     lllllll    jjjjjj\r"
                                       "    lllllll    jjjjjj\r"
                                       " gg         kk        dd\r"
                                       " gg      pp kk oo     dd\r"
                                       " gg     pp  kk  oo    dd\r"
                                       " gg    pp   kk  oo    dd\r"
                                       "gg   pp    kk    oo  dd\r"
                                       "gg  pp     kk    oo  dd\r"
                                       "gg pp      kk     oo dd\r"
                                       "gg         kk        dd\r"
                                       "   fffffff    eeeeee\r"
                                       "   fffffff    eeeeee";

// Colour 0 is a very dark red and colour 1 a bright one. The size test guards the write to the
// second entry, for which the machine description reserves a table of two.
void palette_init_aim65(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0x20, 0x02, 0x05);
    palette_set_color(1, 0xC0, 0x00, 0x00);
    if (color_table.size() >= 2) color_table[1] = 1;
}

// Redraws all twenty characters from the stored state each time, so the port handlers need not
// record what changed.
void video_update_aim65(Bitmap& bitmap, const Rect&) {
    for (int chip = 0; chip < 5; ++chip)
        for (int digit = 0; digit < 4; ++digit) {
            const Dl1416a& shown = display.chips[chip];
            // The cursor wins over the code, and 0xFFFF lights all sixteen segments.
            const u16 mask = shown.cursors[digit] ? 0xFFFF : segments_of(shown.codes[digit]);
            // Characters stand 30 apart, counted across the chips: chip 4, digit 3 is number 19
            // and starts at 570.
            draw_led(bitmap, CHARACTER, mask, 30 * (4 * chip + digit), 0);
        }
}

// ---- The board.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x0FFF, HANDLER_RAM}, {0xA400, 0xA47F, HANDLER_RAM}, {0xA480, 0xA48F, riot_0_r},
    {0xA800, 0xA80F, via_0_r},     {0xAC00, 0xAC03, pia_0_r},     {0xAC04, 0xAC43, HANDLER_RAM},
    {0xB000, 0xFFFF, HANDLER_ROM},
};

// Uses the same ranges as the read table; a chip that moves must move in both.
constexpr WriteRange8 writes[] = {
    {0x0000, 0x0FFF, HANDLER_RAM}, {0xA400, 0xA47F, HANDLER_RAM}, {0xA480, 0xA48F, riot_0_w},
    {0xA800, 0xA80F, via_0_w},     {0xAC00, 0xAC03, pia_0_w},     {0xAC04, 0xAC43, HANDLER_RAM},
    {0xB000, 0xFFFF, HANDLER_ROM},
};

// Sets up the state before the chips that act on it. The timer in particular exists before the
// 6522 receives the CB2 handler that adjusts it.
void init_aim65() {
    display = {};
    // Replaces the whole record, so the pulse level returns to low as well.
    printer = {.timer = timer_alloc(aim65_printer_timer, TimerLife::run)};
    pia_config(0, PIA_STANDARD_ORDERING, {.out_a_func = aim65_pia_a_w, .out_b_func = aim65_pia_b_w});
    riot_init(0, {.port_b_r = aim65_riot_b_r});
    // Port B of the 6522 reads the terminal switch, input port 4: bit 3 is set for the keyboard
    // and clear for the TTY.
    via_config(0, {.in_b_func = [](Offset) { return u8(readinputport(4)); }, .out_cb2_func = aim65_printer_cb2_w});
    via_reset();
}

/// The board as first described also had a graphics region of 256 bytes and a set decoded from it, which no file fills
/// and nothing draws: the graphics viewer would show only blank cells of it, so neither is made.
void construct_aim65(MachineDescription& machine) {
    machine_add_cpu(machine, {.cpu_type = CPU_M6502, .clock_hz = 1'000'000, .read_map = reads, .write_map = writes});
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // The width is exactly twenty characters of 30.
    machine.set_screen(600, 320);
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_aim65;
    machine.video_update = video_update_aim65;
}

// The region spans the 6502's whole address space, so load offsets equal addresses. The second
// file reaches 0xFFFF and thus supplies the processor's reset and interrupt vectors.
constexpr RomModule aim65_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("aim65mon.z23", 0xE000, 4_KiB, crc(0x90E44AFE)),
    rom_file("aim65mon.z22", 0xF000, 4_KiB, crc(0xD01914B0)),
};

const SystemDriver driver_aim65 = {
    .source_file = "systems/aim65",
    .name = "aim65",
    .description = "AIM 65",
    .year = "197?",
    .maker = "Rockwell",
    .machine_constructor = construct_aim65,
    .input_port_list = keyboard,
    .init = init_aim65,
    .rom_list = aim65_roms,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING | GAME_NO_SOUND,
};

// Holds only the driver's address, which is a constant expression even though the driver itself is
// merely const.
constexpr const SystemDriver* records[] = {&driver_aim65};

} // namespace
} // namespace aim65

// A const object is private to its source file by default; extern lets the rest of the program
// link to it, and constinit insists that it is ready before any code runs at startup.
extern constinit const Family aim65_family = {.runnable = aim65::records};
