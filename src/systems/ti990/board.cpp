// What the 990/10 and the 990/4 boards share: sixteen interrupt levels, of which the processor sees the lowest that a
// device requests; the LOAD pulse; the 120 Hz line clock, which CKON starts and CKOF stops and acknowledges; and the
// front panel as far as programs read it.
#include "systems/ti990/ti990.h"

#include "base/bits.h"
#include "core/interrupts.h"
#include "core/timer.h"

#include <bit>

namespace ti990 {
namespace {

constexpr int LINE_CLOCK_LEVEL = 5;
constexpr double LOAD_PULSE = 0.1;

struct Board {
    u16 requests = 0; ///< bit n while level n is requested
    bool line_clock = false;
} board;

void load_released(int) { cpu_set_irq_line(0, IRQ_LINE_NMI, CLEAR_LINE); }

} // namespace

void ti990_reset_int() { board.requests = 0; }

void ti990_set_int_line(int level, bool state) {
    set_bits(board.requests, u16(1 << (level & 15)), state);
    if (board.requests)
        cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, std::countr_zero(board.requests));
    else
        cpu_set_irq_line(0, 0, CLEAR_LINE);
}

void ti990_set_int2(bool state) { ti990_set_int_line(2, state); }
void ti990_set_int3(bool state) { ti990_set_int_line(3, state); }
void ti990_set_int6(bool state) { ti990_set_int_line(6, state); }
void ti990_set_int7(bool state) { ti990_set_int_line(7, state); }
void ti990_set_int9(bool state) { ti990_set_int_line(9, state); }
void ti990_set_int10(bool state) { ti990_set_int_line(10, state); }
void ti990_set_int13(bool state) { ti990_set_int_line(13, state); }

void ti990_hold_load() {
    cpu_set_irq_line(0, IRQ_LINE_NMI, ASSERT_LINE);
    timer_set(LOAD_PULSE, 0, load_released);
}

void ti990_line_interrupt() {
    if (board.line_clock) ti990_set_int_line(LINE_CLOCK_LEVEL, true);
}

void ti990_ckon_ckof_callback(bool on) {
    board.line_clock = on;
    if (!on) ti990_set_int_line(LINE_CLOCK_LEVEL, false);
}

/// RSET stops the clock, but leaves a tick that it has requested.
void ti990_cpuboard_reset() { board.line_clock = false; }

/// Bits 0xFFB and 0xFFE of the panel are set; nothing else of it is modelled.
u16 ti990_panel_read(Offset group, u16) { return group == 1 ? 0x48 : 0; }

void ti990_panel_write(Offset, u16, u16) {}

} // namespace ti990
