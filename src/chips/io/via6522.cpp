// The 6522 versatile interface adapter.
#include "chips/io/via6522.h"

#include "base/bits.h"
#include "core/machine.h"
#include "core/timer.h"

#include <array>

namespace {

// The guest comes in through via_read and via_write, other devices through the via_set_input
// functions, and time through t1_timeout and t2_timeout. What happens is recorded as bits in ifr
// by set_flags and clear_flags, which also drive the interrupt line according to ier. Ports pass
// levels to and from the handlers in their wiring; counters store no running count but work it out
// from a timer or from the time they stopped. via_config supplies the wiring, and via_reset then
// creates the timers that any load of a counter needs.
enum Register {
    PORT_B,
    PORT_A,
    DDR_B,
    DDR_A,
    T1_LOW,
    T1_HIGH,
    T1_LATCH_LOW,
    T1_LATCH_HIGH,
    T2_LOW,
    T2_HIGH,
    SHIFT,
    ACR,
    PCR,
    IFR,
    IER,
    PORT_A_QUIET, // without the handshake
};

// IRQ_FLAG is no cause of its own but tells whether any of the other seven is both raised and
// enabled.
enum Flag : u8 {
    CA2_FLAG = 0x01,
    CA1_FLAG = 0x02,
    SHIFT_FLAG = 0x04,
    CB2_FLAG = 0x08,
    CB1_FLAG = 0x10,
    T2_FLAG = 0x20,
    T1_FLAG = 0x40,
    ALL_FLAGS = 0x7F,
    IRQ_FLAG = 0x80,
};

// SHIFT_MODE masks a field of three bits, and the modes are values of it. They must be compared
// whole, since SHIFT_OUT_EXTERNAL contains the bits of the other two.
enum Auxiliary : u8 {
    LATCH_A = 0x01,
    LATCH_B = 0x02,
    SHIFT_MODE = 0x1C,
    SHIFT_IN_EXTERNAL = 0x0C,
    SHIFT_OUT_SYSTEM = 0x18,
    SHIFT_OUT_EXTERNAL = 0x1C,
    T2_COUNTS_PULSES = 0x20,
    T1_FREE_RUNS = 0x40,
    T1_DRIVES_PB7 = 0x80,
};

/// One port's half of the peripheral control register.
enum Control : u8 {
    C1_RISING = 0x01,
    C2_INDEPENDENT = 0x02, // while C2 is an input
    C2_RISING = 0x04,
    C2_LEVEL = 0x02, // while it is an output
    C2_MANUAL = 0x04,
    C2_OUTPUT = 0x08,
};

constexpr u8 PB7 = 0x80;
constexpr int RELOAD_CYCLES = 3;

// What via_config decides about a port. It is kept apart from the state so that via_reset can
// clear the rest. The member latching is the port's bit in ACR.
struct PortWiring {
    char letter;
    u8 c1_flag, c2_flag, latching;
    ReadHandler8 read = nullptr;
    WriteHandler8 write = nullptr, write_c2 = nullptr;
};

struct Port {
    PortWiring wiring;
    u8 control = 0;
    // The register out keeps all eight bits, also those of pins that are inputs; ddr has a 1 for
    // each output.
    u8 in = 0, out = 0, ddr = 0;
    bool in_c1 = false, in_c2 = false, out_c2 = false;

    // In this mode C2 falls when the guest accesses the port and rises again at the active edge of
    // C1.
    bool shakes_hands() const { return (control & (C2_OUTPUT | C2_MANUAL)) == C2_OUTPUT; }
};

struct Counter {
    u16 latch = 0;
    // The moment from which a stopped counter is taken to roll down from FFFF.
    double stopped_at = 0;
    Timer timer;
    bool running = false;
    // Used by timer 2 alone: the latch as it was at the last load, which is what reads show while
    // it counts pulses.
    u16 loaded = 0;
};

struct Via6522Chip {
    int number = 0;
    Via6522Interface interface;
    double clock_hz = 1e6;
    Port a{}, b{};
    Counter t1, t2;
    u8 shift = 0, acr = 0, ier = 0, ifr = 0;
};

std::array<Via6522Chip, MAX_VIA> chips;

// The mask works only while MAX_VIA is a power of two. With 8 chips, number 9 reaches chip 1.
Via6522Chip& chip_at(int which) { return chips[which & (MAX_VIA - 1)]; }

// Interrupts.

void assert_irq(Via6522Chip& via) {
    // The flag is set before the call, so a handler that reads IFR at once finds it.
    via.ifr |= IRQ_FLAG;
    if (via.interface.irq_func) return via.interface.irq_func(true);
    logerror("6522VIA chip %d: Interrupt is asserted but there is no callback function.  PC: %08X\n", via.number,
             logged_pc());
}

void release_irq(Via6522Chip& via) {
    via.ifr &= ~IRQ_FLAG;
    notify(via.interface.irq_func, false);
}

void set_flags(Via6522Chip& via, u8 flags) {
    // A flag is recorded even when it is masked, so that the guest can poll it, and so that
    // write_enables can raise the interrupt later.
    via.ifr |= flags;
    if (via.ifr & via.ier) assert_irq(via);
}

void clear_flags(Via6522Chip& via, u8 flags) {
    via.ifr &= ~flags;
    // The line falls only with the last enabled flag. With T1 and CA1 both raised and enabled,
    // clearing T1 leaves it asserted.
    if (!(via.ifr & via.ier)) release_irq(via);
}

void write_enables(Via6522Chip& via, u8 data) {
    // Bit 7 of the data chooses between setting and clearing the bits that are 1 in the rest. From
    // 0x42, writing 0xA0 gives 0x62, and writing 0x02 gives 0x40. Bit 7 itself never enters ier,
    // so IRQ_FLAG in ifr cannot count as a cause.
    set_bits(via.ier, data & ALL_FLAGS, bit(data, 7));
    const bool wanted = via.ifr & via.ier;
    // The callback runs only if the new mask changes the state of the line.
    if (wanted != bool(via.ifr & IRQ_FLAG)) wanted ? assert_irq(via) : release_irq(via);
}

// Ports.

[[gnu::cold]] void complain_of_no_input(const Via6522Chip& via, const Port& port) {
    logerror("6522VIA chip %d: Port %c is being read but has no handler.  PC: %08X\n", via.number, port.wiring.letter,
             logged_pc());
}

/// In line, as are the reads of a port, which a processor that polls one makes thousands of times a frame.
[[gnu::always_inline]] inline void sample(const Via6522Chip& via, Port& port) {
    // Without a handler the port keeps the levels last pushed in by via_set_input_a or
    // via_set_input_b.
    if (port.wiring.read) [[likely]]
        port.in = port.wiring.read(0);
    else
        complain_of_no_input(via, port);
}

void publish(const Via6522Chip& via, const Port& port) {
    if (drive_pins(port.wiring.write, port.out & port.ddr)) return;
    logerror("6522VIA chip %d: Port %c is being written to but has no handler.  PC: %08X - %02X\n", via.number,
             port.wiring.letter, logged_pc(), port.out & port.ddr);
}

void set_c2_output(const Via6522Chip& via, Port& port, bool level) {
    // Only changes reach the handler. The level starts low after a reset, so a first request for
    // low is not reported.
    if (level == port.out_c2) return;
    port.out_c2 = level;
    if (drive_pins(port.wiring.write_c2, level)) return;
    logerror("6522VIA chip %d: Port C%c2 is being written to but has no handler.  PC: %08X - %02X\n", via.number,
             port.wiring.letter, logged_pc(), level);
}

void clear_port_flags(Via6522Chip& via, const Port& port) {
    // An independent C2 input keeps its flag when the port is accessed. Control 0x2 and 0x6 are
    // such inputs; with 0x0, or with C2 as an output, both flags are cleared.
    const bool independent = (port.control & (C2_OUTPUT | C2_INDEPENDENT)) == C2_INDEPENDENT;
    clear_flags(via, port.wiring.c1_flag | (independent ? 0 : port.wiring.c2_flag));
}

void shake_hands(Via6522Chip& via, Port& port) {
    clear_port_flags(via, port);
    // The low level tells the device that the guest has accessed the port; set_c1_input raises it
    // again when the device answers.
    if (port.shakes_hands()) set_c2_output(via, port, false);
}

[[gnu::always_inline]] inline u8 read_port(const Via6522Chip& via, Port& port, u8 forced_outputs = 0) {
    // With latching on, the port is not sampled here: the guest gets the levels taken at the last
    // active edge of C1.
    if (!(via.acr & port.wiring.latching)) sample(via, port);
    // Output pins read back the register, the others the input. With out 0xA5, in 0x3C and ddr
    // 0xF0 the result is 0xAC. The forced bits count as outputs whatever ddr says.
    return port_levels(port.out, port.in, port.ddr | forced_outputs);
}

void write_port(const Via6522Chip& via, Port& port, u8 data) {
    port.out = data;
    // With no output pins there is nothing to show. The data waits in out until write_direction
    // publishes it.
    if (port.ddr) publish(via, port);
}

void write_direction(const Via6522Chip& via, Port& port, u8 data) {
    if (data == port.ddr) return;
    port.ddr = data;
    // This is also done when the last output becomes an input, so that the handler sees its bits
    // go to 0.
    publish(via, port);
}

void write_peripheral_control(Via6522Chip& via, u8 data) {
    // Port A has the low half and port B the high half. A value of 0xCE puts CA2 high and CB2 low,
    // both under manual control.
    via.a.control = data & 0x0F;
    via.b.control = data >> 4;
    for (Port* port : {&via.a, &via.b})
        if (port->control & C2_OUTPUT && port->control & C2_MANUAL) set_c2_output(via, *port, port->control & C2_LEVEL);
}

// The documented chip stores the new level last; here it is stored first, so that an interrupt handler called at the
// edge reads the line as it now stands rather than as it stood.
void set_c1_input(Via6522Chip& via, Port& port, bool level) {
    if (level == port.in_c1) return;
    // The level is kept for the inactive edge too; otherwise the next active edge would not be
    // seen as a change.
    port.in_c1 = level;
    if (level != bool(port.control & C1_RISING)) return;
    // Sampling comes before the flag, so an interrupt handler that reads the port gets the data
    // belonging to this edge.
    if (via.acr & port.wiring.latching) sample(via, port);
    set_flags(via, port.wiring.c1_flag);
    if (port.shakes_hands()) set_c2_output(via, port, true);
}

void set_c2_input(Via6522Chip& via, Port& port, bool level) {
    // While C2 is an output, outside levels are dropped, and in_c2 keeps the last one from before.
    if (port.control & C2_OUTPUT || level == port.in_c2) return;
    port.in_c2 = level;
    if (level == bool(port.control & C2_RISING)) set_flags(via, port.wiring.c2_flag);
}

// Timers.

void start(const Via6522Chip& via, Counter& counter) {
    counter.running = true;
    // A latch of 997 at 1 MHz runs for 1000 cycles, or 1 ms. The chip's number is what the timeout
    // function gets back as its argument.
    timer_adjust(counter.timer, (counter.latch + RELOAD_CYCLES) / via.clock_hz, via.number);
}

void stop(Counter& counter) {
    // Called only from the timeouts, when the timer has already run out, so there is nothing to
    // cancel.
    counter.running = false;
    counter.stopped_at = timer_get_time();
}

/// A timer that has run out rolls on down from FFFF.
u16 count_of(const Via6522Chip& via, const Counter& counter) {
    if (counter.running) return whole_cycles(timer_timeleft(counter.timer), via.clock_hz);
    // The complement turns cycles elapsed into a count going down: 0 cycles give FFFF, 5 give
    // FFFA, and the 16 bits make it wrap.
    return ~whole_cycles(timer_get_time() - counter.stopped_at, via.clock_hz);
}

u16 t2_count(const Via6522Chip& via) {
    // In pulse mode with no timer running, time must not move the count, so the loaded value is
    // shown.
    return !via.t2.running && via.acr & T2_COUNTS_PULSES ? via.t2.loaded : count_of(via, via.t2);
}

// A mask rather than a bool, so that callers can combine it with port bits directly; 0 then leaves
// PB7 alone.
u8 timer_outputs(const Via6522Chip& via) { return via.acr & T1_DRIVES_PB7 ? PB7 : 0; }

void drive_pb7(Via6522Chip& via, bool level) {
    if (!timer_outputs(via)) return;
    set_bits(via.b.out, PB7, level);
    publish(via, via.b);
}

void t1_timeout(int which) {
    Via6522Chip& via = chip_at(which);
    if (via.acr & T1_FREE_RUNS) {
        // Each timeout inverts PB7, so a full wave on the pin takes two periods.
        via.b.out ^= timer_outputs(via);
        // The timer is armed for one period at a time. A latch written meanwhile therefore takes
        // effect here, not in the period that was under way.
        start(via, via.t1);
    } else {
        // load_t1 pulled PB7 low, so the pin ends a low pulse as long as the period.
        via.b.out |= timer_outputs(via);
        stop(via.t1);
    }
    if (via.b.ddr) publish(via, via.b);
    // If the guest has not yet cleared the flag, the interrupt callback is not called again.
    if (!(via.ifr & T1_FLAG)) set_flags(via, T1_FLAG);
}

void report_t2(const Via6522Chip& via) {
    if (via.interface.t2_callback) return via.interface.t2_callback(timer_timeelapsed(via.t2.timer));
    logerror("6522VIA chip %d: T2 timout occured but there is no callback.  PC: %08X\n", via.number, logged_pc());
}

void t2_timeout(int which) {
    Via6522Chip& via = chip_at(which);
    report_t2(via);
    stop(via.t2);
    if (!(via.ifr & T2_FLAG)) set_flags(via, T2_FLAG);
}

void load_t1(Via6522Chip& via, u8 high) {
    // Only a write of the high byte starts the timer, so the low byte has to be in the latch by
    // then. Writing 0x10 low and 0x27 high loads 0x2710, and the timeout follows after 10003
    // cycles.
    set_high_byte(via.t1.latch, high);
    clear_flags(via, T1_FLAG);
    drive_pb7(via, false);
    start(via, via.t1);
}

void load_t2(Via6522Chip& via, u8 high) {
    set_high_byte(via.t2.latch, high);
    via.t2.loaded = via.t2.latch;
    clear_flags(via, T2_FLAG);
    // Pulses are not time, so no timer is started in this mode, nor is t2_callback told of a
    // restart.
    if (via.acr & T2_COUNTS_PULSES) {
        via.t2.stopped_at = timer_get_time();
        return;
    }
    // This must come before start, which arms the timer anew and so loses the time since the
    // previous start.
    report_t2(via);
    start(via, via.t2);
}

/// Timers that were never made, or that went with the last reset of the machine, are not there to remove.
void reset(Counter& counter, TimerCallback timeout) {
    if (counter.timer) timer_remove(counter.timer);
    // The latch and the stopping time survive, so the count rolls on across the reset; running and
    // loaded go back to their defaults.
    counter = {.latch = counter.latch, .stopped_at = counter.stopped_at, .timer = timer_alloc(timeout)};
}

// The shift register and its modes.

bool shift_out(const Via6522Chip& via, void (*take)(u8), const char* kind) {
    if (take)
        take(via.shift);
    else
        logerror("6522VIA chip %d: Shift register %sis being written to but has no handler.  PC: %08X - %02X\n",
                 via.number, kind, logged_pc(), via.shift);
    // Tells write_shift whether anyone took the byte.
    return take != nullptr;
}

void write_shift(Via6522Chip& via, u8 data) {
    via.shift = data;
    const u8 mode = via.acr & SHIFT_MODE;
    if (mode == SHIFT_OUT_SYSTEM) shift_out(via, via.interface.out_shift_func, "");
    // The flag reports a finished shift, so it is raised only if a handler took the byte. In modes
    // other than these two, the byte is merely stored.
    if (mode == SHIFT_OUT_EXTERNAL && shift_out(via, via.interface.out_shift2_func, "(Mac Plus) "))
        set_flags(via, SHIFT_FLAG);
}

void write_auxiliary_control(Via6522Chip& via, u8 data) {
    // Stored first, because drive_pb7 looks at the new ACR to see whether the timer has the pin.
    via.acr = data;
    // A pin handed to timer 1 is low while the timer runs and high otherwise.
    drive_pb7(via, !via.t1.running);
    if (data & T1_FREE_RUNS) start(via, via.t1);
    if ((data & SHIFT_MODE) != SHIFT_IN_EXTERNAL) return;
    if (via.interface.si_ready_func) return via.interface.si_ready_func();
    logerror("6522VIA chip %d: SI READY is being called to but has no handler.  PC: %08X\n", via.number, logged_pc());
}

// The reads that call out are kept apart, so that the others need no stack frame: a drive's processor that waits on
// its bus reads a port thousands of times a frame.
[[gnu::noinline]] u8 read_port_b(Via6522Chip& via) {
    // The value is read before the flags are cleared, as clearing them can call the interrupt
    // callback.
    const u8 value = read_port(via, via.b, timer_outputs(via));
    // A read of port B leaves CB2 alone; only a write to it shakes hands. Port A does so for both.
    clear_port_flags(via, via.b);
    return value;
}

[[gnu::noinline]] u8 read_port_a(Via6522Chip& via) {
    const u8 value = read_port(via, via.a);
    shake_hands(via, via.a);
    return value;
}

// Neither the flags nor CA2 change, so the guest can look at the port without acknowledging
// anything.
[[gnu::noinline]] u8 read_port_a_quietly(Via6522Chip& via) { return read_port(via, via.a); }

[[gnu::noinline]] u8 read_t1_low(Via6522Chip& via) {
    // Reading the low byte acknowledges the timeout; reading the high byte does not.
    clear_flags(via, T1_FLAG);
    return low_byte(count_of(via, via.t1));
}

[[gnu::noinline]] u8 read_t1_high(const Via6522Chip& via) { return high_byte(count_of(via, via.t1)); }

[[gnu::noinline]] u8 read_t2_low(Via6522Chip& via) {
    clear_flags(via, T2_FLAG);
    return low_byte(t2_count(via));
}

[[gnu::noinline]] u8 read_t2_high(const Via6522Chip& via) { return high_byte(t2_count(via)); }

} // namespace

void via_config(int which, const Via6522Interface& interface) {
    // A bad number is refused here, whereas the other functions wrap it round.
    if (which < 0 || which >= MAX_VIA) return;
    Via6522Chip& via = chips[which];
    via.number = which;
    via.interface = interface;
    via.a.wiring = {
        'A', CA1_FLAG, CA2_FLAG, LATCH_A, interface.in_a_func, interface.out_a_func, interface.out_ca2_func};
    via.b.wiring = {
        'B', CB1_FLAG, CB2_FLAG, LATCH_B, interface.in_b_func, interface.out_b_func, interface.out_cb2_func};
    via.t1.latch = 0xB5F3;
    via.t2.latch = 0xFFFF;
    // The counters count as having run out now, so their reads roll down from FFFF.
    via.t1.stopped_at = via.t2.stopped_at = timer_get_time();
    // The machine description must be in place by now, with at least one CPU.
    via.clock_hz = Machine->description->cpus.at(0).clock_hz;
}

// Has to come after via_config, which sets the clock itself. A timer already running keeps its
// timeout.
void via_set_clock(int which, double hz) { chip_at(which).clock_hz = hz; }

void via_reset() {
    for (Via6522Chip& via : chips) {
        // Built from the wiring alone, the port has all its other fields back at their defaults.
        via.a = {via.a.wiring};
        via.b = {via.b.wiring};
        reset(via.t1, t1_timeout);
        reset(via.t2, t2_timeout);
        via.shift = via.acr = via.ier = via.ifr = 0;
    }
}

u8 via_read(int which, Offset offset) {
    Via6522Chip& via = chip_at(which);
    switch (offset & 15) {
    case PORT_B: return read_port_b(via);
    case PORT_A: return read_port_a(via);
    case DDR_B: return via.b.ddr;
    case DDR_A: return via.a.ddr;
    case T1_LOW: return read_t1_low(via);
    case T1_HIGH: return read_t1_high(via);
    case T1_LATCH_LOW: return low_byte(via.t1.latch);
    case T1_LATCH_HIGH: return high_byte(via.t1.latch);
    case T2_LOW: return read_t2_low(via);
    case T2_HIGH: return read_t2_high(via);
    case SHIFT: return via.shift;
    case ACR: return via.acr;
    case PCR: return via.b.control << 4 | via.a.control;
    case IFR: return via.ifr;
    case IER: return via.ier | IRQ_FLAG;
    default: return read_port_a_quietly(via);
    }
}

void via_write(int which, Offset offset, u8 data) {
    Via6522Chip& via = chip_at(which);
    switch (offset & 15) {
    case PORT_B:
        // While timer 1 drives PB7, that bit keeps its present level and the guest's is ignored:
        // with out at 0x80, writing 0x01 gives 0x81.
        write_port(via, via.b, port_levels(via.b.out, data, timer_outputs(via)));
        return shake_hands(via, via.b);
    case PORT_A: write_port(via, via.a, data); return shake_hands(via, via.a);
    case DDR_B: return write_direction(via, via.b, data);
    case DDR_A: return write_direction(via, via.a, data);
    case T1_LOW:
    // Both addresses write the latch only; the running count is not disturbed.
    case T1_LATCH_LOW: return set_low_byte(via.t1.latch, data);
    case T1_HIGH: return load_t1(via, data);
    // Unlike T1_HIGH, this acknowledges the timeout without restarting the timer.
    case T1_LATCH_HIGH: set_high_byte(via.t1.latch, data); return clear_flags(via, T1_FLAG);
    case T2_LOW: return set_low_byte(via.t2.latch, data);
    case T2_HIGH: return load_t2(via, data);
    case SHIFT: return write_shift(via, data);
    case ACR: return write_auxiliary_control(via, data);
    case PCR: return write_peripheral_control(via, data);
    case IFR: return clear_flags(via, data & IRQ_FLAG ? u8{ALL_FLAGS} : data);
    case IER: return write_enables(via, data);
    case PORT_A_QUIET: return write_port(via, via.a, data);
    }
}

// Merely stored, with no flag or callback. If the port has a read handler, the next sample
// replaces it.
void via_set_input_a(int which, u8 data) { chip_at(which).a.in = data; }
void via_set_input_b(int which, u8 data) { chip_at(which).b.in = data; }
void via_set_input_ca1(int which, bool level) { set_c1_input(chip_at(which), chip_at(which).a, level); }
void via_set_input_ca2(int which, bool level) { set_c2_input(chip_at(which), chip_at(which).a, level); }
void via_set_input_cb1(int which, bool level) { set_c1_input(chip_at(which), chip_at(which).b, level); }
void via_set_input_cb2(int which, bool level) { set_c2_input(chip_at(which), chip_at(which).b, level); }

/// The flag is raised before the byte is taken in, so that an interrupt handler called at once still reads the last.
void via_set_input_si(int which, u8 data) {
    set_flags(chip_at(which), SHIFT_FLAG);
    chip_at(which).shift = data;
}

u8 via_get_input_a(int which) { return chip_at(which).a.in; }
u8 via_get_input_b(int which) { return chip_at(which).b.in; }
bool via_get_input_ca1(int which) { return chip_at(which).a.in_c1; }
bool via_get_input_ca2(int which) { return chip_at(which).a.in_c2; }
bool via_get_input_cb1(int which) { return chip_at(which).b.in_c1; }
bool via_get_input_cb2(int which) { return chip_at(which).b.in_c2; }
bool via_t1_drives_pb7(int which) { return timer_outputs(chip_at(which)); }
