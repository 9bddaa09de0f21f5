// The Z88's blink chip: four segments of the Z80's memory over 16 KB banks of ROM and RAM, the real-time counters
// and their interrupts, the keyboard and the snooze it can put the CPU in, the speaker, and the screen and font
// addresses of the LCD.
#include "systems/z88/z88.h"

#include "base/log.h"
#include "chips/sound/speaker.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "files/file.h"
#include "input/ports.h"

#include <array>
#include <cstdio>
#include <utility>

namespace z88 {

Z88State z88_state;

namespace {

constexpr u32 BANK = 0x4000, HALF = 0x2000;
constexpr u32 ROM_START = 0x10000;
constexpr u32 RAM_SIZE = 0x200000, ROM_SIZE = 0x20000;
constexpr u8 FIRST_RAM_BANK = 0x20, END_OF_RAM = 0xA0;
constexpr int SNOOZE_TRIGGER = 2;

// COM.
constexpr u8 COM_RAMS = 0x04, COM_RESTIM = 0x10, COM_SBIT = 0x40, COM_SRUN = 0x80;
// INT.
constexpr u8 INT_GINT = 0x01, INT_TIME = 0x02, INT_KWAIT = 0x80;
// STA.
constexpr u8 STA_TIME = 0x01, STA_KEY = 0x04;
// TSTA.
constexpr u8 TSTA_TICK = 0x01, TSTA_SEC = 0x02, TSTA_MIN = 0x04;

constexpr int ENTER_PORT = 0;
constexpr u8 ENTER = 0x40;

struct Blink {
    bool snooze = false;
    std::array<u16, 5> screen_registers{}; ///< PB0-PB3 and SBR as written: port high byte and data
    u8 com = 0, interrupts = 0, status = 0, ack = 0;
    std::array<u8, 4> segments{};
    u8 tack = 0, tmk = 0, tsta = 0;
    u8 tim0 = 0, tim1 = 0, tim2 = 0, tim3 = 0, tim4 = 0;
    bool enter_down = false;            ///< at the last tick
    std::array<bool, 2> dump_refused{}; ///< each memory file that could not be written, which is told once
};

Blink blink;

std::span<u8> rom_bank(u8 bank) { return memory_region(REGION_CPU1).subspan(ROM_START + (bank & 7) * BANK, BANK); }
std::span<u8> ram_bank(u8 bank) { return std::span(z88_state.memory).subspan((bank - FIRST_RAM_BANK) * BANK, BANK); }

/// A read bank and its write bank on `block`; a write bank that is not `writable` ignores writes.
void show(int read_bank, int write_bank, std::span<u8> block, bool writable) {
    memory_set_bankhandler_r(read_bank, 0, bank_handler(read_bank));
    cpu_setbank(read_bank, block);
    if (writable) {
        memory_set_bankhandler_w(write_bank, 0, bank_handler(write_bank));
        cpu_setbank(write_bank, block);
    } else {
        cpu_setbank(write_bank, {});
        memory_set_bankhandler_w(write_bank, 0, HANDLER_NOP);
    }
}

void show_nothing(int read_bank, int write_bank) {
    cpu_setbank(read_bank, {});
    cpu_setbank(write_bank, {});
    memory_set_bankhandler_r(read_bank, 0, HANDLER_NOP);
    memory_set_bankhandler_w(write_bank, 0, HANDLER_NOP);
}

/// Segment 0 is two halves of 8 KB, and its lower half is fixed by COM's RAMS bit whatever SR0 says.
void map_segment(int segment) {
    const u8 bank = blink.segments[segment];
    logerror("%02x: offset %04x\n", segment, u32(bank) << 14);
    const bool rom = bank < FIRST_RAM_BANK, ram = !rom && bank < END_OF_RAM;
    const std::span<u8> block = rom ? rom_bank(bank) : ram ? ram_bank(bank) : std::span<u8>{};
    if (segment == 0) {
        if (block.empty()) {
            show_nothing(1, 6);
            show_nothing(2, 7);
        } else {
            show(1, 6, block.first(HALF), ram);
            show(2, 7, block.subspan(HALF), ram);
        }
        if (blink.com & COM_RAMS) {
            show(1, 6, ram_bank(FIRST_RAM_BANK).first(HALF), true);
            logerror("lower 8k is ram\n");
        } else {
            show(1, 6, rom_bank(0).first(HALF), false);
            logerror("lower 8k is rom\n");
        }
        return;
    }
    if (block.empty())
        show_nothing(segment + 2, segment + 7);
    else
        show(segment + 2, segment + 7, block, ram);
}

void update_interrupt_line() {
    const bool enabled = blink.interrupts & INT_GINT;
    const bool pending =
        (blink.interrupts & blink.status & 0xFC) || ((blink.interrupts & INT_TIME) && (blink.status & STA_TIME));
    if (enabled && pending) {
        logerror("set int\n");
        cpu_set_irq_line(0, 0, ASSERT_LINE);
    } else {
        logerror("clear int\n");
        cpu_set_irq_line(0, 0, CLEAR_LINE);
    }
}

/// STA's TIME bit follows the timer events while TIME is enabled.
void update() {
    const bool time = (blink.interrupts & INT_TIME) && (blink.tsta & 7);
    blink.status = u8(time ? blink.status | STA_TIME : blink.status & ~STA_TIME);
    update_interrupt_line();
}

/// "z88.bin" is the Z80's view of its 64 KB, "z88b.bin" the RAM, each written whole. A file that cannot be written
/// could be skipped without a word, but the user who pressed ENTER for the dump would then look for it in vain: it is
/// told once.
void write_memory_dump() {
    std::vector<u8> view(0x10000);
    for (u32 address = 0; address < view.size(); ++address) view[address] = cpu_readmem16(address);
    const std::span<const u8> contents[] = {view, z88_state.memory};
    for (std::size_t file = 0; file < std::size(contents); ++file) {
        const char* name = file == 0 ? "z88.bin" : "z88b.bin";
        if (!kalp_fsave(Machine->driver->name, name, FT_NVRAM, contents[file]) &&
            !std::exchange(blink.dump_refused[file], true))
            std::fprintf(stderr, "warning: the memory's file %s could not be written\n", name);
    }
}

u8 all_rows() {
    u8 keys = 0xFF;
    for (int row = 0; row < 8; ++row) keys &= u8(readinputport(row));
    return keys;
}

void count_time() {
    if (++blink.tim0 % 10 == 0) blink.tsta |= TSTA_TICK;
    if (blink.tim0 < 200) return;
    blink.tim0 = 0;
    blink.tsta |= TSTA_SEC;
    if (++blink.tim1 < 60) return;
    blink.tim1 = 0;
    blink.tsta |= TSTA_SEC | TSTA_MIN;
    if (++blink.tim2 != 0) return; // 256 minutes wrap to 0
    if (++blink.tim3 != 0) return;
    if (++blink.tim4 == 32) blink.tim4 = 0;
}

/// Every 5 ms. The memory dump is taken once each time ENTER goes down, not for as long as it is held: writing 2 MB
/// every tick would stall the host.
void tick(int) {
    const bool enter = !(readinputport(ENTER_PORT) & ENTER);
    if (enter && !blink.enter_down) write_memory_dump();
    blink.enter_down = enter;

    if (blink.snooze && all_rows() != 0xFF) {
        logerror("Z88 wake up from snooze!\n");
        blink.snooze = false;
        blink.status |= STA_KEY;
        cpu_trigger(SNOOZE_TRIGGER);
        update_interrupt_line();
    }

    if (blink.com & COM_RESTIM) return;
    const u8 before = blink.tsta;
    count_time();
    if (blink.tsta != before) update();
}

/// The high byte of the port selects rows by its 0 bits.
u8 keyboard_r(u8 lines) {
    if (blink.interrupts & INT_KWAIT) {
        blink.snooze = true;
        cpu_spinuntil_trigger(SNOOZE_TRIGGER);
        logerror("z88 entering snooze!\n");
    }
    u8 keys = 0xFF;
    for (int row = 0; row < 8; ++row)
        if (!(lines >> row & 1)) keys &= u8(readinputport(row));
    logerror("lines: %02x\n", lines);
    logerror("key r: %02x\n", keys);
    return keys;
}

void screen_register_w(int index, u16 value) {
    blink.screen_registers[index] = value;
    logerror("reg_index: %02x addr: %04x\n", index, value);
    const u32 a = value & 0x1FFF;
    switch (index) {
    case 0:
        z88_state.lores0 = a << 9;
        logerror("lores0 %08x\n", z88_state.lores0);
        break;
    case 1:
        z88_state.lores1 = a << 12;
        logerror("lores1 %08x\n", z88_state.lores1);
        break;
    case 2:
        z88_state.hires0 = a << 13;
        logerror("hires0 %08x\n", z88_state.hires0);
        break;
    case 3:
        z88_state.hires1 = a << 11;
        logerror("hires1 %08x\n", z88_state.hires1);
        break;
    default:
        z88_state.sbr = a << 11;
        logerror("%08x\n", z88_state.sbr);
        break;
    }
}

void com_w(u8 data) {
    logerror("com w: %02x\n", data);
    const u8 old = blink.com;
    blink.com = data;
    if (data & COM_RESTIM) blink.tim0 = blink.tim1 = blink.tim2 = blink.tim3 = blink.tim4 = 0;
    if (!(data & COM_SRUN) && ((data ^ old) & COM_SBIT)) speaker_level_w(0, (data & COM_SBIT) ? 1 : 0);
    if ((data ^ old) & COM_RAMS) map_segment(0);
}

} // namespace

u8 blink_r(Offset port) {
    switch (port & 0xFF) {
    case 0xB1:
        blink.status &= ~2;
        logerror("sta r: %02x\n", blink.status);
        return blink.status;
    case 0xB2: return keyboard_r(u8(port >> 8));
    case 0xB5:
        blink.tsta &= ~7;
        logerror("tsta r: %02x\n", blink.tsta);
        return blink.tsta;
    case 0xD0: logerror("tim0 r: %02x\n", blink.tim0); return blink.tim0;
    case 0xD1: logerror("tim1 r: %02x\n", blink.tim1); return blink.tim1 & 0x3F;
    case 0xD2: logerror("tim2 r: %02x\n", blink.tim2); return blink.tim2;
    case 0xD3: logerror("tim3 r: %02x\n", blink.tim3); return blink.tim3;
    case 0xD4: logerror("tim4 r: %02x\n", blink.tim4); return blink.tim4 & 0x1F;
    default: logerror("blink r: %04x \n", port); return 0xFF;
    }
}

void blink_w(Offset port, u8 data) {
    const u8 low = port & 0xFF;
    switch (low) {
    case 0x70:
    case 0x71:
    case 0x72:
    case 0x73:
    case 0x74: screen_register_w(low - 0x70, u16((port & 0xFF00) | data)); break;
    case 0xB0: com_w(data); break;
    case 0xB1:
        logerror("int w: %02x\n", data);
        blink.interrupts = data;
        update();
        break;
    case 0xB4:
        logerror("tack w: %02x\n", data);
        blink.tack = data & 7;
        blink.tsta &= ~(data & 7);
        update();
        break;
    case 0xB5:
        logerror("tmk w: %02x\n", data);
        blink.tmk = data & 7;
        update();
        break;
    case 0xB6:
        logerror("ack w: %02x\n", data);
        blink.ack = data & 0x6C;
        blink.interrupts &= ~(data & 0x6C);
        update();
        break;
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
        blink.segments[low - 0xD0] = data;
        map_segment(low - 0xD0);
        break;
    default: logerror("blink w: %04x %02x\n", port, data); break;
    }
}

/// Everything is rebuilt at each reset, the RAM refilled with 0xFF.
void machine_init_z88() {
    z88_state = {.memory = std::vector<u8>(RAM_SIZE, 0xFF),
                 .rom = memory_region(REGION_CPU1).subspan(ROM_START, ROM_SIZE)};
    // A press that goes on through the reset has had its dump: taking another would replace it with the new RAM.
    blink = {.enter_down = !(readinputport(ENTER_PORT) & ENTER)};
    timer_pulse(0.005, 0, tick);
    for (int segment = 0; segment < 4; ++segment) map_segment(segment);
}

} // namespace z88
