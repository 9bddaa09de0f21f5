// The ZX80 and ZX81 family: the ZX80 and its Aszmic variant, the ZX81 in three ROM revisions, the Timex Sinclair
// 1000, and the PC8300, Lambda 8300 and Power 3000 clones with their own character ROM. They are known by their ROMs
// but are not offered for running.
#include "chips/sound/dac.h"
#include "core/regions.h"
#include "input/port_definitions.h"
#include "systems/families.h"
#include "systems/zx/zx.h"
#include "video/gfx.h"
#include "video/palette.h"

#include <numeric>

namespace zx {
namespace {

// At 207 cycles to a scan line this clock gives both frame rates below: 3,227,500 / (207 x 310) is
// 50.29609 and 3,227,500 / (207 x 262) is 59.51064. Change it, a line count or a rate, and the
// others have to follow.
constexpr int CLOCK = 3'227'500;

// ---- Memory and ports. The upper half reaches nothing: the display hook hands the CPU its code there.

constexpr ReadRange8 zx80_reads[] = {
    {0x0000, 0x0FFF, HANDLER_ROM},
    {0x4000, 0x43FF, HANDLER_RAM},
    {0x8000, 0xFFFF, HANDLER_NOP},
};
constexpr WriteRange8 zx80_writes[] = {
    {0x0000, 0x0FFF, HANDLER_ROM},
    {0x4000, 0x43FF, HANDLER_RAM},
    {0x8000, 0xFFFF, HANDLER_NOP},
};

// The ROM is twice the ZX80's, 8K against 4K, while the RAM stays at 1K, 0x4000-0x43FF.
constexpr ReadRange8 zx81_reads[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x4000, 0x43FF, HANDLER_RAM},
    {0x8000, 0xFFFF, HANDLER_NOP},
};
// The ROM row is longer here than in the read map: it runs on to 0x3FFF, so writes from 0x2000 up
// to the start of RAM also count as writes to ROM.
constexpr WriteRange8 zx81_writes[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0x43FF, HANDLER_RAM},
    {0x8000, 0xFFFF, HANDLER_NOP},
};

// The clones map a full 16K of RAM, 0x4000-0x7FFF, which is why their reset port has no RAM module
// switch.
constexpr ReadRange8 pc8300_reads[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x4000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0xFFFF, HANDLER_NOP},
};
constexpr WriteRange8 pc8300_writes[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0xFFFF, HANDLER_NOP},
};

// One handler takes the whole 16-bit range. Together with CPU_16BIT_PORT it gets the upper address
// byte too, by which the ROMs of these machines pick the keyboard half-rows to read.
constexpr ReadRange8 port_reads[] = {{0x0000, 0xFFFF, zx_io_r}};
constexpr WriteRange8 port_writes[] = {{0x0000, 0xFFFF, zx_io_w}};

// ---- Keyboards: eight half-rows of five keys, 0 when held, and the extra keys that also hold SHIFT.

/// The host keys of the eight half-rows, from bit 0 up. Every model has the same matrix; only the legends differ.
constexpr ControlCode HALF_ROW_KEYS[8][5] = {
    {KEYCODE_LSHIFT, KEYCODE_Z, KEYCODE_X, KEYCODE_C, KEYCODE_V},
    {KEYCODE_A, KEYCODE_S, KEYCODE_D, KEYCODE_F, KEYCODE_G},
    {KEYCODE_Q, KEYCODE_W, KEYCODE_E, KEYCODE_R, KEYCODE_T},
    {KEYCODE_1, KEYCODE_2, KEYCODE_3, KEYCODE_4, KEYCODE_5},
    {KEYCODE_0, KEYCODE_9, KEYCODE_8, KEYCODE_7, KEYCODE_6},
    {KEYCODE_P, KEYCODE_O, KEYCODE_I, KEYCODE_U, KEYCODE_Y},
    {KEYCODE_ENTER, KEYCODE_L, KEYCODE_K, KEYCODE_J, KEYCODE_H},
    {KEYCODE_SPACE, KEYCODE_STOP, KEYCODE_M, KEYCODE_N, KEYCODE_B},
};

using KeyLegends = const char* const[8][5];

/// The eight half-rows, one port each, with a model's legends.
constexpr auto half_rows(const KeyLegends& legends) {
    // Seven entries to a half-row: the port's start, five keys and the unused bits. If a row gains
    // an entry the size must grow with it, or the constant evaluation fails by writing past the
    // end.
    std::array<PortDefinitionEntry, 8 * 7> rows{};
    std::size_t next = 0;
    for (int row = 0; row < 8; ++row) {
        rows[next++] = port_start(ACTIVE_LOW);
        for (int bit = 0; bit < 5; ++bit) {
            // Legend and host key are taken at the same row and bit, so the two tables must stay
            // in step: row 4, bit 0 pairs "0  RUBOUT" with KEYCODE_0 under mask 0x01.
            rows[next++] = port_key(u16(1 << bit), legends[row][bit], HALF_ROW_KEYS[row][bit]);
        }
        // The five keys take up 0x1F, and 0xE0 completes the byte.
        rows[next++] = port_unused(0xE0);
    }
    return rows;
}

// clang-format off
constexpr KeyLegends zx80_legends = {
    {"SHIFT", "Z  ", "X  ", "C  ", "V  "},
    {"A  ", "S  ", "D  ", "F  ", "G  "},
    {"Q  ", "W  ", "E  ", "R  ", "T  "},
    {"1  EDIT", "2  AND", "3  THEN", "4  TO", "5  LEFT"},
    {"0  RUBOUT", "9  GRAPHICS", "8  RIGHT", "7  UP", "6  DOWN"},
    {"P  PRINT", "O  POKE", "I  INPUT", "U  IF", "Y  RETURN"},
    {"ENTER", "L  ", "K  ", "J  ", "H  "},
    {"SPACE Pound", ".  ,", "M  >", "N  <", "B  "},
};
// The columns of a legend are only text for the player. What counts is the place in the table,
// which must match HALF_ROW_KEYS.
constexpr KeyLegends zx81_legends = {
    {"SHIFT", "Z     :", "X     ;", "C     ?", "V     /"},
    {"A     NEW     STOP", "S     SAVE    LPRINT", "D     DIM     SLOW", "F     FOR     FAST", "G     GOTO    LLIST"},
    {"Q     PLOT    \"\"", "W     UNPLOT  OR", "E     REM     STEP", "R     RUN     <=", "T     RAND    <>"},
    {"1     EDIT", "2     AND", "3     THEN", "4     TO", "5     LEFT"},
    {"0     RUBOUT", "9     GRAPHICS", "8     RIGHT", "7     UP", "6     DOWN"},
    {"P     PRINT   \"", "O     POKE    )", "I     INPUT   (", "U     IF      $", "Y     RETURN  >="},
    {"ENTER FUNCTION", "L     LET     =", "K     LIST    +", "J     LOAD    -", "H     GOSUB   **"},
    {"SPACE Pound", ".     ,", "M     PAUSE   >", "N     NEXT    <", "B     SCROLL  *"},
};
// The editing keys sit elsewhere than on the ZX81: LEFT is on V, and UP, DOWN and RIGHT are on A,
// S and D. left_port and pc8300_shifted_keys follow these places.
constexpr KeyLegends pc8300_legends = {
    {"SHIFT", "Z     CLS??", "X     AUTO??", "C     ???", "V     LEFT"},
    {"A     UP??", "S     DOWN??", "D     RIGHT", "F     ", "G     "},
    {"Q     ", "W     ", "E     ", "R     ", "T     "},
    {"1     ", "2     ", "3     ", "4     ", "5     "},
    {"0     ", "9     ", "8     ", "7     ", "6     "},
    {"P     ", "O     ", "I     ", "U     ", "Y     "},
    {"ENTER ", "L     ", "K     ", "J     ", "H     "},
    {"SPACE ", ".     ", "M     ", "N     ", "B     "},
};

/// The reset key, and on the ZX80 and ZX81 the 16K RAM module.
constexpr PortDefinitionEntry reset_and_ram_port[] = {
    port_start(),
    port_key(0x01, "Reset", KEYCODE_F3),
    port_unused(0x7E),
    config_switch(0x80, 0x00, "16K RAM module"),
    config_setting(0x00, "No"),
    config_setting(0x80, "Yes"),
};
// The mask 0xFE also covers bit 7, which holds the RAM module switch on the other models.
constexpr PortDefinitionEntry reset_port[] = {
    port_start(),
    port_key(0x01, "Reset", KEYCODE_F3),
    port_unused(0xFE),
};

/// The host's cursor keys and backspace, each typing a digit with SHIFT.
constexpr PortDefinitionEntry left_port[] = {
    port_start(ACTIVE_LOW),
    port_unused(0x0F),
    port_key(0x10, "(LEFT)", KEYCODE_LEFT),
    port_unused(0xE0),
};
// Each bit is that of the digit in half-row 4 with the same legend: 0x01 is 0 (RUBOUT), 0x02 is 9
// (GRAPHICS), 0x04 is 8 (RIGHT), 0x08 is 7 (UP) and 0x10 is 6 (DOWN). LEFT has its own port
// because 5 is in half-row 3, at bit 4.
constexpr PortDefinitionEntry zx8x_shifted_keys[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "(BACKSPACE)", KEYCODE_BACKSPACE),
    port_key(0x02, "(GRAPHICS)", KEYCODE_LALT),
    port_key(0x04, "(RIGHT)", KEYCODE_RIGHT),
    port_key(0x08, "(UP)", KEYCODE_UP),
    port_key(0x10, "(DOWN)", KEYCODE_DOWN),
    port_unused(0xE0),
};
// Here the bits are those of half-row 1: UP is on A at 0x01, DOWN on S at 0x02 and RIGHT on D at
// 0x04. LEFT is again apart, as V is bit 4 of half-row 0.
constexpr PortDefinitionEntry pc8300_shifted_keys[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "(UP)", KEYCODE_UP),
    port_key(0x02, "(DOWN)", KEYCODE_DOWN),
    port_key(0x04, "(RIGHT)", KEYCODE_RIGHT),
    port_key(0x08, "(BACKSPACE)", KEYCODE_BACKSPACE),
    port_key(0x10, "(GRAPHICS)", KEYCODE_LALT),
    port_unused(0xE0),
};
// clang-format on

constexpr auto zx80_controls = join(reset_and_ram_port, half_rows(zx80_legends), left_port, zx8x_shifted_keys);
// The order of the join gives each model the same eleven ports: 0 is reset, 1 to 8 are the
// half-rows, 9 is LEFT and 10 holds the other shifted keys. A port added in the middle would move
// all those after it.
constexpr auto zx81_controls = join(reset_and_ram_port, half_rows(zx81_legends), left_port, zx8x_shifted_keys);
constexpr auto pc8300_controls = join(reset_port, half_rows(pc8300_legends), left_port, pc8300_shifted_keys);

// ---- The screen: element n of the first set is the row of eight dots whose bits are n; the second set is the
// font, 64 characters of 8 x 8.

constexpr GfxDecodeLayout pattern_rows = gfx_byte_characters(1, 256);

// At 8 bytes to a character the font takes 0x200 bytes, which is the size of a clone's character
// ROM and of the piece at the end of the ZX80 and ZX81 firmware.
constexpr GfxDecodeLayout font_characters = gfx_byte_characters(8, 64);

// The font is the last 0x200 bytes of the 4K firmware: 0x0E00 + 0x200 = 0x1000. Both sets use the
// two colour codes of COLOUR_TABLE.
constexpr GfxDecodeEntry zx80_gfx[] = {{REGION_GFX1, 0, &pattern_rows, 0, 2},
                                       {REGION_CPU1, 0x0E00, &font_characters, 0, 2}};
// In the 8K firmware the font is again at the end, 0x1E00-0x1FFF.
constexpr GfxDecodeEntry zx81_gfx[] = {{REGION_GFX1, 0, &pattern_rows, 0, 2},
                                       {REGION_CPU1, 0x1E00, &font_characters, 0, 2}};
// The clones' font comes from a region of its own, which clone_firmware loads.
constexpr GfxDecodeEntry pc8300_gfx[] = {{REGION_GFX1, 0, &pattern_rows, 0, 2},
                                         {REGION_GFX2, 0, &font_characters, 0, 2}};

// Two codes of two pens each. Code 0 draws clear bits in pen 0 (paper) and set bits in pen 1
// (black); code 1 swaps them for inverse video.
constexpr u16 COLOUR_TABLE[] = {0, 1, 1, 0};

// Pen 0 is the paper and pen 1 is black on all models, so a model differs only in its paper. The
// copy stops at the shorter of the two tables; with color_table_len at 4 all four entries go in.
void set_colours(std::span<u16> color_table, Rgb paper) {
    palette_set_color(0, paper);
    palette_set_color(1, make_rgb(0, 0, 0));
    std::copy_n(COLOUR_TABLE, std::min(color_table.size(), std::size(COLOUR_TABLE)), color_table.begin());
}

void palette_init_zx80(std::span<u16> color_table, std::span<const u8>) {
    set_colours(color_table, make_rgb(255, 255, 255));
}
void palette_init_zx81(std::span<u16> color_table, std::span<const u8>) {
    set_colours(color_table, make_rgb(255, 255, 255));
}
// The Timex has a light cyan paper in place of white.
void palette_init_ts1000(std::span<u16> color_table, std::span<const u8>) {
    set_colours(color_table, make_rgb(64, 244, 244));
}

constexpr DacInterface dac = {.mixing_levels = {100}};

// The base of the whole family: the other constructors call this one, directly or through each
// other, and then replace what differs. The tag "main" must stay, as they find the CPU by it.
void construct_zx80(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .flags = CPU_16BIT_PORT,
                                 .read_map = zx80_reads,
                                 .write_map = zx80_writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                             });
    // One frame is 310 lines of 207 cycles, 64,170 cycles in all.
    machine.frame_rate = 50.29609f;
    machine.vblank_duration_us = 0;
    // A slice for each scan line: a HALT waits out its slice, so the line-end interrupt is only taken at a slice's
    // end, and a longer slice would hold the display back.
    machine.slices_per_frame = 310;
    machine.machine_init = machine_init_zx80;
    machine.set_screen(256, 310, Rect{.min_x = 0, .max_x = 255, .min_y = 48, .max_y = 277});
    machine.gfx_decode_list = zx80_gfx;
    machine.palette_size = 6;
    // Two colour codes of two pens, the length of COLOUR_TABLE.
    machine.color_table_len = 4;
    machine.palette_init = palette_init_zx80;
    machine.video_start = video_start_zx;
    machine.video_update = video_update_zx;
    machine_add_sound(machine, nullptr, dac);
}

// construct_zx80 has to come first: it adds the CPU that is looked up next, and it would overwrite
// fields set before it. Clock, ports, screen timing and sound stay as it leaves them.
void construct_zx81(MachineDescription& machine) {
    construct_zx80(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = zx81_reads;
    cpu.write_map = zx81_writes;
    machine.gfx_decode_list = zx81_gfx;
    machine.palette_init = palette_init_zx81;
    machine.machine_init = machine_init_zx81;
}

void construct_ts1000(MachineDescription& machine) {
    construct_zx81(machine);
    machine.frame_rate = 59.51064f;
    // The slices must go with the line count, one to a line, for the reason given in
    // construct_zx80.
    machine.slices_per_frame = 262;
    // The frame is shorter but still shows 230 lines, 17 to 246.
    machine.set_screen(256, 262, Rect{.min_x = 0, .max_x = 255, .min_y = 17, .max_y = 246});
    machine.palette_init = palette_init_ts1000;
}

// A clone keeps the Timex's 262-line timing, but takes its own memory maps and font and goes back
// to white paper. `init` is the only thing that differs between the clones' machines.
void construct_clone(MachineDescription& machine, void (*init)()) {
    construct_ts1000(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = pc8300_reads;
    cpu.write_map = pc8300_writes;
    machine.gfx_decode_list = pc8300_gfx;
    machine.palette_init = palette_init_zx81;
    machine.machine_init = init;
}

void construct_pc8300(MachineDescription& machine) { construct_clone(machine, machine_init_pc8300); }
void construct_pow3000(MachineDescription& machine) { construct_clone(machine, machine_init_pow3000); }

void zx_device_config_zx80(DeviceConfigBlock& config) { config.add(zx_cassette_device("80 o")); }
void zx_device_config_zx81(DeviceConfigBlock& config) { config.add(zx_cassette_device("81 p")); }

/// The first graphics region holds the bytes 0-255 in order, one dot row for each value.
void init_zx() {
    // No ROM file is loaded into this region, so the patterns exist only once this has run. The
    // region's 0x100 bytes hold each value once, which makes element n of the first set the row
    // with the bits of n.
    const std::span<u8> patterns = memory_region(REGION_GFX1);
    std::iota(patterns.begin(), patterns.end(), u8(0));
}

/// The firmware at 0 and the region of dot patterns that init_zx fills.
constexpr auto firmware(const char* name, u32 length, u32 checksum) {
    // The CPU region spans the full 64K although the file fills only its start. The tape code
    // copies programs to 0x4009 in this region and searches it with addresses up to 0xFFFF, so it
    // must not be cut to the ROM's size.
    return std::array{rom_region(REGION_CPU1, 0x10000), rom_file(name, 0x0000, length, crc(checksum)),
                      rom_region(REGION_GFX1, 0x100)};
}

/// A clone's firmware and its character ROM.
constexpr auto clone_firmware(const char* name, u32 checksum, const char* font, u32 font_checksum) {
    // A file goes into the region named before it, so the font's region has to stand just ahead of
    // the font.
    return join(firmware(name, 0x2000, checksum),
                std::array{rom_region(REGION_GFX2, 0x200), rom_file(font, 0x0000, 0x0200, crc(font_checksum))});
}

constexpr auto roms_zx80 = firmware("zx80.rom", 0x1000, 0x4C7FC597);
constexpr auto roms_aszmic = firmware("aszmic.rom", 0x1000, 0x6C123536);
constexpr auto roms_zx81 = firmware("zx81.rom", 0x2000, 0xFCBBD617);
constexpr auto roms_zx81a = firmware("zx81a.rom", 0x2000, 0x4B1DD6EB);
constexpr auto roms_zx81b = firmware("zx81b.rom", 0x2000, 0x522C37B8);
constexpr auto roms_pc8300 = clone_firmware("8300_org.rom", 0xA350F2B1, "8300_fnt.bin", 0x6BD0408C);
constexpr auto roms_pow3000 = clone_firmware("pow3000.rom", 0x8A49B2C3, "pow3000.chr", 0x1C42FE46);
// The firmware has the same checksum as pow3000.rom and the font is the PC8300's; only the pairing
// is new.
constexpr auto roms_lambda = clone_firmware("lambda.rom", 0x8A49B2C3, "8300_fnt.bin", 0x6BD0408C);

// The other drivers copy this one, directly or through a chain, and none replaces `init` or
// `flags`. A flag changed here therefore changes for the whole family.
const SystemDriver driver_zx80 = {
    .source_file = "systems/zx",
    .name = "zx80",
    .description = "ZX-80",
    .year = "1980",
    .maker = "Sinclair Research",
    .machine_constructor = construct_zx80,
    .input_port_list = zx80_controls,
    .init = init_zx,
    .rom_list = roms_zx80,
    .device_config_constructor = zx_device_config_zx80,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
};

// Besides marking the variant, the parent gives the tape a second folder: open_named_file looks
// there when the system's own folder lacks the program.
const SystemDriver driver_aszmic = driver_zx80.with({
    .parent = &driver_zx80,
    .name = "aszmic",
    .description = "ZX.Aszmic",
    .year = "1981",
    .rom_list = roms_aszmic,
});

// Copied from the ZX80 rather than from the Aszmic, so no parent comes along and the ZX81 heads
// its own set.
const SystemDriver driver_zx81 = driver_zx80.with({
    .name = "zx81",
    .description = "ZX-81",
    .year = "1981",
    .machine_constructor = construct_zx81,
    .input_port_list = zx81_controls,
    .rom_list = roms_zx81,
    .device_config_constructor = zx_device_config_zx81,
});

const SystemDriver driver_zx81a = driver_zx81.with({
    .parent = &driver_zx81,
    .name = "zx81a",
    .description = "ZX-81 (2nd rev)",
    .year = "198?",
    .rom_list = roms_zx81a,
});

// Parent and year come from driver_zx81a, so this is a sibling of that revision under the ZX81,
// not its child.
const SystemDriver driver_zx81b = driver_zx81a.with({
    .name = "zx81b",
    .description = "ZX-81 (3rd rev)",
    .rom_list = roms_zx81b,
});

// No ROM list is given, so it runs the second revision's zx81a.rom.
const SystemDriver driver_ts1000 = driver_zx81a.with({
    .name = "ts1000",
    .description = "Timex Sinclair 1000",
    .year = "1982",
    .maker = "Timex Sinclair",
    .machine_constructor = construct_ts1000,
});

// Copied from driver_zx81a, it keeps the ZX81 as its parent and the ZX81's cassette device.
const SystemDriver driver_pc8300 = driver_zx81a.with({
    .name = "pc8300",
    .description = "PC8300",
    .year = "1984",
    .maker = "Your Computer",
    .machine_constructor = construct_pc8300,
    .input_port_list = pc8300_controls,
    .rom_list = roms_pc8300,
});

const SystemDriver driver_pow3000 = driver_pc8300.with({
    .name = "pow3000",
    .description = "Power 3000",
    .year = "1983",
    .maker = "Creon Enterprises",
    .machine_constructor = construct_pow3000,
    .rom_list = roms_pow3000,
});

// The constructor and the keyboard are those of the PC8300, unlike the Power 3000, which has a
// constructor of its own.
const SystemDriver driver_lambda = driver_pc8300.with({
    .name = "lambda",
    .description = "Lambda 8300",
    .year = "1982",
    .maker = "Lambda Electronics Ltd",
    .rom_list = roms_lambda,
});

constexpr const SystemDriver* records[] = {&driver_zx80,   &driver_aszmic,  &driver_zx81,
                                           &driver_zx81a,  &driver_zx81b,   &driver_ts1000,
                                           &driver_pc8300, &driver_pow3000, &driver_lambda};

} // namespace
} // namespace zx

// `extern` is needed because a const at namespace scope is otherwise local to its file.
// `constinit` makes the build fail if the family would need set-up at run time, so other files may
// use it during their own start-up.
extern constinit const Family zx_family = {.identification_only = zx::records};
