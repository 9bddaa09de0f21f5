// The Hudson HuC6280, a 65C02 with a mapper, a timer and an interrupt controller, as machines see it.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum H6280Register {
    H6280_PC = 1, H6280_S, H6280_P, H6280_A, H6280_X, H6280_Y,
    H6280_INTERRUPT_DISABLE, H6280_TIMER_RUNNING,
    H6280_NMI_STATE, H6280_IRQ1_STATE, H6280_IRQ2_STATE, H6280_IRQT_STATE,
};
// clang-format on

/// In the order of their priority.
enum H6280Line { H6280_IRQ1, H6280_IRQ2, H6280_IRQ_TIMER, H6280_LINE_COUNT };

/// Where ST0, ST1 and ST2 write in the port map.
enum H6280Port : Offset { H6280_PORT_ST0 = 0, H6280_PORT_ST1 = 2, H6280_PORT_ST2 = 3 };

extern const CpuCoreInterface h6280_interface;
extern int h6280_ICount;

// The on-chip registers, for a machine's memory map.

/// Offset 0 is the mask of disabled interrupts. Offset 1 reads the lines, and a write to it acknowledges the timer.
u8 H6280_irq_status_r(Offset offset);
void H6280_irq_status_w(Offset offset, u8 data);

/// Offset 0 reads the count and sets the period. Bit 0 of offset 1 runs the timer.
u8 H6280_timer_r(Offset offset);
void H6280_timer_w(Offset offset, u8 data);
