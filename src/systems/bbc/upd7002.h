// The NEC uPD7002 analogue-to-digital converter: four channels, a conversion of 8 bits in 4 ms or of 12 in 10 ms, and
// an end-of-conversion line.
#pragma once

#include "base/types.h"

namespace bbc {

struct Upd7002Interface {
    int (*get_analogue_input)(int channel) = nullptr; ///< a 16-bit value
    void (*eoc)(int level) = nullptr;                 ///< 1 while a conversion runs; may be null
};

/// At machine init: the wiring only, for the registers keep their values over a reset.
void uPD7002_config(const Upd7002Interface& interface);
/// Once a run, before the first machine init.
void uPD7002_power_on();
/// By the low two bits: status, high byte, low byte (twice). Only a write of the first starts a conversion.
u8 uPD7002_r(Offset offset);
void uPD7002_w(Offset offset, u8 data);
/// Status bit 7: a conversion is running.
int uPD7002_EOC_r();

} // namespace bbc
