// The PCW's board: RAM paged in 16 KB blocks by four bank registers and a lock register, the boot program that shows
// until the first system command, the keyboard in the last 16 bytes of block 3, the 300 Hz counter, the floppy
// controller whose interrupt goes to NMI, to the interrupt line or nowhere, and the beeper.
#include "systems/pcw/pcw.h"

#include "base/log.h"
#include "chips/disk/nec765.h"
#include "chips/sound/beep.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/floppy_drive.h"
#include "media/image.h"

#include <array>

namespace pcw {

PcwState pcw_state;

namespace {

constexpr u32 BLOCK = 0x4000, KEYBOARD_BLOCK = 3;
constexpr std::size_t BOOT_PROGRAM = 0x10000;
constexpr int SYSTEM_PORT = 16, JOYSTICK_PORT = 17, EXPANSION_PORT = 18;
constexpr u8 FDC_INTERRUPT = 0x20, JOYSTICK_ENABLED = 0x20;
/// Which lock register bit makes quarter 0-3 read the block it writes.
constexpr std::array<u8, 4> LOCK_BITS = {0x40, 0x10, 0x20, 0x80};

enum Routing { TO_NMI, TO_INTERRUPT, NOWHERE };

struct Board {
    u8 block_mask = 15;
    std::array<u8, 4> bank_registers{0, 1, 2, 3};
    u8 lock = 0;
    bool boot = true;
    u8 system_status = 0; ///< bit 5 the controller's interrupt
    u8 counter = 0;
    Routing routing = TO_NMI;
    bool previous_fdc_interrupt = false;
};

Board board;

void pcw_update_irqs() {
    const bool held = board.counter != 0 || (board.routing == TO_INTERRUPT && board.system_status & FDC_INTERRUPT);
    cpu_set_irq_line(0, 0, held ? ASSERT_LINE : CLEAR_LINE);
}

void pcw_trigger_fdc_int() {
    const bool level = board.system_status & FDC_INTERRUPT;
    switch (board.routing) {
    case TO_NMI:
        if (level && !board.previous_fdc_interrupt) cpu_set_nmi_line(0, PULSE_LINE);
        break;
    case TO_INTERRUPT: pcw_update_irqs(); break;
    case NOWHERE: break;
    }
    board.previous_fdc_interrupt = level;
}

void pcw_fdc_interrupt(bool state) {
    board.system_status = state ? board.system_status | FDC_INTERRUPT : board.system_status & ~FDC_INTERRUPT;
    pcw_trigger_fdc_int();
}

void pcw_timer_interrupt(int) {
    if (board.counter != 15) ++board.counter;
    pcw_update_irqs();
}

/// The keyboard's rows, active high.
u8 pcw_keyboard_r(Offset offset) { return u8(readinputport(int(offset & 15))); }

/// Reads banks 2q + 1 and 2q + 2 show all of the block but its last 16 bytes, and those.
void pcw_update_read_memory_block(int quarter, u32 block) {
    const int bank = 2 * quarter + 1;
    cpu_setbank(bank, pcw_state.ram, block * BLOCK);
    cpu_setbank(bank + 1, pcw_state.ram, block * BLOCK + 0x3FF0);
    memory_set_bankhandler_r(bank + 1, 0,
                             block == KEYBOARD_BLOCK ? Reader<u8>(pcw_keyboard_r) : bank_handler(bank + 1));
}

void pcw_update_mem(int quarter, u8 value) {
    u32 read_block, write_block;
    if (value & 0x80) {
        read_block = write_block = value & 0x78 ? value & 0x7F & board.block_mask : value & 0x7F;
    } else {
        write_block = value & 7;
        read_block = board.lock & LOCK_BITS[std::size_t(quarter)] ? value & 7 : value >> 4 & 7;
    }
    pcw_update_read_memory_block(quarter, read_block);
    cpu_setbank(quarter + 9, pcw_state.ram, write_block * BLOCK);
    if (board.boot && quarter == 0) cpu_setbank(1, memory_region(REGION_CPU1), BOOT_PROGRAM);
}

void update_all_quarters() {
    for (int quarter = 0; quarter < 4; ++quarter) pcw_update_mem(quarter, board.bank_registers[std::size_t(quarter)]);
}

void drive_motors(bool on) {
    for (const int drive : {0, 1}) {
        floppy_drive_set_motor_state(floppy_slot(drive), on);
        floppy_drive_set_ready_state(floppy_slot(drive), true, true);
    }
}

} // namespace

// ---- Ports.

/// Odd ports are the controller's data register, even ones its status.
u8 pcw_fdc_r(Offset port) { return port & 1 ? nec765_data_r(0) : nec765_status_r(0); }

void pcw_fdc_w(Offset port, u8 data) {
    if (port & 1) nec765_data_w(0, data);
}

u8 pcw_expansion_r(Offset offset) {
    const Offset port = offset + 0x80;
    logerror("pcw expansion r: %04x\n", port);
    switch (port) {
    case 0x85: return 0xFE;
    case 0x9F: return u8(readinputport(EXPANSION_PORT));
    case 0xE0: return readinputport(SYSTEM_PORT) & JOYSTICK_ENABLED ? u8(readinputport(JOYSTICK_PORT)) : 0xFF;
    case 0xE1: return 0x7F;
    default: return 0xFF;
    }
}

void pcw_expansion_w(Offset offset, u8 data) { logerror("pcw expansion w: %04x %02x\n", offset + 0x80, data); }

void pcw_bank_select_w(Offset quarter, u8 data) {
    board.bank_registers[quarter & 3] = data;
    pcw_update_mem(int(quarter & 3), data);
}

void pcw_bank_force_selection_w(Offset, u8 data) {
    board.lock = data;
    update_all_quarters();
}

u8 pcw_system_status_r(Offset) { return u8((readinputport(SYSTEM_PORT) & 0x50) | board.counter | board.system_status); }

u8 pcw_interrupt_counter_r(Offset) {
    const u8 status = pcw_system_status_r(0);
    board.counter = 0;
    pcw_update_irqs();
    return status;
}

/// Block in bits 7-5, 512-byte area in bits 4-0.
void pcw_roller_ram_addr_w(Offset, u8 data) { pcw_state.roller_ram_addr = (data >> 5) * BLOCK + (data & 0x1F) * 0x200; }
void pcw_roller_ram_offset_w(Offset, u8 data) { pcw_state.roller_ram_offset = data; }
void pcw_vdu_video_control_register_w(Offset, u8 data) { pcw_state.video_control = data; }

void pcw_system_control_w(Offset, u8 data) {
    switch (data) {
    case 0:
        board.boot = false;
        pcw_update_mem(0, board.bank_registers[0]);
        break;
    case 2: {
        const Routing was = board.routing;
        board.routing = TO_NMI;
        if (was == TO_INTERRUPT) pcw_update_irqs();
        pcw_trigger_fdc_int();
        break;
    }
    case 3:
        if (board.routing == TO_NMI) cpu_set_nmi_line(0, CLEAR_LINE);
        board.routing = TO_INTERRUPT;
        pcw_update_irqs();
        break;
    case 4:
        if (board.routing != NOWHERE) cpu_set_nmi_line(0, CLEAR_LINE);
        board.routing = NOWHERE;
        pcw_update_irqs();
        break;
    case 5: nec765_set_tc_state(true); break;
    case 6: nec765_set_tc_state(false); break;
    case 9: drive_motors(true); break;
    case 10: drive_motors(false); break;
    case 11:
        // Tuned again here: the sound system starts after the machine and sets every beeper to its own pitch.
        beep_set_frequency(0, 3750);
        beep_set_state(0, true);
        break;
    case 12: beep_set_state(0, false); break;
    default: break;
    }
}

// The printer's ports lead nowhere.
u8 pcw_printer_data_r(Offset) { return 0xFF; }
u8 pcw_printer_status_r(Offset) { return 0xFF; }
void pcw_printer_data_w(Offset, u8) {}
void pcw_printer_command_w(Offset, u8) {}

/// Ports 0xFC and 0xFD.
u8 pcw9512_parallel_r(Offset offset) {
    if (offset == 1) return 0xDF;
    logerror("pcw9512 parallel r: offs: %04x\n", offset);
    return 0x00;
}

void pcw9512_parallel_w(Offset offset, u8 data) {
    logerror("pcw9512 parallel w: offs: %04x data: %02x\n", offset, data);
}

// ---- Start.

void pcw_init_memory(u32 kilobytes) {
    board = {};
    board.block_mask = kilobytes == 512 ? 31 : 15;
    pcw_state = {};
    pcw_state.ram.assign((kilobytes == 512 ? 512 : 256) * 1024, 0);
}

/// Once a run: a reset leaves the boot flag, the banks and the routing as they are.
void pcw_init_machine() {
    board.boot = true;
    cpu_irq_line_vector_w(0, 0, 0xFF);
    nec765_init({.interrupt = pcw_fdc_interrupt});
    board.bank_registers = {0, 1, 2, 3};
    update_all_quarters();
    board.system_status = 0;
    board.counter = 0;
    board.routing = TO_NMI;
    floppy_drive_set_geometry(floppy_slot(0), FLOPPY_DRIVE_DS_80);
    pcw_state.roller_ram_offset = 0;
    timer_pulse(1.0 / 300, 0, pcw_timer_interrupt);
    beep_set_state(0, false);
    beep_set_frequency(0, 3750);
}

} // namespace pcw
