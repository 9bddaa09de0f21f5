// The Archimedes 310 as far as it goes: an ARM at 8 MHz over its 2 MB ROM and RAM, and a text screen that would show
// the characters of a video RAM window. No I/O chips, no sound, no devices. Known by its ROMs only.
#include "core/machine.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/arm/arm.h"
#include "input/port_definitions.h"
#include "systems/families.h"
#include "video/drawgfx.h"
#include "video/generic.h"

namespace a310 {
namespace {

// Describes a machine as tables and hooks that `construct_a310` gathers into one description: read
// and write maps for the CPU, a start hook, and a video pair. The read map names banks that mean
// nothing until `machine_init_a310` points them at the ROM image, so that hook has to run before
// the CPU fetches. Video RAM is kept as 32-bit words but marked and drawn as bytes, and the write
// handler and `video_update_a310` share both the words and the marks. The driver record ties the
// description to the key matrix and the ROM list, and the family at the end publishes it for
// identification.
constexpr int CLOCK = 8'000'000;
// Has to agree with the load offsets in `roms`: the first chip goes to 0x200000, and
// `machine_init_a310` cuts the image out from here.
constexpr u32 ROM_START = 0x200000; ///< in the CPU region
// Four chips of 0x80000 bytes each, loaded end to end from 0x200000 to 0x3FFFFF, which is also
// where the 0x400000-byte region ends.
constexpr u32 ROM_SIZE = 0x200000;
// Characters in a row, not pixels: byte 79 ends row 0 and byte 80 starts row 1.
constexpr int COLUMNS = 80;

// The ROM shows in every bank but RAM's. Bank 1 comes before the video RAM window, so writes there reach the ROM's
// row first and are dropped.
constexpr ReadRange32 reads[] = {
    {0x0000000, 0x07FFFFF, HANDLER_BANK1}, {0x0800000, 0x0FFFFFF, HANDLER_RAM},   {0x1000000, 0x17FFFFF, HANDLER_BANK3},
    {0x1800000, 0x1FFFFFF, HANDLER_BANK4}, {0x2000000, 0x27FFFFF, HANDLER_BANK5}, {0x2800000, 0x2FFFFFF, HANDLER_BANK6},
    {0x3000000, 0x37FFFFF, HANDLER_BANK7}, {0x3800000, 0x3FFFFFF, HANDLER_BANK8},
};

// Declared ahead because the table below takes its address, while the body comes after the table.
void a310_videoram_w(Offset offset, u32 data, u32 mem_mask);

// Both ends of a range are inclusive. The window's 0x1000 bytes are 1024 words, so its handler
// counts offsets 0 to 1023. The last row covers in one piece what the read map splits into banks 3
// to 8.
constexpr WriteRange32 writes[] = {
    {0x0000000, 0x07FFFFF, HANDLER_ROM},
    {0x01FF000, 0x01FFFFF, a310_videoram_w, &videoram32},
    {0x0800000, 0x0FFFFFF, HANDLER_RAM},
    {0x1000000, 0x3FFFFFF, HANDLER_ROM},
};

/// A word that changes marks its four bytes for drawing again.
void a310_videoram_w(Offset offset, u32 data, u32 mem_mask) {
    // The size is tested first, so the comparison never indexes past the span, and an empty span
    // takes no write. Comparing the whole word is right for a partial write too: if all of `data`
    // equals the stored word, merging any of its lanes changes nothing.
    if (offset >= videoram32.size() || videoram32[offset] == data) return;
    // `offset` counts words and the marks count bytes: word 3 marks bytes 12 to 15. All four are
    // marked even when the mask lets fewer through, which costs at most some extra drawing.
    for (Offset byte = offset * 4; byte < offset * 4 + 4; ++byte) videoram_mark_dirty(byte);
    // Only the lanes that `mem_mask` selects are replaced, so a byte store leaves its neighbours
    // in the word alone.
    combine_data(videoram32[offset], data, mem_mask);
}

/// Every bank but RAM's shows the 2 MB image from its first byte; beyond it they read as unmapped.
void machine_init_a310() {
    // The slice ends exactly at the region's end, so a smaller region or a higher start would put
    // it out of bounds.
    const std::span<u8> rom = memory_region(REGION_CPU1).subspan(ROM_START, ROM_SIZE);
    // Bank 2 is left out because the read map gives that stretch to RAM. Bank 1 matters most: an
    // ARM starts executing at address 0, so its first instruction is the image's first word.
    // Likewise a read at 0x3800000 gives the image's first byte through bank 8.
    for (const int bank : {1, 3, 4, 5, 6, 7, 8}) cpu_setbank(bank, rom);
}

/// Each byte of video RAM as a character of the first graphics set, 80 to a row. The machine declares no set, so the
/// drawing routine turns each one down with its message.
void video_update_a310(Bitmap& bitmap, const Rect& clip) {
    // With everything marked first, each update draws the full text again and relies on nothing
    // that an earlier one left in the bitmap.
    videoram_mark_all_dirty();
    // Words to bytes, one character each; with no video RAM the count is 0 and the loop does
    // nothing.
    const std::size_t count = videoram32.size() * 4;
    for (std::size_t i = 0; i < count; ++i) {
        if (!videoram_take_dirty(Offset(i))) continue;
        // Byte 83 is in word 20 at shift 24, its top byte.
        const u8 code = u8(videoram32[i / 4] >> (i % 4 * 8)); // the bus is little-endian
        // The cells are 8 by 8 pixels: byte 83 is column 3 of row 1, so it goes to x = 24, y = 8.
        drawgfx(bitmap, Machine->gfx_sets[0], code, 0, false, false, int(i % COLUMNS) * 8, int(i / COLUMNS) * 8, clip);
    }
}

void construct_a310(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_ARM,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // Binds the banks that `reads` refers to; without it those ranges would have no ROM behind
    // them.
    machine.machine_init = machine_init_a310;
    machine.set_screen(256, 256);
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.video_start = video_start_generic;
    machine.video_update = video_update_a310;
}

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_unused(0xFD).resting(0xFD),

    port_start(),
    port_key(0x01, "ESC", KEYCODE_ESC, 27),
    port_key(0x02, "1  !", KEYCODE_1, '1', '!'),
    port_key(0x04, "2  @", KEYCODE_2, '2', '@'),
    port_key(0x08, "3  #", KEYCODE_3, '3', '#'),
    port_key(0x10, "4  $", KEYCODE_4, '4', '$'),
    port_key(0x20, "5  %", KEYCODE_5, '5', '%'),
    port_key(0x40, "6  ^", KEYCODE_6, '6', '^'),
    port_key(0x80, "7  &", KEYCODE_7, '7', '&'),

    port_start(),
    port_key(0x01, "8  *", KEYCODE_8, '8', '*'),
    port_key(0x02, "9  (", KEYCODE_9, '9', '('),
    port_key(0x04, "0  )", KEYCODE_0, '0', ')'),
    port_key(0x08, "-  _", KEYCODE_MINUS, '-', '_'),
    port_key(0x10, "=  +", KEYCODE_EQUALS, '=', '+'),
    port_key(0x20, "`  ~", KEYCODE_TILDE, '`', '~'),
    port_key(0x40, "\\  |", KEYCODE_BACKSLASH, '\\', '|'),
    port_key(0x80, "BACK SPACE", KEYCODE_BACKSPACE, 8),

    port_start(),
    port_key(0x01, "TAB", KEYCODE_TAB, '\t'),
    port_key(0x02, "q  Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x04, "w  W", KEYCODE_W, 'w', 'W'),
    port_key(0x08, "e  E", KEYCODE_E, 'e', 'E'),
    port_key(0x10, "r  R", KEYCODE_R, 'r', 'R'),
    port_key(0x20, "t  T", KEYCODE_T, 't', 'T'),
    port_key(0x40, "y  Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x80, "u  U", KEYCODE_U, 'u', 'U'),

    port_start(),
    port_key(0x01, "i  I", KEYCODE_I, 'i', 'I'),
    port_key(0x02, "o  O", KEYCODE_O, 'o', 'O'),
    port_key(0x04, "p  P", KEYCODE_P, 'p', 'P'),
    port_key(0x08, "[  {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x10, "]  }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x20, "RETURN", KEYCODE_ENTER, '\n'),
    port_key(0x40, "DEL", KEYCODE_DEL, 127),
    port_key(0x80, "CTRL", {KEYCODE_LCONTROL, KEYCODE_RCONTROL}),

    port_start(),
    port_key(0x01, "CAPS LOCK", KEYCODE_CAPSLOCK).with(IPF_TOGGLE).resting(0x01),
    port_key(0x02, "a  A", KEYCODE_A, 'a', 'A'),
    port_key(0x04, "s  S", KEYCODE_S, 's', 'S'),
    port_key(0x08, "d  D", KEYCODE_D, 'd', 'D'),
    port_key(0x10, "f  F", KEYCODE_F, 'f', 'F'),
    port_key(0x20, "g  G", KEYCODE_G, 'g', 'G'),
    port_key(0x40, "h  H", KEYCODE_H, 'h', 'H'),
    port_key(0x80, "j  J", KEYCODE_J, 'j', 'J'),

    port_start(),
    port_key(0x01, "k  K", KEYCODE_K, 'k', 'K'),
    port_key(0x02, "l  L", KEYCODE_L, 'l', 'L'),
    port_key(0x04, ";  :", KEYCODE_COLON, ';', ':'),
    port_key(0x08, "'  \"", KEYCODE_QUOTE, '\'', '"'),
    port_key(0x10, "SHIFT (L)", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x20, "z  Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x40, "x  X", KEYCODE_X, 'x', 'X'),
    port_key(0x80, "c  C", KEYCODE_C, 'c', 'C'),

    port_start(),
    port_key(0x01, "v  V", KEYCODE_V, 'v', 'V'),
    port_key(0x02, "b  B", KEYCODE_B, 'b', 'B'),
    port_key(0x04, "n  N", KEYCODE_N, 'n', 'N'),
    port_key(0x08, "m  M", KEYCODE_M, 'm', 'M'),
    port_key(0x10, ",  <", KEYCODE_COMMA, ',', '<'),
    port_key(0x20, ".  >", KEYCODE_STOP, '.', '>'),
    port_key(0x40, "/  ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x80, "SHIFT (R)", KEYCODE_RSHIFT),

    port_start(),
    port_key(0x01, "LINE FEED", KEYCODE_END),
    port_key(0x02, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x04, "0 (KP)", KEYCODE_0_PAD),
    port_key(0x08, "1 (KP)", KEYCODE_1_PAD),
    port_key(0x10, "2 (KP)", KEYCODE_2_PAD),
    port_key(0x20, "3 (KP)", KEYCODE_3_PAD),
    port_key(0x40, "4 (KP)", KEYCODE_4_PAD),
    port_key(0x80, "5 (KP)", KEYCODE_5_PAD),

    port_start(),
    port_key(0x01, "6 (KP)", KEYCODE_6_PAD),
    port_key(0x02, "7 (KP)", KEYCODE_7_PAD),
    port_key(0x04, "8 (KP)", KEYCODE_8_PAD),
    port_key(0x08, "9 (KP)", KEYCODE_9_PAD),
    port_key(0x10, ". (KP)", KEYCODE_DEL_PAD),
    port_key(0x20, "+ (KP)", KEYCODE_PLUS_PAD),
    port_key(0x40, "- (KP)", KEYCODE_MINUS_PAD),
    port_key(0x80, "ENTER (KP)", KEYCODE_ENTER_PAD),

    port_start(),
    port_bit(0x01, START1),
    port_bit(0x02, START2),
    port_bit(0x04, P1_BUTTON1),
    port_bit(0x08, P1_BUTTON2),
    port_bit(0x10, P1_JOYSTICK_UP),
    port_bit(0x20, P1_JOYSTICK_DOWN),
    port_bit(0x40, P1_JOYSTICK_LEFT),
    port_bit(0x80, P1_JOYSTICK_RIGHT),

    port_start(),
    port_key(0x01, "TAPE STOP", KEYCODE_F5),
    port_key(0x02, "TAPE PLAY", KEYCODE_F6),
    port_key(0x04, "TAPE REW", KEYCODE_F7),
    port_unused(0xF8),
};
// clang-format on

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x400000),
    rom_file("ic24.rom", 0x200000, 0x80000, crc(0xC1ADDE84)),
    rom_file("ic25.rom", 0x280000, 0x80000, crc(0x15D89664)),
    rom_file("ic26.rom", 0x300000, 0x80000, crc(0xA81CEB7C)),
    rom_file("ic27.rom", 0x380000, 0x80000, crc(0x707B0C6C)),
    rom_region(REGION_GFX1, 0x800),
};

const SystemDriver driver_a310 = {
    .source_file = "systems/a310",
    .name = "a310",
    .description = "Archimedes 310",
    .year = "1988",
    .maker = "Acorn",
    .machine_constructor = construct_a310,
    .input_port_list = controls,
    .rom_list = roms,
    .flags = GAME_COMPUTER,
};

// The driver has static storage, so its address is a constant expression and the table can be
// built at compile time.
constexpr const SystemDriver* records[] = {&driver_a310};

} // namespace
} // namespace a310

// `extern` gives the constant external linkage, which a const at namespace scope lacks by default,
// and `constinit` rules out any dependence on the order of start-up initialisation. The records go
// in as `identification_only`, not `runnable`.
extern constinit const Family a310_family = {.identification_only = a310::records};
