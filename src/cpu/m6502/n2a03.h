// What the 2A03's sound unit needs of the processor that it shares a chip with.
#pragma once

/// Requests an interrupt of the 6502 whose registers are loaded. It is entered at the next instruction boundary, or
/// lost if interrupts are disabled then. It is not entered inside the call: the sound unit asks from within a read
/// or a write of the running instruction, which would then push the flags of before it and finish in the handler.
void n2a03_irq();
