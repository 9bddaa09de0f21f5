// The registers of the 6800 family. Every member carries the 6803's ports and timer, though few can reach them.
#pragma once

#include "cpu/m6800/m6800.h"
#include "cpu/motorola/operands.h"

#include <limits>

namespace m6800 {

using namespace motorola;

constexpr u16 VECTOR_TRAP = 0xFFEE;
constexpr u16 VECTOR_OVERFLOW = 0xFFF2;
constexpr u16 VECTOR_COMPARE = 0xFFF4;
constexpr u16 VECTOR_CAPTURE = 0xFFF6;
constexpr u16 VECTOR_IRQ = 0xFFF8;
constexpr u16 VECTOR_SWI = 0xFFFA;
constexpr u16 VECTOR_NMI = 0xFFFC;
constexpr u16 VECTOR_RESET = 0xFFFE;

// The bits of `wait_state`.
constexpr u8 CHECK_DEFERRED = 0x01; ///< after TAP, CLI or SEI, interrupts wait for one more instruction
constexpr u8 WAIT_WAI = 0x08;       ///< with the registers stacked
constexpr u8 WAIT_SLP = 0x10;

// The bits of the timer's control and status register. Each event has its enable three bits lower.
constexpr u8 TCSR_RISING_EDGE = 0x02;
constexpr u8 TCSR_OVERFLOW = 0x20;
constexpr u8 TCSR_COMPARE = 0x40;
constexpr u8 TCSR_CAPTURE = 0x80;
constexpr u8 TCSR_EVENTS = TCSR_OVERFLOW | TCSR_COMPARE | TCSR_CAPTURE;

struct Port {
    u8 ddr = 0; ///< a set bit makes an output
    u8 latch = 0;
};

/// The counter is not stepped but compared with the next point of interest. Such points count on beyond 16 bits;
/// their low halves are the registers.
struct Timer {
    u32 ocr = 0xFFFF;
    u32 overflow_at = 0xFFFF;
    u32 next_event = 0xFFFF;
    u32 countdown = 0xFFFF; ///< to `next_event`
    u16 icr = 0;
    u8 tcsr = 0;
    u8 tcsr_pending = 0; ///< the events that no read of `tcsr` has seen yet, which cannot be cleared
    u8 frc_high_latch = 0;

    /// The free-running counter.
    u32 frc() const { return next_event - countdown; }
    s32 cycles_until(u32 point) const { return static_cast<s32>(point - frc()); }
    u8 requests() const { return tcsr & tcsr << 3 & TCSR_EVENTS; }
    bool interrupts_enabled() const { return tcsr & TCSR_EVENTS >> 3; }
};

struct M6800Context {
    /// A right shift, LSRD among them, sets V to N XOR C as on the chip, rather than leaving V as it was.
    static constexpr Traits traits = {.right_shift_sets_overflow = true, .test_clears_carry = true};

    u16 pc = 0, ppc = 0;
    u16 s = 0; ///< points at the next free byte
    u16 x = 0, d = 0;
    u8 cc = 0;
    u8 wait_state = 0; ///< set only through `wait`
    /// The loop runs instructions while the slice's count lies above this. It is raised to the top whenever
    /// `wait_state` is set, so that the loop looks at the state after that instruction and not after each one.
    int icount_floor = 0;
    u8 nmi_state = 0, irq_state = 0, tin_state = 0;
    int extra_cycles = 0; ///< owed for interrupt entries, and charged where a slice begins or ends

    std::array<Port, 2> ports;
    Timer timer;
    u8 ram_ctrl = 0;

    void wait(u8 bits) {
        wait_state |= bits;
        icount_floor = std::numeric_limits<int>::max();
    }

    bool takes_interrupts() const { return !(cc & FLAG_I) && !(wait_state & CHECK_DEFERRED); }

    /// The window is not looked at here: before each instruction the loop finds a PC outside it, and the fetch then
    /// moves the window as `cpu_change_pc` would.
    void jump(u16 target) { pc = target; }

    void push(u8 value) { write(*this, s--, value); }
    u8 pull() { return read<u8>(*this, ++s); }

    /// Spends the slice, as far as the timer's next event.
    static void idle();
};

using Cpu = M6800Context;

inline constinit Cpu live;

using D = Register<&Cpu::d>;
using X = Register<&Cpu::x>;
using S = Register<&Cpu::s>;
using A = HighHalf<D>;
using B = LowHalf<D>;

} // namespace m6800
