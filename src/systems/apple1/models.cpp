// The Apple I, with 8 or 52 KB of RAM and snapshots of a part of its memory.
#include "cpu/m6502/m6502.h"
#include "media/snapquick.h"
#include "systems/apple1/apple1.h"
#include "systems/families.h"
#include "video/gfx.h"
#include "video/palette.h"

namespace apple1 {
namespace {

// ---- Controls. The keys are in the order of the code tables.

// clang-format off
constexpr PortDefinitionEntry ports[] = {
    port_start(),
    port_key(0x0001, "0", KEYCODE_0, '0', ')'),
    port_key(0x0002, "1", KEYCODE_1, '1', '!'),
    port_key(0x0004, "2", KEYCODE_2, '2', '"'),
    port_key(0x0008, "3", KEYCODE_3, '3'),
    port_key(0x0010, "4", KEYCODE_4, '4', '$'),
    port_key(0x0020, "5", KEYCODE_5, '5', '%'),
    port_key(0x0040, "6", KEYCODE_6, '6', '^'),
    port_key(0x0080, "7", KEYCODE_7, '7', '&'),
    port_key(0x0100, "8", KEYCODE_8, '8', '*'),
    port_key(0x0200, "9", KEYCODE_9, '9', '('),
    port_key(0x0400, "-", KEYCODE_MINUS, '-'),
    port_key(0x0800, "=", KEYCODE_EQUALS, '=', '+'),
    port_key(0x1000, "[", KEYCODE_OPENBRACE, '['),
    port_key(0x2000, "]", KEYCODE_CLOSEBRACE, ']'),
    port_key(0x4000, ";", KEYCODE_COLON, ';', ':'),
    port_key(0x8000, "'", KEYCODE_QUOTE, '\'', '@'),

    port_start(),
    port_key(0x0001, "#", KEYCODE_BACKSLASH2, '#'),
    port_key(0x0002, ",", KEYCODE_COMMA, ',', '<'),
    port_key(0x0004, ".", KEYCODE_STOP, '.', '>'),
    port_key(0x0008, "/", KEYCODE_SLASH, '/', '?'),
    port_key(0x0010, "\\", KEYCODE_BACKSLASH, '\\'),
    port_key(0x0020, "A", KEYCODE_A, 'A', 'a'),
    port_key(0x0040, "B", KEYCODE_B, 'B', 'b'),
    port_key(0x0080, "C", KEYCODE_C, 'C', 'c'),
    port_key(0x0100, "D", KEYCODE_D, 'D', 'd'),
    port_key(0x0200, "E", KEYCODE_E, 'E', 'e'),
    port_key(0x0400, "F", KEYCODE_F, 'F', 'f'),
    port_key(0x0800, "G", KEYCODE_G, 'G', 'g'),
    port_key(0x1000, "H", KEYCODE_H, 'H', 'h'),
    port_key(0x2000, "I", KEYCODE_I, 'I', 'i'),
    port_key(0x4000, "J", KEYCODE_J, 'J', 'j'),
    port_key(0x8000, "K", KEYCODE_K, 'K', 'k'),

    port_start(),
    port_key(0x0001, "L", KEYCODE_L, 'L', 'l'),
    port_key(0x0002, "M", KEYCODE_M, 'M', 'm'),
    port_key(0x0004, "N", KEYCODE_N, 'N', 'n'),
    port_key(0x0008, "O", KEYCODE_O, 'O', 'o'),
    port_key(0x0010, "P", KEYCODE_P, 'P', 'p'),
    port_key(0x0020, "Q", KEYCODE_Q, 'Q', 'q'),
    port_key(0x0040, "R", KEYCODE_R, 'R', 'r'),
    port_key(0x0080, "S", KEYCODE_S, 'S', 's'),
    port_key(0x0100, "T", KEYCODE_T, 'T', 't'),
    port_key(0x0200, "U", KEYCODE_U, 'U', 'u'),
    port_key(0x0400, "V", KEYCODE_V, 'V', 'v'),
    port_key(0x0800, "W", KEYCODE_W, 'W', 'w'),
    port_key(0x1000, "X", KEYCODE_X, 'X', 'x'),
    port_key(0x2000, "Y", KEYCODE_Y, 'Y', 'y'),
    port_key(0x4000, "Z", KEYCODE_Z, 'Z', 'z'),
    port_key(0x8000, "Enter", KEYCODE_ENTER, '\r'),

    port_start(),
    port_key(BACKSPACE, "Backspace", KEYCODE_BACKSPACE, '_'),
    port_key(SPACE, "Space", KEYCODE_SPACE, ' '),
    port_key(ESCAPE, "Escape", KEYCODE_ESC, 0x1B),
    port_key(LEFT_SHIFT, "Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(RIGHT_SHIFT, "Shift", KEYCODE_RSHIFT, TYPED_SHIFT_1),
    port_key(RESET_KEY, "Reset", KEYCODE_F1),
    port_key(CLEAR_KEY, "Clear", KEYCODE_F2),

    port_start(),
    config_switch(RAM_52K, 0, "RAM Size"),
    config_setting(0, "8Kb"),
    config_setting(RAM_52K, "52Kb"),
};
// clang-format on

// ---- Hardware.

constexpr GfxDecodeLayout characters = {
    .width = 7,
    .height = 8,
    .element_count = 128,
    .planes = 1,
    .x_offsets = {7, 6, 5, 4, 3, 2, 1}, // the first dot in bit 0
    .y_offsets = gfx_steps(8),
    .element_increment = 8 * 8,
};

// An element takes 8 * 8 = 64 bits, or 8 bytes, so the 128 characters fill 0x400 bytes, which is
// the whole of the region that apple1.vid is loaded into. A change to the layout's count or height
// has to keep to that size.
constexpr GfxDecodeEntry gfx_sets[] = {{REGION_GFX1, 0, &characters, 0, 1}};

// The screen has two fixed colours, black as 0 and full green as 1. They come from no PROM, so the
// second parameter has no name and is not read.
void apple1_palette_init(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0, 0, 0);
    palette_set_color(1, 0, 255, 0);
    // Both entries are written or neither is, so a table of fewer than two entries is left as it
    // was. Dots of a one-plane character are 0 or 1, and these entries turn them into black and
    // green.
    if (color_table.size() >= 2) {
        color_table[0] = 0;
        color_table[1] = 1;
    }
}

void construct_apple1(MachineDescription& machine) {
    // The routine run at the vertical blank is what looks at the keyboard, so a key stays readable
    // through the PIA for a whole frame: 960,000 / 60 = 16,000 cycles. The maps give 0x2000 to
    // 0xCFFF as empty; machine_init_apple1 puts RAM there when the 52 KB setting is on.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M6502,
                                 .clock_hz = 960'000,
                                 .read_map = apple1_readmem,
                                 .write_map = apple1_writemem,
                                 .vblank_routine = apple1_interrupt,
                             });
    machine.frame_rate = 60;
    // Of a frame of about 16,667 microseconds, this is 2,500 * 0.96 = 2,400 processor cycles.
    machine.vblank_duration_us = 2500;
    // The RAM size is read from the settings port here and nowhere else. The emulated Reset key
    // goes through reset_machine, which keeps the size already chosen.
    machine.machine_init = machine_init_apple1;
    // The terminal's 40 columns of 7 dots make 280, and its 24 rows of 8 lines make 192; the three
    // sets of numbers have to change together.
    machine.set_screen(280, 192);
    machine.gfx_decode_list = gfx_sets;
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = apple1_palette_init;
    // This replaces the whole Board, the cursor position and the RAM size flag included, and
    // returns false if the terminal has no tilemap.
    machine.video_start = video_start_apple1;
    machine.video_update = video_update_apple1;
}

// Loading a snapshot only copies its data into memory; no processor register is set, so the
// program still has to be started from the monitor.
void apple1_device_config(DeviceConfigBlock& config) {
    // A snapshot is of 4,096 bytes, its header and data. Its loader takes those from a longer file and no more, so a
    // longer one is read only that far.
    config.add(snapquick_specify(DEVICE_SNAPSHOT, "snp", snapshot_load_apple1)).reach = APPLE1_SNAPSHOT_SIZE;
}

// ---- Firmware. No checksums are known for these files; any contents are taken.

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_file("apple1.rom", 0xFF00, 0x100, {}),
    rom_region(REGION_GFX1, 0x400),
    rom_file("apple1.vid", 0x0000, 0x400, {}),
};

// The monitor is loaded at offset 0xFF00 of a 64 KB region, so that offsets in the region equal
// processor addresses. The reset and the snapshot loader both index the region that way.
const SystemDriver driver_apple1 = {
    .source_file = "systems/apple1",
    .name = "apple1",
    .description = "Apple I",
    .year = "1976",
    .maker = "Apple Computer",
    .machine_constructor = construct_apple1,
    .input_port_list = ports,
    .rom_list = roms,
    .device_config_constructor = apple1_device_config,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_apple1};

} // namespace
} // namespace apple1

// A const object at namespace scope is private to its file unless declared extern, which is why
// the word stands on a definition. constinit has the compiler check that the object is ready
// before any start-up code runs.
extern constinit const Family apple1_family = {.runnable = apple1::records};
