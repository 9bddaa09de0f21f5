// What the 2A03's sound unit needs of the processor that it shares a chip with.
#pragma once

/// Interrupts the active CPU.
void n2a03_irq();
