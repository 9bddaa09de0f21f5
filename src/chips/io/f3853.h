// The interrupt part of the F8's static memory interface: a programmable vector, and a timer that counts in a
// polynomial sequence, 31 clock periods a step. Its owner maps the four registers into the processor's ports.
#pragma once

#include "core/handlers.h"

struct F3853Config {
    int clock_hz = 0;
    /// Raises the processor's request with this vector, or drops it (state 0, vector 0).
    void (*interrupt_request)(u16 vector, int state) = nullptr;
};

/// At driver init. The registers keep their values, so a machine reset leaves them as they are.
void f3853_init(const F3853Config& config);
void f3853_reset();

/// 0 and 1 the vector's high and low bytes, 2 the interrupt control, 3 the timer.
u8 f3853_r(Offset offset);
void f3853_w(Offset offset, u8 data);

/// A falling edge requests an interrupt while external interrupts are enabled.
void f3853_set_external_interrupt_in_line(int level);
/// While it is 1, the request line is held low.
void f3853_set_priority_in_line(int level);
