// The TI-99/8's memory, devices and keyboard.
//
// A mapped CPU address a reaches physical address (a AND 0xFFF) + mapper[a >> 12], within 24 bits: DRAM below
// 0x10000, nothing up to 0xFF0000, then by 8 KiB the expansion box's window (0xFF4000), the cartridge (0xFF6000) and
// two ROM pages (0xFFA000, 0xFFC000). ROM mode lays the console ROM over 0x0000-0x1FFF and the static RAM and the
// devices over 0x8000-0x9FFF. The map is a row of banks, each pointed at memory while it shows only memory.
#include "systems/ti99/ti99_8.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/io/tms9901.h"
#include "chips/sound/sn76496.h"
#include "chips/sound/tms5220.h"
#include "chips/video/tms9928a.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/tms9900/tms9900.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "systems/ti99/cards.h"
#include "systems/ti99/console.h"
#include "systems/ti99/hsgpl.h"
#include "systems/ti99/peb.h"
#include "systems/ti99/ti99.h"

#include <array>
#include <optional>

namespace ti99 {
namespace {

constexpr u32 ROM_PAGE = 8_KiB, MAPPER_PAGE = 4_KiB, SRAM_SIZE = 2_KiB, DRAM_SIZE = 64_KiB, DSR = 0x4000;
constexpr u32 DEVICE_SPACE = 0xFF0000, PHYSICAL_MASK = 0xFFFFFF;
constexpr int CLOCK = 10'738'635, PEB_WAIT = 4, SPEECH_READ_WAIT = 64, SPEECH_WRITE_WAIT = 192;
constexpr u32 DSR_CARD_BASE = 0x2700;
constexpr int MOUSE_BUTTON_PORT = 3, FIRST_KEY_PORT = 4, MOUSE_COLUMN = 15;
constexpr u16 MOUSE_BUTTON1 = 1 << 13, MOUSE_BUTTON2 = 1 << 14;

/// The 8 KiB pages of the device space, by bits 13-15 of the physical address.
enum DevicePage : u32 { PEB_PAGE = 2, CARTRIDGE_PAGE = 3, ROM_PAGE_A = 5, ROM_PAGE_C = 6 };

struct Ti99_8 {
    bool rom_mode = true;
    std::array<u32, 16> mapper{}; ///< physical base of each 4 KiB page; kept over a reset
};

Ti99_8 eight;

std::span<u8> region() { return memory_region(REGION_CPU1); }
u8& sram(Offset a) { return region()[TI99_8_SRAM + (a & (SRAM_SIZE - 1))]; }

u32 physical(Offset a) { return ((a & (MAPPER_PAGE - 1)) + eight.mapper[a >> 12 & 15]) & PHYSICAL_MASK; }

/// The console ROM's part behind a ROM page of the device space.
u32 rom_page_offset(u32 p) { return ((p >> 13 & 7) == ROM_PAGE_A ? 0x2000 : 0x6000) + (p & (ROM_PAGE - 1)); }

// ---- The speech synthesizer.

u8 speech_read() {
    tms9995_ICount -= SPEECH_READ_WAIT;
    return tms5220_status_r(0);
}

/// A write that finds the chip's buffer full holds the processor until it has room, in steps of four cycles.
void speech_write(u8 data) {
    tms9995_ICount -= SPEECH_WRITE_WAIT;
    if (!tms5220_ready_r()) {
        const double t = tms5220_time_to_ready();
        const int n = (int(t * CLOCK) + 3) & ~3;
        logerror("time to ready: %f -> %d\n", t, n);
        tms9995_ICount -= n;
        timer_set(0, 0, nullptr);
    }
    tms5220_data_w(0, data);
}

// ---- The cartridge space, paged by the 99/8 itself.

constexpr Offset MBX_RAM_FIRST = 0xC00, MBX_RAM_LAST = 0xFFD, MBX_BANK = 0xFFE, MINIMEM_RAM = 0x1000;

u8 cartridge_r(Offset o) {
    const CartridgePaging& cart = cartridge_paging();
    const u32 page = cart.mbx && o >= MBX_RAM_FIRST && o <= MBX_RAM_LAST ? TI99_8_PAGE0 : cart.current_page;
    return region()[page + o];
}

void cartridge_w(Offset o, u8 data) {
    CartridgePaging& cart = cartridge_paging();
    if (cart.minimem && o >= MINIMEM_RAM) {
        region()[cart.current_page + o] = data;
    } else if (cart.mbx) {
        if (o >= MBX_RAM_FIRST && o <= MBX_RAM_LAST) region()[TI99_8_PAGE0 + o] = data;
        if (o == MBX_BANK) cart.current_page = cart.paged && (data & 1) ? TI99_8_PAGE1 : TI99_8_PAGE0;
    } else if (cart.paged) {
        cart.current_page = o >> 1 & 1 ? TI99_8_PAGE1 : TI99_8_PAGE0;
    }
}

// ---- Mapped memory.

u8 mapped_r(Offset a) {
    const u32 p = physical(a);
    if (p < DRAM_SIZE) return region()[TI99_8_DRAM + p];
    if (p < DEVICE_SPACE) return 0;
    const Offset o = p & (ROM_PAGE - 1);
    switch (p >> 13 & 7) {
    case PEB_PAGE: tms9995_ICount -= PEB_WAIT; return peb_byte_r(o);
    case CARTRIDGE_PAGE: return cartridge_r(o);
    case ROM_PAGE_A:
    case ROM_PAGE_C: return region()[rom_page_offset(p)];
    default: logerror("unmapped read page=%d offs=%d\n", int(a >> 12), int(p)); return 0;
    }
}

void mapped_w(Offset a, u8 data) {
    const u32 p = physical(a);
    if (p < DRAM_SIZE) return void(region()[TI99_8_DRAM + p] = data);
    if (p < DEVICE_SPACE) return logerror("unmapped write page=%d offs=%d\n", int(a >> 12), int(p));
    const Offset o = p & (ROM_PAGE - 1);
    switch (p >> 13 & 7) {
    case PEB_PAGE: tms9995_ICount -= PEB_WAIT; return peb_byte_w(o, data);
    case CARTRIDGE_PAGE: return cartridge_w(o, data);
    default: return; // ROM
    }
}

// ---- ROM mode's devices at 0x8000-0x9FFF.

void remap();

/// A write to 0x8810-0x8BFF: file (d >> 1) AND 3 of the static RAM, 64 bytes, loads the mapper (bit 0 set) or
/// takes it, each entry a big-endian word of 32 bits.
void mapper_file_command(u8 d) {
    u8* file = &sram(Offset((d >> 1 & 3) * 64));
    if (d & 1) {
        for (std::size_t i = 0; i < eight.mapper.size(); ++i) eight.mapper[i] = load_be<u32>(file + 4 * i);
        remap();
    } else {
        for (std::size_t i = 0; i < eight.mapper.size(); ++i) store_be<u32>(file + 4 * i, eight.mapper[i]);
    }
}

u8 devices_r(Offset a) {
    switch (a & 0xFC00) {
    case 0x8000: return sram(a);
    case 0x8400: return a <= 0x840F ? 0 : sram(a);
    case 0x8800:
        if (a > 0x880F) return 0; // the mapper's status
        return a & 1 ? 0 : a & 2 ? TMS9928A_register_r(0) : TMS9928A_vram_r(0);
    case 0x9000: return a & 1 ? 0 : speech_read();
    case 0x9800: return a & 1 ? 0 : u8(grom_port_r(a >> 1, 0) >> 8);
    default: logerror("unmapped read offs=%d\n", int(a)); return 0;
    }
}

void devices_w(Offset a, u8 d) {
    switch (a & 0xFC00) {
    case 0x8000: sram(a) = d; return;
    case 0x8400:
        if (a <= 0x840F)
            SN76496_0_w(0, d);
        else
            sram(a) = d;
        return;
    case 0x8800:
        if (a > 0x880F) mapper_file_command(d);
        return;
    case 0x8C00:
        if (a & 1) return;
        if (a & 2)
            TMS9928A_register_w(0, d);
        else
            TMS9928A_vram_w(0, d);
        return;
    case 0x9400:
        if (!(a & 1)) speech_write(d);
        return;
    case 0x9C00:
        if (!(a & 1)) grom_port_w(a >> 1, u16(d << 8), 0);
        return;
    default: logerror("unmapped write offs=%d data=%d\n", int(a), int(d)); return;
    }
}

bool in_rom_mode_devices(Offset a) { return eight.rom_mode && a >= 0x8000 && a <= 0x9FFF; }

u8 ti99_8_r(Offset a) {
    if (eight.rom_mode && a <= 0x1FFF) return region()[TI99_8_ROM + a];
    if (in_rom_mode_devices(a)) return devices_r(a);
    return mapped_r(a);
}

void ti99_8_w(Offset a, u8 d) {
    if (eight.rom_mode && a <= 0x1FFF) return;
    if (in_rom_mode_devices(a)) return devices_w(a, d);
    mapped_w(a, d);
}

// ---- The map: each row a bank, on its memory or on the routines above.

struct Row {
    Offset start, end;
};

// The mapper's pages, with the static RAM's first kilobyte of ROM mode apart from its devices.
constexpr std::array<Row, 17> ROWS = {{{0x0000, 0x0FFF},
                                       {0x1000, 0x1FFF},
                                       {0x2000, 0x2FFF},
                                       {0x3000, 0x3FFF},
                                       {0x4000, 0x4FFF},
                                       {0x5000, 0x5FFF},
                                       {0x6000, 0x6FFF},
                                       {0x7000, 0x7FFF},
                                       {0x8000, 0x83FF},
                                       {0x8400, 0x8FFF},
                                       {0x9000, 0x9FFF},
                                       {0xA000, 0xAFFF},
                                       {0xB000, 0xBFFF},
                                       {0xC000, 0xCFFF},
                                       {0xD000, 0xDFFF},
                                       {0xE000, 0xEFFF},
                                       {0xF000, 0xFFFF}}};

/// What a row shows: memory to read at `read` (an offset in the CPU region, or none), and whether writes store there.
struct RowMemory {
    std::optional<u32> read;
    bool writable = false;
};

RowMemory row_memory(const Row& row) {
    if (eight.rom_mode && row.end <= 0x1FFF) return {TI99_8_ROM + row.start, false};
    if (eight.rom_mode && row.start == 0x8000) return {TI99_8_SRAM, true};
    if (in_rom_mode_devices(row.start)) return {};
    const u32 first = physical(row.start), last = physical(row.end);
    if (last < first) return {};
    if (last < DRAM_SIZE) return {TI99_8_DRAM + first, true};
    const u32 page = first >> 13 & 7;
    const bool rom = first >= DEVICE_SPACE && (page == ROM_PAGE_A || page == ROM_PAGE_C);
    if (rom && first >> 13 == last >> 13) return {rom_page_offset(first), false};
    return {};
}

void remap() {
    for (std::size_t row = 0; row < ROWS.size(); ++row) {
        const int bank = int(row) + 1;
        const Offset start = ROWS[row].start;
        const RowMemory memory = row_memory(ROWS[row]);
        if (memory.read) cpu_setbank(bank, region(), *memory.read);
        // The routines see the CPU's address; the bank itself counts from the start of its block.
        if (memory.read)
            memory_set_bankhandler_r(bank, 0, bank_handler(bank));
        else
            memory_set_bankhandler_r(bank, start, ti99_8_r);
        if (memory.writable)
            memory_set_bankhandler_w(bank, 0, bank_handler(bank));
        else
            memory_set_bankhandler_w(bank, start, ti99_8_w);
    }
}

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x0FFF, HANDLER_BANK1},
    {0x1000, 0x1FFF, HANDLER_BANK2},
    {0x2000, 0x2FFF, HANDLER_BANK3},
    {0x3000, 0x3FFF, HANDLER_BANK4},
    {0x4000, 0x4FFF, HANDLER_BANK5},
    {0x5000, 0x5FFF, HANDLER_BANK6},
    {0x6000, 0x6FFF, HANDLER_BANK7},
    {0x7000, 0x7FFF, HANDLER_BANK8},
    {0x8000, 0x83FF, HANDLER_BANK9},
    {0x8400, 0x8FFF, HANDLER_BANK10},
    {0x9000, 0x9FFF, HANDLER_BANK11},
    {0xA000, 0xAFFF, HANDLER_BANK12},
    {0xB000, 0xBFFF, HANDLER_BANK13},
    {0xC000, 0xCFFF, HANDLER_BANK14},
    {0xD000, 0xDFFF, HANDLER_BANK15},
    {0xE000, 0xEFFF, HANDLER_BANK16},
    {0xF000, 0xFFFF, HANDLER_BANK17},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x0FFF, HANDLER_BANK1},
    {0x1000, 0x1FFF, HANDLER_BANK2},
    {0x2000, 0x2FFF, HANDLER_BANK3},
    {0x3000, 0x3FFF, HANDLER_BANK4},
    {0x4000, 0x4FFF, HANDLER_BANK5},
    {0x5000, 0x5FFF, HANDLER_BANK6},
    {0x6000, 0x6FFF, HANDLER_BANK7},
    {0x7000, 0x7FFF, HANDLER_BANK8},
    {0x8000, 0x83FF, HANDLER_BANK9},
    {0x8400, 0x8FFF, HANDLER_BANK10},
    {0x9000, 0x9FFF, HANDLER_BANK11},
    {0xA000, 0xAFFF, HANDLER_BANK12},
    {0xB000, 0xBFFF, HANDLER_BANK13},
    {0xC000, 0xCFFF, HANDLER_BANK14},
    {0xD000, 0xDFFF, HANDLER_BANK15},
    {0xE000, 0xEFFF, HANDLER_BANK16},
    {0xF000, 0xFFFF, HANDLER_BANK17},
};
// clang-format on

// ---- The CRU: the TMS9901 up to bit 0x7FF, the box's 32 cards from bit 0x800.

constexpr ReadRange8 cru_read_map[] = {
    {0x000, 0x0FF, tms9901_0_CRU_read},
    {0x100, 0x2FF, [](Offset group) -> u8 { return u8(peb_cru_r(group, 0)); }},
};

constexpr WriteRange8 cru_write_map[] = {
    {0x000, 0x7FF, tms9901_0_CRU_write},
    {0x800, 0x17FF, [](Offset bit, u8 data) { peb_cru_w(bit, data & 1, 0); }},
};

// ---- The TMS9901: sixteen keyboard columns of five rows, the mouse as column 15, the ROM mode and the cassette.

u16 key_column_port() { return readinputport(FIRST_KEY_PORT + ti99_state.key_column); }

bool mouse_shown() { return ti99_state.has_mouse && ti99_state.key_column == MOUSE_COLUMN; }

u8 key_rows_low(int) {
    if (!mouse_shown()) return u8(key_column_port() << 6 & 0xC0);
    const bool button = readinputport(MOUSE_BUTTON_PORT) & MOUSE_BUTTON1;
    return u8((mouse_code() & 1) << 7 | (button ? 0 : 0x40));
}

u8 key_rows_high(int) {
    if (!mouse_shown()) return u8(key_column_port() >> 2 & 7);
    const bool button = readinputport(MOUSE_BUTTON_PORT) & MOUSE_BUTTON2;
    return u8((mouse_code() >> 1 & 3) | (button ? 0 : 0x04));
}

/// Bit 26 reads 1, as no handset is busy; bit 27 is the cassette.
u8 cassette_in_r(int) { return cassette_input(cassette_slot(0)) > 0 ? 0x0C : 0x04; }

/// Every write tells the mouse, as on the 4A.
void key_column_w(int pin, bool value) {
    set_bits(ti99_state.key_column, 1 << pin, value);
    if (ti99_state.has_mouse) mouse_select(ti99_state.key_column == MOUSE_COLUMN);
}

void rom_mode_w(int, bool value) {
    if (eight.rom_mode == value) return;
    eight.rom_mode = value;
    remap();
}

const TMS9901Interface tms9901_wiring = {
    .supported_interrupts = 0x1006,
    .read_handlers = {key_rows_low, key_rows_high, nullptr, cassette_in_r},
    .write_handlers = {key_column_w, key_column_w, key_column_w, key_column_w, rom_mode_w, nullptr,
                       [](int, bool value) { cassette_set_motor(cassette_slot(0), value); }, nullptr, nullptr,
                       [](int, bool value) { cassette_output(cassette_slot(0), value ? 1.0 : -1.0); }},
    .interrupt_callback = [](bool state, int) { cpu_set_irq_line(0, TMS9995_INT1, line_state(state)); },
    .clock_rate = 2'684'658.75,
};

constexpr Tms9995ResetParam cpu_setup = {.auto_wait_state = true, .no_onchip_memory = true};

// ---- The machine.

/// The built-in DSR answers as a card of the box.
u8 dsr_r(Offset offset) { return region()[DSR + (offset & (ROM_PAGE - 1))]; }

void machine_init() {
    const u16 config = readinputport(CONFIG_PORT);
    ti99_state = {
        .model = TI99_8,
        .has_speech = true,
        .fdc = (config & CONFIG_FDC) >> 4,
        .has_rs232 = bool(config & CONFIG_RS232),
        .has_ide = bool(config & CONFIG_IDE),
        .has_mouse = bool(config & CONFIG_MOUSE),
        .has_hsgpl = bool(config & CONFIG_HSGPL),
    };
    console_start();
    eight.rom_mode = true;
    tms9901_init(0, tms9901_wiring);
    TMS9928A_reset();
    handsets_reset(); // the mouse starts again on its X code, with nothing counted
    tms9901_set_single_int(0, 12, false);
    peb_init([](bool state) { tms9901_set_single_int(0, 1, state); }, nullptr, 32);
    speech_rom_attach(memory_region(REGION_SOUND1));
    peb_set_card_handlers(DSR_CARD_BASE, {.cru_write = [](int, bool) {}, .memory_read = dsr_r});
    cards_install();
    // The HSGPL card takes over the GROM port alone. The cartridge space stays the 99/8's own, paged in its device
    // space at 0xFF6000, so the card's RAM and flash behind the cartridge space are not reached from this machine.
    if (ti99_state.has_hsgpl) ti99_hsgpl_init();
    remap();
}

void machine_stop() {
    tms5220_set_variant(0);
    cards_stop();
    if (ti99_state.has_hsgpl) ti99_hsgpl_stop();
}

} // namespace

void init_ti99_8() { ti99_state = {.model = TI99_8}; }

void add_ti99_8_cpu(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_TMS9995,
                                 .clock_hz = CLOCK,
                                 .read_map = read_map,
                                 .write_map = write_map,
                                 .port_read_map = cru_read_map,
                                 .port_write_map = cru_write_map,
                                 .vblank_routine = ti99_vblank_interrupt,
                                 .vblanks_per_frame = 1,
                                 .reset_param = &cpu_setup,
                             });
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init;
    machine.machine_stop = machine_stop;
}

} // namespace ti99
