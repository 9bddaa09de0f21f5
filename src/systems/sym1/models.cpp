// The SYM-1 single-board computer: a 6502, a 6532 that scans the hexadecimal keypad and lights six LED digits, and a
// 6522 whose timers can interrupt.
#include "base/bits.h"
#include "base/log.h"
#include "chips/io/riot6532.h"
#include "chips/io/via6522.h"
#include "chips/sound/dac.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "media/formats/cbm_files.h"
#include "media/image.h"
#include "media/indicators.h"
#include "systems/families.h"
#include "video/palette.h"

#include <array>

namespace sym1 {
namespace {

// ---- Keypad. A key joins a line of port A to a line of port B, or port A's line 7 for the first row.

constexpr PortDefinitionEntry keypad[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "0     USR0", KEYCODE_0, '0'),
    port_key(0x02, "4     USR4", KEYCODE_4, '4'),
    port_key(0x04, "8     JUMP", KEYCODE_8, '8'),
    port_key(0x08, "C     CALC", KEYCODE_C, 'C'),
    port_key(0x10, "CR    S DBL", KEYCODE_ENTER, '\n'),
    port_key(0x20, "GO    LD P", KEYCODE_F3),
    port_key(0x40, "LD 2  LD 1", KEYCODE_F1),
    port_unused(0x80),

    port_start(ACTIVE_LOW),
    port_key(0x01, "1     USR1", KEYCODE_1, '1'),
    port_key(0x02, "5     USR5", KEYCODE_5, '5'),
    port_key(0x04, "9     VER", KEYCODE_9, '9'),
    port_key(0x08, "D     DEP", KEYCODE_D, 'D'),
    port_key(0x10, "-     +", KEYCODE_MINUS, '-'),
    port_key(0x20, "REG   SAV P", KEYCODE_F4),
    port_key(0x40, "SAV 2 SAV 1", KEYCODE_F2),
    port_unused(0x80),

    port_start(ACTIVE_LOW),
    port_key(0x01, "2     USR2", KEYCODE_2, '2'),
    port_key(0x02, "6     USR6", KEYCODE_6, '6'),
    port_key(0x04, "A     ASCII", KEYCODE_A, 'A'),
    port_key(0x08, "E     EXEC", KEYCODE_E, 'E'),
    port_key(0x10, "Right Left", {KEYCODE_RIGHT, KEYCODE_LEFT}),
    port_key(0x20, "MEM   WP", KEYCODE_F5),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "3     USR3", KEYCODE_3, '3'),
    port_key(0x02, "7     USR7", KEYCODE_7, '7'),
    port_key(0x04, "B     B MOV", KEYCODE_B, 'B'),
    port_key(0x08, "F     FILL", KEYCODE_F, 'F'),
    port_key(0x10, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}),
    port_unused(0xE0),

    // Nothing reads these.
    port_start(ACTIVE_LOW),
    port_key(0x80, "DEBUG OFF", KEYCODE_F6),
    port_key(0x40, "DEBUG ON", KEYCODE_F7),
    dip_switch(0x03, 0x03, "RAM"),
    dip_setting(0x00, "1 KBYTE"),
    dip_setting(0x01, "2 KBYTE"),
    dip_setting(0x02, "3 KBYTE"),
    dip_setting(0x03, "4 KBYTE"),
};

// ---- The LEDs: each digit holds what was latched into it since it was last drawn.

struct Leds {
    // One byte a digit, bit 0 for segment a up to bit 6 for segment g.
    std::array<u8, 6> segments{};
};

Leds leds;

/// Port A's lines 0-5 that a key of `row` pulls low through the lines of port A that are driven.
bool row_pulled(u8 port_a, int row) { return ((port_a | readinputport(row)) & 0x3F) != 0x3F; }

u8 sym1_riot_a_r(int) {
    const u8 port_a = riot_0_a_r(0), port_b = riot_0_b_r(0);
    u8 pins = bit(port_a, 7) ? 0xFF : u8(readinputport(0));
    for (int row = 1; row <= 3; ++row)
        if (!bit(port_b, row - 1)) pins &= u8(readinputport(row));
    if (row_pulled(port_a, 0)) pins &= 0x7F;
    return pins;
}

u8 sym1_riot_b_r(int) {
    const u8 port_a = riot_0_a_r(0);
    u8 pins = 0xFF;
    for (int row = 1; row <= 3; ++row)
        if (row_pulled(port_a, row)) pins &= u8(~(1 << (row - 1)));
    return pins & 0x7F;
}

// Serves writes to both ports, since a lit digit needs the number on port B and the segments on
// port A. Both are read back from the chip, so either port may be written first; the data argument
// is used only in the log.
void sym1_riot_w(int, u8 data) {
    const u8 digit = riot_0_b_r(0) & 0x0F, segments = riot_0_a_r(0);
    // Only selections 0 to 5 are digits; this check also keeps the index within the six-entry
    // array.
    if (digit > 5) return;
    logerror("write 7seg(%d): %c%c%c%c%c%c%c\n", data & 7, bit(segments, 0) ? 'a' : '.', bit(segments, 1) ? 'b' : '.',
             bit(segments, 2) ? 'c' : '.', bit(segments, 3) ? 'd' : '.', bit(segments, 4) ? 'e' : '.',
             bit(segments, 5) ? 'f' : '.', bit(segments, 6) ? 'g' : '.');
    // ORed in because the program may light a digit several times between two frames: 0x06 and
    // then 0x40 leave 0x46.
    leds.segments[digit] |= segments;
}

// ---- Drawing. In the digit, a letter a-h is a pixel of segment a-g or of the dot.

constexpr std::string_view DIGIT = "          aaaaaaaaa\r"
                                   "       ff aaaaaaaaa bb\r"
                                   "       ff           bb\r"
                                   "       ff           bb\r"
                                   "       ff           bb\r"
                                   "       ff           bb\r"
                                   "      ff           bb\r"
                                   "      ff           bb\r"
                                   "      ff           bb\r"
                                   "      ff           bb\r"
                                   "         gggggggg\r"
                                   "     ee  gggggggg cc\r"
                                   "     ee           cc\r"
                                   "     ee           cc\r"
                                   "     ee           cc\r"
                                   "     ee           cc\r"
                                   "    ee           cc\r"
                                   "    ee           cc\r"
                                   "    ee           cc\r"
                                   "    ee           cc\r"
                                   "    ee ddddddddd cc\r"
                                   "       ddddddddd      hh\r"
                                   "                      hh";

// A disc five pixels wide and five high, with its corners left blank.
constexpr std::string_view DOT = " 111\r11111\r11111\r11111\r 111";

// The left edge of each digit. The steps are 30, 29, 29, 29 and 30 pixels, so a table is used
// rather than a fixed pitch.
constexpr int DIGIT_X[] = {594, 624, 653, 682, 711, 741};

void palette_init_sym1(std::span<u16>, std::span<const u8>) {
    palette_set_color(0, 0x20, 0x02, 0x05);
    palette_set_color(1, 0xC0, 0x00, 0x00);
}

void video_update_sym1(Bitmap& bitmap, const Rect&) {
    for (int digit = 0; digit < 6; ++digit) {
        // Taking the segments also clears them, so a digit that the program stops refreshing is
        // handed over as 0 at the next frame.
        draw_led(bitmap, DIGIT, std::exchange(leds.segments[digit], 0), DIGIT_X[digit], 262);
    }
    // The dots go down a line at each row of their pattern, as the digits do; on one line they would be a smear.
    draw_led(bitmap, DOT, Machine->pens[1], 80, 228);
    draw_led(bitmap, DOT, Machine->pens[1], 360, 32);
}

// ---- The board.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x03FF, HANDLER_RAM}, {0x8000, 0x8FFF, HANDLER_ROM}, {0xA000, 0xA00F, via_0_r},
    {0xA400, 0xA40F, riot_0_r},    {0xA600, 0xA67F, HANDLER_RAM}, {0xF000, 0xFFFF, HANDLER_ROM},
};

// The ranges match those for reading, so a register that can be read at an address is written at
// the same one. The 128 bytes at 0xA600 are plain RAM, apart from the sixteen chip registers at
// 0xA400.
constexpr WriteRange8 writes[] = {
    {0x0000, 0x03FF, HANDLER_RAM}, {0x8000, 0x8FFF, HANDLER_ROM}, {0xA000, 0xA00F, via_0_w},
    {0xA400, 0xA40F, riot_0_w},    {0xA600, 0xA67F, HANDLER_RAM}, {0xF000, 0xFFFF, HANDLER_ROM},
};

// The reads need a handler for each port because the matrix is scanned in both directions, while
// the writes share one.
constexpr RiotConfig riot = {
    .port_a_r = sym1_riot_a_r,
    .port_a_w = sym1_riot_w,
    .port_b_r = sym1_riot_b_r,
    .port_b_w = sym1_riot_w,
};

void init_sym1() {
    // Passes on the level of the chip's interrupt output, so the CPU's line stays asserted until
    // the chip drops it.
    via_config(0, {.irq_func = [](bool state) { cpu_set_irq_line(0, 0, line_state(state)); }});
    // The memory maps reach only VIA 0, so the other two get no callbacks.
    via_config(1, {});
    via_config(2, {});
    riot_init(0, riot);
}

// Puts the chips back to their reset state but keeps the callbacks set in init_sym1. Clearing the
// LEDs stops segments latched before a reset from showing in the first frame after it.
void machine_init_sym1() {
    leds = {};
    via_reset();
    riot_reset(0);
}

constexpr DacInterface dac = {.mixing_levels = {100}};

void construct_sym1(MachineDescription& machine) {
    // No frame routine is given, so the VIA's line is the only interrupt source wired up here.
    const CpuSlot m6502 = {
        .cpu_type = CPU_M6502,
        .clock_hz = 1'000'000,
        .read_map = reads,
        .write_map = writes,
    };
    machine_add_cpu(machine, m6502);
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_sym1;
    // The digits are placed for this size: the last starts at 741 and its pattern is 24 pixels
    // wide, ending at 765.
    machine.set_screen(800, 600);
    machine.palette_size = 2;
    machine.palette_init = palette_init_sym1;
    machine.video_update = video_update_sym1;
    machine_add_sound(machine, nullptr, dac);
}

/// The expansion ROMs, named by where they belong: 6000, 8000 or C000. They join the table of ROM pieces that the
/// Commodore machines share, which the board never maps.
void device_config_sym1(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.count = 2,
                                 .extensions = "60 80 c0",
                                 .max_size = CBM_ROM_LONGEST_FILE,
                                 .init = device_init_cbm_rom,
                                 .load = device_load_cbm_rom,
                                 .unload = device_unload_cbm_rom}));
}

// The same 4 KiB image is loaded twice. The 6502 fetches its vectors from 0xFFFA to 0xFFFF, so the
// upper copy supplies them, while the lower one holds the same bytes at 0x8000. The region spans
// the full address space, so offsets in it equal CPU addresses.
constexpr RomModule sym1_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("sym1", 0x8000, 4_KiB, crc(0x7A4B1E12)),
    rom_file("sym1", 0xF000, 4_KiB, crc(0x7A4B1E12)),
};

const SystemDriver driver_sym1 = {
    .source_file = "systems/sym1",
    .name = "sym1",
    .description = "SYM-1/SY-VIM-1",
    .year = "1978",
    .maker = "Synertek Systems Corp",
    .machine_constructor = construct_sym1,
    .input_port_list = keypad,
    .init = init_sym1,
    .rom_list = sym1_roms,
    .device_config_constructor = device_config_sym1,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

constexpr const SystemDriver* records[] = {&driver_sym1};

} // namespace
} // namespace sym1

// Without extern, this const object would have internal linkage and could not be named from
// another file.
extern constinit const Family sym1_family = {.runnable = sym1::records};
