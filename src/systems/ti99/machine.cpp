// The TI-99/4 and 4A console: the 16-bit bus with its byte-wide chips on the high half and their wait states, the
// GROM port, the cartridge slot with its pages, the speech ports, and the TMS9901 wired to the keyboard, the
// joysticks, the alpha lock and the cassettes.
#include "base/bits.h"
#include "base/log.h"
#include "chips/io/tms9901.h"
#include "chips/sound/sn76496.h"
#include "chips/sound/tms5220.h"
#include "chips/video/tms9928a.h"
#include "chips/video/v9938.h"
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
#include "systems/ti99/sgcpu.h"
#include "systems/ti99/ti99.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace ti99 {

Ti99State ti99_state;

namespace {

// Processor cycles at 3 MHz, so a speech read costs 21 / 3 = 7 microseconds and a write 19.
constexpr int CHIP_WAIT = 4, SPEECH_READ_WAIT = 21, SPEECH_WRITE_WAIT = 57;
// Byte offsets into the CPU region: 256 bytes of scratch pad end at 0x20FF, and the two cartridge
// pages follow, 0x2100 + 0x2000 = 0x4100.
constexpr u32 SCRATCH_PAD = 0x2000, PAGE0 = 0x2100, PAGE1 = 0x4100, PAGE_SIZE = 8_KiB;
// An offset into the GROM region, past the first three 8 KiB GROMs.
constexpr u32 CARTRIDGE_GROM = 0x6000;
constexpr int VDP_INTERRUPT = 2, PEB_INTERRUPT = 1, EVPC_LINES = 262;
constexpr u16 GROM_OFFSET_MASK = 0x1FFF;

// The numbers do double duty. They index the rows of the name tests in cartridge_kind, and the
// first three are also the slot numbers it falls back on, so the order cannot change alone.
enum CartridgeKind { KIND_GROM, KIND_PAGE0, KIND_PAGE1, KIND_MINIMEM, KIND_MBX, KIND_EMPTY = -1 };

// The address runs one ahead of the buffer: the buffer holds the byte the next data read returns.
// Each flag says that the high half of an address has passed and the low half is due.
struct GromPort {
    u16 address = 0;
    u8 buffer = 0;
    bool raddr_lsb = false, waddr_lsb = false;
};

struct Console {
    GromPort grom;
    // What each slot loaded, so that unloading undoes that and not what the file's name or the
    // slot would suggest.
    std::array<int, 3> cartridge_type{KIND_EMPTY, KIND_EMPTY, KIND_EMPTY};
    CartridgePaging cart{.current_page = PAGE0};
    bool alpha_lock_line = false;
    int line = 0;
};

Console console;

std::span<u8> cpu_region() { return memory_region(REGION_CPU1); }

/// Where the cartridge's pages lie in the CPU region, on the 4A or on the 99/8.
u32 page0(bool eight) { return eight ? TI99_8_PAGE0 : PAGE0; }
u32 page1(bool eight) { return eight ? TI99_8_PAGE1 : PAGE1; }
std::span<u8> grom_region() { return memory_region(GROM_REGION); }

// An offset counts words, and the mask wraps it within the 4096 words of a page. Pages are
// little-endian here because load_cartridge swaps each pair: file bytes 12 34 are stored as 34 12
// and read back as 0x1234.
u16 page_word(u32 page, Offset i) { return load_le<u16>(&cpu_region()[page + 2 * (i & 0xFFF)]); }
void merge_page_word(u32 page, Offset i, u16 data, u16 mem_mask) {
    // The word is read, merged under the mask and written back, so that a byte-wide write can
    // leave the other half alone.
    u8* place = &cpu_region()[page + 2 * (i & 0xFFF)];
    u16 word = load_le<u16>(place);
    combine_data(word, data, mem_mask);
    store_le<u16>(place, word);
}

} // namespace

// ---- Unmapped space, and the chips on the high byte.

u16 null_r(Offset, u16) {
    wait_states(CHIP_WAIT);
    return 0;
}
void null_w(Offset, u16, u16) { wait_states(CHIP_WAIT); }

void sound_w(Offset, u16 data, u16) {
    wait_states(CHIP_WAIT);
    SN76496_0_w(0, u8(data >> 8));
}

namespace {

u16 vdp_r(Offset i, u16) {
    wait_states(CHIP_WAIT);
    // Offsets count words, so an odd one is address bit 1: 0x8800 reads video memory and 0x8802
    // the status.
    return u16((i & 1 ? TMS9928A_register_r(0) : TMS9928A_vram_r(0)) << 8);
}
void vdp_w(Offset i, u16 data, u16) {
    wait_states(CHIP_WAIT);
    if (i & 1)
        TMS9928A_register_w(0, u8(data >> 8));
    else
        TMS9928A_vram_w(0, u8(data >> 8));
}

} // namespace

u16 v38_r(Offset i, u16) {
    wait_states(CHIP_WAIT);
    return u16((i & 1 ? v9938_status_r(0) : v9938_vram_r(0)) << 8);
}
void v38_w(Offset i, u16 data, u16) {
    wait_states(CHIP_WAIT);
    const u8 byte = u8(data >> 8);
    // Four ports, repeated through the range: a write to 0x8C04 has offset 2 and goes to the
    // palette.
    switch (i & 3) {
    case 0: v9938_vram_w(0, byte); break;
    case 1: v9938_command_w(0, byte); break;
    case 2: v9938_palette_w(0, byte); break;
    default: v9938_register_w(0, byte); break;
    }
}

namespace {

// ---- The GROM port: eight GROMs of 8 KiB, whose address counts within the GROM it is in.

void grom_advance() {
    GromPort& g = console.grom;
    // The carry stops at the GROM's edge: 0x3FFF steps to 0x2000, not to 0x4000.
    g.address = u16(((g.address + 1) & GROM_OFFSET_MASK) | (g.address & ~GROM_OFFSET_MASK));
}

void grom_prefetch() {
    GromPort& g = console.grom;
    // The address may be any 16-bit value, so the region has to cover 64 KiB. Fetching before
    // advancing is what leaves the address one ahead.
    g.buffer = grom_region()[g.address];
    grom_advance();
    g.raddr_lsb = g.waddr_lsb = false;
}

u16 console_grom_r(Offset i) {
    GromPort& g = console.grom;
    if (i & 1) {
        g.waddr_lsb = false;
        // The flag turns over first, so the first read gives the high byte and the second the low
        // one. The value includes the prefetch: after 0x1234 is set, the two reads give 0x12 and
        // 0x35.
        g.raddr_lsb = !g.raddr_lsb;
        return g.raddr_lsb ? u16(g.address & 0xFF00) : u16(g.address << 8);
    }
    // The old byte has to be kept before the refill overwrites it.
    const u16 value = u16(g.buffer << 8);
    grom_prefetch();
    return value;
}

void console_grom_w(Offset i, u16 data) {
    GromPort& g = console.grom;
    if (!(i & 1)) return grom_prefetch(); // GROMs cannot be written; the cycle only prefetches
    const u8 byte = u8(data >> 8);
    g.raddr_lsb = false;
    // The high byte comes first and takes effect at once; the low byte completes the address and
    // prefetches. Writing 0x60 then 0x00 leaves the byte at 0x6000 in the buffer and the address
    // at 0x6001, and the prefetch clears the flag for the next pair.
    if (!g.waddr_lsb) {
        g.address = u16(byte << 8 | (g.address & 0xFF));
        g.waddr_lsb = true;
    } else {
        g.address = u16((g.address & 0xFF00) | byte);
        grom_prefetch();
    }
}

/// The HSGPL card, when it has taken over, answers in place of the console's GROMs, which go on counting.
u16 grom_r(Offset i, u16 mem_mask) {
    wait_states(CHIP_WAIT);
    const u16 value = console_grom_r(i);
    return ti99_state.hsgpl_crdena ? ti99_hsgpl_gpl_r(i, mem_mask) : value;
}

void grom_w(Offset i, u16 data, u16 mem_mask) {
    wait_states(CHIP_WAIT);
    console_grom_w(i, data);
    if (ti99_state.hsgpl_crdena) ti99_hsgpl_gpl_w(i, data, mem_mask);
}

// ---- The cartridge space 0x6000-0x7FFF.

constexpr Offset MBX_RAM_FIRST = 0x600, MBX_RAM_LAST = 0x7FE, MBX_BANK = 0x7FF, MINIMEM_RAM = 0x800;

u16 cartridge_r(Offset i, u16 mem_mask) {
    wait_states(CHIP_WAIT);
    if (ti99_state.hsgpl_crdena) return ti99_hsgpl_rom6_r(i, mem_mask);
    // The MBX window, 0x6C00 to 0x6FFD, is read from the first page whichever page is current,
    // matching where cartridge_w stores it.
    if (console.cart.mbx && i >= MBX_RAM_FIRST && i <= MBX_RAM_LAST) return page_word(PAGE0, i);
    return page_word(console.cart.current_page, i);
}

void cartridge_w(Offset i, u16 data, u16 mem_mask) {
    wait_states(CHIP_WAIT);
    if (ti99_state.hsgpl_crdena) return ti99_hsgpl_rom6_w(i, data, mem_mask);
    // Word 0x800 is address 0x7000, so the upper 4 KiB take writes. Lower addresses fall through
    // to the tests below.
    if (console.cart.minimem && i >= MINIMEM_RAM) return merge_page_word(console.cart.current_page, i, data, mem_mask);
    if (console.cart.mbx) {
        if (i >= MBX_RAM_FIRST && i <= MBX_RAM_LAST) return merge_page_word(PAGE0, i, data, mem_mask);
        // The bank is the lowest bit of the high byte, hence 0x100. A write of the low byte alone
        // at 0x6FFE does nothing, and a cartridge without a second page stays on the first.
        if (i == MBX_BANK && accessing_msb(mem_mask))
            console.cart.current_page = data & 0x100 && console.cart.paged ? PAGE1 : PAGE0;
        // Leaving here keeps MBX writes from reaching the address-driven paging below.
        return;
    }
    // The address picks the page and the data is ignored: a write to 0x6000 selects the first page
    // and one to 0x6002 the second.
    if (console.cart.paged) console.cart.current_page = i & 1 ? PAGE1 : PAGE0;
}

// ---- The speech synthesizer.

u16 speech_r(Offset, u16) {
    wait_states(SPEECH_READ_WAIT);
    return u16(tms5220_status_r(0) << 8);
}

/// A write that finds the chip's buffer full holds the processor until it has room.
void speech_w(Offset, u16 data, u16) {
    wait_states(SPEECH_WRITE_WAIT);
    if (!tms5220_ready_r()) {
        const double t = tms5220_time_to_ready();
        // Seconds become cycles at the processor's 3 MHz: 0.0005 s is 1500 cycles.
        const int n = int(t * 3'000'000);
        logerror("time to ready: %f -> %d\n", t, n);
        wait_states(n);
        timer_set(0, 0, nullptr);
    }
    tms5220_data_w(0, u8(data >> 8));
}

// ---- The TMS9901's pins.

u8 key_column_byte(int column) {
    // Column 5 is the high byte of the third key port.
    const u16 port = readinputport(KEY_PORT + column / 2);
    return u8(column & 1 ? port >> 8 : port);
}

u8 key_rows_low(int) {
    const int column = ti99_state.key_column;
    const bool is_99_4 = ti99_state.model == TI99_4;
    // The four handset bits take the places of rows 0 to 3, and row 4 is held high, which reads as
    // released.
    if (is_99_4 && column == 7) return u8(handset_nibble() << 3 | 0x80);
    if (ti99_state.has_mouse && column == (is_99_4 ? 6 : 7)) return mouse_byte();
    // Rows 0 to 4 move to bits 3 to 7, and rows 5 to 7 drop off the top to be read by
    // key_rows_high. A pressed row 0, byte 0xFE, comes out as 0xF0.
    u8 result = u8(key_column_byte(column) << 3 & 0xF8);
    // The lock's bit 0x10 becomes 0x80, which is row 4. While the line is low and the lock is on,
    // row 4 reads as pressed in the columns that get this far; in column 6 that row is the first
    // joystick's up.
    if (!is_99_4 && !console.alpha_lock_line) result &= u8(~(readinputport(ALPHA_LOCK_PORT) << 3));
    return result;
}

u8 key_rows_high(int) {
    const int column = ti99_state.key_column;
    // Column 7 has no keys in rows 5 to 7, but its byte holds extra buttons in bits 5 and 6, so it
    // answers 7, nothing pressed, instead of showing them.
    return column == 7 ? 7 : u8(key_column_byte(column) >> 5 & 7);
}

u8 handset_ready_r(int) { return handset_ready() ? 0x02 : 0; }

u8 cassette_in_r(int) {
    u8 value = handset_busy() ? 0x04 : 0;
    // Input comes from the first deck alone, although cassette_out_w drives both.
    if (cassette_input(cassette_slot(0)) > 0) value |= 0x08;
    return value;
}

/// Every write tells the mouse, whether or not the column changes: a mouse switched on while the column is already its
/// own is selected at the next write, which latches its movement.
void key_column_w(int pin, bool value) {
    // Pins 2, 3 and 4 are bits 0, 1 and 2 of the column, so a change of column may pass through
    // others on its way, one pin at a time.
    set_bits(ti99_state.key_column, 1 << (pin - 2), value);
    if (ti99_state.has_mouse) mouse_select(ti99_state.key_column == (ti99_state.model == TI99_4 ? 6 : 7));
}

void alpha_lock_w(int, bool value) {
    // On the 99/4 the line is left low, and key_rows_low skips the lock there as well.
    if (ti99_state.model != TI99_4) console.alpha_lock_line = value;
}

void cassette_motor_w(int pin, bool value) { cassette_set_motor(cassette_slot(pin - 6), value); }

void cassette_out_w(int, bool value) {
    for (int deck = 0; deck < 2; ++deck) cassette_output(cassette_slot(deck), value ? 1.0 : -1.0);
}

void interrupt_w(bool state, int) {
    // The level the TMS9901 reports is ignored; whatever the source, the processor sees level 1.
    if (state)
        cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, 1);
    else
        cpu_set_irq_line(0, 0, CLEAR_LINE);
}

// Bits 1, 2 and 12 of 0x1006 are the expansion box, the video chip and the line machine_init_ti99
// lowers at reset. The place of a write handler in its list is its pin number, so the nullptr
// entries hold pins 1 and 8.
const TMS9901Interface tms9901_wiring = {
    .supported_interrupts = 0x1006,
    .read_handlers = {key_rows_low, key_rows_high, handset_ready_r, cassette_in_r},
    .write_handlers = {[](int, bool value) { handset_ack_w(value); }, nullptr, key_column_w, key_column_w, key_column_w,
                       alpha_lock_w, cassette_motor_w, cassette_motor_w, nullptr, cassette_out_w},
    .interrupt_callback = interrupt_w,
    .clock_rate = 3'000'000,
};

void set_int1(bool state) { tms9901_set_single_int(0, PEB_INTERRUPT, state); }

// ---- The maps.

// clang-format off
constexpr ReadRange16 read_map[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x2000, 0x3FFF, null_r},
    {0x4000, 0x5FFF, peb_r},
    {0x6000, 0x7FFF, cartridge_r},
    {0x8000, 0x80FF, HANDLER_BANK1},
    {0x8100, 0x81FF, HANDLER_BANK2},
    {0x8200, 0x82FF, HANDLER_BANK3},
    {0x8300, 0x83FF, HANDLER_BANK4},
    {0x8400, 0x87FF, null_r},
    {0x8800, 0x8BFF, vdp_r},
    {0x8C00, 0x97FF, null_r},
    {0x9800, 0x9BFF, grom_r},
    {0x9C00, 0xFFFF, null_r},
};

// The video and GROM ports are written 0x400 above where they are read, so this map is not a
// mirror of the read map. Speech starts as unmapped space and is installed at machine start.
constexpr WriteRange16 write_map[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x2000, 0x3FFF, null_w},
    {0x4000, 0x5FFF, peb_w},
    {0x6000, 0x7FFF, cartridge_w},
    {0x8000, 0x80FF, HANDLER_BANK1},
    {0x8100, 0x81FF, HANDLER_BANK2},
    {0x8200, 0x82FF, HANDLER_BANK3},
    {0x8300, 0x83FF, HANDLER_BANK4},
    {0x8400, 0x87FF, sound_w},
    {0x8800, 0x8BFF, null_w},
    {0x8C00, 0x8FFF, vdp_w},
    {0x9000, 0x9BFF, null_w},
    {0x9C00, 0x9FFF, grom_w},
    {0xA000, 0xFFFF, null_w},
};

/// The EVPC's V9938 takes the place of the TMS9918A at the same ports.
constexpr auto evpc_read_map = [] {
    // A copy is altered, so the plain map stays as it is. The row is found by its start address;
    // moving that row in the source table would leave the old handler in place without an error.
    auto map = std::to_array(read_map);
    for (auto& row : map)
        if (row.start == 0x8800) row.handler = v38_r;
    return map;
}();

constexpr auto evpc_write_map = [] {
    auto map = std::to_array(write_map);
    for (auto& row : map)
        if (row.start == 0x8C00) row.handler = v38_w;
    return map;
}();

/// The TMS9901 answers every 32 bits up to bit 0x7FF, the box from bit 0x800.
constexpr ReadRange16 cru_read_map[] = {
    {0x000, 0x1FF, tms9901_0_CRU_read16},
    {0x200, 0x3FF, peb_cru_r},
};

// Writes take two addresses a bit and reads pack eight bits into each word, so bit 0x800 is 0x1000
// here and 0x200 in the read map.
constexpr WriteRange16 cru_write_map[] = {
    {0x0000, 0x0FFF, tms9901_0_CRU_write16},
    {0x1000, 0x1FFF, peb_cru_w},
};
// clang-format on

void set_defaults(Model model, bool evpc) { ti99_state = {.model = model, .has_evpc = evpc}; }

/// The 99/4's console GROMs were dumped at 6 KiB each; their missing quarter is the OR of the two before it.
void fill_missing_grom_quarters() {
    const std::span<u8> grom = grom_region();
    // The byte at 0x1800 becomes the OR of those at 0x0800 and 0x1000, and likewise 0x2000 higher
    // for the second GROM. The dumps must be in the region before this runs.
    for (u32 base : {0x0000u, 0x2000u})
        for (u32 k = 0; k < 0x800; ++k) grom[base + 0x1800 + k] = grom[base + 0x0800 + k] | grom[base + 0x1000 + k];
}

} // namespace

void wait_states(int cycles) { tms9900_ICount -= cycles; }

u16 grom_port_r(Offset i, u16 mem_mask) { return grom_r(i, mem_mask); }
void grom_port_w(Offset i, u16 data, u16 mem_mask) { grom_w(i, data, mem_mask); }
CartridgePaging& cartridge_paging() { return console.cart; }

void console_start() {
    console.grom.address = 0;
    // The paged, minimem and MBX flags are left alone on purpose of order: cartridges load before
    // the machine starts, and clearing them here would lose what the loader found.
    console.cart.current_page = page0(ti99_state.model == TI99_8);
}

void add_console_cpu(MachineDescription& machine, bool evpc) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_TMS9900,
                                 .clock_hz = 3'000'000,
                                 .read_map = evpc ? ReadMap(evpc_read_map) : ReadMap(read_map),
                                 .write_map = evpc ? WriteMap(evpc_write_map) : WriteMap(write_map),
                                 .port_read_map = cru_read_map,
                                 .port_write_map = cru_write_map,
                                 .vblank_routine = evpc ? ti99_4ev_hblank_interrupt : ti99_vblank_interrupt,
                                 .vblanks_per_frame = evpc ? 263 : 1,
                             });
}

void init_ti99_4() {
    set_defaults(TI99_4, false);
    fill_missing_grom_quarters();
}
void init_ti99_4a() { set_defaults(TI99_4A, false); }
void init_ti99_4ev() { set_defaults(TI99_4A, true); }

bool video_start_ti99_4ev() { return v9938_init(MODEL_V9938, 128_KiB, set_video_interrupt); }

void set_video_interrupt(bool state) { tms9901_set_single_int(0, VDP_INTERRUPT, state); }

void ti99_vblank_interrupt() {
    TMS9928A_interrupt();
    if (ti99_state.has_handset) handset_poll();
    // The mouse switch is read again each frame and so works while the machine runs; the other
    // cards keep what machine_init_ti99 read.
    ti99_state.has_mouse = readinputport(CONFIG_PORT) & CONFIG_MOUSE;
    if (ti99_state.has_mouse) mouse_frame();
}

void ti99_4ev_hblank_interrupt() {
    v9938_interrupt();
    // The routine is called many times a frame, so the mouse is handled on one call in 262.
    if (++console.line < EVPC_LINES) return;
    console.line = 0;
    ti99_state.has_mouse = readinputport(CONFIG_PORT) & CONFIG_MOUSE;
    if (ti99_state.has_mouse) mouse_frame();
}

void machine_init_ti99() {
    const bool sgcpu = ti99_state.model == TI99_4P;
    console_start();
    // Outside the 99/4P the four banks share the same 256 bytes, so 0x8000, 0x8100 and 0x8200 are
    // images of 0x8300.
    if (sgcpu)
        sgcpu_set_banks();
    else
        for (int bank = 1; bank <= 4; ++bank) cpu_setbank(bank, cpu_region().subspan(SCRATCH_PAD, 256));
    console.line = 0;

    tms9901_init(0, tms9901_wiring);
    if (ti99_state.has_evpc)
        v9938_reset();
    else
        TMS9928A_reset();
    ti99_state.key_column = 0;
    console.alpha_lock_line = false;
    handsets_reset();
    tms9901_set_single_int(0, 12, false);

    const u16 config = readinputport(CONFIG_PORT);
    ti99_state.ram_card = config & CONFIG_RAM;
    ti99_state.has_speech = config & CONFIG_SPEECH;
    ti99_state.fdc = (config & CONFIG_FDC) >> 4;
    ti99_state.has_rs232 = config & CONFIG_RS232;
    ti99_state.has_handset = ti99_state.model == TI99_4 && (config & CONFIG_HANDSET);
    ti99_state.has_ide = config & CONFIG_IDE;
    ti99_state.has_mouse = config & CONFIG_MOUSE;
    ti99_state.has_hsgpl = config & CONFIG_HSGPL;
    // These two override the switch port, whose list for this model offers neither choice.
    if (sgcpu) {
        ti99_state.ram_card = RAM_SGCPU;
        ti99_state.has_hsgpl = true;
    }

    peb_init(set_int1, nullptr);
    if (sgcpu) sgcpu_install();

    // Both branches install handlers and set the ROM, so the outcome does not depend on what an
    // earlier start left behind.
    if (ti99_state.has_speech) {
        speech_rom_attach(memory_region(REGION_SOUND1));
        install_mem_read16_handler(0, 0x9000, 0x93FF, speech_r);
        install_mem_write16_handler(0, 0x9400, 0x97FF, speech_w);
        tms5220_set_variant(1);
    } else {
        speech_rom_attach({});
        install_mem_read16_handler(0, 0x9000, 0x93FF, null_r);
        install_mem_write16_handler(0, 0x9400, 0x97FF, null_w);
    }

    // The RAM areas are emptied first and the chosen card is laid on top. The other way round, the
    // empty handlers would cover the card.
    if (!sgcpu) {
        install_mem_read16_handler(0, 0x2000, 0x3FFF, null_r);
        install_mem_write16_handler(0, 0x2000, 0x3FFF, null_w);
        install_mem_read16_handler(0, 0xA000, 0xFFFF, null_r);
        install_mem_write16_handler(0, 0xA000, 0xFFFF, null_w);
        ram_card_install(ti99_state.ram_card);
    }

    cards_install();
    // Cleared ahead of the card's own start, so the console's GROMs and cartridge answer when no
    // HSGPL card is fitted.
    ti99_state.hsgpl_crdena = false;
    if (ti99_state.has_hsgpl) ti99_hsgpl_init();
    if (ti99_state.has_evpc) evpc_install();
}

void machine_stop_ti99() {
    if (ti99_state.has_speech) tms5220_set_variant(0);
    if (ti99_state.has_hsgpl) ti99_hsgpl_stop();
    cards_stop();
}

// ---- Cartridges.

int cartridge_kind(std::string_view name, int slot) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return slot;
    std::string lower(name);
    // The parameter is unsigned because tolower is undefined for negative values, which a plain
    // char outside ASCII can be.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string_view whole = lower, extension = whole.substr(dot);
    // A name that is only an extension has no ending to compare.
    const std::string_view ending = dot == 0 ? std::string_view{} : whole;
    // Rows stand in the order of CartridgeKind, since the row number is returned as the kind. The
    // first column is matched against the end of the whole name, so magic.bin ends in c.bin and
    // counts as a first ROM page in any slot.
    constexpr std::array<std::array<std::string_view, 3>, 5> tests = {{
        {"g.bin", ".grom", ".g"},
        {"c.bin", ".crom", ".c"},
        {"d.bin", ".drom", ".d"},
        {"m.bin", ".mrom", ".m"},
        {"b.bin", ".brom", ".b"},
    }};
    for (std::size_t kind = 0; kind < tests.size(); ++kind)
        if (ending.ends_with(tests[kind][0]) || extension == tests[kind][1] || extension == tests[kind][2])
            return int(kind);
    return slot;
}

namespace {

/// A file for a ROM page holds big-endian words. A shorter file leaves the rest of the area as it was. The console's
/// own loader took every file and cut a longer one at its area's end without a word; here an empty file, or one
/// larger than its area, is refused with the reason, since it cannot be the cartridge the slot expects and running
/// its first part would fail in ways that say nothing. Cartridges load before the machine is set up, so the 99/8
/// says so.
bool load_cartridge(ImageSlot& image, std::span<const u8> file, bool eight) {
    const int slot = image_index_in_device(image);
    const int kind = cartridge_kind(image_basename(image), slot);
    const u32 area = kind == KIND_GROM ? CARTRIDGE_GROM_SIZE : PAGE_SIZE;
    // Both refusals come before any copying, so a bad file leaves memory and flags unchanged.
    if (file.empty()) return image_refuse(image, "the cartridge file is empty");
    if (file.size() > area) return image_refuse(image, "the cartridge file is larger than its area");
    if (kind == KIND_GROM) {
        std::ranges::copy(file, grom_region().begin() + CARTRIDGE_GROM);
    } else {
        if (kind == KIND_PAGE1) console.cart.paged = true;
        if (kind == KIND_MINIMEM) console.cart.minimem = true;
        if (kind == KIND_MBX) console.cart.mbx = true;
        const u32 page = kind == KIND_PAGE1 ? page1(eight) : page0(eight);
        const std::span<u8> memory = cpu_region().subspan(page, PAGE_SIZE);
        // The 99/8's bus takes bytes as they come; the 4A's words are kept in host order.
        const std::size_t swap = eight ? 0 : 1;
        // With swap 1, bytes 0 and 1 change places, then 2 and 3. A file of odd length puts its
        // last byte one place past its own length, which still fits because the page size is even.
        for (std::size_t i = 0; i < file.size(); ++i) memory[i ^ swap] = file[i];
        // The first page is selected even after loading the second, as at a reset.
        console.cart.current_page = page0(eight);
    }
    console.cartridge_type[std::size_t(slot) % 3] = kind;
    return true;
}

void unload_cartridge(ImageSlot& image, bool eight) {
    const std::size_t slot = std::size_t(image_index_in_device(image)) % 3;
    const auto clear_page0 = [eight] { std::ranges::fill(cpu_region().subspan(page0(eight), PAGE_SIZE), 0); };
    switch (console.cartridge_type[slot]) {
    case KIND_GROM: std::ranges::fill(grom_region().subspan(CARTRIDGE_GROM, CARTRIDGE_GROM_SIZE), 0); break;
    case KIND_PAGE0: clear_page0(); break;
    case KIND_PAGE1:
        // The second page's bytes stay in memory; with paging off and the first page current,
        // cartridge_r no longer reaches them.
        console.cart.paged = false;
        console.cart.current_page = page0(eight);
        break;
    case KIND_MINIMEM:
        console.cart.minimem = false;
        clear_page0();
        break;
    case KIND_MBX:
        console.cart.mbx = false;
        clear_page0();
        break;
    default: break;
    }
    console.cartridge_type[slot] = KIND_EMPTY;
}

} // namespace

bool cartridge_load(ImageSlot& image, std::span<const u8> file) { return load_cartridge(image, file, false); }
void cartridge_unload(ImageSlot& image) { unload_cartridge(image, false); }
bool cartridge_load_ti99_8(ImageSlot& image, std::span<const u8> file) { return load_cartridge(image, file, true); }
void cartridge_unload_ti99_8(ImageSlot& image) { unload_cartridge(image, true); }

} // namespace ti99
