// The Intellivision and the Sears model, which differs only in its executive.
#include "chips/sound/ay8910.h"
#include "input/port_definitions.h"
#include "media/cartslot.h"
#include "systems/families.h"
#include "systems/intv/machine.h"
#include "video/gfx.h"

#include <bit>

namespace intv {
namespace {

// clang-format off
constexpr PortDefinitionEntry input_ports[] = {
    port_start(),
    port_key(0x80, "1", KEYCODE_1),
    port_key(0x40, "2", KEYCODE_2),
    port_key(0x20, "3", KEYCODE_3),
    port_key(0x10, "4", KEYCODE_4),
    port_key(0x08, "5", KEYCODE_5),
    port_key(0x04, "6", KEYCODE_6),
    port_key(0x02, "7", KEYCODE_7),
    port_key(0x01, "8", KEYCODE_8),

    port_start(),
    port_key(0x80, "9", KEYCODE_9),
    port_key(0x40, "DEL", KEYCODE_DEL),
    port_key(0x20, "0", KEYCODE_0),
    port_key(0x10, "ENTER", KEYCODE_ENTER),
    port_key(0x08, "But1", KEYCODE_LCONTROL),
    port_key(0x04, "But2", KEYCODE_Z),
    port_key(0x02, "But3", KEYCODE_X),
    port_key(0x01, "NA", CODE_NONE),

    // Eight of the disc's sixteen directions.
    port_start(),
    port_key(0x80, "UP", KEYCODE_UP),
    port_key(0x40, "PGUP", KEYCODE_PGUP),
    port_key(0x20, "RIGHT", KEYCODE_RIGHT),
    port_key(0x10, "PGDN", KEYCODE_PGDN),
    port_key(0x08, "DOWN", KEYCODE_DOWN),
    port_key(0x04, "END", KEYCODE_END),
    port_key(0x02, "LEFT", KEYCODE_LEFT),
    port_key(0x01, "HOME", KEYCODE_HOME),

    port_start(),
    port_start(),
    port_start(),
};
// clang-format on

// The typewriter keyboard, a row a port, and the tape deck's signal lines.
constexpr PortDefinitionEntry nc(u16 mask) { return port_key(mask, "NC", CODE_NONE); }
// Like nc, it binds no host key and holds the bit's place in the port; only the label tells the
// two apart.
constexpr PortDefinitionEntry unknown(u16 mask) { return port_key(mask, "(?)", CODE_NONE); }

// The keyboard component uses this list in place of input_ports, not after it, so its first three
// ports are keyboard rows where the plain machine has hand-controller keys. The ten rows are
// active low: a bit reads 0 while its key is down. The last port, on the number pad, has no
// ACTIVE_LOW and rests at 0. Several host keys, such as LCONTROL, Z and X, have a meaning in both
// lists.
constexpr PortDefinitionEntry keyboard_ports[] = {
    port_start(ACTIVE_LOW),
    nc(0x80),
    nc(0x40),
    nc(0x20),
    nc(0x10),
    nc(0x08),
    nc(0x04),
    port_key(0x02, "CTRL", KEYCODE_LCONTROL),
    port_key(0x01, "SHIFT", KEYCODE_LSHIFT),

    port_start(ACTIVE_LOW),
    nc(0x80),
    nc(0x40),
    nc(0x20),
    nc(0x10),
    nc(0x08),
    nc(0x04),
    port_key(0x02, "REPEAT", KEYCODE_RCONTROL),
    port_key(0x01, "LOCK", KEYCODE_RSHIFT),

    port_start(ACTIVE_LOW),
    nc(0x80),
    port_key(0x40, "/", KEYCODE_SLASH),
    port_key(0x20, ",", KEYCODE_COMMA),
    port_key(0x10, "N", KEYCODE_N),
    port_key(0x08, "V", KEYCODE_V),
    port_key(0x04, "X", KEYCODE_X),
    unknown(0x02),
    port_key(0x01, "space", KEYCODE_SPACE),

    port_start(ACTIVE_LOW),
    port_key(0x80, "Right", KEYCODE_RIGHT),
    port_key(0x40, ".", KEYCODE_STOP),
    port_key(0x20, "M", KEYCODE_M),
    port_key(0x10, "B", KEYCODE_B),
    port_key(0x08, "C", KEYCODE_C),
    port_key(0x04, "Z", KEYCODE_Z),
    unknown(0x02),
    port_key(0x01, "Cls", KEYCODE_LALT),

    port_start(ACTIVE_LOW),
    port_key(0x80, "Down", KEYCODE_DOWN),
    port_key(0x40, ";", KEYCODE_COLON),
    port_key(0x20, "K", KEYCODE_K),
    port_key(0x10, "H", KEYCODE_H),
    port_key(0x08, "F", KEYCODE_F),
    port_key(0x04, "S", KEYCODE_S),
    unknown(0x02),
    port_key(0x01, "Tab", KEYCODE_TAB),

    port_start(ACTIVE_LOW),
    port_key(0x80, "]", KEYCODE_CLOSEBRACE),
    port_key(0x40, "P", KEYCODE_P),
    port_key(0x20, "I", KEYCODE_I),
    port_key(0x10, "Y", KEYCODE_Y),
    port_key(0x08, "R", KEYCODE_R),
    port_key(0x04, "W", KEYCODE_W),
    unknown(0x02),
    port_key(0x01, "Q", KEYCODE_Q),

    port_start(ACTIVE_LOW),
    port_key(0x80, "Up", KEYCODE_UP),
    port_key(0x40, "_", KEYCODE_MINUS),
    port_key(0x20, "9", KEYCODE_9),
    port_key(0x10, "7", KEYCODE_7),
    port_key(0x08, "5", KEYCODE_5),
    port_key(0x04, "3", KEYCODE_3),
    unknown(0x02),
    port_key(0x01, "1", KEYCODE_1),

    port_start(ACTIVE_LOW),
    port_key(0x80, "=", KEYCODE_EQUALS),
    port_key(0x40, "0", KEYCODE_0),
    port_key(0x20, "8", KEYCODE_8),
    port_key(0x10, "6", KEYCODE_6),
    port_key(0x08, "4", KEYCODE_4),
    port_key(0x04, "2", KEYCODE_2),
    unknown(0x02),
    port_key(0x01, "[", KEYCODE_OPENBRACE),

    port_start(ACTIVE_LOW),
    port_key(0x80, "Return", KEYCODE_ENTER),
    port_key(0x40, "Left", KEYCODE_LEFT),
    port_key(0x20, "O", KEYCODE_O),
    port_key(0x10, "U", KEYCODE_U),
    port_key(0x08, "T", KEYCODE_T),
    port_key(0x04, "E", KEYCODE_E),
    unknown(0x02),
    port_key(0x01, "Esc", KEYCODE_ESC),

    port_start(ACTIVE_LOW),
    port_key(0x80, "(BS)", KEYCODE_BACKSPACE),
    port_key(0x40, "'", KEYCODE_QUOTE),
    port_key(0x20, "L", KEYCODE_L),
    port_key(0x10, "J", KEYCODE_J),
    port_key(0x08, "G", KEYCODE_G),
    port_key(0x04, "D", KEYCODE_D),
    unknown(0x02),
    port_key(0x01, "A", KEYCODE_A),

    port_start(),
    port_key(0x80, DEFAULT_NAME, KEYCODE_0_PAD),
    port_key(0x40, DEFAULT_NAME, KEYCODE_1_PAD),
    port_key(0x20, DEFAULT_NAME, KEYCODE_2_PAD),
    port_key(0x10, DEFAULT_NAME, KEYCODE_3_PAD),
    port_key(0x08, DEFAULT_NAME, KEYCODE_4_PAD),
    port_key(0x04, DEFAULT_NAME, KEYCODE_5_PAD),
    port_key(0x02, DEFAULT_NAME, KEYCODE_6_PAD),
    port_key(0x01, DEFAULT_NAME, KEYCODE_7_PAD),
};

// ---- The cards, for the graphics viewer: each pixel of a card doubled both ways, as the STIC shows it.

/// Offsets that step once every two pixels.
constexpr GfxOffsets doubled(u32 step, u32 first = 0) {
    GfxOffsets offsets{};
    // The integer division gives neighbouring entries the same source bit, which does the
    // doubling: doubled(1, 8) yields 8, 8, 9, 9, 10, 10 and doubled(16) yields 0, 0, 16, 16, 32,
    // 32.
    for (std::size_t i = 0; i < offsets.size(); ++i) offsets[i] = first + u32(i / 2) * step;
    return offsets;
}

/// The region keeps the processor's words in the host's order; a graphics ROM row is the low byte of its word.
constexpr u32 LOW_BYTE = std::endian::native == std::endian::little ? 0 : 8;

// Offsets are in bits. A card is eight rows of one 16-bit word each, so rows lie 16 bits apart and
// cards 8 * 16 = 128 bits, or 16 bytes. The 256 cards thus span 4096 bytes of the region, of which
// half, the low bytes, are the 2 KiB of grom.bin.
constexpr GfxDecodeLayout intv_gromlayout = {
    .width = 16,
    .height = 16,
    .element_count = 256,
    .planes = 1,
    .x_offsets = doubled(1, LOW_BYTE),
    .y_offsets = doubled(16),
    .element_increment = 8 * 16,
};

/// The graphics RAM lives outside the regions, so its cards decode blank.
constexpr GfxDecodeLayout intv_gramlayout = {
    .width = 16,
    .height = 16,
    .element_count = 64,
    .planes = 1,
    .x_offsets = doubled(1),
    .y_offsets = doubled(8),
    .element_increment = 8 * 8,
};

// Word address 0x3000 as a byte offset, 0x6000. It has to agree with the place where the ROM lists
// load grom.bin and with GROM_WORDS in the STIC, which counts the same start in words.
constexpr u32 GROM_BYTES = 2 * 0x3000;

// The STIC's own drawing does not go through this list: it fetches card bytes with grom_byte and
// intv_gram. Changing a layout here therefore leaves the game picture as it is.
constexpr GfxDecodeEntry intv_gfxdecodeinfo[] = {
    {REGION_CPU1, GROM_BYTES, &intv_gromlayout, 0, 256},
    {REGION_NONE, 0, &intv_gramlayout, 0, 256},
};

// The two card sets keep the positions they have in the list above, and the keyboard component's
// character set follows as the third, at index 2. Insert new sets after it, or those indices
// shift.
constexpr GfxDecodeEntry intvkbd_gfxdecodeinfo[] = {
    {REGION_CPU1, GROM_BYTES, &intv_gromlayout, 0, 256},
    {REGION_NONE, 0, &intv_gramlayout, 0, 256},
    {REGION_GFX1, 0, &gfx_8x8_characters, 0, 256},
};

// The hand controllers are read through the sound chip: port A gives the right one and port B the
// left. The clock is exactly twice the CP1600's, 2 * 894,886 = 1,789,772.
constexpr Ay8910Interface sound = {
    .clock = 1'789'772,
    .chips = {{.mixing_level = 100, .port_a_read = intv_right_control_r, .port_b_read = intv_left_control_r}},
};

// Serves the Intellivision and the Sears model as it stands, and construct_intvkbd as a base to
// alter. The tag "main" is what the latter looks the processor up by, so the two must change
// together.
void construct_intv(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_CP1600,
        .clock_hz = 894'886,
        .read_map = intv_readmem,
        .write_map = intv_writemem,
        .vblank_routine = intv_interrupt,
    };
    machine_add_cpu(machine, cpu);
    // At this rate a frame lasts about 14,935 processor cycles, and the 2500 microseconds of
    // blanking below are about 2,237 of them. Changing either number changes the time a program
    // has for its work around the frame interrupt.
    machine.frame_rate = 59.92f;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_intv;
    // video_update_intv takes its bounds from these same constants and not from the clip
    // rectangle, so the bitmap must be at least this large.
    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    machine.gfx_decode_list = intv_gfxdecodeinfo;
    // The STIC's work buffer holds indices 0 to 31, bit 4 marking a foreground pixel, and
    // video_update_intv looks up a pen for all 32.
    machine.palette_size = 32;
    machine.color_table_len = 1024;
    machine.palette_init = palette_init_intv;
    machine.video_start = video_start_intv;
    machine.video_update = video_update_intv;
    machine_add_sound(machine, nullptr, sound);
}

void construct_intvkbd(MachineDescription& machine) {
    // Must come first: the assignments below replace values that it sets, and a later call would
    // put the plain machine's back. The frame rate, blanking time, palette, screen size and sound
    // chip stay as it leaves them.
    construct_intv(machine);
    // Only the two maps change; clock and interrupt routine remain. The reference is last used
    // before the second processor is added, so nothing depends on the slots keeping their place in
    // memory.
    CpuSlot& cp1600 = machine_find_cpu(machine, "main");
    cp1600.read_map = intvkbd_readmem;
    cp1600.write_map = intvkbd_writemem;
    const CpuSlot m6502 = {
        .tag = "keyboard",
        .cpu_type = CPU_M6502,
        .clock_hz = 1'789'772,
        .read_map = intvkbd_readmem2,
        .write_map = intvkbd_writemem2,
        .vblank_routine = intvkbd_interrupt2,
    };
    machine_add_cpu(machine, m6502);
    // A slice is then about 149 cycles of the CP1600 and 299 of the 6502. Fewer slices would let
    // one processor run longer before it sees what the other wrote.
    machine.slices_per_frame = 100; // the two share a RAM
    machine.gfx_decode_list = intvkbd_gfxdecodeinfo;
    // These two replace the base routines instead of running beside them, so the STIC's reset and
    // its picture have to be reached through the new ones.
    machine.video_start = video_start_intvkbd;
    machine.video_update = video_update_intvkbd;
}

/// Both slots may stay empty: the first takes an Intellivision cartridge, the second one for the 6502.
void device_config_intvkbd(DeviceConfigBlock& config) {
    // One loader serves both slots and has to tell them apart from its arguments. The reach,
    // 33,424,433 bytes, is likewise common to both.
    config.add(cartslot_specify(
        {.count = 2, .extensions = "int rom bin", .reach = INTV_LONGEST_IMAGE, .load = device_load_intvkbd_cart}));
}

// Unlike the keyboard component's slots, this one must be filled before the machine starts, and it
// does not accept the extension "bin".
void device_config_intv(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "int rom",
                                 .flags = DEVICE_MUST_BE_LOADED,
                                 .reach = INTV_LONGEST_IMAGE,
                                 .load = device_load_intv_cart}));
}

/// The processor's words, high byte first; the graphics ROM gives the low byte of each of its words.
constexpr RomModule intv_roms[] = {
    rom_region(REGION_CPU1, 128_KiB),
    rom_file("exec.bin", 0x2000, 8_KiB, crc(0xCBCE86F7)),
    rom_file("grom.bin", 0x6001, 2_KiB, crc(0x683A4158), ROM_16_BYTE),
};

// Offsets are in bytes, twice the processor's word address: the executive at 0x2000 fills words
// 0x1000 to 0x1FFF. The graphics ROM is the same file as in the other lists.
constexpr RomModule intvsrs_roms[] = {
    rom_region(REGION_CPU1, 128_KiB),
    rom_file("searsexc.bin", 0x2000, 8_KiB, crc(0xEA552A22)),
    rom_file("grom.bin", 0x6001, 2_KiB, crc(0x683A4158), ROM_16_BYTE),
};

// The pair u62 and u63 is interleaved, the first giving the high bytes and the second the low
// bytes of words 0x7800 to 0x7FFF. In the 6502's region each rom_reload repeats the file named
// just before it, so that order matters. The copy of cpu2d.u21 at 0xF000 puts its last six bytes
// at 0xFFFA to 0xFFFF, where a 6502 fetches its interrupt and reset vectors.
constexpr RomModule intvkbd_roms[] = {
    rom_region(REGION_CPU1, 128_KiB),
    rom_file("exec.bin", 0x2000, 8_KiB, crc(0xCBCE86F7)),
    rom_file("grom.bin", 0x6001, 2_KiB, crc(0x683A4158), ROM_16_BYTE),
    rom_file("024.u60", 0xE000, 4_KiB, crc(0x4F7998EC)),
    rom_file("4d72.u62", 0xF000, 2_KiB, crc(0xAA57C594), ROM_16_BYTE),
    rom_file("4d71.u63", 0xF001, 2_KiB, crc(0x069B2F0B), ROM_16_BYTE),

    rom_region(REGION_CPU2, 64_KiB),
    rom_file("0104.u20", 0xC000, 4_KiB, crc(0x5C6F1256)),
    rom_reload(0xE000, 4_KiB),
    rom_file("cpu2d.u21", 0xD000, 4_KiB, crc(0x2C2DBA33)),
    rom_reload(0xF000, 4_KiB),

    rom_region(REGION_GFX1, 2_KiB),
    rom_file("4c52.u34", 0x0000, 2_KiB, crc(0xCBEB2E96)),
};

// The other two records are made from this one, so it has to be defined before them, and a field
// changed here reaches them unless they name it themselves.
const SystemDriver driver_intv = {
    .source_file = "systems/intv",
    .name = "intv",
    .description = "Intellivision",
    .year = "1979",
    .maker = "Mattel",
    .machine_constructor = construct_intv,
    .input_port_list = input_ports,
    .init = [] {},
    .rom_list = intv_roms,
    .device_config_constructor = device_config_intv,
    .flags = GAME_NOT_WORKING,
};

// Keeps the constructor, the input ports and the cartridge slot of driver_intv.
const SystemDriver driver_intvsrs = driver_intv.with({
    .name = "intvsrs",
    .description = "Intellivision (Sears)",
    .year = "1981",
    .rom_list = intvsrs_roms,
});

// The flags given here replace the inherited ones and do not add to them, which is why
// GAME_NOT_WORKING is repeated.
const SystemDriver driver_intvkbd = driver_intv.with({
    .name = "intvkbd",
    .description = "Intellivision Keyboard Component (Unreleased)",
    .year = "1981",
    .machine_constructor = construct_intvkbd,
    .input_port_list = keyboard_ports,
    .rom_list = intvkbd_roms,
    .device_config_constructor = device_config_intvkbd,
    .flags = GAME_COMPUTER | GAME_NOT_WORKING,
});

// Holds addresses, which are constants even where the records they point to are not. A new model
// has to be entered here to belong to the family.
constexpr const SystemDriver* records[] = {&driver_intv, &driver_intvsrs, &driver_intvkbd};

} // namespace
} // namespace intv

// A const object at namespace scope is otherwise local to its source file, so extern is needed to
// make it visible elsewhere. constinit makes the compiler reject any initialiser that would have
// to run at startup.
extern constinit const Family intv_family = {.runnable = intv::records};
