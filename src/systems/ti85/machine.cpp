// The calculators' memory paging, ports, keypad, timer and battery-backed RAM.
#include "systems/ti85/machine.h"

#include "base/bits.h"
#include "chips/sound/speaker.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/nvram.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "systems/ti85/link.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace ti85 {
namespace {

// Connects the guest Z80 to the calculators' state: port writes store their values in one shared
// State, and those that choose pages repoint the memory banks at once. A periodic timer samples
// the ON key, raises the interrupts and leaves flags that a read of port 3 reports and clears.
// Each machine init resets the ports, maps the banks and calls start(), which clears the RAM on a
// repeated start. The NVRAM handlers must load before the first init, since loading replaces the
// whole State, and restore_snapshot() lays saved values over a machine already set up.
constexpr u32 ROM_START = 0x10000, PAGE = 16_KiB, RAM_START = 0x8000, TI85_RAM = 32_KiB, TI86_RAM = 128_KiB;
constexpr int ON_PORT = 8;
constexpr u8 TI86_RAM_PAGE = 0x40;

constexpr int KEY_GROUPS = 7;

struct State {
    Calculator calculator;
    std::vector<u8> ti86_ram = std::vector<u8>(TI86_RAM);
    u32 keypad_changes = ~0U;                  ///< a number that the count of changes has not reached
    std::array<u8, KEY_GROUPS> keypad_lines{}; ///< as the ports were at that number of changes
};

State state;

Calculator& calc() { return state.calculator; }

std::span<u8> region() { return memory_region(REGION_CPU1); }

std::span<u8> rom() { return region().size() > ROM_START ? region().subspan(ROM_START) : std::span<u8>{}; }

/// A page number beyond the ROM wraps around it.
std::size_t rom_page_offset(u32 page) {
    // The lower limit of 1 keeps the modulo from dividing by zero when there is no ROM. With a ROM
    // of 0x20000 bytes there are 8 pages, so page 9 becomes page 1, at offset 0x4000.
    const std::size_t pages = std::max<std::size_t>(rom().size() / PAGE, 1);
    return page % pages * PAGE;
}

// ---- Paging.

void ti85_update_paging() { cpu_setbank(2, rom(), rom_page_offset(calc().page_a)); }

/// A code with bit 6 shows a page of RAM, writable; any other a page of ROM.
void map_ti86_page(int read_bank, int write_bank, u8 code) {
    if (code & TI86_RAM_PAGE) {
        cpu_setbank(read_bank, state.ti86_ram, (code & 7) * PAGE);
        cpu_setbank(write_bank, state.ti86_ram, (code & 7) * PAGE);
        // The bank may have shown ROM before, which left HANDLER_ROM here; without this line
        // writes to the RAM page would still be refused.
        memory_set_bankhandler_w(write_bank, 0, bank_handler(write_bank));
    } else {
        cpu_setbank(read_bank, rom(), rom_page_offset(code & 0x0F));
        // The write bank may still point at the RAM page it last showed, so changing the handler
        // is what keeps writes from landing there.
        memory_set_bankhandler_w(write_bank, 0, HANDLER_ROM);
    }
}

void ti86_update_paging() {
    map_ti86_page(2, 6, calc().page_a);
    map_ti86_page(3, 7, calc().page_b);
}

// RAM codes keep bit 6 and three page bits, ROM codes four page bits: 0x5B becomes 0x43, and 0x1B
// becomes 0x0B. The ports read back this reduced code.
u8 ti86_page_code(u8 data) { return data & TI86_RAM_PAGE ? data & 0x47 : data & 0x4F; }

// ---- Ports.

u8 constant_ff(Offset) { return 0xFF; }

void ti85_port_0000_w(Offset, u8 data) { calc().lcd_memory_base = data; }

/// For each group, the lines that its held keys pull. A line's port holds its keys of each group; the guest reads the
/// keypad far more often than the ports change, so this is made again only when they may have.
const std::array<u8, KEY_GROUPS>& keypad_lines() {
    if (state.keypad_changes != input_port_changes()) {
        state.keypad_changes = input_port_changes();
        // The loop below only ORs bits in, so released keys would stay held without this clearing.
        // If port 2 has bit 5 set, group 5 gets 0x04.
        state.keypad_lines = {};
        for (int line = 0; line < 8; ++line)
            for (int group = 0; group < KEY_GROUPS; ++group)
                if (bit(readinputport(line), group)) state.keypad_lines[std::size_t(group)] |= u8(1 << line);
    }
    return state.keypad_lines;
}

/// A held key of a selected group pulls its line low; two on one line toggle it back.
u8 ti85_port_0001_r(Offset) {
    if (calc().keypad_mask == 0x7F) return 0xFF;
    const u8 groups = ~calc().keypad_mask & 0x7F;
    const std::array<u8, KEY_GROUPS>& lines_of_group = keypad_lines();
    u8 lines = 0xFF;
    for (unsigned rest = groups; rest != 0; rest &= rest - 1)
        lines ^= lines_of_group[std::size_t(std::countr_zero(rest))];
    return lines;
}

void ti85_port_0001_w(Offset, u8 data) { calc().keypad_mask = data & 0x7F; }
void ti85_port_0002_w(Offset, u8 data) { calc().lcd_contrast = data & 0x1F; }

u8 ti85_port_0003_r(Offset) {
    Calculator& c = calc();
    const u8 status = u8((c.on_interrupt_flag ? 0x01 : 0) | (c.lcd_status ? c.port3_bit1 : 0) |
                         (c.timer_interrupt_flag ? 0x04 : 0) | (c.on_key_down ? 0 : 0x08));
    // Reading acknowledges both interrupts. The flags are cleared only after the status is built,
    // and a second read shows neither.
    c.on_interrupt_flag = c.timer_interrupt_flag = false;
    return status;
}

void ti85_port_0003_w(Offset, u8 data) {
    Calculator& c = calc();
    // This compares the old lcd_status with the new bit, so it must come before the assignment
    // below. Only a change from on to off stops the timer interrupts; an ON press with its
    // interrupt enabled starts them again.
    if (c.lcd_status && !(data & 0x08)) c.timer_interrupt_mask = false; // powering down
    c.on_interrupt_enable = data & 0x01;
    c.port3_bit1 = data & 0x02;
    c.lcd_status = data & 0x08;
}

void ti85_port_0004_w(Offset, u8 data) {
    calc().port4_fields = {u8((data >> 3) & 3), u8((data >> 1) & 3), u8(data & 1)};
}

u8 ti85_port_0005_r(Offset) { return calc().page_a; }

void ti85_port_0005_w(Offset, u8 data) {
    // The byte is stored whole and wrapped only when mapped: with an eight-page ROM a written 9
    // shows page 1 but reads back as 9.
    calc().page_a = data;
    ti85_update_paging();
}

u8 ti85_port_0006_r(Offset) { return calc().power_mode; }
void ti85_port_0006_w(Offset, u8 data) { calc().power_mode = data; }

void ti86_port_0005_w(Offset, u8 data) {
    calc().page_a = ti86_page_code(data);
    ti86_update_paging();
}

u8 ti86_port_0006_r(Offset) { return calc().page_b; }

void ti86_port_0006_w(Offset, u8 data) {
    calc().page_b = ti86_page_code(data);
    ti86_update_paging();
}

void ti81_port_0007_w(Offset, u8 data) { calc().ti81_port7 = data; }

u8 ti85_port_0007_r(Offset) { return ti85_link_read(); }

/// The link's lines drive the speaker too.
void ti85_port_0007_w(Offset, u8 data) {
    speaker_level_w(0, data & 0x0C ? 1 : 0);
    ti85_link_write(data);
}

// ---- Timer.

void ti85_timer_callback(int) {
    Calculator& c = calc();
    if (readinputport(ON_PORT) & 1) {
        if (c.on_interrupt_enable && !c.on_key_down) {
            cpu_set_irq_line(0, 0, HOLD_LINE);
            c.on_interrupt_flag = true;
            c.timer_interrupt_mask = true; // ON wakes the calculator
        }
        // Set even when the ON interrupt is disabled, so one press raises at most one interrupt,
        // and enabling it during the press raises none until ON is released and pressed again.
        c.on_key_down = true;
        return;
    }
    c.on_key_down = false;
    if (c.timer_interrupt_mask) {
        cpu_set_irq_line(0, 0, HOLD_LINE);
        c.timer_interrupt_flag = true;
    }
}

/// What every reset clears; the contrast stays.
void reset_ports() {
    Calculator& c = calc();
    // The new value is built in full before it is assigned, so the old model and contrast can
    // still be read. Members not named here return to their defaults.
    c = {.model = c.model, .lcd_contrast = c.lcd_contrast};
}

/// On the first start the RAM holds what was saved; every later reset clears it.
void start(Model model, std::span<u8> ram) {
    // The comparison must come before the model is stored. After an NVRAM load the model is
    // NO_MODEL, so the first start differs and keeps the RAM; at the next init the two are equal
    // and the RAM is zeroed. An empty span fills nothing.
    if (calc().model == model) std::ranges::fill(ram, 0);
    calc().model = model;
    timer_pulse(0.005, 0, ti85_timer_callback);
}

void machine_init_ti8x(Model model) {
    reset_ports();
    cpu_setbank(1, rom(), 0);
    cpu_setbank(2, rom(), rom_page_offset(1));
    start(model, region().size() >= RAM_START + TI85_RAM ? region().subspan(RAM_START, TI85_RAM) : std::span<u8>{});
}

// ---- Maps.

constexpr ReadRange8 ti81_reads[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xFFFF, HANDLER_RAM},
};

constexpr WriteRange8 ti81_writes[] = {
    {0x0000, 0x7FFF, HANDLER_ROM},
    {0x8000, 0xFFFF, HANDLER_RAM},
};

constexpr ReadRange8 ti86_reads[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};

// A window's write bank is its read bank plus 4, kept separate so that a window on ROM can refuse
// writes while it is still read.
constexpr WriteRange8 ti86_writes[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0x7FFF, HANDLER_BANK6},
    {0x8000, 0xBFFF, HANDLER_BANK7},
    {0xC000, 0xFFFF, HANDLER_BANK8},
};

constexpr ReadRange8 ti81_port_reads[] = {
    {0x00, 0x00, constant_ff},      {0x01, 0x01, ti85_port_0001_r}, {0x02, 0x02, constant_ff},
    {0x03, 0x03, ti85_port_0003_r}, {0x04, 0x04, constant_ff},      {0x05, 0x05, ti85_port_0005_r},
};

constexpr WriteRange8 ti81_port_writes[] = {
    {0x00, 0x00, ti85_port_0000_w}, {0x01, 0x01, ti85_port_0001_w}, {0x02, 0x02, ti85_port_0002_w},
    {0x03, 0x03, ti85_port_0003_w}, {0x04, 0x04, ti85_port_0004_w}, {0x05, 0x05, ti85_port_0005_w},
    {0x07, 0x07, ti81_port_0007_w},
};

constexpr ReadRange8 ti85_port_reads[] = {
    {0x00, 0x00, constant_ff},      {0x01, 0x01, ti85_port_0001_r}, {0x02, 0x02, constant_ff},
    {0x03, 0x03, ti85_port_0003_r}, {0x04, 0x04, constant_ff},      {0x05, 0x05, ti85_port_0005_r},
    {0x06, 0x06, ti85_port_0006_r}, {0x07, 0x07, ti85_port_0007_r},
};

constexpr WriteRange8 ti85_port_writes[] = {
    {0x00, 0x00, ti85_port_0000_w}, {0x01, 0x01, ti85_port_0001_w}, {0x02, 0x02, ti85_port_0002_w},
    {0x03, 0x03, ti85_port_0003_w}, {0x04, 0x04, ti85_port_0004_w}, {0x05, 0x05, ti85_port_0005_w},
    {0x06, 0x06, ti85_port_0006_w}, {0x07, 0x07, ti85_port_0007_w},
};

constexpr ReadRange8 ti86_port_reads[] = {
    {0x00, 0x00, constant_ff},      {0x01, 0x01, ti85_port_0001_r}, {0x02, 0x02, constant_ff},
    {0x03, 0x03, ti85_port_0003_r}, {0x04, 0x04, ti85_port_0006_r}, {0x05, 0x05, ti85_port_0005_r},
    {0x06, 0x06, ti86_port_0006_r}, {0x07, 0x07, ti85_port_0007_r},
};

constexpr WriteRange8 ti86_port_writes[] = {
    {0x00, 0x00, ti85_port_0000_w}, {0x01, 0x01, ti85_port_0001_w}, {0x02, 0x02, ti85_port_0002_w},
    {0x03, 0x03, ti85_port_0003_w}, {0x04, 0x04, ti85_port_0006_w}, {0x05, 0x05, ti86_port_0005_w},
    {0x06, 0x06, ti86_port_0006_w}, {0x07, 0x07, ti85_port_0007_w},
};

} // namespace

const Calculator& calculator_state() { return state.calculator; }

constinit const ReadMap ti81_readmem = ti81_reads, ti85_readmem = ti81_reads, ti86_readmem = ti86_reads;
constinit const WriteMap ti81_writemem = ti81_writes, ti85_writemem = ti81_writes, ti86_writemem = ti86_writes;
constinit const ReadMap ti81_readport = ti81_port_reads, ti85_readport = ti85_port_reads,
                        ti86_readport = ti86_port_reads;
constinit const WriteMap ti81_writeport = ti81_port_writes, ti85_writeport = ti85_port_writes,
                         ti86_writeport = ti86_port_writes;

void machine_init_ti81() { machine_init_ti8x(TI81); }

void machine_init_ti85() {
    ti85_link_reset();
    machine_init_ti8x(TI85);
}

void machine_stop_ti85() { ti85_link_release(); }

void machine_init_ti86() {
    ti85_link_reset();
    reset_ports();
    cpu_setbank(1, rom(), 0);
    cpu_setbank(2, rom(), rom_page_offset(1));
    cpu_setbank(4, state.ti86_ram, 0);
    cpu_setbank(8, state.ti86_ram, 0);
    memory_set_bankhandler_w(8, 0, bank_handler(8));
    map_ti86_page(2, 6, 1);
    map_ti86_page(3, 7, 0);
    start(TI86, state.ti86_ram);
}

void restore_snapshot(const SnapshotPorts& ports, std::span<const u8> ti86_ram) {
    Calculator& c = calc();
    c.keypad_mask = ports.keypad_mask;
    c.page_a = ports.page_a;
    if (c.model == TI86) {
        // The copy stops at the shorter of the two and writes into the existing buffer, so the
        // pointers that the banks hold stay valid.
        std::ranges::copy(ti86_ram.first(std::min(ti86_ram.size(), state.ti86_ram.size())), state.ti86_ram.begin());
        c.page_b = ports.page_b;
        ti86_update_paging();
    } else {
        ti85_update_paging();
        c.power_mode = ports.power_mode;
    }
    c.lcd_memory_base = ports.lcd_memory_base;
    c.lcd_status = ports.lcd_on ? 0x08 : 0;
    if (ports.lcd_on) c.port3_bit1 = 0x02;
    c.lcd_contrast = ports.contrast;
    c.timer_interrupt_mask = ports.timer_on;
    // Interrupts from before the snapshot are forgotten, and the ON interrupt stays off until the
    // guest writes port 3. An ON key held now counts as a new press.
    c.timer_interrupt_flag = c.on_interrupt_flag = c.on_interrupt_enable = c.on_key_down = false;
    c.port4_fields[0] = 2;
    c.port4_fields[1] = 3;
}

// The NVRAM is loaded once a run, before the first machine init: the run starts there.

void nvram_handler_ti81(FileHandle* file, bool saving) {
    if (!saving) state = {};
    generic_nvram = region().size() >= RAM_START + TI85_RAM ? region().subspan(RAM_START, TI85_RAM) : std::span<u8>{};
    nvram_handler_generic_0fill(file, saving);
}

void nvram_handler_ti86(FileHandle* file, bool saving) {
    // Done only on loading, as it would wipe the RAM about to be saved. It also replaces the RAM's
    // storage, so generic_nvram must be taken after it, and the banks set later by
    // machine_init_ti86().
    if (!saving) state = {};
    generic_nvram = state.ti86_ram;
    nvram_handler_generic_0fill(file, saving);
}

} // namespace ti85
