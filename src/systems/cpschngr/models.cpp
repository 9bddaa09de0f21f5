// The CPS Changer with its one cartridge: the arcade board's 68000 map, a Z80 that plays a YM2151 and an OKIM6295
// from two latches, and the windows of the board generation with a QSound board and a serial EEPROM, which this
// machine lacks.
#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "chips/sound/fm/ym2151.h"
#include "chips/sound/okim6295.h"
#include "core/coins.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/message.h"
#include "input/ports.h"
#include "sound/latches.h"
#include "systems/cpschngr/cpschngr.h"
#include "systems/families.h"
#include "video/screen.h"

namespace cpschngr {
namespace {

// Ties the cartridge machine together: handlers for ports, coins and latches feed four address
// maps, and construct_cpschngr hands those maps, the sound chips and the video hooks to the core.
// The main CPU sends its sound orders as bytes, one through sound latch 0 and one through
// `board.latch2`, and the sound CPU picks them up at 0xF008 and 0xF00A. Interrupts take separate
// paths: the main CPU gets one from its vblank routine, the sound CPU one from the YM2151.
// init_sfzch has to run on the loaded ROM regions before anything is drawn, because it rewrites
// the graphics in place.
constexpr int MAIN_CPU = 0, SOUND_CPU = 1;
constexpr int VBLANK_LEVEL = 2;
// These two must stay consecutive, because the dial handlers reach the second dial's port as
// DIAL_1_PORT + 1.
constexpr int DIAL_1_PORT = 5, DIAL_2_PORT = 6;

struct Board {
    u8 latch2 = 0;
    // The low byte of each dial's port at the moment of its last latch write; dial_r measures
    // movement against it.
    std::array<int, 2> dial_latches{};
} board;

// ---- Inputs

/// A port's byte in both halves; port 6 is not there and reads 0.
u16 port_word(int port) {
    const u16 value = port == DIAL_2_PORT ? 0 : u16(readinputport(port) & 0xFF);
    // A port value of 0x5A becomes 0x5A5A, so the program finds the same byte at the even and the
    // odd address.
    return u16(value << 8 | value);
}

template <int PORT> u16 port_r(Offset, u16) { return port_word(PORT); }
// The range holds four words, so 0x800018 gives port 0 and 0x80001E gives port 3.
u16 cps1_input_r(Offset offset, u16) { return port_word(int(offset & 3)); }

// The write itself is the trigger and its data is ignored. Writing again moves the zero point, so
// the next dial_r counts from the new position.
template <int DIAL> void dial_latch_w(Offset, u16, u16) {
    board.dial_latches[DIAL] = port_word(DIAL_1_PORT + DIAL) & 0xFF;
}

/// Byte `offset` of how far the dial has turned since it was latched.
template <int DIAL> u16 dial_r(Offset offset, u16) {
    // The difference is kept as a signed int so that its second byte carries the sign. Latched at
    // 0x10 and now at 0x0E, the dial has turned -2: offset 0 returns 0xFE and offset 1 returns
    // 0xFF.
    const int turned = (port_word(DIAL_1_PORT + DIAL) & 0xFF) - board.dial_latches[DIAL];
    return u16((turned >> (8 * (offset & 1))) & 0xFF);
}

// ---- Outputs

void cps1_coinctrl_w(Offset, u16 data, u16 mem_mask) {
    // Each half is tested on its own, so a byte write to one half leaves the devices of the other
    // as they were. Counters are active high and lockouts active low: 0x0400 frees coin slot 0 and
    // locks slot 1.
    if (accessing_msb(mem_mask)) {
        coin_counter_w(0, bit(data, 8));
        coin_counter_w(1, bit(data, 9));
        coin_lockout_w(0, !bit(data, 10));
        coin_lockout_w(1, !bit(data, 11));
    }
    if (accessing_lsb(mem_mask)) {
        set_led_status(0, bit(data, 1));
        set_led_status(1, bit(data, 2));
        set_led_status(2, bit(data, 3));
    }
}

// Coins 2 and 3 have their bits in the low byte, as counter and lockout pairs with the lockout
// inverted as in cps1_coinctrl_w.
void cpsq_coinctrl2_w(Offset, u16 data, u16 mem_mask) {
    if (!accessing_lsb(mem_mask)) return;
    coin_counter_w(2, bit(data, 0));
    coin_lockout_w(2, !bit(data, 1));
    coin_counter_w(3, bit(data, 2));
    coin_lockout_w(3, !bit(data, 3));
}

void cps1_sound_command_w(Offset, u16 data, u16 mem_mask) {
    // A write to the upper byte alone is dropped, so it can't replace a command with unrelated
    // data.
    if (accessing_lsb(mem_mask)) soundlatch_w(0, u8(data));
}

void cps1_sound_fade_w(Offset, u16 data, u16 mem_mask) {
    // One byte with no queue: a second write before the sound CPU reads 0xF00A replaces the first.
    if (accessing_lsb(mem_mask)) board.latch2 = u8(data);
}

// ---- The windows of the QSound board and the EEPROM, which are not there

u16 qsound_rom_r(Offset offset, u16) {
    const std::span<const u8> rom = memory_region(REGION_USER1);
    // The ROM is a byte wide, so it fills the low half and the high half reads as ones: a byte of
    // 0x3C is returned as 0xFF3C.
    if (offset < rom.size()) return u16(0xFF00 | rom[offset]);
    usrintf_showmessage("%06x: read sound ROM byte %04x", activecpu_get_pc(), offset);
    return 0;
}

/// Without the board's RAM behind them, the shared windows read as an open bus and keep nothing.
u16 qsound_sharedram_r(Offset, u16) { return 0xFFFF; }

/// The serial EEPROM is never set up, so its data line stays at the idle 1 and the port takes nothing.
u16 cps1_eeprom_port_r(Offset, u16) { return 0x0001; }

// ---- The sound CPU

u8 cps1_snd_latch2_r(Offset) { return board.latch2; }

void cps1_snd_bankswitch_w(Offset, u8 data) {
    const std::span<u8> rom = memory_region(REGION_CPU2);
    // Guards the subtraction below, which would wrap round to a huge mask if nothing lay beyond
    // the first 64 KB.
    if (rom.size() <= 0x10000) return;
    // With the 0x28000 byte region of this ROM list the mask is 0x17FFF. Bank 0 then lands at
    // 0x10000 and bank 1 at 0x14000, while 2 asks for 0x8000, which the mask removes, and so shows
    // bank 0 again.
    const std::size_t mask = rom.size() - 0x10001;
    cpu_setbank(1, rom, 0x10000 + ((std::size_t{data} * 0x4000) & mask));
    // Values above 1 are only reported; the bank has already been switched by then.
    if (data & 0xFE) logerror("%04x: write %02x to f004\n", activecpu_get_pc(), data);
}

// The line follows the chip's level, so it stays asserted until the YM2151 itself reports
// inactive.
void cps1_irq_handler_mus(bool active) { cpu_set_irq_line(SOUND_CPU, 0, active ? ASSERT_LINE : CLEAR_LINE); }

// HOLD_LINE keeps the request up until the CPU takes the interrupt, so nothing here has to clear
// it.
void cps1_interrupt() { cpu_set_irq_line(MAIN_CPU, VBLANK_LEVEL, HOLD_LINE); }

// clang-format off
constexpr ReadRange16 main_reads[] = {
    {0x000000, 0x1FFFFF, HANDLER_ROM},
    {0x800000, 0x800001, port_r<4>},
    {0x800010, 0x800011, port_r<4>},
    {0x800018, 0x80001F, cps1_input_r},
    {0x800020, 0x800021, HANDLER_NOP},
    {0x800052, 0x800055, dial_r<0>},
    {0x80005A, 0x80005D, dial_r<1>},
    {0x800176, 0x800177, port_r<5>},
    {0x800178, 0x800179, port_r<6>},
    {0x8001FC, 0x8001FD, port_r<5>},
    {0x800100, 0x8001FF, cps1_output_r},
    {0x900000, 0x92FFFF, cps1_gfxram_r},
    {0xF00000, 0xF0FFFF, qsound_rom_r},
    {0xF18000, 0xF19FFF, qsound_sharedram_r},
    {0xF1C000, 0xF1C001, port_r<5>},
    {0xF1C002, 0xF1C003, port_r<6>},
    {0xF1C006, 0xF1C007, cps1_eeprom_port_r},
    {0xF1E000, 0xF1FFFF, qsound_sharedram_r},
    {0xFF0000, 0xFFFFFF, HANDLER_RAM},
};

// The two sound latch addresses lie inside the 0x800100 to 0x8001FF register range and are listed
// ahead of it. Keep them in front, as with the port entries in the read map, so that they go to
// their own handlers and not to cps1_output_w.
constexpr WriteRange16 main_writes[] = {
    {0x000000, 0x1FFFFF, HANDLER_ROM},
    {0x800030, 0x800031, cps1_coinctrl_w},
    {0x800040, 0x800041, dial_latch_w<0>},
    {0x800048, 0x800049, dial_latch_w<1>},
    {0x800180, 0x800181, cps1_sound_command_w},
    {0x800188, 0x800189, cps1_sound_fade_w},
    {0x800100, 0x8001FF, cps1_output_w},
    {0x900000, 0x92FFFF, cps1_gfxram_w},
    {0xF18000, 0xF19FFF, HANDLER_NOP},
    {0xF1C004, 0xF1C005, cpsq_coinctrl2_w},
    {0xF1C006, 0xF1C007, HANDLER_NOP},
    {0xF1E000, 0xF1FFFF, HANDLER_NOP},
    {0xFF0000, 0xFFFFFF, HANDLER_RAM},
};

constexpr ReadRange8 sound_reads[] = {
    {0x0000, 0x7FFF, HANDLER_ROM},
    {0x8000, 0xBFFF, HANDLER_BANK1},
    {0xD000, 0xD7FF, HANDLER_RAM},
    {0xF001, 0xF001, YM2151_status_port_0_r},
    {0xF002, 0xF002, OKIM6295_status_0_r},
    {0xF008, 0xF008, soundlatch_r},
    {0xF00A, 0xF00A, cps1_snd_latch2_r},
};

// Address 0xF000 selects a YM2151 register and 0xF001 then writes its data, while a read of 0xF001
// gives the chip's status.
constexpr WriteRange8 sound_writes[] = {
    {0x0000, 0xBFFF, HANDLER_ROM},
    {0xD000, 0xD7FF, HANDLER_RAM},
    {0xF000, 0xF000, YM2151_register_port_0_w},
    {0xF001, 0xF001, YM2151_data_port_0_w},
    {0xF002, 0xF002, OKIM6295_data_0_w},
    {0xF004, 0xF004, cps1_snd_bankswitch_w},
};
// clang-format on

constexpr Ym2151Interface ym2151 = {
    3'579'580, {{mixer_level(35, MIXER_PAN_LEFT), mixer_level(35, MIXER_PAN_RIGHT), cps1_irq_handler_mus}}};
constexpr Okim6295Interface okim6295 = {{{7'576, REGION_SOUND1, 30}}};

/// The latches start clear with the run and keep their values through a reset; then the graphics are converted.
void init_sfzch() {
    board = {};
    // Must run once per load, since a second pass would scramble pixels that are already packed.
    // The star data in REGION_GFX2 was copied while the ROMs loaded and so keeps its unconverted
    // bytes.
    init_cps1();
}

void construct_cpschngr(MachineDescription& machine) {
    // The order of the two calls sets the CPU numbers, so this one has to come first to match
    // MAIN_CPU and the next second to match SOUND_CPU.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_M68000,
                                 .clock_hz = 10'000'000,
                                 .read_map = main_reads,
                                 .write_map = main_writes,
                                 .vblank_routine = cps1_interrupt,
                             });
    machine_add_cpu(machine, {
                                 .tag = "sound",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = 4'000'000,
                                 .flags = CPU_AUDIO_CPU,
                                 .read_map = sound_reads,
                                 .write_map = sound_writes,
                             });
    machine.frame_rate = 60;
    machine.video_flags = VIDEO_NEEDS_6BITS_PER_GUN;
    // The visible part is 384 by 224 pixels inside a 512 by 256 field; sprites and stars are
    // positioned in the whole field.
    machine.set_screen(512, 256, {64, 447, 16, 239});
    machine.gfx_decode_list = cps1_gfx_decode_list;
    // Has to cover each pen the video code uses, up to the backdrop at 0xFFF.
    machine.palette_size = 4096;
    machine.video_start = video_start_cps1;
    machine.video_eof = video_eof_cps1;
    machine.video_update = video_update_cps1;
    machine.sound_flags = SOUND_SUPPORTS_STEREO;
    machine_add_sound(machine, "2151", ym2151);
    machine_add_sound(machine, "okim", okim6295);
}

// Two bytes are loaded and six skipped, so four files together fill each group of eight bytes:
// sfz01 supplies bytes 0 and 1, sfz02 bytes 2 and 3, and so on.
constexpr RomFlags GFX_INTERLEAVE = {.group_size = 2, .skip = 6};

// clang-format off
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x200000),
    rom_file("sfzch23", 0x000000, 0x80000, crc(0x1140743F), ROM_16_WORD_SWAP),
    rom_file("sfza22",  0x080000, 0x80000, crc(0x8D9B2480), ROM_16_WORD_SWAP),
    rom_file("sfzch21", 0x100000, 0x80000, crc(0x5435225D), ROM_16_WORD_SWAP),
    rom_file("sfza20",  0x180000, 0x80000, crc(0x806E8F38), ROM_16_WORD_SWAP),

    rom_region(REGION_GFX1, 0x800000),
    rom_file("sfz01", 0x000000, 0x80000, crc(0x0DD53E62), GFX_INTERLEAVE),
    rom_file("sfz02", 0x000002, 0x80000, crc(0x94C31E3F), GFX_INTERLEAVE),
    rom_file("sfz03", 0x000004, 0x80000, crc(0x9584AC85), GFX_INTERLEAVE),
    rom_file("sfz04", 0x000006, 0x80000, crc(0xB983624C), GFX_INTERLEAVE),
    rom_file("sfz05", 0x200000, 0x80000, crc(0x2B47B645), GFX_INTERLEAVE),
    rom_file("sfz06", 0x200002, 0x80000, crc(0x74FD9FB1), GFX_INTERLEAVE),
    rom_file("sfz07", 0x200004, 0x80000, crc(0xBB2C734D), GFX_INTERLEAVE),
    rom_file("sfz08", 0x200006, 0x80000, crc(0x454F7868), GFX_INTERLEAVE),
    rom_file("sfz10", 0x400000, 0x80000, crc(0x2A7D675E), GFX_INTERLEAVE),
    rom_file("sfz11", 0x400002, 0x80000, crc(0xE35546C8), GFX_INTERLEAVE),
    rom_file("sfz12", 0x400004, 0x80000, crc(0xF122693A), GFX_INTERLEAVE),
    rom_file("sfz13", 0x400006, 0x80000, crc(0x7CF942C8), GFX_INTERLEAVE),
    rom_file("sfz14", 0x600000, 0x80000, crc(0x09038C81), GFX_INTERLEAVE),
    rom_file("sfz15", 0x600002, 0x80000, crc(0x1AA17391), GFX_INTERLEAVE),
    rom_file("sfz16", 0x600004, 0x80000, crc(0x19A5ABD6), GFX_INTERLEAVE),
    rom_file("sfz17", 0x600006, 0x80000, crc(0x248B3B73), GFX_INTERLEAVE),

    rom_region(REGION_GFX2, 0x8000),
    rom_copy(REGION_GFX1, 0, 0, 0x8000),

    rom_region(REGION_CPU2, 0x28000),
    rom_file("sfz09", 0x00000, 0x8000, crc(0xC772628B)),
    rom_continue(0x10000, 0x8000),

    rom_region(REGION_SOUND1, 0x40000),
    rom_file("sfz18", 0x00000, 0x20000, crc(0x61022B2D)),
    rom_file("sfz19", 0x20000, 0x20000, crc(0x3B5886D5)),
};
// clang-format on

const SystemDriver driver_sfzch = {
    .source_file = "systems/cpschngr",
    .name = "sfzch",
    .description = "CPS Changer (Street Fighter ZERO)",
    .year = "1995",
    .maker = "Capcom",
    .machine_constructor = construct_cpschngr,
    .input_port_list = cpschngr_ports,
    .init = init_sfzch,
    .rom_list = roms,
};

constexpr const SystemDriver* records[] = {&driver_sfzch};

} // namespace
} // namespace cpschngr

// A const object would have internal linkage by default; `extern` makes this one visible to other
// files.
extern constinit const Family cpschngr_family = {.runnable = cpschngr::records};
