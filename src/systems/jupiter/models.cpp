// The Jupiter Ace: its maps, keyboard, screen, speaker and record.
#include "base/log.h"
#include "chips/sound/speaker.h"
#include "chips/video/pattern.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/image.h"
#include "systems/families.h"
#include "systems/jupiter/jupiter.h"
#include "video/bitmap.h"
#include "video/paletteram.h"

namespace jupiter {
namespace {

constexpr int CLOCK = 3'250'000;
constexpr int COLUMNS = 32, ROWS = 24;
constexpr Offset VIDEO_RAM = 0x2400, CHARACTER_RAM = 0x2C00, ROM_END = 0x2000;

enum InputPortNumber { FIRST_KEYBOARD_PORT, RAM_SIZE_PORT = 8 };
enum RamSize : u16 { RAM_3K, RAM_19K, RAM_49K };

// ---- Keyboard and speaker. A read of a row's port address gives its five keys; the last row also lets go of the
// speaker, which any write pulls in.

template <int row> u8 jupiter_port_r(Offset) {
    if constexpr (row == 7) speaker_level_w(0, 0);
    return u8(readinputport(FIRST_KEYBOARD_PORT + row));
}

void jupiter_port_fe_w(Offset, u8) { speaker_level_w(0, 1); }

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x2000, 0x22FF, HANDLER_NOP},
    {0x2300, 0x27FF, HANDLER_RAM},
    {0x2800, 0x2BFF, HANDLER_NOP},
    {0x2C00, 0x2FFF, HANDLER_RAM},
    {0x3000, 0x3BFF, HANDLER_NOP},
    {0x3C00, 0xFFFF, HANDLER_RAM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x2000, 0x22FF, HANDLER_NOP},
    {0x2300, 0x27FF, HANDLER_RAM},
    {0x2800, 0x2BFF, HANDLER_NOP},
    {0x2C00, 0x2FFF, HANDLER_RAM},
    {0x3000, 0x3BFF, HANDLER_NOP},
    {0x3C00, 0xFFFF, HANDLER_RAM},
};

constexpr ReadRange8 port_read_map[] = {
    {0xFEFE, 0xFEFE, jupiter_port_r<0>},
    {0xFDFE, 0xFDFE, jupiter_port_r<1>},
    {0xFBFE, 0xFBFE, jupiter_port_r<2>},
    {0xF7FE, 0xF7FE, jupiter_port_r<3>},
    {0xEFFE, 0xEFFE, jupiter_port_r<4>},
    {0xDFFE, 0xDFFE, jupiter_port_r<5>},
    {0xBFFE, 0xBFFE, jupiter_port_r<6>},
    {0x7FFE, 0x7FFE, jupiter_port_r<7>},
};

constexpr WriteRange8 port_write_map[] = {
    {0x00FE, 0xFFFE, jupiter_port_fe_w},
};

constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "SHIFT",    KEYCODE_RSHIFT, TYPED_SHIFT_1),
    port_key(0x02, "SYM SHFT", KEYCODE_LSHIFT),
    port_key(0x04, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x08, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x10, "C", KEYCODE_C, 'c', 'C'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x02, "S", KEYCODE_S, 's', 'S'),
    port_key(0x04, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x08, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "G", KEYCODE_G, 'g', 'G'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x02, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x04, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "T", KEYCODE_T, 't', 'T'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "1", KEYCODE_1, '1'),
    port_key(0x02, "2", KEYCODE_2, '2'),
    port_key(0x04, "3", KEYCODE_3, '3'),
    port_key(0x08, "4", KEYCODE_4, '4'),
    port_key(0x10, "5", KEYCODE_5, '5'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "0", KEYCODE_0, '0'),
    port_key(0x02, "9", KEYCODE_9, '9'),
    port_key(0x04, "8", KEYCODE_8, '8'),
    port_key(0x08, "7", KEYCODE_7, '7'),
    port_key(0x10, "6", KEYCODE_6, '6'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x02, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x04, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x08, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x10, "Y", KEYCODE_Y, 'y', 'Y'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "ENTER", KEYCODE_ENTER, '\n'),
    port_key(0x02, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x04, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x08, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x10, "H", KEYCODE_H, 'h', 'H'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x02, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x04, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x08, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x10, "V", KEYCODE_V, 'v', 'V'),

    port_start(),
    config_switch(0x03, RAM_49K, "RAM Size"),
    config_setting(RAM_3K, "3Kb"),
    config_setting(RAM_19K, "19Kb"),
    config_setting(RAM_49K, "49Kb"),
};
// clang-format on

// ---- The firmware's loader.

/// The window of code never spans the loader's first byte, so that the Z80 reaching it, by a jump or by running
/// on, always comes here.
std::optional<Offset> jupiter_opbaseoverride(Offset address) {
    if (address == LOAD_ENTRY) write_held_program();
    if (address >= ROM_END) return address;
    const std::span<const u8> rom = memory_region(REGION_CPU1).first(ROM_END);
    if (address < LOAD_ENTRY)
        memory_set_opcode_window(0, rom.first(LOAD_ENTRY));
    else if (address == LOAD_ENTRY)
        memory_set_opcode_window(LOAD_ENTRY, rom.subspan(LOAD_ENTRY, 1));
    else
        memory_set_opcode_window(LOAD_ENTRY + 1, rom.subspan(LOAD_ENTRY + 1));
    return std::nullopt;
}

void install_ram(Offset start, Offset end, bool present) {
    install_mem_read_handler(0, start, end, present ? HANDLER_RAM : HANDLER_NOP);
    install_mem_write_handler(0, start, end, present ? HANDLER_RAM : HANDLER_NOP);
}

/// The machine's log also gives the program buffer's address here and after a snapshot is decoded; that is a place in
/// the host's memory, which tells the reader of the log nothing about the machine, and is left out.
void machine_init_jupiter() {
    logerror("jupiter_init\r\n");
    const int ram_size = readinputport(RAM_SIZE_PORT) & 0x03;
    install_ram(0x4800, 0x87FF, ram_size != RAM_3K);
    install_ram(0x8800, 0xFFFF, ram_size >= RAM_49K);
    memory_set_opbase_handler(0, jupiter_opbaseoverride);
}

/// The program that a slot holds outlives the stop, where the machine would let it go: a tape given while the machine
/// runs resets it, and that reset's stop would free the very tape that caused it. It goes with its slot's unload.
void machine_stop_jupiter() { logerror("jupiter_stop_machine\n"); }

// ---- The screen: 24 rows of 32 characters, whose shapes the guest writes into character RAM. Bit 7 of a code
// shows the character inverted.

void video_update_jupiter(Bitmap& bitmap, const Rect&) {
    const std::span<const u8> memory = memory_region(REGION_CPU1);
    const std::array<WidePen, 2> pens = {widen(Machine->pens[0]), widen(Machine->pens[1])};
    for (int y = 0; y < ROWS * 8; ++y) {
        u16* pixel = bitmap.row(y);
        const u8* codes = &memory[VIDEO_RAM + y / 8 * COLUMNS];
        for (int column = 0; column < COLUMNS; ++column) {
            const u8 code = codes[column];
            const bool inverse = code & 0x80;
            pixel =
                draw_pattern(pixel, memory[CHARACTER_RAM + (code & 0x7F) * 8 + y % 8], pens[!inverse], pens[inverse]);
        }
    }
}

// ---- Hardware.

constexpr SpeakerInterface speaker = {.mixing_levels = {100}};

void construct_jupiter(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .flags = CPU_16BIT_PORT,
                                 .read_map = read_map,
                                 .write_map = write_map,
                                 .port_read_map = port_read_map,
                                 .port_write_map = port_write_map,
                                 .vblank_routine = [] { cpu_set_irq_line(0, 0, PULSE_LINE); },
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_jupiter;
    machine.machine_stop = machine_stop_jupiter;

    machine.set_screen(COLUMNS * 8, ROWS * 8);
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_black_and_white;
    machine.video_update = video_update_jupiter;

    machine_add_sound(machine, nullptr, speaker);
}

void jupiter_device_config(DeviceConfigBlock& config) {
    config.add(jupiter_snapshot_device());
    config.add(jupiter_tape_device());
}

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("jupiter.lo", 0x0000, 4_KiB, crc(0xDC8438A5)),
    rom_file("jupiter.hi", 0x1000, 4_KiB, crc(0x4009F636)),
};

const SystemDriver driver_jupiter = {
    .source_file = "systems/jupiter",
    .name = "jupiter",
    .description = "Jupiter Ace",
    .year = "1981",
    .maker = "Cantab",
    .machine_constructor = construct_jupiter,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = jupiter_device_config,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_jupiter};

} // namespace
} // namespace jupiter

extern constinit const Family jupiter_family = {.runnable = jupiter::records};
