// The interrupts of the 6800 family.
#pragma once

#include "cpu/m6800/registers.h"

namespace m6800 {

/// Stacks the registers and sets I, without a charge.
void call_handler(u16 vector);

void enter_interrupt(u16 vector);

/// Enters the most urgent of the timer's `requests`, unless interrupts are masked.
void serve_timer(u8 requests);

/// The same for IRQ1 and then all of the timer's. They are looked at only when they or the mask change.
void check_irq_lines();

void return_from_interrupt(Cpu& cpu);
void wait_for_interrupt(Cpu& cpu);

} // namespace m6800
