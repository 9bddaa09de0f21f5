// Two 8259 interrupt controllers. They are not cascaded: each drives line 0 of CPU 0 with its own vectors, and the
// first is heard first. Within one, line 0 always has the highest priority.
#pragma once

#include "chips/io/pins.h"

/// At every machine init. Masks all lines, and makes pic8259_acknowledge the interrupt callback of CPU 0.
void pic8259_init();
/// Puts the best request in service and returns its vector. A machine with a callback of its own calls this from it.
int pic8259_acknowledge(int cpu_line);

/// Offsets 0 and 1; they are not mirrored.
u8 pic8259_r(int which, Offset offset);
void pic8259_w(int which, Offset offset, u8 data);

/// An edge on line 0 to 7. It is remembered until the CPU takes it, also while it is masked.
void pic8259_issue_irq(int which, int line);
/// Whether an unmasked request waits for the CPU.
bool pic8259_irq_pending(int which, int line);

inline constexpr auto pic8259_0_r = bound<pic8259_r, 0>;
inline constexpr auto pic8259_0_w = bound<pic8259_w, 0>;
inline constexpr auto pic8259_0_issue_irq = bound<pic8259_issue_irq, 0>;
inline constexpr auto pic8259_0_irq_pending = bound<pic8259_irq_pending, 0>;
inline constexpr auto pic8259_1_r = bound<pic8259_r, 1>;
inline constexpr auto pic8259_1_w = bound<pic8259_w, 1>;
inline constexpr auto pic8259_1_issue_irq = bound<pic8259_issue_irq, 1>;
