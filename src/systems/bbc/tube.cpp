// The Tube between the BBC Micro and its 6502 second processor: four register pairs, each a status and a data
// register on either side. What the parasite's first boot steps use is here: R1 from the parasite to the host with its
// 24-byte buffer and the host's six flags, and R3 and R4 from the host to the parasite with their interrupts. Every
// other register is logged and reads 0xFF.
#include "base/log.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/m6502/m6502.h"
#include "systems/bbc/bbc.h"

#include <array>

namespace bbc {
namespace {

constexpr int PARASITE = 1;
constexpr Offset BOOT_ROM = 0x10000, HIGH_RAM = 0xF000;
constexpr int R1_SIZE = 24;

constexpr const char* NAMES[8] = {"R1STAT", "R1DATA", "R2STAT", "R2DATA", "R3STAT", "R3DATA", "R4STAT", "R4DATA"};

struct Tube {
    std::array<u8, R1_SIZE> r1ph{};
    int r1ph_top = 0, r1ph_bottom = 0;
    bool r1ph_da = false, r1ph_nf = true;
    bool r1hp_da = false, r1hp_nf = true;
    bool r1hp_p = false, r1hp_v = false, r1hp_m = false, r1hp_j = false, r1hp_i = false, r1hp_q = false;
    bool r2hp_da = false, r2ph_nf = true;
    u8 r3hp = 0;
    bool r3hp_da = false, r3hp_nf = true, r3ph_nf = true;
    u8 r4hp = 0;
    bool r4hp_da = false, r4hp_nf = true, r4ph_da = false, r4ph_nf = true;
    bool r1irq = false, r3nmi = false, r4irq = false;
    bool startbank = false;
};

Tube tube;

/// Data available towards the reader in bit 7, room away from it in bit 6.
u8 status(bool data_available, bool not_full) { return u8(data_available << 7 | not_full << 6 | 0x3F); }

u8 returning(u8 value) {
    logerror("returning %02X\n", value);
    return value;
}

u8 not_emulated_read(char side, Offset reg) {
    logerror("Port %c read from %s is not emulated\n", side, NAMES[reg]);
    return returning(0xFF);
}

void not_emulated_write(char side, Offset reg, u8 data) {
    logerror("Port %c write to %s %02X is not emulated\n", side, NAMES[reg], data);
}

void set_parasite_nmi(bool on) { cpu_set_irq_line(PARASITE, IRQ_LINE_NMI, on ? ASSERT_LINE : CLEAR_LINE); }
void set_parasite_irq(bool on) { cpu_set_irq_line(PARASITE, M6502_IRQ_LINE, on ? ASSERT_LINE : CLEAR_LINE); }

std::span<u8> parasite_memory() { return memory_region(REGION_CPU2); }

/// The boot ROM shows at the top of memory until the parasite first reads the Tube.
void show_boot_rom(bool rom) {
    cpu_setbank(5, parasite_memory(), rom ? BOOT_ROM : HIGH_RAM);
    cpu_setbank(7, parasite_memory(), (rom ? BOOT_ROM : HIGH_RAM) + 0xF00);
}

u8 host_r1_data() {
    if (!tube.r1ph_da) {
        logerror("Port A read from R1DATA on empty buffer\n");
        return returning(tube.r1ph[std::size_t(tube.r1ph_bottom)]);
    }
    const u8 value = tube.r1ph[std::size_t(tube.r1ph_bottom)];
    tube.r1ph_bottom = (tube.r1ph_bottom + 1) % R1_SIZE;
    tube.r1ph_nf = true;
    if (tube.r1ph_bottom == tube.r1ph_top) tube.r1ph_da = false;
    return returning(value);
}

void parasite_r1_data(u8 data) {
    if (!tube.r1ph_nf) {
        logerror("Port B write to R1DATA on full buffer\n");
        return;
    }
    tube.r1ph[std::size_t(tube.r1ph_top)] = data;
    tube.r1ph_top = (tube.r1ph_top + 1) % R1_SIZE;
    tube.r1ph_da = true;
    if (tube.r1ph_top == tube.r1ph_bottom) tube.r1ph_nf = false;
}

void host_r3_data(u8 data) {
    if (tube.r3hp_nf)
        logerror("Port A write to R3DATA %02X\n", data);
    else
        logerror("Port A write to R3DATA on full buffer %02X\n", data);
    tube.r3hp = data;
    tube.r3hp_da = true;
    tube.r3hp_nf = false;
    if (tube.r1hp_m && !tube.r3nmi) {
        tube.r3nmi = true;
        set_parasite_nmi(true);
    }
}

u8 parasite_r3_data() {
    if (tube.r3hp_da) {
        logerror("Port B read from R3DATA\n");
        tube.r3hp_nf = true;
        tube.r3hp_da = false;
    } else {
        logerror("Port B read from R3DATA on empty buffer\n");
    }
    if (tube.r3nmi) {
        tube.r3nmi = false;
        set_parasite_nmi(false);
    }
    return returning(tube.r3hp);
}

void host_r4_data(u8 data) {
    if (!tube.r4hp_nf) {
        logerror("Port A write to R4DATA on full buffer\n");
        return;
    }
    tube.r4hp = data;
    tube.r4hp_da = true;
    tube.r4hp_nf = false;
    if (tube.r1hp_j) {
        tube.r4irq = true;
        set_parasite_irq(true);
    }
}

u8 parasite_r4_data() {
    if (!tube.r4hp_da) {
        logerror("Port B read from R4DATA on empty buffer\n");
        return returning(tube.r4hp);
    }
    logerror("Port B read from R4DATA\n");
    tube.r4hp_nf = true;
    tube.r4hp_da = false;
    if (tube.r4irq) {
        tube.r4irq = false;
        set_parasite_irq(tube.r1irq);
    }
    return returning(tube.r4hp);
}

} // namespace

u8 tube_host_r(Offset offset) {
    const Offset reg = offset & 7;
    logerror("Port A read from %s\n", NAMES[reg]);
    switch (reg) {
    case 0: return returning(status(tube.r1ph_da, tube.r1hp_nf));
    case 1: return host_r1_data();
    case 6: return returning(status(tube.r4ph_da, tube.r4hp_nf));
    default: return not_emulated_read('A', reg);
    }
}

void tube_host_w(Offset offset, u8 data) {
    const Offset reg = offset & 7;
    logerror("Port A write to %s %02X\n", NAMES[reg], data);
    switch (reg) {
    case 0:
        tube.r1hp_p = data & 0x20;
        tube.r1hp_v = data & 0x10;
        tube.r1hp_m = data & 0x08;
        tube.r1hp_j = data & 0x04;
        tube.r1hp_i = data & 0x02;
        tube.r1hp_q = data & 0x01;
        return;
    case 5: return host_r3_data(data);
    case 7: return host_r4_data(data);
    default: return not_emulated_write('A', reg, data);
    }
}

u8 tube_parasite_r(Offset offset) {
    if (tube.startbank) {
        show_boot_rom(false);
        tube.startbank = false;
    }
    const Offset reg = offset & 7;
    logerror("Port B read from %s\n", NAMES[reg]);
    switch (reg) {
    case 0: return returning(status(tube.r1hp_da, tube.r1ph_nf));
    case 2: return returning(status(tube.r2hp_da, tube.r2ph_nf));
    case 4: return returning(status(tube.r3hp_da, tube.r3ph_nf));
    case 5: return parasite_r3_data();
    case 6: return returning(status(tube.r4hp_da, tube.r4ph_nf));
    case 7: return parasite_r4_data();
    default: return not_emulated_read('B', reg);
    }
}

void tube_parasite_w(Offset offset, u8 data) {
    const Offset reg = offset & 7;
    logerror("Port B write to %s %02X\n", NAMES[reg], data);
    if (reg == 1) return parasite_r1_data(data);
    not_emulated_write('B', reg, data);
}

/// The Tube's registers would keep their bytes and flags over a reset, which only shows the boot ROM again; here they
/// start empty, since the parasite is reset with the host and would otherwise find bytes meant for the program that
/// it no longer runs.
void tube_init() {
    tube = {};
    tube.startbank = true;
    show_boot_rom(true);
}

} // namespace bbc
