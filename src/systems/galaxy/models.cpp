// The Galaksija: a Z80 with 8 KiB of ROM, 8 KiB of RAM holding a 32 by 16 character screen, a keyboard read as one
// memory location a key, and its "gal" snapshots. The picture is only drawn while the processor takes its interrupts.
#include "base/log.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "cpu/z80/z80.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/image.h"
#include "media/snapquick.h"
#include "systems/families.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/gfx.h"
#include "video/palette.h"

#include <array>

namespace galaxy {
namespace {

constexpr int CLOCK = 3'072'000;
constexpr int COLUMNS = 32, ROWS = 16, CELL_WIDTH = 8, CELL_HEIGHT = 13;
constexpr int WIDTH = 256, HEIGHT = 208;
constexpr Offset SCROLL = 0x2BA8;
/// The scroll byte at which column 0 lies at the left edge: a column moves 8 dots for each step.
constexpr u8 START_SCROLL = 11;

// ---- The keyboard: one location a key, at 0x2000 + port * 8 + bit.

u8 galaxy_kbd_r(Offset offset) { return readinputport(int(offset >> 3)) & 1 << (offset & 7) ? 0xFE : 0xFF; }

constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_unused(0x01),
    port_key(0x02, "A", KEYCODE_A, 'A'),
    port_key(0x04, "B", KEYCODE_B, 'B'),
    port_key(0x08, "C", KEYCODE_C, 'C'),
    port_key(0x10, "D", KEYCODE_D, 'D'),
    port_key(0x20, "E", KEYCODE_E, 'E'),
    port_key(0x40, "F", KEYCODE_F, 'F'),
    port_key(0x80, "G", KEYCODE_G, 'G'),

    port_start(),
    port_key(0x01, "H", KEYCODE_H, 'H'),
    port_key(0x02, "I", KEYCODE_I, 'I'),
    port_key(0x04, "J", KEYCODE_J, 'J'),
    port_key(0x08, "K", KEYCODE_K, 'K'),
    port_key(0x10, "L", KEYCODE_L, 'L'),
    port_key(0x20, "M", KEYCODE_M, 'M'),
    port_key(0x40, "N", KEYCODE_N, 'N'),
    port_key(0x80, "O", KEYCODE_O, 'O'),

    port_start(),
    port_key(0x01, "P", KEYCODE_P, 'P'),
    port_key(0x02, "Q", KEYCODE_Q, 'Q'),
    port_key(0x04, "R", KEYCODE_R, 'R'),
    port_key(0x08, "S", KEYCODE_S, 'S'),
    port_key(0x10, "T", KEYCODE_T, 'T'),
    port_key(0x20, "U", KEYCODE_U, 'U'),
    port_key(0x40, "V", KEYCODE_V, 'V'),
    port_key(0x80, "W", KEYCODE_W, 'W'),

    port_start(),
    port_key(0x01, "X", KEYCODE_X, 'X'),
    port_key(0x02, "Y", KEYCODE_Y, 'Y'),
    port_key(0x04, "Z", KEYCODE_Z, 'Z'),
    port_key(0x08, "Up", KEYCODE_UP),
    port_key(0x10, "Down", KEYCODE_DOWN),
    port_key(0x20, "Left", KEYCODE_LEFT),
    port_key(0x20, "Backspace", KEYCODE_BACKSPACE, 8),
    port_key(0x40, "Righ", KEYCODE_RIGHT),
    port_key(0x80, "Space", KEYCODE_SPACE, ' '),

    port_start(),
    port_key(0x01, "0", KEYCODE_0, '0'),
    port_key(0x02, "1", KEYCODE_1, '1'),
    port_key(0x04, "2", KEYCODE_2, '2'),
    port_key(0x08, "3", KEYCODE_3, '3'),
    port_key(0x10, "4", KEYCODE_4, '4'),
    port_key(0x20, "5", KEYCODE_5, '5'),
    port_key(0x40, "6", KEYCODE_6, '6'),
    port_key(0x80, "7", KEYCODE_7, '7'),

    port_start(),
    port_key(0x01, "8", KEYCODE_8, '8'),
    port_key(0x02, "9", KEYCODE_9, '9'),
    port_key(0x04, ";", KEYCODE_COLON, ';'),
    port_key(0x08, ":", KEYCODE_QUOTE, ':'),
    port_key(0x10, ",", KEYCODE_COMMA, ','),
    port_key(0x20, "=", KEYCODE_EQUALS, '='),
    port_key(0x40, ".", KEYCODE_STOP, '.'),
    port_key(0x80, "/", KEYCODE_SLASH, '/'),

    port_start(),
    port_key(0x01, "Enter", KEYCODE_ENTER, '\n'),
    port_key(0x02, "Break", KEYCODE_ESC),
    port_key(0x04, "???", KEYCODE_TAB),
    port_key(0x08, "???", KEYCODE_LCONTROL),
    port_key(0x10, "List (?)", KEYCODE_F1),
    port_key(0x20, "???", KEYCODE_LSHIFT),
    port_key(0x20, "???", KEYCODE_RSHIFT),
    port_unused(0xC0),
};

// ---- Memory.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x1FFF, HANDLER_ROM}, {0x2000, 0x2035, galaxy_kbd_r}, {0x2036, 0x27FF, HANDLER_RAM},
    {0x2800, 0x29FF, HANDLER_RAM}, {0x2A00, 0x3FFF, HANDLER_RAM},  {0x4000, 0xFFFF, HANDLER_NOP},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},           {0x2000, 0x2035, HANDLER_NOP}, {0x2036, 0x27FF, HANDLER_RAM},
    {0x2800, 0x29FF, videoram_w, &videoram}, {0x2A00, 0x3FFF, HANDLER_RAM}, {0x4000, 0xFFFF, HANDLER_NOP},
};

// ---- The screen.

/// Row r of character c is byte r * 128 + c of the character ROM; its leftmost dot is bit 0.
constexpr GfxDecodeLayout character_layout = {
    .width = CELL_WIDTH,
    .height = CELL_HEIGHT,
    .element_count = 128,
    .planes = 1,
    .x_offsets = gfx_steps(-1, 7),
    .y_offsets = gfx_steps(128 * 8),
    .element_increment = 8,
};

constexpr GfxDecodeEntry characters[] = {{REGION_GFX1, 0, &character_layout, 0, 1}};

struct State {
    bool interrupts_taken = true; ///< since the last frame; so before the first
    u8 scroll = START_SCROLL;
};

State state;

int galaxy_irq_acknowledge(int) {
    state.interrupts_taken = true;
    return 1;
}

void machine_init_galaxy() { cpu_set_irq_callback(0, galaxy_irq_acknowledge); }

void palette_init_galaxy(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0, 0, 0);
    palette_set_color(1, 255, 255, 255);
    if (color_table.size() >= 2) {
        color_table[0] = 0;
        color_table[1] = 1;
    }
}

bool video_start_galaxy() {
    state = {};
    return video_start_generic();
}

/// The strip that a new scroll value leaves uncovered; the start value clears only the first column of dots.
Rect exposed_strip(int scroll) {
    if (scroll > START_SCROLL) return {0, 8 * scroll - 89, 0, HEIGHT};
    if (scroll < START_SCROLL) return {8 * scroll + 168, WIDTH - 1, 0, HEIGHT};
    return {0, 0, 0, HEIGHT};
}

void video_update_galaxy(Bitmap& bitmap, const Rect& clip) {
    const Pen black = Machine->pens[0];
    if (!std::exchange(state.interrupts_taken, false)) {
        fillbitmap(bitmap, black, clip & Rect::sized(0, 0, WIDTH, HEIGHT));
        return;
    }
    const u8 scroll = memory_region(REGION_CPU1)[SCROLL];
    if (scroll != state.scroll) {
        state.scroll = scroll;
        fillbitmap(bitmap, black, clip & exposed_strip(scroll));
    }
    // The columns that the scroll leaves on the screen follow one another, and each row of them is drawn in one call.
    constexpr std::array<u32, COLUMNS> colours{};
    for (Offset row = 0; row < ROWS; ++row) {
        std::array<u32, COLUMNS> codes{};
        std::size_t shown = 0;
        int left = 0;
        for (Offset cell = row * COLUMNS; cell < (row + 1) * COLUMNS; ++cell) {
            videoram_take_dirty(cell);
            const int x = (int(cell % COLUMNS) + state.scroll) * CELL_WIDTH - 88;
            if (x < 0 || x > WIDTH - 1) continue;
            if (shown == 0) left = x;
            u8 code = videoram[cell];
            if ((code >= 0x40 && code <= 0x5F) || code > 0x7F) code -= 0x40;
            codes[shown++] = code & 0x7F;
        }
        drawgfx_row(bitmap, Machine->gfx_sets[0], std::span(codes).first(shown), std::span(colours).first(shown), left,
                    int(row) * CELL_HEIGHT, clip);
    }
}

void construct_galaxy(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .vblank_routine = irq_line_pulse<0>,
                             });
    machine.frame_rate = 50;
    machine.machine_init = machine_init_galaxy;
    machine.set_screen(WIDTH, HEIGHT);
    machine.gfx_decode_list = characters;
    machine.palette_size = 2;
    machine.color_table_len = 4;
    machine.palette_init = palette_init_galaxy;
    machine.video_start = video_start_galaxy;
    machine.video_update = video_update_galaxy;
}

// ---- Snapshots: the registers, each in a slot of four bytes, then the 8 KiB from 0x2000.

constexpr std::size_t SNAPSHOT_SIZE = 8'268, MEMORY_AT = 76, MEMORY_SIZE = 8_KiB;
constexpr Offset MEMORY_START = 0x2000;

constexpr std::pair<Z80Register, std::size_t> WORD_REGISTERS[] = {
    {Z80_AF, 0},  {Z80_BC, 4},  {Z80_DE, 8},   {Z80_HL, 12},  {Z80_IX, 16},  {Z80_IY, 20},
    {Z80_PC, 24}, {Z80_SP, 28}, {Z80_AF2, 32}, {Z80_BC2, 36}, {Z80_DE2, 40}, {Z80_HL2, 44},
};
constexpr std::pair<Z80Register, std::size_t> BYTE_REGISTERS[] = {
    {Z80_IFF1, 48}, {Z80_IFF2, 52}, {Z80_HALT, 56}, {Z80_IM, 60}, {Z80_I, 64},
};

bool snapshot_load_galaxy(ImageSlot& image, std::span<const u8> file) {
    if (file.size() != SNAPSHOT_SIZE) {
        logerror("Incomplete snapshot file\n");
        return image_refuse(image, "a snapshot holds %zu bytes, not %zu", SNAPSHOT_SIZE, file.size());
    }
    for (const auto& [code, at] : WORD_REGISTERS) cpunum_set_reg(0, code, file[at] | file[at + 1] << 8);
    for (const auto& [code, at] : BYTE_REGISTERS) cpunum_set_reg(0, code, file[at]);
    cpunum_set_reg(0, Z80_R, (file[68] & 0x7F) | (file[72] & 0x80));
    cpunum_set_reg(0, Z80_NMI_STATE, 0);
    cpunum_set_reg(0, Z80_IRQ_STATE, 0);
    const auto memory = file.subspan(MEMORY_AT, MEMORY_SIZE);
    for (std::size_t i = 0; i < memory.size(); ++i) cpunum_write_byte(0, Offset(MEMORY_START + i), memory[i]);
    logerror("Snapshot file loaded\n");
    return true;
}

void device_config_galaxy(DeviceConfigBlock& config) {
    DeviceDescriptor& snapshots = config.add(snapquick_specify(DEVICE_SNAPSHOT, "gal", snapshot_load_galaxy));
    // A longer file is turned down before any of it is read, with the mount's reason, so that a file of any length is
    // not read whole only to be refused; as first described the loader took it and logged "Incomplete snapshot file",
    // which here only a shorter one gets.
    snapshots.max_size = SNAPSHOT_SIZE;
}

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("galrom1.bin", 0x0000, 0x1000, crc(0x365F3E24)),
    rom_file("galrom2.bin", 0x1000, 0x1000, crc(0x5DC5A100)),
    rom_region(REGION_GFX1, 0x800),
    rom_file("galchr.bin", 0x0000, 0x800, crc(0x5C3B5BB5)),
};

const SystemDriver driver_galaxy = {
    .source_file = "systems/galaxy",
    .name = "galaxy",
    .description = "Galaksija",
    .year = "1983",
    .maker = "",
    .machine_constructor = construct_galaxy,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = device_config_galaxy,
    .flags = GAME_COMPUTER | GAME_NO_SOUND,
};

constexpr const SystemDriver* records[] = {&driver_galaxy};

} // namespace
} // namespace galaxy

extern constinit const Family galaxy_family = {.runnable = galaxy::records};
