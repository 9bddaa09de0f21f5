// The Chess Champion Mk I: an F8 with an F3853 for its interrupts, a 4 by 4 key matrix and four LED digits on the
// processor's two ports.
#include "base/bits.h"
#include "chips/io/f3853.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "cpu/f8/f8.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/indicators.h"
#include "systems/families.h"
#include "video/palette.h"

#include <array>

namespace mk1 {
namespace {

// ---- Keys: a row on each port, its keys in bits 4-7.

constexpr PortDefinitionEntry keys[] = {
    port_start(),
    config_switch(0x01, 0x01, "Switch"),
    config_setting(0x00, "L"),
    config_setting(0x01, "S"),

    port_start(),
    port_key(0x80, "White A    King", KEYCODE_A),
    port_key(0x40, "White B    Queen", KEYCODE_B),
    port_key(0x20, "White C    Bishop", KEYCODE_C),
    port_key(0x10, "White D    PLAY", KEYCODE_D),

    port_start(),
    port_key(0x80, "White E    Knight", KEYCODE_E),
    port_key(0x40, "White F    Castle", KEYCODE_F),
    port_key(0x20, "White G    Pawn", KEYCODE_G),
    port_key(0x10, "White H    md", KEYCODE_H),

    port_start(),
    port_key(0x80, "Black 1    King", KEYCODE_1),
    port_key(0x40, "Black 2    Queen", KEYCODE_2),
    port_key(0x20, "Black 3    Bishop", KEYCODE_3),
    port_key(0x10, "Black 4    fp", KEYCODE_4),

    port_start(),
    port_key(0x80, "Black 5    Knight", KEYCODE_5),
    port_key(0x40, "Black 6    Castle", KEYCODE_6),
    port_key(0x20, "Black 7    Pawn", KEYCODE_7),
    port_key(0x10, "Black 8    ep", KEYCODE_8),
};

constexpr int DIGITS = 4, ROWS = 4;

struct Board {
    std::array<u8, 2> latches{};
    std::array<u8, DIGITS> led{}; ///< each frame's segments: dot, upper left, middle, lower left, bottom, ...
};

Board board;

/// A driven row line reads its keys' columns, and a driven column line the rows of its held keys, in that order.
u8 mk1_f8_r(Offset port) {
    if (port & 1) return board.latches[1];
    u8 value = board.latches[0];
    for (int row = 0; row < ROWS; ++row)
        if (bit(value, row)) value |= u8(readinputport(row + 1));
    for (int column = 4; column < 8; ++column) {
        if (!bit(value, column)) continue;
        for (int row = 0; row < ROWS; ++row)
            if (bit(readinputport(row + 1), column)) value |= u8(1 << row);
    }
    return value;
}

void mk1_f8_w(Offset port, u8 data) {
    board.latches[port & 1] = data;
    for (int digit = 0; digit < DIGITS; ++digit)
        if (!bit(board.latches[1], digit)) board.led[digit] = board.latches[0];
}

/// The F8 asks for the vector on a line of its own, which carries it as a change that leaves the line clear.
void mk1_interrupt(u16 vector, int state) {
    cpu_set_irq_line_and_vector(0, F8_VECTOR_LINE, CLEAR_LINE, vector);
    cpu_set_irq_line(0, F8_INT_INTR, line_state(state));
}

// ---- Drawing. A letter from a is a pixel of the segment of that bit; i, j and k would be bits that no digit has.

constexpr std::string_view DIGIT = " ii          hhhhhhhhhhhh\r"
                                   "iiii    bbb hhhhhhhhhhhhh ggg\r"
                                   " ii     bbb hhhhhhhhhhhhh ggg\r"
                                   "        bbb               ggg\r"
                                   "        bbb      jjj      ggg\r"
                                   "       bbb       jjj     ggg\r"
                                   "       bbb       jjj     ggg\r"
                                   "       bbb      jjj      ggg\r"
                                   "       bbb      jjj      ggg\r"
                                   "      bbb       jjj     ggg\r"
                                   "      bbb       jjj     ggg\r"
                                   "      bbb      jjj      ggg\r"
                                   "      bbb      jjj      ggg\r"
                                   "     bbb       jjj     ggg\r"
                                   "     bbb       jjj     ggg\r"
                                   "     bbb               ggg\r"
                                   "     bbb ccccccccccccc ggg\r"
                                   "        cccccccccccccc\r"
                                   "    ddd ccccccccccccc fff\r"
                                   "    ddd               fff\r"
                                   "    ddd      kkk      fff\r"
                                   "    ddd      kkk      fff\r"
                                   "   ddd       kkk     fff\r"
                                   "   ddd       kkk     fff\r"
                                   "   ddd      kkk      fff\r"
                                   "   ddd      kkk      fff\r"
                                   "  ddd       kkk     fff\r"
                                   "  ddd       kkk     fff\r"
                                   "  ddd      kkk      fff\r"
                                   "  ddd      kkk      fff\r"
                                   " ddd       kkk     fff\r"
                                   " ddd               fff\r"
                                   " ddd eeeeeeeeeeeee fff   aa\r"
                                   " ddd eeeeeeeeeeeee fff  aaaa\r"
                                   "     eeeeeeeeeeee        aa";

void palette_init_mk1(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0x20, 0x02, 0x05);
    palette_set_color(1, 0xC0, 0x00, 0x00);
    if (color_table.size() >= 2) color_table[1] = 1;
}

/// A digit stays lit only while the program keeps selecting it.
void video_update_mk1(Bitmap& bitmap, const Rect&) {
    for (int digit = 0; digit < DIGITS; ++digit)
        draw_led(bitmap, DIGIT, std::exchange(board.led[digit], 0), 102 + 38 * digit, 79);
}

// ---- The board.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
    {0x1800, 0x18FF, HANDLER_RAM},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
    {0x1800, 0x18FF, HANDLER_RAM},
};

constexpr ReadRange8 port_reads[] = {
    {0x00, 0x01, mk1_f8_r},
    {0x0C, 0x0F, f3853_r},
};

constexpr WriteRange8 port_writes[] = {
    {0x00, 0x01, mk1_f8_w},
    {0x0C, 0x0F, f3853_w},
};

constexpr int CLOCK = 1'000'000;

void construct_mk1(MachineDescription& machine) {
    const CpuSlot f8 = {
        .cpu_type = CPU_F8,
        .clock_hz = CLOCK,
        .read_map = reads,
        .write_map = writes,
        .port_read_map = port_reads,
        .port_write_map = port_writes,
    };
    machine_add_cpu(machine, f8);
    machine.frame_rate = 30;
    machine.vblank_duration_us = 2500;
    machine.machine_init = f3853_reset;
    machine.set_screen(626, 323);
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_mk1;
    machine.video_update = video_update_mk1;
}

/// The latches start clear with the run, and keep their bytes through a reset.
void init_mk1() {
    board = {};
    const MachineDescription machine = expand_machine_driver(construct_mk1);
    f3853_init({.clock_hz = machine.cpus.at(0).clock_hz, .interrupt_request = mk1_interrupt});
}

constexpr RomModule mk1_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("82c210-1", 0x0000, 2_KiB, crc(0x278F7BF3)),
};

const SystemDriver driver_mk1 = {
    .source_file = "systems/mk1",
    .name = "mk1",
    .description = "Chess Champion MK I",
    .year = "1979",
    .maker = "Computer Electronic",
    .machine_constructor = construct_mk1,
    .input_port_list = keys,
    .init = init_mk1,
    .rom_list = mk1_roms,
    .flags = GAME_NOT_WORKING,
};

constexpr const SystemDriver* records[] = {&driver_mk1};

} // namespace
} // namespace mk1

extern constinit const Family mk1_family = {.runnable = mk1::records};
