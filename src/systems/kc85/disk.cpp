// The D004 disk interface: a Z80 of its own with 64 KB of RAM, a floppy controller and a second CTC, and a window of
// 1 KB through which the KC reaches the interface's memory at 0xF000. The interface's processor is held in reset.
#include "base/log.h"
#include "chips/disk/nec765.h"
#include "chips/io/z80ctc.h"
#include "core/cpu.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "systems/kc85/kc85.h"

#include <array>

namespace kc85 {
namespace {

constexpr int DISK_CPU = 1;
constexpr int DISK_CLOCK = 4'000'000;
constexpr Offset SHARED_MEMORY = 0xF000;

enum StatusBit : u8 { CONTROLLER_INTERRUPT = 0x40, CONTROLLER_DMA_REQUEST = 0x80 };

struct Interface {
    u8 status = 0;
};

Interface interface;

void set_status(StatusBit bit, bool level) {
    interface.status = u8(level ? interface.status | bit : interface.status & ~bit);
}

constexpr Nec765Interface fdc = {
    .interrupt = [](bool level) { set_status(CONTROLLER_INTERRUPT, level); },
    .dma_drq = [](bool level, bool) { set_status(CONTROLLER_DMA_REQUEST, level); },
};

/// Only the chip's own timers: nothing is wired to its outputs.
constexpr Z80CtcInterface disk_ctc = {.baseclock = DISK_CLOCK};

u8 kc85_disc_hw_input_gate_r(Offset) { return interface.status; }

void kc85_disc_hw_terminal_count_w(Offset, u8 data) {
    logerror("kc85 disc hw tc w: %02x\n", data);
    nec765_set_tc_state(data & 1);
}

constexpr ReadRange8 disk_reads[] = {{0x0000, 0xFFFF, HANDLER_RAM}};
constexpr WriteRange8 disk_writes[] = {{0x0000, 0xFFFF, HANDLER_RAM}};

constexpr ReadRange8 disk_port_reads[] = {
    {0xF0, 0xF0, nec765_status_r},           {0xF1, 0xF1, nec765_data_r}, {0xF2, 0xF3, nec765_dack_r},
    {0xF4, 0xF5, kc85_disc_hw_input_gate_r}, {0xFC, 0xFF, z80ctc_1_r},
};

constexpr WriteRange8 disk_port_writes[] = {
    {0xF1, 0xF1, nec765_data_w},
    {0xF2, 0xF3, nec765_dack_w},
    {0xF8, 0xF9, kc85_disc_hw_terminal_count_w},
    {0xFC, 0xFF, z80ctc_1_w},
};

void kc85_4d_start_at_f000(int) {
    cpunum_set_reg(DISK_CPU, Z80_PC, 0xF000);
    cpunum_set_reg(0, Z80_PC, 0xF000);
}

/// The port's low 2 bits and its high byte give the address in the window.
u8& shared_byte(Offset port) {
    const u32 window = (port & 3) << 8 | high_byte(port);
    return memory_region(REGION_CPU2)[SHARED_MEMORY + window];
}

u8 kc85_disc_interface_ram_r(Offset port) {
    logerror("interface ram r: %04x\n", port);
    return shared_byte(port);
}

void kc85_disc_interface_ram_w(Offset port, u8 data) {
    logerror("interface ram w: %04x %02x\n", port, data);
    shared_byte(port) = data;
}

} // namespace

void construct_cpu_kc_disc(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = DISK_CLOCK,
                                 .read_map = disk_reads,
                                 .write_map = disk_writes,
                                 .port_read_map = disk_port_reads,
                                 .port_write_map = disk_port_writes,
                             });
}

void machine_init_kc85_4d() {
    const std::array ctcs = {kc85_ctc, disk_ctc};
    kc85_4_init_with(ctcs);
    timer_set(TIME_NOW, 0, kc85_4d_start_at_f000);
    interface = {};
    nec765_init(fdc, NEC765A);
    z80ctc_reset(1);
    cpunum_set_reset_line(DISK_CPU, ASSERT_LINE);
}

u8 kc85_4d_port_r(Offset port) {
    const u8 low = low_byte(port);
    if (low == 0x80) return kc85_module_r(port);
    if (low >= 0xF0 && low <= 0xF3) return kc85_disc_interface_ram_r(port);
    return kc85_4_port_r(port);
}

void kc85_4d_port_w(Offset port, u8 data) {
    const u8 low = low_byte(port);
    if (low == 0x80) return logerror("kc85 module w: %04x %02x\n", port, data);
    if (low >= 0xF0 && low <= 0xF3) return kc85_disc_interface_ram_w(port, data);
    kc85_4_port_w(port, data);
}

} // namespace kc85
