// The TRS-80's memory and port maps, keyboard, interrupt latch, drive select and cassette port.
#include "systems/trs80/machine.h"

#include "base/bits.h"
#include "chips/disk/wd179x.h"
#include "chips/sound/speaker.h"
#include "core/interrupts.h"
#include "input/ports.h"
#include "ui/user_interface.h"
#include "video/generic.h"

#include <utility>

namespace trs80 {
namespace {

enum InterruptSource : u8 { FLOPPY_INTERRUPT = 0x40, TIMER_INTERRUPT = 0x80 };
enum PortFf : u8 { TAPE_LEVEL = 0x03, WIDE_CHARACTERS = 0x08, TAPE_PULSE = 0x80 };

constexpr s16 SPEAKER_LEVELS[] = {0, 15072, 27851};

struct {
    u8 port_ff = 0;
    u8 interrupt_status = 0;
} board;

/// Each of the low address lines strobes a row.
u8 trs80_keyboard_r(Offset offset) {
    if (setup_active() || onscrd_active()) return 0;
    u8 columns = 0;
    for (int row = 0; row < 8; ++row)
        if (bit(offset, row)) columns |= readinputport(FIRST_KEYBOARD_PORT + row);
    return columns;
}

// ---- Interrupts and drives.

void raise_interrupt(InterruptSource source) {
    if (board.interrupt_status & source) return;
    board.interrupt_status |= source;
    cpu_set_irq_line(0, 0, HOLD_LINE);
}

void floppy_event(Wd179xEvent event) {
    if (event == WD179X_IRQ_SET) raise_interrupt(FLOPPY_INTERRUPT);
    if (event == WD179X_IRQ_CLR) board.interrupt_status &= ~FLOPPY_INTERRUPT;
}

u8 trs80_irq_status_r(Offset) { return std::exchange(board.interrupt_status, 0); }

/// A line for each drive. Together with another, that of drive 3 chooses the second side.
void trs80_motor_w(Offset, u8 data) {
    constexpr u8 DRIVE_3 = 0x08;
    const bool second_side = (data & DRIVE_3) && data != DRIVE_3;
    const u8 drive_line = second_side ? data & ~DRIVE_3 : data;
    if (data > 0x0F || !std::has_single_bit(drive_line)) return;
    wd179x_set_drive(std::countr_zero(drive_line));
    wd179x_set_side(second_side);
}

// ---- The cassette port, which also drives the speaker and the width of the characters.

bool virtual_tape_on() { return readinputport(SWITCH_PORT) & VIRTUAL_TAPE; }

/// The stored bits 3 and 4 as 6 and 7; and the pulse that the virtual tape last read in bit 7, where the machine's own
/// routines look for the tape's input.
u8 trs80_port_ff_r(Offset) {
    if (virtual_tape_on() && virtual_tape_read()) board.port_ff |= TAPE_PULSE;
    return (board.port_ff << 3 & 0xC0) | (board.port_ff & TAPE_PULSE);
}

void trs80_port_ff_w(Offset, u8 data) {
    constexpr int SPEAKER_LEVEL_OF[] = {1, 0, 2, 0};
    if (!((std::exchange(board.port_ff, data) ^ data) & TAPE_LEVEL)) return;
    if (virtual_tape_on())
        virtual_tape_write(data & TAPE_LEVEL);
    else
        speaker_level_w(0, SPEAKER_LEVEL_OF[data & TAPE_LEVEL]);
}

// ---- Maps.

// clang-format off
constexpr ReadRange8 level1_reads[] = {
    {0x0000, 0x0FFF, HANDLER_ROM},
    {0x3800, 0x38FF, trs80_keyboard_r},
    {0x3C00, 0x7FFF, HANDLER_RAM},
};

constexpr WriteRange8 level1_writes[] = {
    {0x0000, 0x0FFF, HANDLER_ROM},
    {0x3C00, 0x3FFF, HANDLER_RAM, &videoram},
    {0x4000, 0x7FFF, HANDLER_RAM},
};

constexpr ReadRange8 model1_port_reads[] = {
    {0xFE, 0xFE, HANDLER_NOP},
    {0xFF, 0xFF, trs80_port_ff_r},
};

constexpr WriteRange8 model1_port_writes[] = {
    {0xFF, 0xFF, trs80_port_ff_w},
};

constexpr ReadRange8 model1_reads[] = {
    {0x0000, 0x2FFF, HANDLER_ROM},
    {0x37E0, 0x37E3, trs80_irq_status_r},
    {0x37EC, 0x37EF, wd179x_r},
    {0x3800, 0x38FF, trs80_keyboard_r},
    {0x3000, 0x3BFF, HANDLER_NOP}, // with the printer, at 0x37E8
    {0x3C00, 0xFFFF, HANDLER_RAM},
};

constexpr WriteRange8 model1_writes[] = {
    {0x0000, 0x2FFF, HANDLER_ROM},
    {0x37E0, 0x37E3, trs80_motor_w},
    {0x37EC, 0x37EF, wd179x_w},
    {0x3000, 0x3BFF, HANDLER_NOP},
    {0x3C00, 0x3FFF, HANDLER_RAM, &videoram},
    {0x4000, 0xFFFF, HANDLER_RAM},
};

constexpr ReadRange8 model3_reads[] = {
    {0x0000, 0x37FF, HANDLER_ROM},
    {0x3800, 0x38FF, trs80_keyboard_r},
    {0x3C00, 0xFFFF, HANDLER_RAM},
};

constexpr WriteRange8 model3_writes[] = {
    {0x0000, 0x37FF, HANDLER_ROM},
    {0x3800, 0x38FF, HANDLER_NOP},
    {0x3C00, 0x3FFF, HANDLER_RAM, &videoram},
    {0x4000, 0xFFFF, HANDLER_RAM},
};

constexpr ReadRange8 model3_port_reads[] = {
    {0xE0, 0xE3, trs80_irq_status_r},
    {0xF0, 0xF3, wd179x_r},
    {0xFF, 0xFF, trs80_port_ff_r},
};

constexpr WriteRange8 model3_port_writes[] = {
    {0xE0, 0xE3, HANDLER_NOP}, // the interrupt mask, which nothing here reads, so it is not kept
    {0xE4, 0xE4, trs80_motor_w},
    {0xF0, 0xF3, wd179x_w},
    {0xFF, 0xFF, trs80_port_ff_w},
};
// clang-format on

} // namespace

constinit const Maps level1_maps = {level1_reads, level1_writes, model1_port_reads, model1_port_writes};
constinit const Maps model1_maps = {model1_reads, model1_writes, model1_port_reads, model1_port_writes};
constinit const Maps model3_maps = {model3_reads, model3_writes, model3_port_reads, model3_port_writes};

void init_board() {
    board = {};
    virtual_tape_reset();
}

/// The cassette port and the virtual tape keep what they had, as the machine's start leaves them. The interrupt flags
/// start clear, where the machine's start leaves them too: the processor's reset drops the interrupt that a pending
/// flag stands for, and a flag left set would keep its source from interrupting again, as only the handler reads them.
void machine_init_trs80() {
    board.interrupt_status = 0;
    speaker_sh_init(0, SPEAKER_LEVELS);
    wd179x_init(WD_TYPE_179X, floppy_event);
    schedule_cassette_load();
}

void machine_stop_trs80() { virtual_tape_close_output(); }

void trs80_timer_interrupt() { raise_interrupt(TIMER_INTERRUPT); }

bool wide_characters_selected() { return board.port_ff & WIDE_CHARACTERS; }

} // namespace trs80
