// The Chess Champion Mk II: a 6502 and a 6530, whose ports scan the keys, light four digits and four lamps and sound
// a beeper, and whose timer interrupts the processor.
#include "base/bits.h"
#include "chips/io/riot6532.h"
#include "chips/sound/dac.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/indicators.h"
#include "systems/families.h"
#include "video/palette.h"

#include <array>

namespace mk2 {
namespace {

// ---- Keys.

enum Port { BUTTONS, BLACK, WHITE };
enum Button : u8 { NEW_GAME = 0x01, CLEAR = 0x02, ENTER = 0x04 };

// The blocks stand in the order of enum Port, whose values serve as the index for readinputport,
// so moving a block means moving its enumerator too.
constexpr PortDefinitionEntry keys[] = {
    port_start(),
    port_key(NEW_GAME, "NEW GAME", KEYCODE_F3),
    port_key(CLEAR, "CLEAR", KEYCODE_F1),
    port_key(ENTER, "ENTER", KEYCODE_ENTER),

    port_start(),
    port_key(0x01, "Black A    Black", KEYCODE_A),
    port_key(0x02, "Black B    Field", KEYCODE_B),
    port_key(0x04, "Black C    Time?", KEYCODE_C),
    port_key(0x08, "Black D    Time?", KEYCODE_D),
    port_key(0x10, "Black E    Time off?", KEYCODE_E),
    port_key(0x20, "Black F    LEVEL", KEYCODE_F),
    port_key(0x40, "Black G    Swap", KEYCODE_G),
    port_key(0x80, "Black H    White", KEYCODE_H),

    port_start(),
    port_key(0x01, "White 1", KEYCODE_1),
    port_key(0x02, "White 2", KEYCODE_2),
    port_key(0x04, "White 3", KEYCODE_3),
    port_key(0x08, "White 4", KEYCODE_4),
    port_key(0x10, "White 5", KEYCODE_5),
    port_key(0x20, "White 6", KEYCODE_6),
    port_key(0x40, "White 7", KEYCODE_7),
    port_key(0x80, "White 8", KEYCODE_8),
};

// ---- The 6530's ports. Port B's low bits choose a digit to light or a group of keys to read.

constexpr int DIGITS = 4, LAMPS = DIGITS;
// With this bit set, a write to port B also sets the beeper's level; without it, the level stays
// as it was.
constexpr u8 SOUND_WRITE = 0x80;

/// The digits' segments and, last, the lamps and beeper, as written since the last frame.
struct Leds {
    // Entries 0 to 3 are the digits and entry 4, at index LAMPS, gathers what is written to port
    // B.
    std::array<u8, DIGITS + 1> bits{};
};

Leds leds;

// Register 2 of chip 0 is port B's data, so the selection is asked of the chip and no copy is kept
// here.
u8 port_b() { return riot_r(0, 2); }

// Keys read active low: the result starts at 0xFF and a held key clears its bit. Selections other
// than 4 and 5 leave it at 0xFF.
u8 mk2_keyboard_r(int) {
    // A letter and the number of the same rank share a bit, so A and 1 cannot be told apart by the
    // program.
    const u8 board = u8(readinputport(BLACK) | readinputport(WHITE)), buttons = u8(readinputport(BUTTONS));
    u8 keys = 0xFF;
    switch (port_b() & 7) {
    case 4:
        for (int line = 0; line < 6; ++line)
            if (bit(board, 5 - line)) keys &= u8(~(1 << line));
        break;
    case 5:
        if (buttons & ENTER) keys &= ~0x08;
        if (buttons & CLEAR) keys &= ~0x10;
        if (bit(board, 7)) keys &= ~0x20;
        if (bit(board, 6)) keys &= ~0x40;
        break;
    }
    return keys;
}

// Port B must already hold the digit's number when the segments arrive. The OR keeps every segment
// lit during the frame, as the program visits the digits in turn. Just two bits count here, so
// selection 5 lands on digit 1.
void mk2_led_w(int, u8 data) { leds.bits[port_b() & 3] |= data; }

void mk2_port_b_w(int, u8 data) {
    // 0x81 drives the DAC to 80 and 0x80 drives it to 0, so the program makes a tone by
    // alternating them. Bit 0 is also part of the selection that port_b() returns.
    if (data & SOUND_WRITE) DAC_data_w(0, bit(data, 0) ? 80 : 0);
    leds.bits[LAMPS] |= data;
}

constexpr RiotConfig riot = {
    .port_a_r = mk2_keyboard_r,
    .port_a_w = mk2_led_w,
    .port_b_r = [](int) -> u8 { return 0xBF; },
    .port_b_w = mk2_port_b_w,
    .irq_callback = [](int, bool asserted) { cpu_set_irq_line(0, 0, line_state(asserted)); },
};

// ---- Drawing. A letter a-h is a pixel of the segment of that bit.

constexpr std::string_view DIGIT = "      aaaaaaaaaaaaaaa\r"
                                   "     f aaaaaaaaaaaaa b\r"
                                   "     ff aaaaaaaaaaa bb\r"
                                   "     fff           bbb\r"
                                   "     fff           bbb\r"
                                   "    fff           bbb\r"
                                   "    fff           bbb\r"
                                   "    fff           bbb\r"
                                   "    fff           bbb\r"
                                   "   fff           bbb\r"
                                   "   fff           bbb\r"
                                   "   ff             bb\r"
                                   "   f ggggggggggggg b\r"
                                   "    gggggggggggggg\r"
                                   "  e ggggggggggggg c\r"
                                   "  ee             cc\r"
                                   "  eee           ccc\r"
                                   "  eee           ccc\r"
                                   " eee           ccc\r"
                                   " eee           ccc\r"
                                   " eee           ccc\r"
                                   " eee           ccc\r"
                                   "eee           ccc\r"
                                   "eee           ccc\r"
                                   "ee ddddddddddd cc   hh\r"
                                   "e ddddddddddddd c  hhh\r"
                                   " ddddddddddddddd   hh";

// Its pixels are marked 1 instead of a segment letter, and the value drawn with it is a pen, not a
// set of bits.
constexpr std::string_view LAMP = " 111\r11111\r11111\r11111\r 111";

// Left edges in screen pixels, 29 apart.
constexpr int DIGIT_X[DIGITS] = {70, 99, 128, 157};

void palette_init_mk2(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0x20, 0x02, 0x05);
    palette_set_color(1, 0xC0, 0x00, 0x00);
    // Entry 1 exists only in a table of at least two, hence the test.
    if (color_table.size() >= 2) color_table[1] = 1;
}

void video_update_mk2(Bitmap& bitmap, const Rect&) {
    // The mask drops bit 7, the bit of the pixels marked h.
    for (int digit = 0; digit < DIGITS; ++digit) draw_led(bitmap, DIGIT, leds.bits[digit] & 0x7F, DIGIT_X[digit], 96);
    const u8 lamps = leds.bits[LAMPS];
    const auto lamp = [&](int x, bool lit) { draw_led(bitmap, LAMP, Machine->pens[lit], x, 223); };
    // Bit 4 works a pair, one lamp lit when it is set and the other when it is clear. A gathered
    // value of 0x28 lights the lamps at 47, 85 and 162. As writes are ORed together, a single one
    // with bit 4 set decides the pair for the whole frame.
    lamp(47, bit(lamps, 3));
    lamp(85, bit(lamps, 5));
    lamp(123, bit(lamps, 4));
    lamp(162, !bit(lamps, 4));
    // Clearing comes after the drawing, and makes a digit go dark unless the program writes it
    // again before the next frame.
    leds = {};
}

// ---- The board, whose 8 KB repeat through the address space.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x01FF, HANDLER_RAM},
    {0x0B00, 0x0B0F, riot_0_r},
    {0x0B80, 0x0BBF, HANDLER_RAM},
    {0x0C00, 0x1FFF, HANDLER_ROM},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x01FF, HANDLER_RAM},
    {0x0B00, 0x0B0F, riot_0_w},
    {0x0B80, 0x0BBF, HANDLER_RAM},
    {0x0C00, 0x1FFF, HANDLER_ROM},
};

// The chip needs these callbacks before machine_init_mk2 resets it, because the reset's port
// writes go through them.
void init_mk2() { riot_init(0, riot); }

/// The 6530's reset writes 0xFF to both ports: the digit port B then selects and the lamps take it, on top of what
/// this frame has lit already.
void machine_init_mk2() { riot_reset(0); }

// This 80 is the channel's share in the mix, separate from the sample level of 80 that
// mk2_port_b_w writes.
constexpr DacInterface beeper = {.mixing_levels = {80}};

void construct_mk2(MachineDescription& machine) {
    // Thirteen address bits fold the 6502's reset vector at 0xFFFC onto 0x1FFC, inside the ROM.
    const CpuSlot m6502 = {
        .cpu_type = CPU_M6502,
        .clock_hz = 1'000'000,
        .read_map = reads,
        .write_map = writes,
        .address_bits = 13,
    };
    machine_add_cpu(machine, m6502);
    // This also sets how long LED writes gather before they are drawn: about 16,667 clocks at 1
    // MHz.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_mk2;
    machine.set_screen(252, 559);
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_mk2;
    machine.video_update = video_update_mk2;
    machine_add_sound(machine, nullptr, beeper);
}

// The two files meet at 0x1000 and together fill 0x0C00 to 0x1FFF, the whole ROM range of the
// memory map.
constexpr RomModule mk2_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("024_1879", 0x0C00, 1_KiB, crc(0x4F28C443)),
    rom_file("005_2179", 0x1000, 4_KiB, crc(0x6F10991B)),
};

const SystemDriver driver_mk2 = {
    .source_file = "systems/mk2",
    .name = "mk2",
    .description = "Chess Champion MK II",
    .year = "1979",
    .maker = "Quelle International",
    .machine_constructor = construct_mk2,
    .input_port_list = keys,
    .init = init_mk2,
    .rom_list = mk2_roms,
};

constexpr const SystemDriver* records[] = {&driver_mk2};

} // namespace
} // namespace mk2

// A const object at namespace scope is private to its source file unless declared extern.
// constinit has it built at compile time, so it does not depend on the order in which static
// objects are initialized.
extern constinit const Family mk2_family = {.runnable = mk2::records};
