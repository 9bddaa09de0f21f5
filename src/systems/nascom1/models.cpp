// The Nascom 1 and 2: a Z80, a monitor ROM, a memory-mapped text screen, a keyboard read a row at a time and a
// cassette interface that hands the tape's bytes to the monitor.
#include "base/bits.h"
#include "base/log.h"
#include "chips/video/pattern.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/image.h"
#include "systems/families.h"
#include "video/bitmap.h"
#include "video/paletteram.h"

namespace nascom1 {
namespace {

constexpr Offset VIDEO_RAM = 0x0800;
constexpr int COLUMNS = 48, ROWS = 16, LINE_BYTES = 64, FIRST_SHOWN = 10;

enum InputPortNumber { FIRST_KEYBOARD_PORT, KEYBOARD_ROWS = 9, RAM_SIZE_PORT = 9 };
enum RamSize : u16 { RAM_1K, RAM_16K, RAM_32K, RAM_40K };
enum Latch : u8 { ADVANCE_ROW = 0x01, FIRST_ROW = 0x02, TAPE_ON = 0x10 };

struct {
    u8 latch = 0;
    u8 row = 0;
} board;

struct Tape {
    std::span<const u8> bytes;
    std::size_t position = 0;
};

Tape& tape() { return image_state<Tape>(cassette_slot()); }

// ---- The keyboard and tape port. A pulse on one line sends the keyboard's row counter back to the first row, and
// each pulse on the other moves it on by one, as its line falls. The latch holds what the port was last given, so
// that only a line that falls counts: a latch that kept a line's bit after the line fell would count again at every
// later write without it, the tape's own included, and step the keyboard on by itself. A reset starts both afresh,
// where the board would keep them: the restarted monitor sends the counter to the first row before it reads a key,
// and turns the tape on again when it wants a byte.

u8 nascom1_port_00_r(Offset) {
    if (board.row >= KEYBOARD_ROWS) return 0xFF;
    return u8(readinputport(FIRST_KEYBOARD_PORT + board.row) | 0x80);
}

void nascom1_port_00_w(Offset, u8 data) {
    const u8 before = board.latch;
    if (data & ADVANCE_ROW)
        board.latch = ADVANCE_ROW;
    else if (data & FIRST_ROW)
        board.latch = FIRST_ROW;
    else
        board.latch = data & TAPE_ON;
    if ((before & FIRST_ROW) && !(board.latch & FIRST_ROW)) board.row = 0;
    if ((before & ADVANCE_ROW) && !(board.latch & ADVANCE_ROW)) ++board.row;
}

/// The next byte of the tape while the motor runs; 0 when it has none.
u8 nascom1_port_01_r(Offset) {
    if (!(board.latch & TAPE_ON)) return 0;
    Tape& deck = tape();
    return deck.position < deck.bytes.size() ? deck.bytes[deck.position++] : 0;
}

u8 nascom1_port_02_r(Offset) { return board.latch & TAPE_ON ? 0x80 : 0; }

/// An empty file would hand the monitor nothing at all, so it is turned down rather than taken as a tape.
bool device_load_nascom1_cassette(ImageSlot& image, std::span<const u8> file) {
    if (file.empty()) return image_refuse(image, "the tape is empty");
    image_state<Tape>(image) = {.bytes = file};
    return true;
}

void device_unload_nascom1_cassette(ImageSlot& image) { image_state<Tape>(image) = {}; }

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
    {0x0800, 0xAFFF, HANDLER_RAM},
    {0xB000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
    {0x0800, 0xAFFF, HANDLER_RAM},
    {0xB000, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 port_read_map[] = {
    {0x00, 0x00, nascom1_port_00_r},
    {0x01, 0x01, nascom1_port_01_r},
    {0x02, 0x02, nascom1_port_02_r},
};

constexpr WriteRange8 port_write_map[] = {
    {0x00, 0x00, nascom1_port_00_w},
    {0x01, 0x01, HANDLER_NOP},
};

constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_unused(0xEF),
    port_key(0x10, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),

    port_start(ACTIVE_LOW),
    port_key(0x01, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x02, "B", KEYCODE_B, 'b', 'B'),
    port_key(0x04, "5", KEYCODE_5, '5'),
    port_key(0x08, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "X", KEYCODE_X, 'x', 'X'),
    port_key(0x20, "T", KEYCODE_T, 't', 'T'),
    port_key(0x40, "up", KEYCODE_UP),
    port_unused(0x80),

    port_start(ACTIVE_LOW),
    port_key(0x01, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x02, "N", KEYCODE_N, 'n', 'N'),
    port_key(0x04, "6", KEYCODE_6, '6'),
    port_key(0x08, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x10, "Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x20, "Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x40, "left", KEYCODE_LEFT),
    port_unused(0x80),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x02, "M", KEYCODE_M, 'm', 'M'),
    port_key(0x04, "7", KEYCODE_7, '7'),
    port_key(0x08, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x10, "S", KEYCODE_S, 's', 'S'),
    port_key(0x20, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x40, "down", KEYCODE_DOWN),
    port_unused(0x80),

    port_start(ACTIVE_LOW),
    port_key(0x01, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x02, ",", KEYCODE_COMMA, ','),
    port_key(0x04, "8", KEYCODE_8, '8'),
    port_key(0x08, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x10, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x20, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x40, "right", KEYCODE_RIGHT),
    port_unused(0x80),

    port_start(ACTIVE_LOW),
    port_key(0x01, ";", KEYCODE_COLON, ';'),
    port_key(0x02, ".", KEYCODE_STOP, '.'),
    port_key(0x04, "9", KEYCODE_9, '9'),
    port_key(0x08, "3", KEYCODE_3, '3'),
    port_key(0x10, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x20, "O", KEYCODE_O, 'o', 'O'),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, ":", KEYCODE_TILDE, ':'),
    port_key(0x02, "/", KEYCODE_SLASH, '/'),
    port_key(0x04, "0", KEYCODE_0, '0'),
    port_key(0x08, "2", KEYCODE_2, '2'),
    port_key(0x10, "1", KEYCODE_1, '1'),
    port_key(0x20, "P", KEYCODE_P, 'p', 'P'),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x02, "V", KEYCODE_V, 'v', 'V'),
    port_key(0x04, "4", KEYCODE_4, '4'),
    port_key(0x08, "C", KEYCODE_C, 'c', 'C'),
    port_key(0x10, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x20, "R", KEYCODE_R, 'r', 'R'),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "BACKSPACE", KEYCODE_BACKSPACE, '\b'),
    port_key(0x02, "ENTER", KEYCODE_ENTER, '\n'),
    port_key(0x04, "-", KEYCODE_MINUS, '-'),
    port_unused(0x18),
    port_key(0x20, "@", KEYCODE_QUOTE, '@'),
    port_unused(0xC0),

    port_start(),
    config_switch(0x03, RAM_40K, "RAM Size"),
    config_setting(RAM_1K, "1Kb"),
    config_setting(RAM_16K, "16Kb"),
    config_setting(RAM_32K, "32Kb"),
    config_setting(RAM_40K, "40Kb"),
};
// clang-format on

void install_ram(Offset start, Offset end, bool present) {
    install_mem_read_handler(0, start, end, present ? HANDLER_RAM : HANDLER_NOP);
    install_mem_write_handler(0, start, end, present ? HANDLER_RAM : HANDLER_NOP);
}

void machine_init_nascom1() {
    logerror("nascom1_init\r\n");
    board = {};
    const int ram_size = readinputport(RAM_SIZE_PORT) & 0x03;
    install_ram(0x1400, 0x4FFF, ram_size >= RAM_16K);
    install_ram(0x5000, 0x8FFF, ram_size >= RAM_32K);
    install_ram(0x9000, 0xAFFF, ram_size >= RAM_40K);
}

// ---- The screen: 16 lines of 64 bytes, of which the middle 48 show. The last line is shown first.

template <int cell_height, int characters> void video_update(Bitmap& bitmap, const Rect&) {
    const std::span<const u8> memory = memory_region(REGION_CPU1);
    const std::span<const u8> glyphs = memory_region(REGION_GFX1);
    const WidePen ink = widen(Machine->pens[1]), paper = widen(Machine->pens[0]);
    for (int y = 0; y < ROWS * cell_height; ++y) {
        const int row = y / cell_height, line = (row + ROWS - 1) % ROWS;
        const u8* codes = &memory[VIDEO_RAM + line * LINE_BYTES + FIRST_SHOWN];
        u16* pixel = bitmap.row(y);
        for (int column = 0; column < COLUMNS; ++column) {
            const Offset glyph = Offset(codes[column] % characters) * 16 + y % cell_height;
            pixel = draw_pattern(pixel, glyph < glyphs.size() ? glyphs[glyph] : 0, ink, paper);
        }
    }
}

// ---- Hardware.

void construct_nascom1(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = 1'000'000,
                                 .read_map = read_map,
                                 .write_map = write_map,
                                 .port_read_map = port_read_map,
                                 .port_write_map = port_write_map,
                                 .vblank_routine = [] { cpu_set_irq_line(0, 0, PULSE_LINE); },
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_nascom1;

    machine.set_screen(COLUMNS * 8, ROWS * 16);
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_black_and_white;
    machine.video_update = video_update<16, 128>;
}

/// Twice the clock, and rows of 14 lines from a set of 256 characters.
void construct_nascom2(MachineDescription& machine) {
    construct_nascom1(machine);
    machine_find_cpu(machine, "main").clock_hz = 2'000'000;
    machine.set_screen(COLUMNS * 8, ROWS * 14);
    machine.video_update = video_update<14, 256>;
}

/// The file's length sets no limit of the device's own: its bytes are handed to the monitor as they are, in whatever
/// format it reads, for as long as it asks for more, so only the general limit holds.
DeviceDescriptor cassette(const char* extensions) {
    return {.type = DEVICE_CASSETTE,
            .extensions = extensions,
            .open_mode = IMAGE_READ,
            .load = device_load_nascom1_cassette,
            .unload = device_unload_nascom1_cassette};
}

void nascom1_device_config(DeviceConfigBlock& config) { config.add(cassette("nas bin")); }
void nascom2_device_config(DeviceConfigBlock& config) { config.add(cassette("cas nas bin")); }

// ---- Firmware.

constexpr RomModule program_region = rom_region(REGION_CPU1, 64_KiB);
constexpr RomModule nascom1_characters = rom_file("nascom1.chr", 0x0000, 2_KiB, crc(0x33E92A04));
constexpr RomModule basic = rom_file("basic.rom", 0xE000, 8_KiB, crc(0x5CB5197B));

// clang-format off
constexpr RomModule t1_roms[] = {
    program_region, rom_file("nasbugt1.rom", 0x0000, 1_KiB, crc(0x8EA07054)),
    rom_region(REGION_GFX1, 2_KiB), nascom1_characters,
};

constexpr RomModule t2_roms[] = {
    program_region, rom_file("nasbugt2.rom", 0x0000, 1_KiB, crc(0xE371B58A)),
    rom_region(REGION_GFX1, 2_KiB), nascom1_characters,
};

constexpr RomModule t4_roms[] = {
    program_region, rom_file("nasbugt4.rom", 0x0000, 2_KiB, crc(0xF391DF68)),
    rom_region(REGION_GFX1, 2_KiB), nascom1_characters,
};

constexpr RomModule nassys1_roms[] = {
    program_region, rom_file("nassys1.rom", 0x0000, 2_KiB, crc(0xB6300716)), basic,
    rom_region(REGION_GFX1, 4_KiB), nascom1_characters, rom_file("nasgra.chr", 0x0800, 2_KiB, crc(0x2BC09D32)),
};

constexpr RomModule nassys3_roms[] = {
    program_region, rom_file("nassys3.rom", 0x0000, 2_KiB, crc(0x3DA17373)), basic,
    rom_region(REGION_GFX1, 4_KiB), nascom1_characters, rom_file("nasgra.chr", 0x0800, 2_KiB, crc(0x2BC09D32)),
};
// clang-format on

// ---- Records.

const SystemDriver driver_nascom1 = {
    .source_file = "systems/nascom1",
    .name = "nascom1",
    .description = "Nascom 1 (NasBug T1)",
    .year = "1978",
    .maker = "Nascom Microcomputers",
    .machine_constructor = construct_nascom1,
    .input_port_list = controls,
    .rom_list = t1_roms,
    .device_config_constructor = nascom1_device_config,
    .flags = GAME_COMPUTER,
};

const SystemDriver driver_nascom1a = driver_nascom1.with({
    .parent = &driver_nascom1,
    .name = "nascom1a",
    .description = "Nascom 1 (NasBug T2)",
    .rom_list = t2_roms,
});

const SystemDriver driver_nascom1b = driver_nascom1a.with({
    .name = "nascom1b",
    .description = "Nascom 1 (NasBug T4)",
    .rom_list = t4_roms,
});

const SystemDriver driver_nascom2 = driver_nascom1a.with({
    .name = "nascom2",
    .description = "Nascom 2 (NasSys 1)",
    .year = "1979",
    .machine_constructor = construct_nascom2,
    .rom_list = nassys1_roms,
    .device_config_constructor = nascom2_device_config,
});

const SystemDriver driver_nascom2a = driver_nascom2.with({
    .name = "nascom2a",
    .description = "Nascom 2 (NasSys 3)",
    .rom_list = nassys3_roms,
});

constexpr const SystemDriver* records[] = {&driver_nascom1, &driver_nascom1a, &driver_nascom1b, &driver_nascom2,
                                           &driver_nascom2a};

} // namespace
} // namespace nascom1

extern constinit const Family nascom1_family = {.runnable = nascom1::records};
