// The interrupt controller: a register of pending sources and a mask, whose AND drives the processor's one line.
#include "core/interrupts.h"
#include "core/state.h"
#include "systems/psx/machine.h"

namespace psx {
namespace {

enum Register { PENDING, MASK };

/// The sources that the controller knows; software may enable others all the same.
constexpr u32 KNOWN_SOURCES = 0x479;

struct Interrupts {
    u32 data = 0; ///< pending
    u32 mask = 0;
};

Interrupts irq;

} // namespace

void irq_init() {
    irq = {};
    StateSection("psx").add("m_n_irqdata", irq.data).add("m_n_irqmask", irq.mask);
}

/// The processor's own reset clears its line.
void irq_reset() { irq = {}; }

void psx_irq_update() {
    const bool asserted = (irq.data & irq.mask) != 0;
    psx_machine_log(2, asserted ? "psx irq assert\n" : "psx irq clear\n");
    cpu_set_irq_line(0, 0, line_state(asserted));
}

void psx_irq_set(u32 bits) {
    irq.data |= bits;
    psx_irq_update();
}

/// A write to the pending register acknowledges: in the lanes written, a bit stays only where it is enabled and the
/// value has a 1.
void psx_irq_w(Offset offset, u32 data, u32 mem_mask) {
    switch (offset) {
    case PENDING: irq.data = (irq.data & mem_mask) | (irq.data & irq.mask & data); break;
    case MASK:
        irq.mask = (irq.mask & mem_mask) | data;
        if (irq.mask & ~KNOWN_SOURCES)
            psx_machine_log(0, "psx_irq_w( %08x, %08x, %08x ) unknown irq\n", 1, data, mem_mask);
        break;
    default: psx_machine_log(0, "psx_irq_w( %08x, %08x, %08x ) unknown register\n", offset, data, mem_mask); return;
    }
    psx_irq_update();
}

u32 psx_irq_r(Offset offset, u32) {
    switch (offset) {
    case PENDING: psx_machine_log(1, "psx_irq_r irq data %08x\n", irq.data); return irq.data;
    case MASK: psx_machine_log(1, "psx_irq_r irq mask %08x\n", irq.mask); return irq.mask;
    default: psx_machine_log(0, "psx_irq_r unknown register %d\n", offset); return 0;
    }
}

} // namespace psx
