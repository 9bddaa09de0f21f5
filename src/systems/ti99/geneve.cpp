// The Geneve 9640's memory, devices, keyboard and mouse.
//
// A CPU address a lies in 8 KiB page a >> 13 and maps to a physical page: the page register of its page, the boot
// ROM's page 0xF0 + n while the boot mapping is on, or in TI mode the cartridge's page 0x36 or 0x37 for 0x6000-0x7FFF.
// Physical pages 0xE8-0xEF are the static RAM, 0xF0-0xF1 the boot ROM, 0xBA the expansion box's window and 0xBC the
// speech ports; every other page is DRAM. The map is a row of banks, each pointed at its memory while it shows only
// memory, or at the routines below while devices answer in it.
#include "systems/ti99/geneve.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/io/mm58274c.h"
#include "chips/io/tms9901.h"
#include "chips/sound/sn76496.h"
#include "chips/sound/tms5220.h"
#include "chips/video/v9938.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/tms9900/tms9900.h"
#include "input/ports.h"
#include "systems/ti99/cards.h"
#include "systems/ti99/floppy.h"
#include "systems/ti99/peb.h"
#include "systems/ti99/ti99.h"

#include <array>
#include <utility>

namespace ti99 {
namespace {

constexpr u32 PAGE = 8_KiB;
constexpr u8 PEB_PAGE = 0xBA, SPEECH_PAGE = 0xBC, SRAM_FIRST = 0xE8, SRAM_LAST = 0xEF, ROM_FIRST = 0xF0,
             ROM_LAST = 0xF1, CARTRIDGE_BANK0 = 0x36, CARTRIDGE_BANK1 = 0x37;
constexpr u32 GROM_BASE = 0x70000;
constexpr int PEB_WAIT = 8, SPEECH_READ_WAIT = 8, SPEECH_WRITE_WAIT = 128;
constexpr int LINES = 262, KEYBOARD_INTERRUPT = 8, VIDEO_INTERRUPT = 2, PEB_INTA = 1, PEB_INTB = 12;

/// The mode bits, written at CRU bits 0x775-0x77F of the box's range.
enum ModeBit : u16 {
    MODE_KEYBOARD_INTERRUPT = 1 << 3,
    MODE_KEYBOARD_ACK = 1 << 4,
    MODE_NATIVE = 1 << 5,
    MODE_BOOT = 1 << 6,
    MODE_CARTRIDGE_RAM = 1 << 7,
    MODE_WRITE_6000 = 1 << 8,
    MODE_WRITE_7000 = 1 << 9,
};
constexpr Offset FIRST_MODE_BIT = 0x775, LAST_MODE_BIT = 0x77F;

/// Input ports.
enum GenevePort { CONFIG = 0, JOYSTICKS = 1, MOUSE_BUTTONS = 2, MOUSE_X = 3, MOUSE_Y = 4, FIRST_KEYS = 5 };
constexpr u16 MOUSE_BUTTON1 = 0x04;

struct Keyboard {
    std::array<u8, 256> buffer{};
    int read_index = 0, count = 0;
    bool key_ready = false, reset = true;
    std::array<u32, 4> state{};
    int numlock = 0, ctrl = 0, alt = 0, shift = 0;
    bool fake_shift_pressed = false, fake_shift_released = false;
    int repeat_key = 0, repeat_timer = 0;
};

struct Geneve {
    u16 mode = MODE_BOOT;
    std::array<u8, 8> page_map{};
    int cartridge_bank = 0;
    u16 gaddr = 0;
    bool raddr_lsb = false, waddr_lsb = false;
    Keyboard keyboard;
    bool joystick_select = false;
    int mouse_last_x = 0, mouse_last_y = 0;
    int line = 0;
};

Geneve geneve;

std::span<u8> region() { return memory_region(REGION_CPU1); }

/// The memory behind a physical page that is memory.
std::span<u8> page_block(u8 page) {
    if (page >= SRAM_FIRST && page <= SRAM_LAST)
        return region().subspan(GENEVE_SRAM + (page - SRAM_FIRST) * PAGE, PAGE);
    if (page >= ROM_FIRST && page <= ROM_LAST) return region().subspan(GENEVE_ROM + (page - ROM_FIRST) * PAGE, PAGE);
    return region().subspan(GENEVE_DRAM + page * PAGE, PAGE);
}

bool native() { return geneve.mode & MODE_NATIVE; }

/// In TI mode, the cartridge area's pages take the place of page register 3.
bool is_cartridge_area(Offset a) { return !(geneve.mode & (MODE_BOOT | MODE_NATIVE)) && a >> 13 == 3; }

u8 physical_page(Offset a) {
    const u32 n = a >> 13 & 7;
    if (geneve.mode & MODE_BOOT) return u8(ROM_FIRST + n);
    if (!is_cartridge_area(a)) return geneve.page_map[n];
    return (geneve.mode & MODE_CARTRIDGE_RAM) || geneve.cartridge_bank == 0 ? CARTRIDGE_BANK0 : CARTRIDGE_BANK1;
}

bool is_device_page(u8 page) { return page == PEB_PAGE || (page == SPEECH_PAGE && ti99_state.has_speech); }

// ---- The speech synthesizer.

u8 speech_read() {
    tms9995_ICount -= SPEECH_READ_WAIT;
    return tms5220_status_r(0);
}

/// A write that finds the chip's buffer full holds the processor until it has room.
void speech_write(u8 data) {
    tms9995_ICount -= SPEECH_WRITE_WAIT;
    if (!tms5220_ready_r()) {
        const double t = tms5220_time_to_ready();
        const int n = int(t * 12'000'000);
        logerror("time to ready: %f -> %d\n", t, n);
        tms9995_ICount -= n;
        timer_set(0, 0, nullptr);
    }
    tms5220_data_w(0, data);
}

// ---- Mapped memory.

void remap();

/// The bank shows in the cartridge area's row of the map at once.
void select_cartridge_bank(int bank) {
    if (geneve.cartridge_bank == bank) return;
    geneve.cartridge_bank = bank;
    remap();
}

u8 mapped_r(Offset a) {
    const u8 page = physical_page(a);
    const Offset o = a & (PAGE - 1);
    if (page == PEB_PAGE) {
        tms9995_ICount -= PEB_WAIT;
        return peb_byte_r(o);
    }
    if (page == SPEECH_PAGE && ti99_state.has_speech) return !(o & 1) && o >= 0x1000 && o < 0x1400 ? speech_read() : 0;
    return page_block(page)[o];
}

void mapped_w(Offset a, u8 data) {
    const u8 page = physical_page(a);
    const Offset o = a & (PAGE - 1);
    if (page == PEB_PAGE) {
        tms9995_ICount -= PEB_WAIT;
        return peb_byte_w(o, data);
    }
    if (page == SPEECH_PAGE && ti99_state.has_speech) {
        if (!(o & 1) && o >= 0x1400 && o < 0x1800) speech_write(data);
        return;
    }
    if (page >= ROM_FIRST && page <= ROM_LAST) return;
    if (is_cartridge_area(a)) {
        if (!(geneve.mode & MODE_CARTRIDGE_RAM)) return select_cartridge_bank(int(a >> 1 & 1));
        if (!(geneve.mode & (a < 0x7000 ? MODE_WRITE_6000 : MODE_WRITE_7000)))
            return logerror("Ignoring write to a write-protected cartridge\n");
    }
    page_block(page)[o] = data;
}

// ---- The keyboard: scan codes queue in a ring and are shown one at a time.

u8 keyboard_byte() {
    return geneve.keyboard.key_ready ? geneve.keyboard.buffer[std::size_t(geneve.keyboard.read_index)] : 0;
}

void keyboard_interrupt_check() {
    Keyboard& kb = geneve.keyboard;
    if (kb.reset ||
        (geneve.mode & (MODE_KEYBOARD_INTERRUPT | MODE_KEYBOARD_ACK)) != (MODE_KEYBOARD_INTERRUPT | MODE_KEYBOARD_ACK))
        return;
    if (kb.count == 0) return;
    tms9901_set_single_int(0, KEYBOARD_INTERRUPT, true);
    kb.key_ready = true;
}

void keyboard_ack() {
    Keyboard& kb = geneve.keyboard;
    if (kb.count > 0) {
        kb.read_index = (kb.read_index + 1) % 256;
        --kb.count;
    }
    tms9901_set_single_int(0, KEYBOARD_INTERRUPT, false);
    kb.key_ready = false;
}

void post(std::initializer_list<u8> codes) {
    Keyboard& kb = geneve.keyboard;
    for (const u8 code : codes) {
        if (kb.count == 256) return;
        kb.buffer[std::size_t((kb.read_index + kb.count) % 256)] = code;
        ++kb.count;
    }
}

constexpr std::array<u8, 14> EXTENDED_CODES = {0x1C, 0x1D, 0x38, 0x35, 0x47, 0x48, 0x49,
                                               0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
constexpr int FIRST_EXTENDED = 0x60, LAST_EXTENDED = 0x6D, PRINT_SCREEN = 0x6E, PAUSE = 0x6F;
constexpr int FIRST_REPEAT = 31, NEXT_REPEAT = 6, FULL = 247;

void key_event(int code, bool pressed) {
    Keyboard& kb = geneve.keyboard;
    const u8 release = pressed ? 0 : 0x80;
    if (pressed) {
        kb.repeat_key = code;
        kb.repeat_timer = FIRST_REPEAT;
    } else {
        kb.repeat_key = 0;
    }
    if (std::exchange(kb.fake_shift_pressed, false)) post({0xE0, 0xAA});
    if (std::exchange(kb.fake_shift_released, false)) post({0xE0, 0x2A});

    const int step = pressed ? 1 : -1;
    if (code == 0x2A || code == 0x36) kb.shift += step;
    if (code == 0x1D || code == 0x61) kb.ctrl += step;
    if (code == 0x38 || code == 0x62) kb.alt += step;
    if (code == 0x45 && pressed) kb.numlock = !kb.numlock;

    if (code >= FIRST_EXTENDED && code <= LAST_EXTENDED) {
        if (pressed && code > 0x62) {
            if (code == 0x63) {
                if (kb.shift) kb.fake_shift_released = true;
            } else if (kb.numlock && !kb.shift) {
                kb.fake_shift_pressed = true;
            } else if (!kb.numlock && (kb.shift & 1)) {
                kb.fake_shift_released = true;
            }
            if (kb.fake_shift_pressed) post({0xE0, 0x2A});
            if (kb.fake_shift_released) post({0xE0, 0xAA});
        }
        post({0xE0, u8(EXTENDED_CODES[std::size_t(code - FIRST_EXTENDED)] | release)});
    } else if (code == PRINT_SCREEN) {
        if (kb.alt) {
            post({u8(0x54 | release)});
        } else {
            if (pressed && !kb.shift && !kb.ctrl) {
                post({0xE0, 0x2A});
                kb.fake_shift_pressed = true;
            }
            post({0xE0, u8(0x37 | release)});
        }
    } else if (code == PAUSE) {
        if (pressed) {
            if (kb.ctrl)
                post({0xE0, 0x46, 0xE0, 0xC6});
            else
                post({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
        }
    } else {
        post({u8(code | release)});
    }
    keyboard_interrupt_check();
}

void repeat_key() {
    Keyboard& kb = geneve.keyboard;
    const int code = kb.repeat_key;
    if (code >= FIRST_EXTENDED && code <= LAST_EXTENDED)
        post({0xE0, EXTENDED_CODES[std::size_t(code - FIRST_EXTENDED)]});
    else if (code == PRINT_SCREEN && kb.alt)
        post({0x54});
    else if (code == PRINT_SCREEN)
        post({0xE0, 0x37});
    else if (code != PAUSE)
        post({u8(code)});
    keyboard_interrupt_check();
    kb.repeat_timer = NEXT_REPEAT;
}

/// A ring that fills during the scan ends the frame's scan there, the repeat's count included, where the record
/// stops only the keys and still counts the repeat down; the frame's repeat then waits for a ring with room.
void keyboard_scan() {
    Keyboard& kb = geneve.keyboard;
    if (kb.reset || kb.count >= FULL) return;
    for (int group = 0; group < 4; ++group) {
        const u32 now = u32(readinputport(FIRST_KEYS + 2 * group)) | u32(readinputport(FIRST_KEYS + 2 * group + 1))
                                                                         << 16;
        u32& seen = kb.state[std::size_t(group)];
        for (int bit = 0; bit < 32 && (now ^ seen); ++bit) {
            const u32 place = 1u << bit;
            if (!((now ^ seen) & place)) continue;
            if (kb.count >= FULL) return;
            seen ^= place;
            key_event(32 * group + bit, now & place);
        }
    }
    if (kb.repeat_key && kb.repeat_timer > 0 && --kb.repeat_timer == 0) repeat_key();
}

/// P6: the keyboard is held in reset while it is 0, keeping only the code on show.
void keyboard_reset_w(int, bool value) {
    Keyboard& kb = geneve.keyboard;
    kb.reset = !value;
    if (value) return;
    kb.count = kb.key_ready ? 1 : 0;
    kb.state = {};
    kb.numlock = kb.ctrl = kb.alt = kb.shift = 0;
    kb.fake_shift_pressed = kb.fake_shift_released = false;
    kb.repeat_key = 0;
}

// ---- The mouse, by the V9938.

int mouse_delta(int value, int& last) {
    int delta = value - last;
    if (delta > 128) delta -= 256;
    if (delta < -128) delta += 256;
    last = value;
    return delta;
}

/// Button 1 (bit 2 of its port) is wired to the TMS9901 alone, at INT10 and P12; the V9938's mouse mode sees button 2
/// (bit 1) as its second switch, and its first switch stays open.
void mouse_frame() {
    const int dx = mouse_delta(readinputport(MOUSE_X), geneve.mouse_last_x);
    const int dy = mouse_delta(readinputport(MOUSE_Y), geneve.mouse_last_y);
    v9938_update_mouse_state(dx, dy, readinputport(MOUSE_BUTTONS) & 3);
}

// ---- The GROM emulation of TI mode: GROM space is DRAM from physical 0x70000, with no prefetch.

u8& grom_byte() { return region()[GENEVE_DRAM + GROM_BASE + geneve.gaddr]; }

u8 grom_r(Offset a) {
    if (a & 2) {
        geneve.waddr_lsb = false;
        geneve.raddr_lsb = !geneve.raddr_lsb;
        return geneve.raddr_lsb ? u8(geneve.gaddr >> 8) : u8(geneve.gaddr);
    }
    const u8 value = grom_byte();
    geneve.gaddr = u16(geneve.gaddr + 1);
    geneve.raddr_lsb = geneve.waddr_lsb = false;
    return value;
}

void grom_w(Offset a, u8 data) {
    if (!(a & 2)) {
        geneve.gaddr = u16(geneve.gaddr + 1);
        geneve.raddr_lsb = geneve.waddr_lsb = false;
        return;
    }
    geneve.raddr_lsb = false;
    geneve.waddr_lsb = !geneve.waddr_lsb;
    if (geneve.waddr_lsb)
        geneve.gaddr = u16(data << 8 | (geneve.gaddr & 0xFF));
    else
        geneve.gaddr = u16(((geneve.gaddr & 0xFF00) | data) + 1);
}

// ---- The devices of either mode.

void page_map_w(Offset n, u8 data) {
    geneve.page_map[n & 7] = data;
    remap();
}

u8 unmapped_r(Offset a) {
    logerror("unmapped read offs=%d\n", int(a));
    return 0;
}

void unmapped_w(Offset a, u8 data) { logerror("unmapped write offs=%d data=%d\n", int(a), int(data)); }

u8 native_r(Offset a) {
    switch (a) {
    case 0xF100:
    case 0xF108: return v9938_vram_r(0);
    case 0xF102:
    case 0xF10A: return v9938_status_r(0);
    case 0xF118: return keyboard_byte();
    default: break;
    }
    if (a >= 0xF110 && a <= 0xF117) return geneve.page_map[a - 0xF110];
    if (a >= 0xF130 && a <= 0xF13F) return u8(mm58274c_r(0, a & 0xF));
    return unmapped_r(a);
}

void native_w(Offset a, u8 data) {
    switch (a) {
    case 0xF100:
    case 0xF108: return v9938_vram_w(0, data);
    case 0xF102:
    case 0xF10A: return v9938_command_w(0, data);
    case 0xF104:
    case 0xF10C: return v9938_palette_w(0, data);
    case 0xF106:
    case 0xF10E: return v9938_register_w(0, data);
    case 0xF120: SN76496_0_w(0, data); return mapped_w(a, data);
    default: break;
    }
    if (a >= 0xF110 && a <= 0xF117) return page_map_w(a - 0xF110, data);
    if (a >= 0xF130 && a <= 0xF13F) return mm58274c_w(0, a & 0xF, data);
    unmapped_w(a, data);
}

u8 ti_mode_r(Offset a) {
    if (a < 0x8008) return geneve.page_map[a - 0x8000];
    if (a == 0x8008) return keyboard_byte();
    if (a < 0x8010) return unmapped_r(a);
    if (a < 0x8020) return u8(mm58274c_r(0, a & 0xF));
    switch (a & 0xFC00) {
    case 0x8800: return a & 1 ? 0 : a & 2 ? v9938_status_r(0) : v9938_vram_r(0);
    case 0x9000: return a & 1 || !ti99_state.has_speech ? 0 : speech_read();
    case 0x9800: return a & 1 ? 0 : grom_r(a);
    default: return unmapped_r(a);
    }
}

void ti_mode_w(Offset a, u8 data) {
    if (a < 0x8008) return page_map_w(a - 0x8000, data);
    if (a < 0x8010) return unmapped_w(a, data);
    if (a < 0x8020) return mm58274c_w(0, a & 0xF, data);
    switch (a & 0xFC00) {
    case 0x8400: return SN76496_0_w(0, data);
    case 0x8C00:
        if (a & 1) return;
        switch (a & 6) {
        case 0: return v9938_vram_w(0, data);
        case 2: return v9938_command_w(0, data);
        case 4: return v9938_palette_w(0, data);
        default: return v9938_register_w(0, data);
        }
    case 0x9400:
        if (!(a & 1) && ti99_state.has_speech) speech_write(data);
        return;
    case 0x9C00:
        if (!(a & 1)) grom_w(a, data);
        return;
    default: return unmapped_w(a, data);
    }
}

bool in_native_devices(Offset a) { return native() && a >= 0xF100 && a <= 0xF13F; }
bool in_ti_devices(Offset a) { return !native() && ((a >= 0x8000 && a < 0x8020) || (a >= 0x8400 && a < 0xA000)); }

u8 geneve_r(Offset a) {
    if (in_native_devices(a)) return native_r(a);
    if (in_ti_devices(a)) return ti_mode_r(a);
    return mapped_r(a);
}

void geneve_w(Offset a, u8 data) {
    if (in_native_devices(a)) return native_w(a, data);
    if (in_ti_devices(a)) return ti_mode_w(a, data);
    mapped_w(a, data);
}

// ---- The map: each row a bank, on its memory or on the routines above.

struct Row {
    Offset start, end;
};

// The device ranges of the two modes and the on-chip RAM's 256 bytes at 0xF000 have rows of their own.
constexpr std::array<Row, 12> ROWS = {{{0x0000, 0x1FFF},
                                       {0x2000, 0x3FFF},
                                       {0x4000, 0x5FFF},
                                       {0x6000, 0x7FFF},
                                       {0x8000, 0x80FF},
                                       {0x8100, 0x83FF},
                                       {0x8400, 0x9FFF},
                                       {0xA000, 0xBFFF},
                                       {0xC000, 0xDFFF},
                                       {0xE000, 0xF0FF},
                                       {0xF100, 0xF1FF},
                                       {0xF200, 0xFFFF}}};
constexpr std::size_t TI_DEVICES_LOW = 4, TI_DEVICES_HIGH = 6, NATIVE_DEVICES = 10;

bool row_has_devices(std::size_t row, u8 page) {
    if (is_device_page(page)) return true;
    return native() ? row == NATIVE_DEVICES : row == TI_DEVICES_LOW || row == TI_DEVICES_HIGH;
}

void remap() {
    for (std::size_t row = 0; row < ROWS.size(); ++row) {
        const int bank = int(row) + 1;
        const Offset start = ROWS[row].start;
        const u8 page = physical_page(start);
        const bool devices = row_has_devices(row, page);
        const bool read_only = (page >= ROM_FIRST && page <= ROM_LAST) || is_cartridge_area(start);
        if (!devices) cpu_setbank(bank, page_block(page), start & (PAGE - 1));
        // The routines see the CPU's address; the bank itself counts from the start of its block.
        if (devices)
            memory_set_bankhandler_r(bank, start, geneve_r);
        else
            memory_set_bankhandler_r(bank, 0, bank_handler(bank));
        if (devices || read_only)
            memory_set_bankhandler_w(bank, start, geneve_w);
        else
            memory_set_bankhandler_w(bank, 0, bank_handler(bank));
    }
}

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1},
    {0x2000, 0x3FFF, HANDLER_BANK2},
    {0x4000, 0x5FFF, HANDLER_BANK3},
    {0x6000, 0x7FFF, HANDLER_BANK4},
    {0x8000, 0x80FF, HANDLER_BANK5},
    {0x8100, 0x83FF, HANDLER_BANK6},
    {0x8400, 0x9FFF, HANDLER_BANK7},
    {0xA000, 0xBFFF, HANDLER_BANK8},
    {0xC000, 0xDFFF, HANDLER_BANK9},
    {0xE000, 0xF0FF, HANDLER_BANK10},
    {0xF100, 0xF1FF, HANDLER_BANK11},
    {0xF200, 0xFFFF, HANDLER_BANK12},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1},
    {0x2000, 0x3FFF, HANDLER_BANK2},
    {0x4000, 0x5FFF, HANDLER_BANK3},
    {0x6000, 0x7FFF, HANDLER_BANK4},
    {0x8000, 0x80FF, HANDLER_BANK5},
    {0x8100, 0x83FF, HANDLER_BANK6},
    {0x8400, 0x9FFF, HANDLER_BANK7},
    {0xA000, 0xBFFF, HANDLER_BANK8},
    {0xC000, 0xDFFF, HANDLER_BANK9},
    {0xE000, 0xF0FF, HANDLER_BANK10},
    {0xF100, 0xF1FF, HANDLER_BANK11},
    {0xF200, 0xFFFF, HANDLER_BANK12},
};
// clang-format on

// ---- The CRU: the TMS9901 up to bit 0x7FF, the box and the mode bits from bit 0x800.

void mode_bit_w(int bit, bool value) {
    const u16 place = u16(1 << bit), before = geneve.mode;
    set_bits(geneve.mode, place, value);
    if (geneve.mode == before) return;
    if ((place & (MODE_KEYBOARD_INTERRUPT | MODE_KEYBOARD_ACK)) && value) keyboard_interrupt_check();
    if (place == MODE_KEYBOARD_ACK && !value) keyboard_ack();
    remap();
}

void peb_mode_cru_w(Offset bit, u8 data) {
    if (bit >= FIRST_MODE_BIT && bit <= LAST_MODE_BIT) mode_bit_w(int(bit - FIRST_MODE_BIT), data & 1);
    peb_cru_w(bit, data, 0);
}

constexpr ReadRange8 cru_read_map[] = {
    {0x000, 0x0FF, tms9901_0_CRU_read},
    {0x100, 0x1FF, [](Offset group) -> u8 { return u8(peb_cru_r(group, 0)); }},
};

constexpr WriteRange8 cru_write_map[] = {
    {0x000, 0x7FF, tms9901_0_CRU_write},
    {0x800, 0xFFF, peb_mode_cru_w},
};

// ---- The TMS9901.

u8 joystick_r(int) { return u8(readinputport(JOYSTICKS) >> (geneve.joystick_select ? 8 : 0) & 0xF8); }
u8 mouse_button_int10_r(int) { return readinputport(MOUSE_BUTTONS) & MOUSE_BUTTON1 ? 0 : 0x04; }
u8 mouse_button_p12_r(int) { return readinputport(MOUSE_BUTTONS) & MOUSE_BUTTON1 ? 0 : 0x10; }

const TMS9901Interface tms9901_wiring = {
    .supported_interrupts = 0x1906,
    .read_handlers = {joystick_r, mouse_button_int10_r, nullptr, mouse_button_p12_r},
    .write_handlers = {nullptr, nullptr, [](int, bool value) { geneve.joystick_select = value; }, nullptr, nullptr,
                       nullptr, keyboard_reset_w},
    .interrupt_callback = [](bool state, int) { cpu_set_irq_line(0, TMS9995_INT1, line_state(state)); },
    .clock_rate = 3'000'000,
};

/// The box's INTA reaches the processor's INT4 directly as well as through the TMS9901.
void peb_inta(bool state) {
    tms9901_set_single_int(0, PEB_INTA, state);
    cpu_set_irq_line(0, TMS9995_INT4, line_state(state));
}

void peb_intb(bool state) { tms9901_set_single_int(0, PEB_INTB, state); }

// ---- The machine.

void hblank_interrupt() {
    v9938_interrupt();
    if (++geneve.line < LINES) return;
    geneve.line = 0;
    keyboard_scan();
    mouse_frame();
}

bool video_start() {
    return v9938_init(MODEL_V9938, 0x30000, [](bool state) { tms9901_set_single_int(0, VIDEO_INTERRUPT, state); });
}

/// The memories are left as they were.
void machine_init() {
    geneve = {};
    tms9901_init(0, tms9901_wiring);
    v9938_reset();
    mm58274c_init(0, 1);

    const u16 config = readinputport(CONFIG);
    ti99_state = {
        .has_speech = bool(config & CONFIG_SPEECH),
        .fdc = (config & CONFIG_FDC) >> 4,
        .has_rs232 = bool(config & CONFIG_RS232),
        .has_ide = bool(config & CONFIG_IDE),
    };
    peb_init(peb_inta, peb_intb);
    speech_rom_attach(ti99_state.has_speech ? memory_region(REGION_SOUND1) : std::span<const u8>{});
    cards_install();
    remap();
}

} // namespace

void add_geneve_hardware(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_TMS9995,
                                 .clock_hz = 12'000'000,
                                 .read_map = read_map,
                                 .write_map = write_map,
                                 .port_read_map = cru_read_map,
                                 .port_write_map = cru_write_map,
                                 .vblank_routine = hblank_interrupt,
                                 .vblanks_per_frame = LINES,
                             });
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init;
    machine.machine_stop = cards_stop;
    machine.set_screen(V9938_SCREEN_WIDTH, V9938_SCREEN_HEIGHT);
    machine.palette_size = V9938_PALETTE_SIZE;
    machine.color_table_len = V9938_PALETTE_SIZE;
    machine.palette_init = palette_init_v9938;
    machine.video_start = video_start;
    machine.video_update = video_update_v9938;
}

/// All three hard disks belong to the HFDC; the IDE and RS232 cards run without images.
void device_config_geneve(DeviceConfigBlock& config) {
    config.add(ti99_floppy_device());
    add_hard_disks(config, 3);
}

} // namespace ti99
