// The interrupt from the 2A03's sound unit.
#include "cpu/m6502/n2a03.h"

#include "core/cpu.h"
#include "core/interrupts.h"

void n2a03_irq() {
    if (get_active_cpu() >= 0) cpu_set_irq_line(get_active_cpu(), 0, HOLD_LINE);
}
