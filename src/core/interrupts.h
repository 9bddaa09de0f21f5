// The CPUs' interrupt lines. A change ends the running slice and reaches the core before the next.
#pragma once

#include "core/cpu_type.h"

void cpu_set_irq_line(int cpu, int line, IrqLineState state);
void cpu_set_irq_line_and_vector(int cpu, int line, IrqLineState state, int vector);
inline void cpu_set_nmi_line(int cpu, IrqLineState state) { cpu_set_irq_line(cpu, IRQ_LINE_NMI, state); }

/// The vector that goes with the line from now on.
void cpu_irq_line_vector_w(int cpu, int line, int vector);

/// Until the next reset, `acknowledge` answers with the vector when the CPU takes an interrupt.
void cpu_set_irq_callback(int cpu, int (*acknowledge)(int line));

/// Gates the standard routines below while 0, and clears the CPU's lines when set to 0. The value reads back whole.
void cpu_interrupt_enable(int cpu, u8 enabled);

// Memory handlers that act on the active CPU.
u8 interrupt_enable_r(Offset);
void interrupt_enable_w(Offset, u8 data);
void interrupt_vector_w(Offset, u8 data);

/// Raises a line of the active CPU unless its interrupts are disabled.
void standard_interrupt(int line, IrqLineState state);

// For the vertical-blank and periodic routines of a `CpuSlot`. There are meant to be named routines for lines 0 to 7
// (`irq1_line_hold` to `irq7_line_assert`); here the line is the template's argument, `irq_line_hold<3>`, and only
// line 0 and the NMI keep their names.
template <int line> void irq_line_hold() { standard_interrupt(line, HOLD_LINE); }
template <int line> void irq_line_pulse() { standard_interrupt(line, PULSE_LINE); }
template <int line> void irq_line_assert() { standard_interrupt(line, ASSERT_LINE); }
inline constexpr auto irq0_line_hold = irq_line_hold<0>;
inline constexpr auto irq0_line_pulse = irq_line_pulse<0>;
inline constexpr auto irq0_line_assert = irq_line_assert<0>;
inline constexpr auto nmi_line_pulse = irq_line_pulse<IRQ_LINE_NMI>;
inline constexpr auto nmi_line_assert = irq_line_assert<IRQ_LINE_NMI>;
