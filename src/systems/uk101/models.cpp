// The UK101 and the Superboard II: a 6502 with BASIC and a monitor in ROM, a memory-mapped character screen, a
// keyboard matrix behind one latch and an ACIA through which the tape's bytes come in.
#include "base/log.h"
#include "chips/io/acia6850.h"
#include "chips/video/pattern.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/image.h"
#include "media/ram.h"
#include "systems/families.h"
#include "video/bitmap.h"
#include "video/gfx.h"
#include "video/paletteram.h"

namespace uk101 {
namespace {

constexpr Offset VIDEO_RAM = 0xD000;

struct {
    u8 row_select = 0xFF;
} board;

struct Tape {
    std::span<const u8> bytes;
    std::size_t position = 0;
};

Tape& tape() { return image_state<Tape>(cassette_slot()); }

// ---- The keyboard: each bit of the latch that is 0 selects a row, bit 7 the first.

u8 uk101_keyb_r(Offset) {
    u8 columns = 0xFF;
    for (int line = 0; line < 8; ++line)
        if (!(board.row_select & 1 << line)) columns &= u8(readinputport(7 - line));
    if (columns != 0xFF) logerror("keybrd: keyb: %02x. rpl: %02x.\n", board.row_select, columns);
    return columns;
}

void uk101_keyb_w(Offset, u8 data) { board.row_select = data; }

// ---- The tape, as a stream of bytes through the ACIA: its status says whether one is waiting.

u8 tape_status_r() {
    const Tape& deck = tape();
    return deck.position < deck.bytes.size() ? 1 : 0;
}

u8 tape_receive_r() {
    Tape& deck = tape();
    return deck.position < deck.bytes.size() ? deck.bytes[deck.position++] : 0;
}

constexpr Acia6850Interface uk101_acia0 = {.status_r = tape_status_r, .receive_r = tape_receive_r};

/// An empty file would hand the monitor nothing at all, so it is turned down rather than taken as a tape.
bool device_load_uk101_cassette(ImageSlot& image, std::span<const u8> file) {
    if (file.empty()) return image_refuse(image, "the tape is empty");
    image_state<Tape>(image) = {.bytes = file};
    return true;
}

void device_unload_uk101_cassette(ImageSlot& image) { image_state<Tape>(image) = {}; }

// ---- Maps.

// clang-format off
template <Offset video_end> constexpr ReadRange8 read_map[] = {
    {0x0000, 0x0FFF, HANDLER_BANK1},
    {0x1000, 0x1FFF, HANDLER_BANK2},
    {0x2000, 0x9FFF, HANDLER_BANK3},
    {0xA000, 0xBFFF, HANDLER_ROM},
    {0xD000, video_end, HANDLER_RAM},
    {0xDF00, 0xDF00, uk101_keyb_r},
    {0xF000, 0xF001, acia6850_0_r},
    {0xF800, 0xFFFF, HANDLER_ROM},
    {0xC000, 0xF7FF, HANDLER_NOP},
};

template <Offset video_end> constexpr WriteRange8 write_map[] = {
    {0x0000, 0x0FFF, HANDLER_BANK1},
    {0x1000, 0x1FFF, HANDLER_BANK2},
    {0x2000, 0x9FFF, HANDLER_BANK3},
    {0xA000, 0xBFFF, HANDLER_ROM},
    {0xD000, video_end, HANDLER_RAM},
    {0xDF00, 0xDF00, uk101_keyb_w},
    {0xF000, 0xF001, acia6850_0_w},
    {0xF800, 0xFFFF, HANDLER_ROM},
    {0xC000, 0xF7FF, HANDLER_NOP},
};

constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_key(0x80, "1", KEYCODE_1, '1', '!'),
    port_key(0x40, "2", KEYCODE_2, '2', '"'),
    port_key(0x20, "3", KEYCODE_3, '3', '#'),
    port_key(0x10, "4", KEYCODE_4, '4', '$'),
    port_key(0x08, "5", KEYCODE_5, '5', '%'),
    port_key(0x04, "6", KEYCODE_6, '6', '&'),
    port_key(0x02, "7", KEYCODE_7, '7', '\''),
    port_unused(0x01),

    port_start(ACTIVE_LOW),
    port_key(0x80, "8", KEYCODE_8, '8', '('),
    port_key(0x40, "9", KEYCODE_9, '9', ')'),
    port_key(0x20, "0", KEYCODE_0, '0'),
    port_key(0x10, ":", KEYCODE_COLON, ':', '*'),
    port_key(0x08, "-", KEYCODE_MINUS, '-', '='),
    port_key(0x04, "Backspace", KEYCODE_BACKSPACE, '\b'),
    port_unused(0x03),

    port_start(ACTIVE_LOW),
    port_key(0x80, ".", KEYCODE_STOP, '.', '>'),
    port_key(0x40, "L", KEYCODE_L, 'L'),
    port_key(0x20, "O", KEYCODE_O, 'O'),
    port_key(0x10, "\\", KEYCODE_BACKSLASH, '\\'),
    port_key(0x08, "Enter", KEYCODE_ENTER, '\n'),
    port_unused(0x07),

    port_start(ACTIVE_LOW),
    port_key(0x80, "W", KEYCODE_W, 'W'),
    port_key(0x40, "E", KEYCODE_E, 'E'),
    port_key(0x20, "R", KEYCODE_R, 'R'),
    port_key(0x10, "T", KEYCODE_T, 'T'),
    port_key(0x08, "Y", KEYCODE_Y, 'Y'),
    port_key(0x04, "U", KEYCODE_U, 'U'),
    port_key(0x02, "I", KEYCODE_I, 'I'),
    port_unused(0x01),

    port_start(ACTIVE_LOW),
    port_key(0x80, "S", KEYCODE_S, 'S'),
    port_key(0x40, "D", KEYCODE_D, 'D'),
    port_key(0x20, "F", KEYCODE_F, 'F'),
    port_key(0x10, "G", KEYCODE_G, 'G'),
    port_key(0x08, "H", KEYCODE_H, 'H'),
    port_key(0x04, "J", KEYCODE_J, 'J'),
    port_key(0x02, "K", KEYCODE_K, 'K'),
    port_unused(0x01),

    port_start(ACTIVE_LOW),
    port_key(0x80, "X", KEYCODE_X, 'X'),
    port_key(0x40, "C", KEYCODE_C, 'C'),
    port_key(0x20, "V", KEYCODE_V, 'V'),
    port_key(0x10, "B", KEYCODE_B, 'B'),
    port_key(0x08, "N", KEYCODE_N, 'N'),
    port_key(0x04, "M", KEYCODE_M, 'M'),
    port_key(0x02, ",", KEYCODE_COMMA, ',', '<'),
    port_unused(0x01),

    port_start(ACTIVE_LOW),
    port_key(0x80, "Q", KEYCODE_Q, 'Q'),
    port_key(0x40, "A", KEYCODE_A, 'A'),
    port_key(0x20, "Z", KEYCODE_Z, 'Z'),
    port_key(0x10, "Space", KEYCODE_SPACE, ' '),
    port_key(0x08, "/", KEYCODE_SLASH, '/', '?'),
    port_key(0x04, "'", KEYCODE_QUOTE, ';', '+'),
    port_key(0x02, "P", KEYCODE_P, 'P'),
    port_unused(0x01),

    port_start(ACTIVE_LOW),
    port_key(0x80, "~", KEYCODE_TILDE),
    port_key(0x40, "Control", KEYCODE_LCONTROL),
    port_key(0x40, "Control", KEYCODE_RCONTROL),
    port_key(0x20, "Escape", KEYCODE_ESC),
    port_unused(0x18),
    port_key(0x04, "Left Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x02, "Right Shift", KEYCODE_RSHIFT),
    port_key(0x01, "Caps Lock", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
};
// clang-format on

/// The RAM fills the banks from the bottom; a bank beyond it answers as the empty ROM space does. The keyboard's latch
/// starts again selecting no row, where the board would keep the last row written: the monitor writes a row before
/// each read of the keys, so what the latch held before the reset is never read.
void machine_init_uk101() {
    logerror("uk101_init\r\n");
    board = {};
    acia6850_config(0, &uk101_acia0);
    constexpr struct {
        int bank;
        Offset start, end;
    } banks[] = {{1, 0x0000, 0x0FFF}, {2, 0x1000, 0x1FFF}, {3, 0x2000, 0x9FFF}};
    for (const auto& [bank, start, end] : banks) {
        if (dorv_ram.size() > start) {
            cpu_setbank(bank, dorv_ram, start);
            install_mem_read_handler(0, start, end, HandlerNumber(HANDLER_BANK1 + bank - 1));
            install_mem_write_handler(0, start, end, HandlerNumber(HANDLER_BANK1 + bank - 1));
        } else {
            install_mem_read_handler(0, start, end, HANDLER_ROM);
            install_mem_write_handler(0, start, end, HANDLER_ROM);
        }
    }
}

// ---- The screen: characters of 8 x 8 dots, each line shown twice.

/// The character ROM's 256 characters of 8 bytes, a row each, with every row shown twice: 8 x 16 dots.
constexpr GfxDecodeLayout character_layout = {
    .width = 8,
    .height = 16,
    .element_count = 256,
    .planes = 1,
    .x_offsets = gfx_steps(1),
    .y_offsets =
        [] {
            GfxOffsets rows{};
            for (u32 y = 0; y < 16; ++y) rows[y] = y / 2 * 8;
            return rows;
        }(),
    .element_increment = 8 * 8,
};

// The screen is drawn straight from the ROM; the decoded set is what the graphics viewer shows.
constexpr GfxDecodeEntry characters[] = {{REGION_GFX1, 0, &character_layout, 0, 1}};

template <int columns, int rows, Offset first> void video_update(Bitmap& bitmap, const Rect&) {
    const std::span<const u8> memory = memory_region(REGION_CPU1);
    const std::span<const u8> glyphs = memory_region(REGION_GFX1);
    const WidePen ink = widen(Machine->pens[1]), paper = widen(Machine->pens[0]);
    for (int y = 0; y < rows * 16; ++y) {
        const u8* codes = &memory[VIDEO_RAM + first + y / 16 * columns];
        u16* pixel = bitmap.row(y);
        for (int column = 0; column < columns; ++column)
            pixel = draw_pattern(pixel, glyphs[codes[column] * 8 + y % 16 / 2], ink, paper);
    }
}

// ---- Hardware.

void construct_uk101(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6502,
                                 .clock_hz = 1'000'000,
                                 .read_map = read_map<0xD3FF>,
                                 .write_map = write_map<0xD3FF>,
                                 .vblank_routine = [] { cpu_set_irq_line(0, 0, PULSE_LINE); },
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_uk101;

    machine.set_screen(32 * 8, 25 * 16);
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.gfx_decode_list = characters;
    machine.palette_init = palette_init_black_and_white;
    machine.video_update = video_update<32, 25, 132>;
}

/// Twice the video RAM, all of it shown in 16 rows of 64.
void construct_superbrd(MachineDescription& machine) {
    construct_uk101(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = read_map<0xD7FF>;
    cpu.write_map = write_map<0xD7FF>;
    machine.set_screen(64 * 8, 16 * 16);
    machine.video_update = video_update<64, 16, 0>;
}

/// A tape's length sets no limit of the device's own: its text is handed to the monitor byte by byte for as long as it
/// reads, and may hold any amount of white space, or lines that take an earlier one's place, so only the general limit
/// holds.
void uk101_device_config(DeviceConfigBlock& config) {
    config.add({.type = DEVICE_CASSETTE,
                .extensions = "bas",
                .open_mode = IMAGE_READ,
                .load = device_load_uk101_cassette,
                .unload = device_unload_uk101_cassette});
    config.add_ram({4_KiB, 8_KiB, 40_KiB}, 4_KiB);
}

// ---- Firmware.

// clang-format off
constexpr RomModule uk101_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("basuk01.rom", 0xA000, 2_KiB, crc(0x9D3CAA92)),
    rom_file("basuk02.rom", 0xA800, 2_KiB, crc(0x0039EF6A)),
    rom_file("basuk03.rom", 0xB000, 2_KiB, crc(0x0D011242)),
    rom_file("basuk04.rom", 0xB800, 2_KiB, crc(0x667223E8)),
    rom_file("monuk02.rom", 0xF800, 2_KiB, crc(0x04AC5822)),
    rom_region(REGION_GFX1, 2_KiB),
    rom_file("chguk101.rom", 0x0000, 2_KiB, crc(0xFCE2C84A)),
};

constexpr RomModule superbrd_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("basus01.rom", 0xA000, 2_KiB, crc(0xF4F5DEC0)),
    rom_file("basuk02.rom", 0xA800, 2_KiB, crc(0x0039EF6A)),
    rom_file("basus03.rom", 0xB000, 2_KiB, crc(0xCA25F8C1)),
    rom_file("basus04.rom", 0xB800, 2_KiB, crc(0x8EE6030E)),
    rom_file("monus02.rom", 0xF800, 2_KiB, crc(0xE5B7028D)),
    rom_region(REGION_GFX1, 2_KiB),
    rom_file("chgsuper.rom", 0x0000, 2_KiB, bad_dump(0x136B5018)),
};
// clang-format on

// ---- Records.

const SystemDriver driver_uk101 = {
    .source_file = "systems/uk101",
    .name = "uk101",
    .description = "UK101",
    .year = "1979",
    .maker = "Compukit",
    .machine_constructor = construct_uk101,
    .input_port_list = controls,
    .rom_list = uk101_roms,
    .device_config_constructor = uk101_device_config,
    .flags = GAME_COMPUTER,
};

const SystemDriver driver_superbrd = driver_uk101.with({
    .parent = &driver_uk101,
    .name = "superbrd",
    .description = "Superboard II",
    .maker = "Ohio Scientific",
    .machine_constructor = construct_superbrd,
    .rom_list = superbrd_roms,
});

constexpr const SystemDriver* records[] = {&driver_uk101, &driver_superbrd};

} // namespace
} // namespace uk101

extern constinit const Family uk101_family = {.runnable = uk101::records};
