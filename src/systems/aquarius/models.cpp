// The Aquarius: a Z80 with a 40 by 24 colour character screen, a one-bit speaker, a keyboard of eight rows of six keys
// read through the upper half of the I/O address, and memory expansion chosen by a setting.
#include "base/log.h"
#include "chips/sound/speaker.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "cpu/z80/z80.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "systems/families.h"
#include "video/generic.h"
#include "video/gfx.h"
#include "video/palette.h"
#include "video/tilemap.h"

namespace aquarius {
namespace {

// Runs a Z80 home computer whose picture follows its video memory. Processor writes to
// 0x3000-0x37FF pass through a handler that stores the byte and marks the screen cell it touches
// as dirty; the tilemap then asks for that cell's character and colour when it needs them again.
// Keys and the memory setting come from one list of input ports, read by position: the port
// handler combines the key rows, and the reset routine maps or unmaps the expansion. The construct
// routine ties these callbacks, the memory maps and the speaker into the machine that the driver
// record names.
constexpr int CLOCK = 3'500'000;
constexpr int COLUMNS = 40, ROWS = 24, CELLS = COLUMNS * ROWS;
/// The screen's first character cell follows a row that is stored but never shown; its colours start at 0x400.
constexpr Offset FIRST_CHARACTER = 40, FIRST_COLOUR = 0x400;
// Both values depend on the order of the blocks in the controls list: the key rows are ports 0 to
// 7 and the RAM setting is the ninth block, port 8. A block inserted before it would shift these
// numbers.
constexpr int KEY_ROWS = 8, RAM_SIZE_PORT = 8;

// ---- The screen.

constexpr GfxDecodeEntry characters[] = {{REGION_GFX1, 0, &gfx_8x8_characters, 0, 256}};

// clang-format off
constexpr Rgb PALETTE[16] = {
    make_rgb(0x00, 0x00, 0x00), make_rgb(0xFF, 0x00, 0x00), make_rgb(0x00, 0xFF, 0x00), make_rgb(0xFF, 0xFF, 0x00),
    make_rgb(0x00, 0x00, 0xFF), make_rgb(0x7F, 0x00, 0x7F), make_rgb(0x7F, 0x7F, 0xFF), make_rgb(0xFF, 0xFF, 0xFF),
    make_rgb(0xC0, 0xC0, 0xC0), make_rgb(0x00, 0xFF, 0xFF), make_rgb(0xFF, 0x00, 0xFF), make_rgb(0x00, 0x00, 0x7F),
    make_rgb(0xFF, 0xFF, 0x7F), make_rgb(0x7F, 0xFF, 0x7F), make_rgb(0xFF, 0x7F, 0x7F), make_rgb(0x7F, 0x7F, 0x7F),
};
// clang-format on

struct {
    // Null until the video start routine has run; the write handler and the screen update both use
    // it after that.
    Tilemap* tilemap = nullptr;
} screen;

/// A colour byte paints the character's clear dots in its low nibble's colour and its set dots in its high nibble's.
void aquarius_init_palette(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, PALETTE);
    // Each colour code owns two neighbouring entries, clear dots first. Code 0x70 puts 0 (black)
    // in entry 224 and 7 (white) in entry 225. The second condition ends the loop before a pair
    // would run past a shorter table.
    for (std::size_t code = 0; code < 256 && 2 * code + 1 < color_table.size(); ++code) {
        color_table[2 * code] = u16(code & 15);
        color_table[2 * code + 1] = u16(code >> 4);
    }
}

void aquarius_tile_info(Offset tile) {
    // The two halves of the video RAM are offset differently: tile 41, the second cell of the
    // second row, takes its character from 0x051 and its colour from 0x429.
    set_tile_info(0, videoram[FIRST_CHARACTER + tile], videoram[FIRST_COLOUR + tile]);
}

bool video_start_aquarius() {
    // Scanning by rows numbers the cells left to right and then down, which is the order the write
    // handler assumes when it gets a tile number by plain subtraction. The layer is opaque, so
    // clear dots are painted too and the update need not fill a background first.
    screen.tilemap = tilemap_create(aquarius_tile_info, tilemap_scan_rows, TILEMAP_OPAQUE, 8, 8, COLUMNS, ROWS);
    return screen.tilemap != nullptr;
}

void video_update_aquarius(Bitmap& bitmap, const Rect& clip) { tilemap_draw(bitmap, clip, screen.tilemap); }

void aquarius_videoram_w(Offset offset, u8 data) {
    // Rewriting the same value changes nothing on the screen, so the cell is not marked for
    // redrawing.
    if (videoram[offset] == data) return;
    // Characters lie at 0x028-0x3E7 and colours at 0x400-0x7BF. A write to CPU address 0x3051 has
    // offset 0x051 and marks tile 41. Bytes outside both ranges, such as the hidden first row, are
    // stored without marking a tile.
    if (offset >= FIRST_CHARACTER && offset < FIRST_CHARACTER + CELLS)
        tilemap_mark_tile_dirty(screen.tilemap, offset - FIRST_CHARACTER);
    else if (offset >= FIRST_COLOUR && offset < FIRST_COLOUR + CELLS)
        tilemap_mark_tile_dirty(screen.tilemap, offset - FIRST_COLOUR);
    videoram[offset] = data;
}

// ---- Ports and memory.

/// A 0 bit in the upper half of the address (the B register) selects a row; the rows selected are ANDed.
u8 aquarius_port_ff_r(Offset) {
    // The row choice comes from the register, not from the handler's argument. With B = 0xFE only
    // row 0 is read; with B = 0 all eight rows are combined, which shows at once whether any key
    // is down.
    const u8 select = u8(activecpu_get_reg(Z80_BC) >> 8);
    // All ones leaves the AND unchanged, and is also the answer when no row is selected. Keys are
    // active low, so a pressed key in any selected row clears its bit.
    u8 keys = 0xFF;
    for (int row = 0; row < KEY_ROWS; ++row)
        if (!(select & 1 << row)) keys &= u8(readinputport(row));
    return keys;
}

u8 constant_ff(Offset) { return 0xFF; }

// Only bit 0 reaches the speaker, so a program makes a tone by switching it between 0 and 1 at the
// rate it wants.
void aquarius_speaker_w(Offset, u8 data) { speaker_level_w(0, data & 1); }

constexpr ReadRange8 reads[] = {
    {0x0000, 0x1FFF, HANDLER_ROM}, {0x2000, 0x2FFF, HANDLER_NOP}, {0x3000, 0x37FF, HANDLER_RAM},
    {0x3800, 0x3FFF, HANDLER_RAM}, {0x4000, 0xFFFF, HANDLER_NOP}, // until the RAM setting is applied
};

// Video RAM needs a handler for writes alone, since reads change nothing on the screen. The entry
// also ties the videoram pointer to 0x3000, so offset 0 in the video code is that address.
constexpr WriteRange8 writes[] = {
    {0x0000, 0x1FFF, HANDLER_ROM}, {0x2000, 0x2FFF, HANDLER_NOP}, {0x3000, 0x37FF, aquarius_videoram_w, &videoram},
    {0x3800, 0x3FFF, HANDLER_RAM}, {0x4000, 0xFFFF, HANDLER_NOP},
};

constexpr ReadRange8 port_reads[] = {
    {0xFE, 0xFE, constant_ff},
    {0xFF, 0xFF, aquarius_port_ff_r},
};

constexpr WriteRange8 port_writes[] = {
    {0xFC, 0xFC, aquarius_speaker_w},
    {0xFE, 0xFF, HANDLER_NOP},
};

// Reads and writes are switched together, so a range is either RAM both ways or absent both ways.
// Both bounds are inclusive.
void map_range(Offset start, Offset end, bool ram) {
    install_mem_read_handler(0, start, end, ram ? HANDLER_RAM : HANDLER_NOP);
    install_mem_write_handler(0, start, end, ram ? HANDLER_RAM : HANDLER_NOP);
}

/// The expansion chosen takes effect at a reset: 4 KB (the video RAM and 2 KB more), 20 KB or 56 KB.
void machine_init_aquarius() {
    logerror("aquarius_init\r\n");
    // Cases 0 to 2 each set both ranges, even to absent, because an earlier reset may have mapped
    // RAM there under another setting. Case 1 adds the 16 KB at 0x4000-0x7FFF to the built-in 4
    // KB, giving 20 KB.
    switch (readinputport(RAM_SIZE_PORT) & 3) {
    case 0:
        map_range(0x4000, 0x7FFF, false);
        map_range(0x8000, 0xFFFF, false);
        break;
    case 1:
        map_range(0x4000, 0x7FFF, true);
        map_range(0x8000, 0xFFFF, false);
        break;
    case 2:
        map_range(0x4000, 0x7FFF, true);
        map_range(0x8000, 0xFFFF, true);
        break;
    // The value 3 has no entry in the setting's list; it leaves the mapping as it stands.
    default: break;
    }
}

constexpr SpeakerInterface speaker = {.mixing_levels = {100}};

void construct_aquarius(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                                 .vblank_routine = irq_line_pulse<0>,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_aquarius;
    // This gives 320 by 192 dots, exactly the size of the tilemap's 40 by 24 cells.
    machine.set_screen(COLUMNS * 8, ROWS * 8);
    machine.gfx_decode_list = characters;
    machine.palette_size = 16;
    machine.color_table_len = 1024;
    machine.palette_init = aquarius_init_palette;
    machine.video_start = video_start_aquarius;
    machine.video_update = video_update_aquarius;
    machine_add_sound(machine, nullptr, speaker);
}

// ---- The keyboard: a port for each row, a bit for each key.

constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "=     + NEXT", KEYCODE_EQUALS, '=', '+'),
    port_key(0x02, "Del   \\", KEYCODE_BACKSPACE, 8, '\\'),
    port_key(0x04, ":     * PEEK", KEYCODE_QUOTE, ':', '*'),
    port_key(0x08, "Rtn", KEYCODE_ENTER, '\n'),
    port_key(0x10, ";     @ POKE", KEYCODE_COLON, ';', '@'),
    port_key(0x20, ".     > VAL", KEYCODE_STOP, '.', '>'),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "-     _ FOR", KEYCODE_MINUS, '-', '_'),
    port_key(0x02, "/     ^", KEYCODE_SLASH, '/', '^'),
    port_key(0x04, "0     ?", KEYCODE_0, '0', '?'),
    port_key(0x08, "p     P", KEYCODE_P, 'p', 'P'),
    port_key(0x10, "l     L POINT", KEYCODE_L, 'l', 'L'),
    port_key(0x20, ",     <  STR$", KEYCODE_COMMA, ',', '<'),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "9     ) COPY", KEYCODE_9, '9', ')'),
    port_key(0x02, "o     O", KEYCODE_O, 'o', 'O'),
    port_key(0x04, "k     K PRESET", KEYCODE_K, 'k', 'K'),
    port_key(0x08, "m     M", KEYCODE_M, 'm', 'M'),
    port_key(0x10, "n     N RIGHT$", KEYCODE_N, 'n', 'N'),
    port_key(0x20, "j     J PSET", KEYCODE_J, 'j', 'J'),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "8     ( RETURN", KEYCODE_8, '8', '('),
    port_key(0x02, "i     I", KEYCODE_I, 'i', 'I'),
    port_key(0x04, "7     ' GOSUB", KEYCODE_7, '7', '\''),
    port_key(0x08, "u     U", KEYCODE_U, 'u', 'U'),
    port_key(0x10, "h     H", KEYCODE_H, 'h', 'H'),
    port_key(0x20, "b     B MID$", KEYCODE_B, 'b', 'B'),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "6     & ON", KEYCODE_6, '6', '&'),
    port_key(0x02, "y     Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x04, "g     G BELL", KEYCODE_G, 'g', 'G'),
    port_key(0x08, "v     V LEFT$", KEYCODE_V, 'v', 'V'),
    port_key(0x10, "c     C STOP", KEYCODE_C, 'c', 'C'),
    port_key(0x20, "f     F DATA", KEYCODE_F, 'f', 'F'),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "5     % GOTO", KEYCODE_5, '5', '%'),
    port_key(0x02, "t     T INPUT", KEYCODE_T, 't', 'T'),
    port_key(0x04, "4     $ THEN", KEYCODE_4, '4', '$'),
    port_key(0x08, "r     R RETYP", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "d     D READ", KEYCODE_D, 'd', 'D'),
    port_key(0x20, "x     X DELINE", KEYCODE_X, 'x', 'X'),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "3     # IF", KEYCODE_3, '3', '#'),
    port_key(0x02, "e     E DIM", KEYCODE_E, 'e', 'E'),
    port_key(0x04, "s     S STPLST", KEYCODE_S, 's', 'S'),
    port_key(0x08, "z     Z CLOAD", KEYCODE_Z, 'z', 'Z'),
    port_key(0x10, "Space   CHR$", KEYCODE_SPACE, ' '),
    port_key(0x20, "a     A CSAVE", KEYCODE_A, 'a', 'A'),
    port_unused(0xC0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "2     \" LIST", KEYCODE_2, '2', '"'),
    port_key(0x02, "w     W REM", KEYCODE_W, 'w', 'W'),
    port_key(0x04, "1     ! RUN", KEYCODE_1, '1', '!'),
    port_key(0x08, "q     Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x10, "Shift", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_key(0x20, "Ctl", KEYCODE_LCONTROL),
    port_unused(0xC0),

    port_start(),
    dip_switch(0x03, 0x00, "RAM Size"),
    dip_setting(0x00, "4 Kb"),
    dip_setting(0x01, "20 Kb"),
    dip_setting(0x02, "56 Kb"),
};

// The processor's region spans its whole 16-bit address space, while the ROM file fills just the 8
// KB mapped at 0x0000-0x1FFF. The character file's 0x800 bytes make 256 characters of 8 bytes, so
// every byte value in character memory has a shape.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("aq2.rom", 0x0000, 0x2000, crc(0xA2D15BCF)),
    rom_region(REGION_GFX1, 0x800),
    rom_file("aq2.chr", 0x0000, 0x800, bad_dump(0x0B3EDEED)),
};

const SystemDriver driver_aquarius = {
    .source_file = "systems/aquarius",
    .name = "aquarius",
    .description = "Aquarius",
    .year = "1983",
    .maker = "Mattel",
    .machine_constructor = construct_aquarius,
    .input_port_list = controls,
    .rom_list = roms,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_aquarius};

} // namespace
} // namespace aquarius

// A const object at namespace scope is local to its file unless declared extern. With constinit
// the record must be initialised at compile time, so code that runs during startup can already
// read it.
extern constinit const Family aquarius_family = {.runnable = aquarius::records};
