// The two ports and the timer of the 6803, and the window through which a program reaches them. Ports 3 and 4, the
// serial interface and the timer's output pin are not emulated.
#include "cpu/m6800/on_chip.h"

#include "base/log.h"
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/m6800/interrupts.h"

#include <algorithm>

namespace m6800 {
namespace {

// clang-format off
enum OnChipRegister : Offset {
    PORT1_DDR, PORT2_DDR, PORT1_DATA, PORT2_DATA,
    TCSR = 0x08, COUNTER_HIGH, COUNTER_LOW, COMPARE_HIGH, COMPARE_LOW, CAPTURE_HIGH, CAPTURE_LOW,
    RAM_CONTROL = 0x14,
};
// clang-format on

constexpr u32 COUNTER_PERIOD = 0x10000;
constexpr u16 COUNTER_PRESET = 0xFFF8;
constexpr u8 PORT2_TIMER_OUTPUT = 0x02;
constexpr u8 RAM_ENABLE = 0x40;

constexpr Timer& timer = live.timer;

// Ports

u8 port_levels(Offset which) {
    const u8 lines = cpu_readport16(M6803_PORT1 + which);
    const Port& port = live.ports[which];
    return (lines & ~port.ddr) | (port.latch & port.ddr);
}

/// Inputs are written back at the level that they have.
void drive_port(Offset which) {
    const Port& port = live.ports[which];
    cpu_writeport16(M6803_PORT1 + which, port.ddr == 0xFF ? port.latch : port_levels(which));
}

void set_port_direction(Offset which, u8 ddr) {
    if (std::exchange(live.ports[which].ddr, ddr) == ddr) return;
    drive_port(which);
    if (which == 1 && ddr & PORT2_TIMER_OUTPUT)
        logerror("CPU #%d PC %04x: warning - port 2 bit 1 set as output (OLVL) - not supported\n", activecpu, live.pc);
}

// The timer

void set_next_timer_event() {
    const bool compare_first = timer.cycles_until(timer.ocr) < timer.cycles_until(timer.overflow_at);
    const u32 next_event = compare_first ? timer.ocr : timer.overflow_at;
    timer.countdown = next_event - timer.frc();
    timer.next_event = next_event;
}

void raise_event(u8 event) {
    timer.tcsr |= event;
    timer.tcsr_pending |= event;
}

void clear_event_if_seen(u8 event) { timer.tcsr &= ~event | timer.tcsr_pending; }

void pass_point(u32& point, u8 event) {
    if (timer.cycles_until(point) > 0) return;
    point += COUNTER_PERIOD;
    raise_event(event);
    serve_timer(timer.requests() & event);
}

void set_compare_point(u16 value) {
    timer.ocr = timer.frc() + static_cast<u16>(value - timer.frc());
    set_next_timer_event();
}

/// A write of the compare register after a read of TCSR clears the compare flag, as on the chip, where the documented
/// rule clears it at a read of the register, like the other two flags. A handler that reads the compare value, adds its
/// period and writes it back clears it either way; under the read rule a program that reads TCSR for the overflow or
/// the capture and then reads the compare register, to work out a later match, would lose a compare flag that it has
/// not yet served, though it wrote no new match.
void write_compare(u16 value) {
    clear_event_if_seen(TCSR_COMPARE);
    if (value != static_cast<u16>(timer.ocr)) set_compare_point(value);
}

void write_counter(u16 value) {
    timer.countdown = timer.next_event - value;
    timer.overflow_at = 0xFFFF;
    set_compare_point(static_cast<u16>(timer.ocr));
}

const char* kind_of_missing_register(Offset offset) {
    if (offset == CAPTURE_HIGH || offset == CAPTURE_LOW) return "read only";
    return offset < RAM_CONTROL ? "unsupported" : "reserved";
}

} // namespace

void check_timer_events() {
    pass_point(timer.ocr, TCSR_COMPARE);
    pass_point(timer.overflow_at, TCSR_OVERFLOW);
    set_next_timer_event();
}

void charge_timer(int cycles) {
    timer.countdown -= cycles;
    while (static_cast<s32>(timer.countdown) <= 0) check_timer_events();
}

/// A wait spends at least a cycle, where the documented rule spends nothing while the next event lies no further on
/// than the counter. Each charge passes the events that it reaches, so that should not be met; but if it were, a WAI
/// or SLP would go round the execute loop for good without time moving on, and the floor rules that out.
void M6800Context::idle() {
    const int cycles = std::min(m6800_ICount, std::max(live.timer.cycles_until(live.timer.next_event), 1));
    if (cycles > 0) spend(cycles);
}

void see_input_edge(bool rising) {
    if (rising != static_cast<bool>(timer.tcsr & TCSR_RISING_EDGE)) return;
    timer.icr = static_cast<u16>(timer.frc());
    raise_event(TCSR_CAPTURE);
    serve_timer(timer.requests());
    check_irq_lines();
}

void reset_on_chip() {
    for (Port& port : live.ports) port.ddr = 0;
    timer = {.icr = timer.icr, .frc_high_latch = timer.frc_high_latch};
    live.ram_ctrl |= RAM_ENABLE;
}

/// The ports, the timer and the RAM control are saved with the processor, where the documented list of saved items
/// leaves them out: a state loaded without them would bring back the program but give it another counter, compare
/// point and flags, and a timer interrupt that a game waits for could come at any time or never.
void register_on_chip_state(const StateSection& section) {
    section.add("P1_DDR", live.ports[0].ddr).add("P1_LATCH", live.ports[0].latch);
    section.add("P2_DDR", live.ports[1].ddr).add("P2_LATCH", live.ports[1].latch);
    section.add("COUNTDOWN", timer.countdown)
        .add("OCR", timer.ocr)
        .add("ICR", timer.icr)
        .add("FRC_LATCH", timer.frc_high_latch);
    section.add("OVERFLOW_AT", timer.overflow_at).add("NEXT_EVENT", timer.next_event);
    section.add("TCSR", timer.tcsr).add("TCSR_PENDING", timer.tcsr_pending).add("RAM_CTRL", live.ram_ctrl);
}

} // namespace m6800

using namespace m6800;

u8 m6803_internal_registers_r(Offset offset) {
    switch (offset) {
    case PORT1_DDR:
    case PORT2_DDR: return live.ports[offset - PORT1_DDR].ddr;
    case PORT1_DATA:
    case PORT2_DATA: return port_levels(offset - PORT1_DATA);
    case TCSR: timer.tcsr_pending = 0; return timer.tcsr;
    case COUNTER_HIGH: clear_event_if_seen(TCSR_OVERFLOW); return high_byte(timer.frc());
    case COUNTER_LOW: return low_byte(timer.frc());
    case COMPARE_HIGH: return high_byte(timer.ocr);
    case COMPARE_LOW: return low_byte(timer.ocr);
    case CAPTURE_HIGH: clear_event_if_seen(TCSR_CAPTURE); return high_byte(timer.icr);
    case CAPTURE_LOW: return low_byte(timer.icr);
    case RAM_CONTROL:
        logerror("CPU #%d PC %04x: read RAM control register\n", activecpu, live.pc);
        return live.ram_ctrl;
    default:
        logerror("CPU #%d PC %04x: warning - read from %s internal register %02x\n", activecpu, live.pc,
                 kind_of_missing_register(offset), offset);
        return 0;
    }
}

void m6803_internal_registers_w(Offset offset, u8 data) {
    switch (offset) {
    case PORT1_DDR:
    case PORT2_DDR: set_port_direction(offset - PORT1_DDR, data); break;
    case PORT1_DATA:
    case PORT2_DATA:
        // A write of port 2's data leaves its direction alone, as port 1's does and as on the chip, rather than set
        // the direction to the same byte.
        live.ports[offset - PORT1_DATA].latch = data;
        drive_port(offset - PORT1_DATA);
        break;
    case TCSR:
        // The event flags are the chip's to set and the program's to clear by reading: a write changes the enables
        // and the edge alone, rather than all eight bits, so that no write raises an event or an interrupt.
        timer.tcsr = (timer.tcsr & TCSR_EVENTS) | (data & ~TCSR_EVENTS);
        serve_timer(timer.requests());
        break;
    case COUNTER_HIGH:
        timer.frc_high_latch = data;
        write_counter(COUNTER_PRESET);
        break;
    case COUNTER_LOW: write_counter(make_word(timer.frc_high_latch, data)); break;
    case COMPARE_HIGH: write_compare(make_word(data, low_byte(timer.ocr))); break;
    case COMPARE_LOW: write_compare(make_word(high_byte(timer.ocr), data)); break;
    case RAM_CONTROL:
        logerror("CPU #%d PC %04x: write %02x to RAM control register\n", activecpu, live.pc, data);
        live.ram_ctrl = data;
        break;
    default:
        logerror("CPU #%d PC %04x: warning - write %02x to %s internal register %02x\n", activecpu, live.pc, data,
                 kind_of_missing_register(offset), offset);
    }
}
