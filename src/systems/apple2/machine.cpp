// The Apple II's memory: one word of soft switches decides what the processor sees of main and auxiliary RAM, the
// language card and the ROMs, and the I/O page at 0xC000 reads and flips those switches.
#include "systems/apple2/apple2.h"

#include "chips/disk/disk2.h"
#include "chips/sound/ay8910.h"
#include "chips/sound/dac.h"
#include "core/frame_timing.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/ram.h"
#include "video/screen.h"

#include <algorithm>

namespace apple2 {

Apple2State apple2_state;

namespace {

// Each range of the map has a bank of its own, for reads and, where they differ, for writes.
enum Bank {
    ZERO_PAGE = 1, // and the stack, both ways
    LOW_READ,
    LOW_WRITE,
    TEXT_READ,
    TEXT_WRITE,
    MIDDLE_READ,
    MIDDLE_WRITE,
    HIRES_READ,
    HIRES_WRITE,
    HIGH_READ,
    HIGH_WRITE,
    SLOT1_ROM,
    SLOT3_ROM,
    SLOT4_ROM,
    EXPANSION_ROM,
    CARD_D_READ,
    CARD_D_WRITE,
    CARD_E_READ,
    CARD_E_WRITE,
};

constexpr u32 ROM_BANK = 0x4000;      // one 16 KB bank of ROM covers 0xC000-0xFFFF
constexpr u32 SLOT_PAGE = 0x100;      // each slot's ROM
constexpr double PADDLE_STEP = 12e-6; // seconds a step of a paddle's value keeps its timer running
constexpr int CYCLES_PER_LINE = 65, LINES = 262;

struct SoundCard {
    std::array<u8, 2> latches{};
    std::array<u16, 2> timers{};
};

struct Board {
    u32 allowed = ALL_SWITCHES; // the switches that software can change
    u32 forced = 0;             // the switches that are always on
    std::span<u8> rom;
    u32 rom_base = 0;
    bool slot_roms = false;
    u32 slot_pages = 0; // where slot 1's ROM page is in the region
    u8 speaker = 0;
    std::array<double, 4> paddle_expiry{};
    SoundCard sound_card;
};

Board board;

bool on(u32 switches) { return apple2_state.a2 & switches; }

std::span<u8> ram() { return apple2_state.ram; }

void set_bank(int bank, std::span<u8> block, u32 offset) { cpu_setbank(bank, block, offset); }

/// Main memory, or auxiliary memory when `aux`.
void set_ram_bank(int bank, u32 address, bool aux) { set_bank(bank, ram(), address + (aux ? AUX : 0)); }

void set_writable(int bank, bool writable, u32 address) {
    if (writable) {
        set_ram_bank(bank, address, on(ALTZP));
        memory_set_bankhandler_w(bank, 0, bank_handler(bank));
    } else {
        memory_set_bankhandler_w(bank, 0, HANDLER_NOP);
    }
}

u32 slot_page(int slot) { return board.slot_pages + (slot - 1) * SLOT_PAGE; }

/// Rebuilds the banks that depend on the switches in `mask`.
void apple2_update_switches(u32 value, u32 mask) {
    u32& a2 = apple2_state.a2;
    a2 = (a2 & ~mask) | (value & mask & board.allowed) | board.forced;
    const auto changed = [&](u32 switches) { return (mask & switches) != 0; };

    if (changed(ROMSWITCH)) board.rom_base = on(ROMSWITCH) ? ROM_BANK : 0;
    if (changed(RAMRD)) {
        set_ram_bank(LOW_READ, 0x0200, on(RAMRD));
        set_ram_bank(MIDDLE_READ, 0x0800, on(RAMRD));
        set_ram_bank(HIGH_READ, 0x4000, on(RAMRD));
    }
    if (changed(STORE80 | RAMRD | PAGE2 | HIRES)) {
        set_ram_bank(TEXT_READ, 0x0400, on(STORE80) ? on(PAGE2) : on(RAMRD));
        set_ram_bank(HIRES_READ, 0x2000, on(STORE80) && on(HIRES) ? on(PAGE2) : on(RAMRD));
    }
    if (changed(STORE80 | RAMWRT | PAGE2 | HIRES)) {
        set_ram_bank(LOW_WRITE, 0x0200, on(RAMWRT));
        set_ram_bank(MIDDLE_WRITE, 0x0800, on(RAMWRT));
        set_ram_bank(HIGH_WRITE, 0x4000, on(RAMWRT));
        set_ram_bank(TEXT_WRITE, 0x0400, on(STORE80) ? on(PAGE2) : on(RAMWRT));
        set_ram_bank(HIRES_WRITE, 0x2000, on(STORE80) && on(HIRES) ? on(PAGE2) : on(RAMWRT));
    }
    if (changed(ROMSWITCH | INTCXROM)) {
        set_bank(SLOT1_ROM, board.rom, on(INTCXROM) ? board.rom_base + 0x100 : slot_page(1));
        set_bank(SLOT4_ROM, board.rom, on(INTCXROM) ? board.rom_base + 0x400 : slot_page(4));
    }
    if (changed(ROMSWITCH | INTCXROM | SLOTC3ROM))
        set_bank(SLOT3_ROM, board.rom, on(SLOTC3ROM) && !on(INTCXROM) ? slot_page(3) : board.rom_base + 0x300);
    if (changed(ALTZP)) set_ram_bank(ZERO_PAGE, 0x0000, on(ALTZP));
    if (changed(ROMSWITCH | LCRAM | LCBANK | ALTZP)) {
        if (on(LCRAM)) {
            set_ram_bank(CARD_D_READ, on(LCBANK) ? 0xD000 : 0xC000, on(ALTZP));
            set_ram_bank(CARD_E_READ, 0xE000, on(ALTZP));
        } else {
            set_bank(CARD_D_READ, board.rom, board.rom_base + 0x1000);
            set_bank(CARD_E_READ, board.rom, board.rom_base + 0x2000);
        }
    }
    if (changed(LCBANK | LCWRITE | ALTZP)) {
        set_writable(CARD_D_WRITE, on(LCWRITE), on(LCBANK) ? 0xD000 : 0xC000);
        set_writable(CARD_E_WRITE, on(LCWRITE), 0xE000);
    }
}

void rebuild_after_load() { apple2_update_switches(apple2_state.a2, ALL_SWITCHES); }

// ---- The I/O page.

/// An odd offset sets a switch and an even one clears it.
void set_switch_pair(Offset offset, u32 first_switch) {
    const u32 bit = first_switch << (offset >> 1);
    apple2_update_switches(offset & 1 ? bit : 0, bit);
}

u8 apple2_c00x_r(Offset) { return AY3600_keydata_strobe_r(); }
void apple2_c00x_w(Offset offset, u8) { set_switch_pair(offset, STORE80); }

u8 flag(bool set) { return set ? 0x80 : 0x00; }

/// Bit 7 tells one thing; the rest is what the bus holds.
u8 apple2_c01x_r(Offset offset) {
    const u8 bus = apple2_video_scanner_byte() & 0x7F;
    switch (offset) {
    case 0x0: return bus | AY3600_anykey_clearstrobe_r();
    case 0x1: return bus | flag(on(LCBANK));
    case 0x2: return bus | flag(on(LCRAM));
    case 0x3: return bus | flag(on(RAMRD));
    case 0x4: return bus | flag(on(RAMWRT));
    case 0x5: return bus | flag(on(INTCXROM));
    case 0x6: return bus | flag(on(ALTZP));
    case 0x7: return bus | flag(on(SLOTC3ROM));
    case 0x8: return bus | flag(on(STORE80));
    // The vertical blank, which reads low while the beam is in it, in bit 7 where software looks for it. The port's
    // byte itself is not OR-ed in, as a plain reading of the switch would have it: its blank bit is 0x40, which would
    // leave bit 7 to the floating bus, and a program that waits for the blank would wait on noise.
    case 0x9: return bus | flag(readinputport(VBLANK_PORT) & VBLANK_BIT);
    case 0xA: return bus | flag(on(TEXT));
    case 0xB: return bus | flag(on(MIXED));
    case 0xC: return bus | flag(on(PAGE2));
    case 0xD: return bus | flag(on(HIRES));
    case 0xE: return bus | flag(on(ALTCHARSET));
    default: return bus | flag(on(COL80));
    }
}

void apple2_c01x_w(Offset, u8) { AY3600_anykey_clearstrobe_r(); }

/// 0xC028 swaps the two ROM banks of the models that have them.
u8 apple2_c02x_r(Offset offset) {
    if (offset == 8) apple2_update_switches(apple2_state.a2 ^ ROMSWITCH, ROMSWITCH);
    return apple2_video_scanner_byte();
}
void apple2_c02x_w(Offset offset, u8) { apple2_c02x_r(offset); }

u8 apple2_c03x_r(Offset) {
    board.speaker ^= 0xFF;
    DAC_data_w(0, board.speaker);
    return apple2_video_scanner_byte();
}
void apple2_c03x_w(Offset offset, u8) { apple2_c03x_r(offset); }

/// The video switches, then the annunciators, whose bits are kept inverted.
u8 apple2_c05x_r(Offset offset) {
    set_switch_pair(offset >= 8 ? offset ^ 1 : offset, TEXT);
    return apple2_video_scanner_byte();
}
void apple2_c05x_w(Offset offset, u8) { apple2_c05x_r(offset); }

/// The buttons, and the paddles' timers.
u8 apple2_c06x_r(Offset offset) {
    offset &= 7;
    if (offset == 0) return 0;
    if (offset < 4) return flag(readinputport(MODIFIERS_PORT) & (OPEN_APPLE << (offset - 1)));
    return flag(timer_get_time() < board.paddle_expiry[offset - 4]);
}

/// Starts the paddles' timers: each runs for a time that grows with its paddle's position.
u8 apple2_c07x_r(Offset offset) {
    if (offset == 0)
        for (int i = 0; i < 4; ++i)
            board.paddle_expiry[i] = timer_get_time() + readinputport(PADDLES_PORT + i) * PADDLE_STEP;
    return 0;
}
void apple2_c07x_w(Offset offset, u8) { apple2_c07x_r(offset); }

/// The language card: the low two bits choose reading RAM and writing it, bit 3 which bank of 0xD000 is seen.
u8 apple2_c08x_r(Offset offset) {
    constexpr u32 MODES[4] = {LCRAM, LCWRITE, 0, LCRAM | LCWRITE};
    apple2_update_switches(MODES[offset & 3] | (offset & 8 ? u32{LCBANK} : 0), LCRAM | LCBANK | LCWRITE);
    return 0;
}
void apple2_c08x_w(Offset offset, u8) { apple2_c08x_r(offset); }

u8 empty_slot_r(Offset) { return 0; }
void empty_slot_w(Offset, u8) {}

/// The sound card in slot 4: two AY-3-8910s, each behind a 6522 whose ports are written here, and whose timers
/// only count far enough for software to see that it is there.
u8 apple2_slot4_r(Offset offset) {
    if (on(INTCXROM)) return board.rom[std::min<std::size_t>(board.rom_base + 0x400 + offset, board.rom.size() - 1)];
    if (offset == 0x04 || offset == 0x84) {
        u16& timer = board.sound_card.timers[offset >> 7];
        timer ^= 0x08;
        return u8(timer);
    }
    return 0;
}

void apple2_slot4_w(Offset offset, u8 data) {
    SoundCard& card = board.sound_card;
    const int chip = int(offset >> 7);
    switch (offset & 0x7F) {
    case 0x01: card.latches[chip] = data; break;
    case 0x00:
        if (data == 0) AY8910_reset(chip);
        if (data == 6) AY8910_write_port_w(chip, 0, card.latches[chip]);
        if (data == 7) AY8910_control_port_w(chip, 0, card.latches[chip]);
        break;
    default: break;
    }
}

constexpr ReadRange8 readmem[] = {
    {0x0000, 0x01FF, bank_handler(ZERO_PAGE)},
    {0x0200, 0x03FF, bank_handler(LOW_READ)},
    {0x0400, 0x07FF, bank_handler(TEXT_READ)},
    {0x0800, 0x1FFF, bank_handler(MIDDLE_READ)},
    {0x2000, 0x3FFF, bank_handler(HIRES_READ)},
    {0x4000, 0xBFFF, bank_handler(HIGH_READ)},
    {0xC000, 0xC00F, apple2_c00x_r},
    {0xC010, 0xC01F, apple2_c01x_r},
    {0xC020, 0xC02F, apple2_c02x_r},
    {0xC030, 0xC03F, apple2_c03x_r},
    {0xC040, 0xC04F, HANDLER_NOP},
    {0xC050, 0xC05F, apple2_c05x_r},
    {0xC060, 0xC06F, apple2_c06x_r},
    {0xC070, 0xC07F, apple2_c07x_r},
    {0xC080, 0xC08F, apple2_c08x_r},
    {0xC090, 0xC0DF, empty_slot_r},
    {0xC0E0, 0xC0EF, apple2_c0xx_slot6_r},
    {0xC0F0, 0xC0FF, empty_slot_r},
    {0xC400, 0xC4FF, apple2_slot4_r},
    {0xC100, 0xC2FF, bank_handler(SLOT1_ROM)},
    {0xC300, 0xC3FF, bank_handler(SLOT3_ROM)},
    {0xC400, 0xC7FF, bank_handler(SLOT4_ROM)},
    {0xC800, 0xCFFF, bank_handler(EXPANSION_ROM)},
    {0xD000, 0xDFFF, bank_handler(CARD_D_READ)},
    {0xE000, 0xFFFF, bank_handler(CARD_E_READ)},
};

// The ROMs of 0xC100-0xC7FF take no writes: only the sound card listens there. The pages seen there are the ROM
// region's own bytes, so a write that landed in them would change the firmware until the program ended, which no
// card's ROM does.
constexpr WriteRange8 writemem[] = {
    {0x0000, 0x01FF, bank_handler(ZERO_PAGE)},
    {0x0200, 0x03FF, bank_handler(LOW_WRITE)},
    {0x0400, 0x07FF, bank_handler(TEXT_WRITE)},
    {0x0800, 0x1FFF, bank_handler(MIDDLE_WRITE)},
    {0x2000, 0x3FFF, bank_handler(HIRES_WRITE)},
    {0x4000, 0xBFFF, bank_handler(HIGH_WRITE)},
    {0xC000, 0xC00F, apple2_c00x_w},
    {0xC010, 0xC01F, apple2_c01x_w},
    {0xC020, 0xC02F, apple2_c02x_w},
    {0xC030, 0xC03F, apple2_c03x_w},
    {0xC040, 0xC04F, HANDLER_NOP},
    {0xC050, 0xC05F, apple2_c05x_w},
    {0xC060, 0xC06F, HANDLER_NOP},
    {0xC070, 0xC07F, apple2_c07x_w},
    {0xC080, 0xC08F, apple2_c08x_w},
    {0xC090, 0xC0DF, empty_slot_w},
    {0xC0E0, 0xC0EF, apple2_c0xx_slot6_w},
    {0xC0F0, 0xC0FF, empty_slot_w},
    {0xC400, 0xC4FF, apple2_slot4_w},
    {0xC100, 0xC7FF, HANDLER_NOP},
    {0xD000, 0xDFFF, bank_handler(CARD_D_WRITE)},
    {0xE000, 0xFFFF, bank_handler(CARD_E_WRITE)},
};

} // namespace

constinit const std::span<const ReadRange8> apple2_readmem = readmem;
constinit const std::span<const WriteRange8> apple2_writemem = writemem;

void init_apple2() {
    StateSection("apple2").add("softswitch", apple2_state.a2);
    state_save_register_func_postload(rebuild_after_load);
    apple2_state.ram = dorv_ram;
    std::ranges::fill(apple2_state.ram, u8{0});
    apple2_slot6_init();
}

void machine_init_apple2() {
    const std::span<u8> rom = memory_region(REGION_CPU1);
    const u32 length = u32(rom.size());
    // The sound card's latches and timers start again with the rest rather than run on over a reset: the card's 6522s
    // take the bus's reset line, which clears the registers that the latches stand for, and the timers here only
    // move a bit for software to see that the card is there.
    board = {.rom = rom, .slot_roms = length % 4096 != 0, .slot_pages = length - length % 4096};
    apple2_state.a2 = 0;
    if (length <= 0x7FFF) board.allowed &= ~ROMSWITCH;
    if (!board.slot_roms) {
        board.allowed &= ~SLOTC3ROM;
        board.forced |= INTCXROM;
    }
    if (apple2_state.ram.size() <= 64_KiB) board.allowed &= ~(STORE80 | RAMRD | RAMWRT | ALTZP | COL80);
    apple2_update_switches(0, ALL_SWITCHES);

    const auto copy_page = [&](u32 from, int slot) {
        if (from + SLOT_PAGE <= rom.size() && slot_page(slot) + SLOT_PAGE <= rom.size())
            std::copy_n(rom.begin() + from, SLOT_PAGE, rom.begin() + slot_page(slot));
    };
    if (board.slot_roms) {
        set_bank(SLOT1_ROM, rom, board.rom_base + 0x100);
        copy_page(board.rom_base + 0x300, 3);
    }
    set_bank(EXPANSION_ROM, rom, board.rom_base + 0x800);
    AY3600_init();
    if (board.slot_roms) copy_page(board.rom_base + 0x400, 4);
    disk2_reset_drives();
}

void machine_stop_apple2() { disk2_flush(); }

void apple2_interrupt() { force_partial_update(cpu_getscanline()); }

u8 apple2_video_scanner_byte() {
    const u32 c = u32(activecpu_gettotalcycles64() % (CYCLES_PER_LINE * LINES));
    const u32 h = (c + 40) % CYCLES_PER_LINE, v = c / CYCLES_PER_LINE;
    const u32 H = h < 41 ? h + 24 : h + 23;
    const u32 V = v < 256 ? v + 256 : v - 6;
    const auto hbit = [&](int n) { return (H >> n) & 1; };
    const auto vbit = [&](int n) { return (V >> n) & 1; }; // VA VB VC V0 V1 V2 V3 V4 are bits 0 to 7
    const u32 VA = vbit(0), VB = vbit(1), VC = vbit(2), V0 = vbit(3), V1 = vbit(4), V2 = vbit(5), V3 = vbit(6),
              V4 = vbit(7);
    const bool hires = on(HIRES) && !(on(MIXED) && V4 && V2);
    const bool page2 = on(PAGE2) && !on(STORE80);
    const u32 sum = ((hbit(5) * 4 + hbit(4) * 2 + hbit(3)) * 8 + (V4 * 64 + V3 * 32 + V4 * 16 + V3 * 8) + 0x68) & 0x78;
    u32 address = hbit(0) + 2 * hbit(1) + 4 * hbit(2) + sum + 128 * V0 + 256 * V1 + 512 * V2;
    if (hires)
        address += 1024 * VA + 2048 * VB + 4096 * VC + (page2 ? 0x4000 : 0x2000);
    else
        address += (page2 ? 0x0800 : 0x0400) + (h >= 40 && h <= 64 ? 0x1000 : 0);
    return address < ram().size() ? ram()[address] : 0;
}

} // namespace apple2
