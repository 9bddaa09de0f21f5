// The Sord M5 with the PI5 parallel interface and the FD5 floppy unit: an 8255 in mode 2 on the M5's side, and on
// the other a Z80 of its own with a NEC 765 and four drives. The two meet in one byte latch and the 8255's handshake
// flags; each side gives up the rest of its slice at every touch of the link, so that the other can answer.
#include "base/log.h"
#include "chips/disk/nec765.h"
#include "chips/io/ppi8255.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/scheduler.h"
#include "media/floppy_device.h"
#include "media/floppy_drive.h"
#include "media/formats/basicdsk.h"
#include "media/image.h"
#include "systems/sord/sord.h"

#include <array>

namespace sord {
namespace {

constexpr int FD5_CLOCK = 3'800'000;
constexpr int FD5_CPU = 1;
constexpr u8 RESTART_FD5 = 0xF0;

struct Link {
    u8 latch = 0;
    bool output_buffer_full = false; ///< as the 8255 signals it: 0 while the FD5 has a byte to take
    bool input_buffer_full = false;  ///< 1 until the M5 has read what the FD5 sent
    bool interrupt = false;
    u8 fd5_status = 0;
};

/// Kept across resets, as the latch and the flags are on the boards.
Link link;

// ---- The M5's side: the 8255.

u8 pi5_port_a_r(Offset) {
    cpu_yield();
    return link.latch;
}

void pi5_port_a_w(Offset, u8 data) {
    cpu_yield();
    link.latch = data;
}

u8 pi5_port_b_r(Offset) {
    cpu_yield();
    logerror("m5 read from pi5 port b %04x\n", activecpu_get_pc());
    return 0xFF;
}

void pi5_port_b_w(Offset, u8 data) {
    cpu_yield();
    if (data == RESTART_FD5) {
        cpunum_set_reset_line(FD5_CPU, ASSERT_LINE);
        cpunum_set_reset_line(FD5_CPU, CLEAR_LINE);
    }
    logerror("m5 write to pi5 port b: %02x %04x\n", data, activecpu_get_pc());
}

/// Bits 0 to 2 carry the FD5's status bits 1, 2 and 0.
u8 pi5_port_c_r(Offset) {
    cpu_yield();
    logerror("m5 read from pi5 port c %04x\n", activecpu_get_pc());
    const u8 status = link.fd5_status;
    return u8((status & 0x01) << 2 | (status & 0x04) >> 1 | (status & 0x02) >> 1);
}

void pi5_port_c_w(Offset, u8 data) {
    cpu_yield();
    logerror("m5 write to pi5 port c: %02x %04x\n", data, activecpu_get_pc());
}

template <bool Link::*flag> void pi5_handshake(Offset, u8 level) {
    link.*flag = level & 1;
    cpu_yield();
}

constexpr Ppi8255Interface pi5 = {
    .portAread = pi5_port_a_r,
    .portBread = pi5_port_b_r,
    .portCread = pi5_port_c_r,
    .portAwrite = pi5_port_a_w,
    .portBwrite = pi5_port_b_w,
    .portCwrite = pi5_port_c_w,
};

constexpr Ppi8255Mode2Interface pi5_handshakes = {
    .obfa = pi5_handshake<&Link::output_buffer_full>,
    .intra = pi5_handshake<&Link::interrupt>,
    .ibfa = pi5_handshake<&Link::input_buffer_full>,
};

// ---- The FD5's side.

/// The M5's byte: taking it acknowledges, and the 8255's buffer reads empty again. The latch keeps it.
u8 fd5_data_r(Offset) {
    cpu_yield();
    logerror("fd5 0x010 r: %02x %04x\n", link.latch, activecpu_get_pc());
    ppi8255_set_input_acka(0, true);
    ppi8255_set_input_acka(0, false);
    ppi8255_set_input_acka(0, true);
    return link.latch;
}

/// A byte for the M5: the strobe makes the 8255 latch it and report its input buffer full.
void fd5_data_w(Offset, u8 data) {
    logerror("fd5 0x010 w: %02x %04x\n", data, activecpu_get_pc());
    link.latch = data;
    ppi8255_set_input_stba(0, true);
    ppi8255_set_input_stba(0, false);
    ppi8255_set_input_stba(0, true);
    cpu_yield();
}

void fd5_status_w(Offset, u8 data) {
    link.fd5_status = data;
    cpu_yield();
    logerror("fd5 0x020: %02x %04x\n", data, activecpu_get_pc());
}

/// Bit 3: the M5's byte not yet taken reads 0; bit 2: the FD5's byte not yet read by the M5.
u8 fd5_link_status_r(Offset) {
    cpu_yield();
    const u8 data = u8(link.output_buffer_full << 3 | link.input_buffer_full << 2 | 0x02);
    logerror("fd5 0x030: %02x %04x\n", data, activecpu_get_pc());
    return data;
}

void fd5_drives_w(Offset, u8 data) {
    const bool on = data != 0;
    logerror("fd5 drive state w: %02x\n", data);
    for (const int drive : {0, 1}) floppy_drive_set_motor_state(floppy_slot(drive), on);
    for (const int drive : {0, 1}) floppy_drive_set_ready_state(floppy_slot(drive), true, true);
}

void fd5_terminal_count_w(Offset, u8) {
    nec765_set_tc_state(true);
    nec765_set_tc_state(false);
}

constexpr ReadRange8 fd5_reads[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0xFFFF, HANDLER_RAM},
};

constexpr WriteRange8 fd5_writes[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0xFFFF, HANDLER_RAM},
};

constexpr ReadRange8 fd5_port_reads[] = {
    {0x00, 0x00, nec765_status_r},
    {0x01, 0x01, nec765_data_r},
    {0x10, 0x10, fd5_data_r},
    {0x30, 0x30, fd5_link_status_r},
};

constexpr WriteRange8 fd5_port_writes[] = {
    {0x01, 0x01, nec765_data_w}, {0x10, 0x10, fd5_data_w},           {0x20, 0x20, fd5_status_w},
    {0x40, 0x40, fd5_drives_w},  {0x50, 0x50, fd5_terminal_count_w},
};

void fd5_controller_interrupt(bool state) { cpu_set_irq_line(FD5_CPU, 0, state ? HOLD_LINE : CLEAR_LINE); }

void sord_fd5_machine_init() {
    for (const int drive : {0, 1}) floppy_drive_set_geometry(floppy_slot(drive), FLOPPY_DRIVE_SS_40);
    nec765_init({.interrupt = fd5_controller_interrupt}, NEC765A);
    sord_machine_init();
    ppi8255_init(pi5);
    ppi8255_set_mode2_interface(0, pi5_handshakes);
    install_port_read_handler(0, 0x70, 0x73, ppi8255_0_r);
    install_port_write_handler(0, 0x70, 0x73, ppi8255_0_w);
    ppi8255_set_input_acka(0, true);
    ppi8255_set_input_stba(0, true);
}

constexpr FloppyFormat sord_floppy_formats[] = {
    {"sordm5", "dsk", "Sord M5 disk image", basicdsk_identify_default, basicdsk_construct_default,
     "H[1]T[40]S[18]L[256]F[1]"},
};

} // namespace

void sord_construct_fd5(MachineDescription& machine) {
    sord_construct_m5(machine);
    machine_add_cpu(machine, {
                                 .tag = "floppy",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = FD5_CLOCK,
                                 .read_map = fd5_reads,
                                 .write_map = fd5_writes,
                                 .port_read_map = fd5_port_reads,
                                 .port_write_map = fd5_port_writes,
                             });
    machine.slices_per_frame = 20;
    machine.machine_init = sord_fd5_machine_init;
}

void sord_device_config_fd5(DeviceConfigBlock& config) {
    sord_device_config(config);
    config.add(floppy_device_specify(4, sord_floppy_formats));
}

} // namespace sord
