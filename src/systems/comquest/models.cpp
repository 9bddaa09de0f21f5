// The Data Concepts Comquest Plus, a learning computer: a 6805 that sees 64K of its 512K ROM, with RAM over the upper
// half. Only the processor is connected: the keyboard is declared but nothing reads it, and the display shows
// nothing.
#include "cpu/m6805/m6805.h"
#include "input/port_definitions.h"
#include "systems/families.h"
#include "video/bitmap.h"
#include "video/gfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <utility>

namespace comquest {
namespace {

// The German keyboard. The digit keys show their shifted symbols.
// clang-format off
constexpr PortDefinitionEntry input_ports[] = {
    port_start(ACTIVE_HIGH),
    port_key(0x01, "EIN", CODE_DEFAULT),
    port_key(0x02, "Esc", KEYCODE_ESC),
    port_key(0x04, "F1", KEYCODE_F1),
    port_key(0x08, "F2", KEYCODE_F2),
    port_key(0x10, "F3", KEYCODE_F3),
    port_key(0x20, "F4", KEYCODE_F4),
    port_key(0x40, "F5", KEYCODE_F5),
    port_key(0x80, "F6", KEYCODE_F6),
    port_start(ACTIVE_HIGH),
    port_key(0x01, "F7", KEYCODE_F7),
    port_key(0x02, "F8", KEYCODE_F8),
    port_key(0x04, "F9", KEYCODE_F9),
    port_key(0x08, "Druck", KEYCODE_PRTSCR),
    port_key(0x10, "AUS", CODE_DEFAULT),
    port_key(0x20, "1          !", KEYCODE_1),
    port_key(0x40, "2          \"", KEYCODE_2),
    port_key(0x80, "3          \xC2\xA7", KEYCODE_3),
    port_start(ACTIVE_HIGH),
    port_key(0x01, "4          $", KEYCODE_4),
    port_key(0x02, "5          %", KEYCODE_5),
    port_key(0x04, "6          &", KEYCODE_6),
    port_key(0x08, "7          /", KEYCODE_7),
    port_key(0x10, "8          (", KEYCODE_8),
    port_key(0x20, "9          )", KEYCODE_9),
    port_key(0x40, "0          =", KEYCODE_0),
    port_key(0x80, "sharp-s    ?", KEYCODE_MINUS),
    port_start(ACTIVE_HIGH),
    port_key(0x01, "acute", KEYCODE_EQUALS),
    port_key(0x02, "delete", KEYCODE_BACKSPACE),
    port_key(0x04, "tab", KEYCODE_TAB),
    port_key(0x08, "Q", KEYCODE_Q),
    port_key(0x10, "W", KEYCODE_W),
    port_key(0x20, "E", KEYCODE_E),
    port_key(0x40, "R", KEYCODE_R),
    port_key(0x80, "T          +", KEYCODE_T),
    port_start(ACTIVE_HIGH),
    port_key(0x01, "Z          -", KEYCODE_Y),
    port_key(0x02, "U          4", KEYCODE_U),
    port_key(0x04, "I          5", KEYCODE_I),
    port_key(0x08, "O          6", KEYCODE_O),
    port_key(0x10, "P", KEYCODE_P),
    port_key(0x20, "Diaresis-U", KEYCODE_OPENBRACE),
    port_key(0x40, "+          *", KEYCODE_CLOSEBRACE),
    port_key(0x80, "capslock", KEYCODE_CAPSLOCK),
    port_start(ACTIVE_HIGH),
    port_key(0x01, "A", KEYCODE_A),
    port_key(0x02, "S", KEYCODE_S),
    port_key(0x04, "D", KEYCODE_D),
    port_key(0x08, "F", KEYCODE_F),
    port_key(0x10, "G          mul", KEYCODE_G),
    port_key(0x20, "H          div", KEYCODE_H),
    port_key(0x40, "J          1", KEYCODE_J),
    port_key(0x80, "K          2", KEYCODE_K),
    port_start(ACTIVE_HIGH),
    port_key(0x01, "L          3", KEYCODE_L),
    port_key(0x02, "Diaresis-O", KEYCODE_COLON),
    port_key(0x04, "Diaresis-A", KEYCODE_QUOTE),
    port_key(0x08, "Enter", KEYCODE_ENTER),
    port_key(0x10, "left-shift", KEYCODE_LSHIFT),
    port_key(0x20, "Y", KEYCODE_Z),
    port_key(0x40, "X", KEYCODE_X),
    port_key(0x80, "C", KEYCODE_C),
    port_start(ACTIVE_HIGH),
    port_key(0x01, "V", KEYCODE_V),
    port_key(0x02, "B          root", KEYCODE_B),
    port_key(0x04, "N          square", KEYCODE_N),
    port_key(0x08, "M", KEYCODE_M),
    port_key(0x10, ",          ;", KEYCODE_COMMA),
    port_key(0x20, ".          :", KEYCODE_STOP),
    port_key(0x40, "-          _", KEYCODE_SLASH),
    port_key(0x80, "right-shift", KEYCODE_RSHIFT),
    port_start(ACTIVE_HIGH),
    port_key(0x01, "Entf", KEYCODE_DEL),
    port_key(0x02, "Strg", KEYCODE_LCONTROL),
    port_key(0x04, "Alt", KEYCODE_LALT),
    port_key(0x08, "AC", KEYCODE_HOME),
    port_key(0x10, "Space", KEYCODE_SPACE),
    port_key(0x20, "Spieler    left", KEYCODE_LEFT),
    port_key(0x40, "Stufe      up", KEYCODE_UP),
    port_key(0x80, "Antwort    down", KEYCODE_DOWN),
    port_start(ACTIVE_HIGH),
    port_key(0x01, "           right", KEYCODE_RIGHT),
};
// clang-format on

constexpr ReadRange8 read_map[] = {
    {0x0000, 0xFFFF, HANDLER_ROM},
};

// The split at 0x8000 exists for writes alone: the read map serves both halves with a single row.
// Moving the border here therefore changes which addresses the program can write, not where it
// reads from.
constexpr WriteRange8 write_map[] = {
    {0x0000, 0x7FFF, HANDLER_ROM},
    {0x8000, 0xFFFF, HANDLER_RAM},
};

// The mask keeps all sixteen address bits and has to agree with `address_bits` and with maps that
// end at 0xFFFF. A narrower one would fold addresses together: under 0x7FF, 0x8000 would become 0.
// The processor slot holds a pointer to this object, so it lives at namespace scope and not inside
// the constructor.
constexpr M6805Config amask = {.address_mask = 0xFFFF};

// The layout has static storage because the decode entry below keeps its address.
constexpr GfxDecodeLayout comquest_charlayout = gfx_byte_characters(8, 2048);

// Decoding starts at the first byte of the graphics region and uses a single colour set from entry
// 0, which fits the two-entry colour table.
constexpr GfxDecodeEntry comquest_gfxdecodeinfo[] = {{REGION_GFX1, 0, &comquest_charlayout, 0, 1}};

// Colour 0 is black and colour 1 white, and each table entry names the colour of its own number.
// The second parameter goes unused, as both colours are fixed here.
void palette_init_comquest(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0x000000);
    palette_set_color(1, 0xFFFFFF);
    // The loop stops at two entries or at the table's end, whichever comes first, so a shorter
    // table is not overrun: with a length of 2 it writes 0 and 1, with a length of 1 just 0.
    for (std::size_t entry = 0; entry < 2 && entry < color_table.size(); ++entry) color_table[entry] = u16(entry);
}

// Tells whether the black picture has been painted since the video last started.
struct Display {
    bool blanked = false;
} display;

// Clearing the flag makes the first update after each start paint again. Without it, a second run
// in the same process would find the flag still set and report its new bitmap as unchanged before
// anything was drawn in it.
bool video_start_comquest() {
    display = {};
    return true;
}

/// Nothing is known of how the ROM's program reaches the display, which stays blank.
void video_update_comquest(Bitmap& bitmap, const Rect&) {
    // The exchange reads the old flag and sets it in one step. On the first frame it yields false
    // and the fill below runs; from the second frame on it yields true, and the frame is reported
    // as unchanged without touching the bitmap.
    if (std::exchange(display.blanked, true)) return screen_unchanged();
    fillbitmap(bitmap, get_black_pen());
}

// No vblank routine, reset routine or port map is given, so the machine description adds no
// periodic work for the processor beyond running its program.
void construct_comquest(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_M6805,
        .clock_hz = 4'000'000,
        .read_map = read_map,
        .write_map = write_map,
        .address_bits = 16,
        .reset_param = &amask,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 30;
    // At 30 frames a second a frame lasts about 33,333 microseconds, so this is some 7.5 percent
    // of it.
    machine.vblank_duration_us = 2500;
    machine.set_screen(256, 128);
    machine.gfx_decode_list = comquest_gfxdecodeinfo;
    // `palette_init_comquest` sets colours 0 and 1 without checking this size, so it must not fall
    // below 2.
    machine.palette_size = 2;
    // This length is separate from the palette's size. The loop in `palette_init_comquest` fills
    // at most two entries, so a longer table would need that loop extended as well.
    machine.color_table_len = 2;
    machine.palette_init = palette_init_comquest;
    machine.video_start = video_start_comquest;
    machine.video_update = video_update_comquest;
}

// The same file is loaded twice, once for the processor and once for the character decoder. It
// starts at 0 in the processor's region, so the 16-bit map reaches its first 0x10000 bytes, one
// eighth of the 0x80000.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x100000),
    rom_file("comquest.bin", 0x00000, 0x80000, crc(0x2BF4B1A8)),
    rom_region(REGION_GFX1, 0x80000),
    rom_file("comquest.bin", 0x00000, 0x80000, crc(0x2BF4B1A8)),
};

// There is no init routine and no device configuration: the display's flag is reset by the video
// start, and the machine has no slot to load an image into.
const SystemDriver driver_comquest = {
    .source_file = "systems/comquest",
    .name = "comquest",
    .description = "Comquest Plus German",
    .year = "19??",
    .maker = "Data Concepts",
    .machine_constructor = construct_comquest,
    .input_port_list = input_ports,
    .rom_list = roms,
};

// A further model would be added here, since the family below reaches drivers through this table.
constexpr const SystemDriver* records[] = {&driver_comquest};

} // namespace
} // namespace comquest

// A const at namespace scope is private to its file by default; `extern` gives this one the
// external linkage that other files need to find it.
extern constinit const Family comquest_family = {.runnable = comquest::records};
