// The timers and interrupt inputs of the TMP68301.
#include "chips/io/tmp68301.h"

#include "base/bits.h"
#include "base/spans.h"
#include "chips/io/pins.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/timer.h"

#include <array>

namespace {

// Turns timer expiries and input edges into interrupt requests to CPU 0. A write to a timer's
// control register arms a timer; its expiry, like an input edge, is checked against the mask, and
// a request then stores a vector for its level and raises the line. The CPU's callback fetches
// that vector. Levels, mask and vector base are read from the register memory when a request is
// made, so writes to them need no further action.
constexpr int SOURCES = 3; // of each kind

enum Register : Offset {
    INPUT_LEVELS = 0x80,
    TIMER_LEVELS = 0x8E,
    MASK = 0x94,
    VECTOR_BASE = 0x9A,
    TIMER_CONTROL = 0x200,
    TIMER_STRIDE = 0x20,
};

enum TimerControl : u16 { STOPPED = 0x0002, INTERRUPT_ENABLE = 0x0004, REPEAT = 0x0080, EXTERNAL_CLOCK = 0xC000 };

constexpr int TIMER_MASK_BIT = 8, TIMER_VECTOR = 4;

struct {
    std::array<Timer, SOURCES> timers;
    std::array<bool, SOURCES> pending{};
    std::array<int, 8> vectors{};
} chip;

u16 register_at(Offset address) {
    // Takes a byte address. One beyond the memory, or any while no memory is set, reads 0.
    const auto words = words_of<u16>(tmp68301_regs);
    return address / 2 < words.size() ? words[address / 2] : 0;
}

Offset control_of(int timer) { return TIMER_CONTROL + timer * TIMER_STRIDE; }

void request(Offset level_register, int vector) {
    const int level = register_at(level_register) & 7;
    // The base supplies the top three bits: with 0x40, timer 1 passes 5 and gets vector 0x45.
    chip.vectors[level] = (register_at(VECTOR_BASE) & 0xE0) + vector;
    cpu_set_irq_line(0, level, HOLD_LINE);
}

void time_out(int timer) {
    const u16 control = register_at(control_of(timer));
    // A masked time-out is dropped, whereas a masked input edge stays pending.
    if (control & INTERRUPT_ENABLE && !bit(register_at(MASK), TIMER_MASK_BIT + timer))
        request(TIMER_LEVELS + 2 * timer, TIMER_VECTOR + timer);
    // Each period is armed anew from the registers, so a changed maximum count holds from the next
    // one.
    if (control & REPEAT) tmp68301_update_timer(timer);
}

} // namespace

void machine_init_tmp68301() {
    for (const Timer timer : chip.timers) timer_remove(timer);
    // The vectors stay as the last requests left them, so that a request held over the start is answered with its own.
    chip = {.vectors = chip.vectors};
    for (Timer& timer : chip.timers) timer = timer_alloc(time_out);
    cpu_set_irq_callback(0, tmp68301_irq_callback);
}

int tmp68301_irq_callback(int level) { return chip.vectors[level & 7]; }

void tmp68301_regs_w(Offset offset, u16 data, u16 mem_mask) {
    const auto words = words_of<u16>(tmp68301_regs);
    if (offset >= words.size()) return;
    combine_data(words[offset], data, mem_mask);
    // The offset counts words, control_of gives bytes: word 0x110 is byte 0x220, the control of
    // timer 1.
    for (int timer = 0; timer < SOURCES; ++timer)
        if (2 * offset == control_of(timer) && accessing_lsb(mem_mask)) tmp68301_update_timer(timer);
}

void tmp68301_update_timer(int timer) {
    // The old run ends first, so every early return below leaves the timer off.
    timer_enable(chip.timers.at(timer), false);
    const u16 control = register_at(control_of(timer));
    if (control & STOPPED) return;
    const int choice = bits(control, 4, 2); // of the two maximum counts, which stand 4 and 6 bytes on
    const int count = choice == 1 || choice == 2 ? register_at(control_of(timer) + 2 + 2 * choice) : 0;
    if (count == 0 || control & EXTERNAL_CLOCK)
        return logerror("CPU #0 PC %06X: TMP68301 error, timer %d duration is 0\n", logged_pc(), timer);
    // A count of 1000 with 3 in bits 10-13 gives 8000 cycles. The shift is held to 8.
    const int cycles = count << std::min<int>(bits(control, 10, 4), 8);
    timer_adjust(chip.timers[timer], cycles * time_in_hz(Machine->description->cpus.at(0).clock_hz), timer);
}

void tmp68301_external_interrupt(int input) {
    chip.pending.at(input) = true;
    // Tries every input, since an earlier edge may have been unmasked in the meantime.
    for (int source = 0; source < SOURCES; ++source) {
        if (!chip.pending[source] || bit(register_at(MASK), source)) continue;
        chip.pending[source] = false;
        request(INPUT_LEVELS + 2 * source, source);
    }
}
