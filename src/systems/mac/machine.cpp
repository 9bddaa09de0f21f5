// The Macintosh's maps: the ROM over the low addresses until the VIA takes it away, RAM and ROM repeated through
// their windows, the VIA, the IWM and the SCC on halves of the 16-bit bus, and on the Plus the SCSI controller's
// registers with no device behind them. Also the scanline interrupt that paces sound, the frame and the mouse.
#include "systems/mac/mac.h"

#include "base/bits.h"
#include "chips/disk/iwm.h"
#include "chips/disk/sony.h"
#include "chips/io/via6522.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/ports.h"

#include <algorithm>
#include <cstring>

namespace mac {

// Answers the 68000's reads and writes through address maps and turns the scanline clock into
// sound, mouse and end-of-frame work. A model's init sets the RAM size first, then
// machine_init_mac cuts RAM and ROM out of one region, lays banks and repeats over the maps and
// turns the overlay on. From there the program steers the machine by its writes to the VIA, whose
// port A can lift the overlay. The SCC and the VIA raise interrupts by setting a pending flag, and
// update_interrupt reduces the two flags to a single level.
MacState mac_state;

namespace {

constexpr Offset LOW_END = 0x3FFFFF, ROM_WINDOW_END = 0x4FFFFF, ROM_WINDOW_END_512KE = 0x5FFFFF;
constexpr Offset RAM_WINDOW = 0x600000, RAM_WINDOW_END = 0x6FFFFF;
// ROM_BANK has to stay 3, because the static maps below name the same bank as HANDLER_BANK3.
constexpr int OVERLAY_BANK = 1, RAM_BANK = 2, ROM_BANK = 3;
constexpr int SCC_LEVEL = 2, VIA_LEVEL = 1;
// Scanlines 0, 10 and so on to 360 step the mouse, which makes 37 steps a frame.
constexpr int MOUSE_EVERY = 10;
// The handlers keep 16 bits of the word offset, so 0x10000 words or 0x20000 bytes are reachable,
// and the 512 KB range repeats them four times.
constexpr u32 SCSI_WINDOW_BYTES = 0x20000;

enum PortA : u8 { VOLUME = 0x07, SOUND_PAGE = 0x08, OVERLAY = 0x10, HEAD_SELECT = 0x20, SCREEN_PAGE = 0x40 };
enum PortB : u8 {
    CLOCK_DATA = 0x01,
    MOUSE_BUTTON_UP = 0x08,
    MOUSE_X2 = 0x10,
    MOUSE_Y2 = 0x20,
    VERTICAL_BLANK = 0x40,
    SOUND_OFF = 0x80
};

// last_x and last_y are the port readings already counted, moved_x and moved_y the counts not yet
// reported to the program, and the directions are the levels that via_in_b shows.
struct Mouse {
    int last_x = 0, last_y = 0;
    int moved_x = 0, moved_y = 0;
    u8 direction_x = 0, direction_y = 0;
    bool both_toggle = false;
};

// pointer_mode is true between the control write that picks a register and the next control
// access, which uses that register and ends the mode.
struct Scc {
    bool pointer_mode = false;
    int pointer = 0;
    u8 status = 0;
};

/// The 5380's window: register n is read at byte 16 n and written at 16 n + 1.
struct Scsi {
    std::array<u8, SCSI_WINDOW_BYTES> bytes{};
    bool reset = false, select = false;
};

// The two pending flags are what the chips ask for, while irq_level is what the CPU was last told.
// Only update_interrupt may change irq_level, or a line could stay asserted.
struct Machine {
    bool overlay = true;
    bool scc_pending = false, via_pending = false;
    int irq_level = 0; ///< the line asserted, 0 for none
    Mouse mouse;
    Scc scc;
    Scsi scsi;
} machine;

// ---- Memory.

u16 word_at(std::span<const u8> memory, u32 address) { return load_le<u16>(&memory[address & ~1u]); }

// The old word is read and merged first, so that a write of one byte leaves the other half as it
// was.
void store_word(std::span<u8> memory, u32 address, u16 data, u16 mem_mask) {
    u16 word = word_at(memory, address);
    combine_data(word, data, mem_mask);
    store_le<u16>(&memory[address & ~1u], word);
}

// This works as a mask only for a power of two: 0x80000 gives 0x7FFFF.
u32 ram_mask() { return mac_state.ram_size - 1; }

// Each repeat starts on a multiple of its memory's size, so the distance into the range serves as the address.
u16 ram_repeat_r(Offset offset, u16) { return word_at(mac_state.ram, (2 * offset) & ram_mask()); }
// Offsets count words. With 512 KB the range starts at 0x80000, so a write to 0x180010 arrives as
// offset 0x80008, doubles to 0x100010 and is masked to 0x10.
void ram_repeat_w(Offset offset, u16 data, u16 mem_mask) {
    store_word(mac_state.ram, (2 * offset) & ram_mask(), data, mem_mask);
}
u16 rom_repeat_r(Offset offset, u16) { return word_at(mac_state.rom, (2 * offset) & (ROM_SIZE - 1)); }

// Each bank is pointed after its handler is installed, since installing resets it to the memory
// behind the range. Turning the overlay on needs both spans of mac_state filled, as it copies from
// the ROM into the RAM.
void set_overlay(bool on) {
    machine.overlay = on;
    if (on) {
        install_mem_read16_handler(0, 0, ROM_SIZE - 1, bank_handler(OVERLAY_BANK));
        cpu_setbank(OVERLAY_BANK, mac_state.rom);
        install_mem_read16_handler(0, ROM_SIZE, LOW_END, rom_repeat_r);
        // Writes to the low addresses are dropped while the ROM covers them; RAM is still reached
        // through its window at 0x600000.
        install_mem_write16_handler(0, 0, LOW_END, HANDLER_NOP);
        // The reset vectors, for a program that looks at them in RAM.
        std::copy_n(mac_state.rom.begin(), 8, mac_state.ram.begin());
        return;
    }
    install_mem_read16_handler(0, 0, mac_state.ram_size - 1, bank_handler(OVERLAY_BANK));
    install_mem_write16_handler(0, 0, mac_state.ram_size - 1, bank_handler(OVERLAY_BANK));
    cpu_setbank(OVERLAY_BANK, mac_state.ram);
    // With 4 MB the bank already ends at LOW_END and nothing is left to repeat; with 512 KB the
    // repeats start at 0x80000.
    if (mac_state.ram_size <= LOW_END) {
        install_mem_read16_handler(0, mac_state.ram_size, LOW_END, ram_repeat_r);
        install_mem_write16_handler(0, mac_state.ram_size, LOW_END, ram_repeat_w);
    }
}

/// Code in a repeated window runs from the memory that it repeats.
std::optional<Offset> translate_opcode_address(Offset address) {
    // Each start is the address rounded down to the beginning of its repeat, so that the distance
    // from it indexes the memory directly. The empty result tells the caller that the window has
    // been set here.
    const auto window = [&](Offset start, std::span<const u8> memory) -> std::optional<Offset> {
        memory_set_opcode_window(start, memory);
        return std::nullopt;
    };
    if (address <= LOW_END) {
        if (machine.overlay) return window(address & ~(ROM_SIZE - 1), mac_state.rom);
        return window(address & ~ram_mask(), mac_state.ram);
    }
    if (address >= ROM_START && address <= ROM_WINDOW_END) return window(address & ~(ROM_SIZE - 1), mac_state.rom);
    // The rounding is done on the distance into the window: with 4 MB, masking 0x600000 itself
    // would give 0x400000, which is the ROM's start.
    if (address >= RAM_WINDOW && address <= RAM_WINDOW_END)
        return window(RAM_WINDOW + ((address - RAM_WINDOW) & ~ram_mask()), mac_state.ram);
    return address;
}

// ---- Interrupts.

/// The 68000 sees one level: the line of the last is released before another is asserted, since the interrupt
/// lines keep a state each.
void update_interrupt() {
    // The SCC wins when both are pending. Once its flag clears, the same rule drops the level from
    // 2 to 1 and the VIA's request is seen without being raised again.
    const int level = machine.scc_pending ? SCC_LEVEL : machine.via_pending ? VIA_LEVEL : 0;
    if (level == machine.irq_level) return;
    if (machine.irq_level) cpu_set_irq_line(0, machine.irq_level, CLEAR_LINE);
    machine.irq_level = level;
    if (level) cpu_set_irq_line(0, level, ASSERT_LINE);
}

void via_irq(bool asserted) {
    machine.via_pending = asserted;
    update_interrupt();
}

// ---- The VIA.

u8 via_in_a(Offset) { return 0x80; }

u8 via_in_b(Offset) {
    u8 value = u8(mac_clock_data_out() ? CLOCK_DATA : 0);
    if (!(readinputport(BUTTON_PORT) & 0x01)) value |= MOUSE_BUTTON_UP;
    if (machine.mouse.direction_x) value |= MOUSE_X2;
    if (machine.mouse.direction_y) value |= MOUSE_Y2;
    if (mac_state.scanline >= VISIBLE_LINES) value |= VERTICAL_BLANK;
    return value;
}

void via_out_a(Offset, u8 data) {
    mac_set_screen_buffer(data & SCREEN_PAGE ? 1 : 0);
    sony_set_sel_line(data & HEAD_SELECT);
    // Port A is also written for volume, head and page changes, so the maps are rebuilt only when
    // the overlay bit differs. Turning it on again each time would also overwrite the first 8
    // bytes of RAM.
    if (bool(data & OVERLAY) != machine.overlay) set_overlay(data & OVERLAY);
    mac_set_sound_buffer(data & SOUND_PAGE ? 1 : 0);
    mac_set_volume(data & VOLUME);
}

void via_out_b(Offset, u8 data) {
    mac_enable_sound(!(data & SOUND_OFF));
    mac_clock_port_b(data);
}

const Via6522Interface via_wiring = {
    .in_a_func = via_in_a,
    .in_b_func = via_in_b,
    .out_a_func = via_out_a,
    .out_b_func = via_out_b,
    .irq_func = via_irq,
    .out_shift2_func = mac_keyboard_command,
    .si_ready_func = mac_keyboard_answer,
};

// A byte read at an even or an odd address finds the value in its own half of the bus.
u16 both_halves(u8 value) { return u16(value << 8 | value); }

// Registers lie 512 bytes apart, which is 256 words: address 0xE81E00 is word offset 0xF00 and
// selects register 15.
u16 mac_via_r(Offset offset, u16) { return both_halves(via_read(0, (offset >> 8) & 15)); }

// The VIA takes its data from the upper half of the bus, so a byte written to an odd address is
// ignored.
void mac_via_w(Offset offset, u16 data, u16 mem_mask) {
    if (accessing_msb(mem_mask)) via_write(0, (offset >> 8) & 15, u8(data >> 8));
}

// ---- The IWM.

u16 mac_iwm_r(Offset offset, u16) { return both_halves(u8(iwm_r(offset >> 8))); }

// The registers have the VIA's spacing, but the data comes from the lower half, that is from odd
// addresses.
void mac_iwm_w(Offset offset, u16 data, u16 mem_mask) {
    if (accessing_lsb(mem_mask)) iwm_w(offset >> 8, data & 0xFF);
}

// ---- The SCC, which only gives the mouse's interrupts.

enum SccPort : Offset { B_CONTROL, A_CONTROL, B_DATA, A_DATA };
constexpr u8 RESET_EXTERNAL_STATUS = 0x10;

// The status tells the program which axis moved, 0x0A for x and 0x02 for y. The request stays
// pending until mac_scc_w receives the reset command.
void scc_mouse_irq(bool x, bool y) {
    if (x && y) {
        machine.scc.status = machine.mouse.both_toggle ? 0x0A : 0x02;
        machine.mouse.both_toggle = !machine.mouse.both_toggle;
    } else {
        machine.scc.status = x ? 0x0A : 0x02;
    }
    machine.scc_pending = true;
    update_interrupt();
}

// After a write of 2 to B control, the first read returns the mouse status. A second read without
// a new write falls back to register 0 and returns 0.
u16 mac_scc_r(Offset offset, u16) {
    const Offset port = offset & 3;
    if (port != B_CONTROL && port != A_CONTROL) return 0;
    if (machine.scc.pointer_mode)
        machine.scc.pointer_mode = false;
    else
        machine.scc.pointer = 0;
    if (port == B_CONTROL && machine.scc.pointer == 2) return both_halves(machine.scc.status);
    return 0;
}

void mac_scc_w(Offset offset, u16 data, u16) {
    const Offset port = offset & 3;
    if (port != B_CONTROL && port != A_CONTROL) return;
    u8 value = u8(data);
    if (!machine.scc.pointer_mode) {
        machine.scc.pointer_mode = true;
        machine.scc.pointer = value & 0x0F;
        // The upper bits stay as a command for register 0, so a single write of 0x10 selects that
        // register and clears the interrupt at once.
        value &= 0xF0;
    } else {
        machine.scc.pointer_mode = false;
    }
    if (machine.scc.pointer == 0 && value & RESET_EXTERNAL_STATUS) {
        machine.scc_pending = false;
        update_interrupt();
    }
}

// ---- The mouse.

void mouse_step() {
    // At most one count is reported per call, since each needs an interrupt of its own. The rest
    // waits in moved_x and moved_y, and y waits until x is used up.
    Mouse& mouse = machine.mouse;
    const auto follow = [](int port, int& last, int& moved) {
        const int now = readinputport(port) & 0xFF;
        if (now == last) return;
        int d = now - last;
        // The ports are 8-bit counters that wrap, so the shorter way round is taken: from 250 to 5
        // the difference is -245, which becomes 11.
        if (d > 128) d -= 256;
        if (d < -128) d += 256;
        moved += d;
        last = now;
    };
    follow(MOUSE_X_PORT, mouse.last_x, mouse.moved_x);
    follow(MOUSE_Y_PORT, mouse.last_y, mouse.moved_y);
    if (mouse.moved_x) {
        mouse.direction_x = mouse.moved_x > 0 ? 1 : 0;
        mouse.moved_x += mouse.moved_x > 0 ? -1 : 1;
        scc_mouse_irq(true, false);
    } else if (mouse.moved_y) {
        // The sense is opposite to x: a positive count clears the y bit, where it sets the x bit.
        mouse.direction_y = mouse.moved_y < 0 ? 1 : 0;
        mouse.moved_y += mouse.moved_y > 0 ? -1 : 1;
        scc_mouse_irq(false, true);
    }
}

// ---- The SCSI controller, with no target on its bus.

void scsi_bus_rules() {
    std::array<u8, SCSI_WINDOW_BYTES>& r = machine.scsi.bytes;
    // While reset is held the registers are forced to their reset values. Register 1 as written
    // keeps bit 7, so reset lasts until the program writes that bit low.
    if (machine.scsi.reset) {
        r[0x10] |= 0x80;
        r[0x00] = r[0x01] = 0;
        r[0x10] &= 0x80;
        r[0x11] &= 0x80;
        r[0x20] &= 0x40;
        r[0x21] &= 0x40;
        r[0x30] = r[0x31] = 0;
        r[0x40] = 0x80;
        r[0x41] = 0;
        r[0x50] = 0x10;
        for (const Offset b : {0x51, 0x60, 0x61, 0x70, 0x71, 0x200, 0x261}) r[b] = 0;
    } else {
        r[0x10] &= 0x7F;
        r[0x40] &= 0x7F;
    }
    // Bit 1 of the bus status in register 4 follows the select line, as bit 7 follows reset.
    if (machine.scsi.select) {
        r[0x40] |= 0x02;
        r[0x50] = 0x10;
    } else {
        r[0x40] &= 0xFD;
    }
}

u16 macplus_scsi_r(Offset offset, u16) {
    const u32 at = 2 * (offset & 0xFFFF);
    return u16(machine.scsi.bytes[at] << 8 | machine.scsi.bytes[at + 1]);
}

void macplus_scsi_w(Offset offset, u16 data, u16 mem_mask) {
    std::array<u8, SCSI_WINDOW_BYTES>& r = machine.scsi.bytes;
    const u32 at = 2 * (offset & 0xFFFF);
    if (accessing_msb(mem_mask)) r[at] = u8(data >> 8);
    if (accessing_lsb(mem_mask)) r[at + 1] = u8(data);
    // The rules run first with the lines as they stood before this write, then again once reset
    // and select have been taken from register 1.
    scsi_bus_rules();
    machine.scsi.reset = r[0x11] & 0x80;
    // Select counts only when bit 2 is set and bits 3 to 7 are clear: 0x05 selects, 0x0C does not.
    machine.scsi.select = r[0x11] >> 2 == 1;
    // When the program arbitrates with ID 7 on the data lines, the controller reports arbitration
    // in progress and not lost, and the bus reads empty because no other device competes.
    if (r[0x01] & 0x80 && r[0x21] & 0x01) {
        r[0x10] = u8((r[0x10] | 0x40) & ~0x20);
        r[0x00] = 0;
    }
    scsi_bus_rules();
}

u16 mac_autovector_r(Offset, u16) { return 0; }
void mac_autovector_w(Offset, u16, u16) {}

// ---- The maps, as they stand until the machine's init puts the overlay and the repeats over them.

// clang-format off
constexpr ReadRange16 mac512ke_reads[] = {
    {0x000000, 0x3FFFFF, HANDLER_RAM},
    {0x400000, 0x41FFFF, HANDLER_BANK3},
    // The record names RAM here until the machine's init, but the region ends at 0x41FFFF, so plain RAM would read
    // past its block: the ROM's repeat, which the init installs anyway, stands here from the start.
    {0x420000, 0x5FFFFF, rom_repeat_r},
    {0x600000, 0x6FFFFF, HANDLER_RAM},
    {0x800000, 0x9FFFFF, mac_scc_r},
    {0xC00000, 0xDFFFFF, mac_iwm_r},
    {0xE80000, 0xEFFFFF, mac_via_r},
    {0xFFFFF0, 0xFFFFFF, mac_autovector_r},
};

// The SCC is written at 0xA00000 but read at 0x800000, so each map has its own range for it.
constexpr WriteRange16 mac512ke_writes[] = {
    {0x000000, 0x3FFFFF, HANDLER_RAM},
    {0x400000, 0x5FFFFF, HANDLER_NOP},
    {0x600000, 0x6FFFFF, HANDLER_RAM},
    {0xA00000, 0xBFFFFF, mac_scc_w},
    {0xC00000, 0xDFFFFF, mac_iwm_w},
    {0xE80000, 0xEFFFFF, mac_via_w},
    {0xFFFFF0, 0xFFFFFF, mac_autovector_w},
};

// The ROM's repeats end at 0x4FFFFF here, where the 512ke's run on to 0x5FFFFF, because the SCSI
// registers take the space from 0x580000.
constexpr ReadRange16 macplus_reads[] = {
    {0x000000, 0x3FFFFF, HANDLER_RAM},
    {0x400000, 0x41FFFF, HANDLER_BANK3},
    {0x420000, 0x4FFFFF, rom_repeat_r},
    {0x580000, 0x5FFFFF, macplus_scsi_r},
    {0x600000, 0x6FFFFF, HANDLER_RAM},
    {0x800000, 0x9FFFFF, mac_scc_r},
    {0xC00000, 0xDFFFFF, mac_iwm_r},
    {0xE80000, 0xEFFFFF, mac_via_r},
    {0xFFFFF0, 0xFFFFFF, mac_autovector_r},
};

constexpr WriteRange16 macplus_writes[] = {
    {0x000000, 0x3FFFFF, HANDLER_RAM},
    {0x400000, 0x4FFFFF, HANDLER_NOP},
    {0x580000, 0x5FFFFF, macplus_scsi_w},
    {0x600000, 0x6FFFFF, HANDLER_RAM},
    {0xA00000, 0xBFFFFF, mac_scc_w},
    {0xC00000, 0xDFFFFF, mac_iwm_w},
    {0xE80000, 0xEFFFFF, mac_via_w},
    {0xFFFFF0, 0xFFFFFF, mac_autovector_w},
};
// clang-format on

void init_mac(Model model, u32 ram_size) {
    // This empties the RAM and ROM spans; machine_init_mac fills them again by the size set here.
    mac_state = {.model = model, .ram_size = ram_size};
    machine = {};
    via_config(0, via_wiring);
    via_set_clock(0, 1'000'000);
    sony_init();
    mac_keyboard_reset();
}

} // namespace

constinit const ReadMap mac512ke_read_map = mac512ke_reads, macplus_read_map = macplus_reads;
constinit const WriteMap mac512ke_write_map = mac512ke_writes, macplus_write_map = macplus_writes;

void init_mac512ke() { init_mac(MAC_512KE, 0x80000); }
void init_macplus() { init_mac(MAC_PLUS, 0x400000); }

void machine_init_mac() {
    const std::span<u8> region = memory_region(REGION_CPU1);
    // RAM sits at the region's start and ROM at 0x400000. The 4 MB of the Plus end exactly where
    // the ROM begins, so a larger RAM would overlap it.
    mac_state.ram = region.first(mac_state.ram_size);
    mac_state.rom = region.subspan(ROM_START, ROM_SIZE);
    memory_set_opbase_handler(0, translate_opcode_address);

    // A bank that a range is given starts on the memory behind that range: it is pointed after.
    // The window is 1 MB: the Plus shows its first megabyte there.
    const Offset window_end = std::min<Offset>(RAM_WINDOW + mac_state.ram_size - 1, RAM_WINDOW_END);
    // With 512 KB the bank ends at 0x67FFFF and repeats fill the rest; with 4 MB the limit cuts it
    // at 0x6FFFFF.
    install_mem_read16_handler(0, RAM_WINDOW, window_end, bank_handler(RAM_BANK));
    install_mem_write16_handler(0, RAM_WINDOW, window_end, bank_handler(RAM_BANK));
    cpu_setbank(RAM_BANK, mac_state.ram);
    if (RAM_WINDOW + mac_state.ram_size <= RAM_WINDOW_END) {
        install_mem_read16_handler(0, RAM_WINDOW + mac_state.ram_size, RAM_WINDOW_END, ram_repeat_r);
        install_mem_write16_handler(0, RAM_WINDOW + mac_state.ram_size, RAM_WINDOW_END, ram_repeat_w);
    }
    install_mem_read16_handler(0, ROM_START, ROM_START + ROM_SIZE - 1, bank_handler(ROM_BANK));
    cpu_setbank(ROM_BANK, mac_state.rom);
    install_mem_read16_handler(0, ROM_START + ROM_SIZE,
                               mac_state.model == MAC_PLUS ? ROM_WINDOW_END : ROM_WINDOW_END_512KE, rom_repeat_r);

    mac_clock_reset();
    machine.scc = {};
    // irq_level is left alone, so that update_interrupt can still release a level that is
    // asserted.
    machine.scc_pending = machine.via_pending = false;
    update_interrupt();
    iwm_init({
        .set_lines = sony_set_lines,
        .set_enable_lines = sony_set_enable_lines,
        .read_data = sony_read_data,
        .write_data = sony_write_data,
        .read_status = sony_read_status,
    });
    // The 68000 fetches its stack pointer and start address from the first 8 bytes, so the ROM has
    // to be there when it starts.
    set_overlay(true);
    via_reset();
    mac_state.scanline = 0;
    mac_set_screen_buffer(1);
    mac_keyboard_init();
}

void machine_stop_mac() { sony_flush(); }

void mac_interrupt() {
    // The line number picks the sound byte, so this comes before the increment.
    mac_sh_data_w(mac_state.scanline);
    if (mac_state.scanline == VISIBLE_LINES) mac_end_of_frame();
    if (mac_state.scanline % MOUSE_EVERY == 0) mouse_step();
    mac_state.scanline = (mac_state.scanline + 1) % SCANLINES;
}

} // namespace mac
