// The Z80 parallel input/output controller.
#include "chips/io/z80pio.h"

#include "base/bits.h"

#include <utility>

namespace {

enum Mode { OUTPUT, INPUT, BIDIRECTIONAL, BIT_CONTROL, AWAITING_DIRECTIONS = 0x13 };
enum ControlWord { ENABLE_WORD = 0x3, INTERRUPT_WORD = 0x7, MODE_WORD = 0xF };
enum InterruptControl : u8 { MASK_FOLLOWS = 0x10, ACTIVE_HIGH = 0x20, MATCH_ALL = 0x40, ENABLED = 0x80 };

struct Port {
    char letter;
    LineCallback on_ready = nullptr;
    u8 vector = 0;
    u8 in = 0, out = 0;
    Mode mode = INPUT;
    u8 control = 0;
    u8 mask = 0xFF;
    u8 inputs = 0x01;
    bool ready = false, strobe = false;
    bool matching = false; // the watched bits, at the last look
    int int_state = 0;
};

struct {
    void (*intr)(int state) = nullptr;
    Port a = {'A'}, b = {'B'};
} pio;

Port& port_at(int port) { return port ? pio.b : pio.a; }

void report_interrupts() {
    const auto shown = [](const Port& port) {
        return port.int_state & Z80_INT_IN_SERVICE ? Z80_INT_IN_SERVICE : port.int_state;
    };
    notify(pio.intr, pio.a.int_state & Z80_INT_IN_SERVICE ? Z80_INT_IN_SERVICE : shown(pio.a) | shown(pio.b));
}

void set_ready(Port& port, bool level) {
    port.ready = level;
    notify(port.on_ready, level);
}

/// In bit control mode the port watches the input bits that its mask leaves clear: at their active level, any of them
/// or all of them, by the control word, and the request comes as they begin to match. The documented test compares the
/// watched levels, with the masked bits set for a port that is active low, with the mask or with 0: of the four ways
/// only active low with all bits would ask when it should; active low with any bit would never ask, and active high
/// would ask only while the bits are low, if at all.
bool watched_bits_match(const Port& port) {
    const u8 watched = port.inputs & ~port.mask;
    const u8 active = watched & (port.control & ACTIVE_HIGH ? port.in : ~port.in);
    return active && (active == watched || !(port.control & MATCH_ALL));
}

/// While port A is bidirectional, its input handshake takes over the lines of port B.
bool interrupts_by_bits(const Port& port) {
    return port.mode == BIT_CONTROL && !(&port == &pio.b && pio.a.mode == BIDIRECTIONAL && !port.ready);
}

void test_interrupt(Port& port) {
    const bool enabled = port.control & ENABLED;
    const bool was_matching = port.matching;
    port.matching = enabled && port.mode == BIT_CONTROL && watched_bits_match(port);
    const bool new_match = port.matching && !was_matching;

    const int before = port.int_state;
    const bool request = interrupts_by_bits(port) ? new_match || before & Z80_INT_REQUEST : !port.ready;
    set_bits(port.int_state, Z80_INT_REQUEST, enabled && request);
    if (new_match || port.int_state != before) report_interrupts();
}

void shake_hands(Port& port, bool ready) {
    set_ready(port, ready);
    test_interrupt(port);
}

u8 pin_levels(const Port& port) { return port_levels(port.in, port.out, port.inputs); }

void write_command(Port& port, u8 data) {
    switch (data & 0x0F) {
    case MODE_WORD:
        port.mode = data >> 6 == BIT_CONTROL ? AWAITING_DIRECTIONS : static_cast<Mode>(data >> 6);
        return logerror("PIO-%c Mode %x\n", port.letter, port.mode);
    case INTERRUPT_WORD:
        port.control = data & 0xF0;
        port.mask = data & MASK_FOLLOWS ? 0xFF : 0x00; // nothing is watched until the mask has come
        return logerror("PIO-%c Controll %02x\n", port.letter, data);
    case ENABLE_WORD:
        set_bits(port.control, ENABLED, data & ENABLED);
        return logerror("PIO-%c enable %02x\n", port.letter, data & ENABLED);
    default:
        if (bit(data, 0)) return logerror("PIO-%c illegal command %02x\n", port.letter, data);
        port.vector = data;
        return logerror("PIO-%c vector %02x\n", port.letter, data);
    }
}

void set_strobe(Port& port, bool level) {
    if (port.mode != OUTPUT) return;
    if (!std::exchange(port.strobe, level) && level) {
        logerror("PIO-%c positive strobe\n", port.letter);
        set_ready(port, false);
        if (port.control & ENABLED) port.int_state |= Z80_INT_REQUEST;
    }
    report_interrupts();
}

} // namespace

void z80pio_init(const Z80PioInterface& interface) {
    pio = {interface.intr, {'A', interface.rdyA}, {'B', interface.rdyB}};
    z80pio_reset(0);
}

void z80pio_reset(int) {
    for (Port* port : {&pio.a, &pio.b}) {
        *port = {.letter = port->letter, .on_ready = port->on_ready, .vector = port->vector, .in = port->in};
        set_ready(*port, false);
    }
    report_interrupts();
}

u8 z80pio_d_r(int, int number) {
    Port& port = port_at(number);
    switch (port.mode) {
    case OUTPUT: return port.out;
    case INPUT: shake_hands(port, true); return port.in;
    case BIDIRECTIONAL:
        if (number) logerror("PIO-B mode 2 \n");
        set_ready(pio.b, true);
        test_interrupt(port);
        return port.in;
    case BIT_CONTROL: return pin_levels(port);
    default: logerror("PIO-%c data read,bad mode\n", port.letter); return 0;
    }
}

void z80pio_d_w(int, int number, u8 data) {
    Port& port = port_at(number);
    port.out = data;
    if (port.mode == OUTPUT || port.mode == BIDIRECTIONAL) shake_hands(port, true);
    if (port.mode == AWAITING_DIRECTIONS) logerror("PIO-%c data write,bad mode\n", port.letter);
}

u8 z80pio_c_r(int, int number) {
    logerror("PIO-%c controll read\n", port_at(number).letter);
    return 0;
}

void z80pio_c_w(int, int number, u8 data) {
    Port& port = port_at(number);
    if (port.mode == AWAITING_DIRECTIONS) {
        port.inputs = data;
        port.mode = BIT_CONTROL;
        // Bit control has no handshake to ask for service.
        if (std::exchange(port.int_state, port.int_state & ~Z80_INT_REQUEST) & Z80_INT_REQUEST) report_interrupts();
    } else if (port.control & MASK_FOLLOWS) {
        port.mask = data;
        port.control &= ~MASK_FOLLOWS;
        logerror("PIO-%c interrupt mask %02x\n", port.letter, data);
    } else {
        write_command(port, data);
        test_interrupt(port);
    }
}

u8 z80pio_0_r(Offset offset) { return (bit(offset, 0) ? z80pio_c_r : z80pio_d_r)(0, bit(offset, 1)); }
void z80pio_0_w(Offset offset, u8 data) { (bit(offset, 0) ? z80pio_c_w : z80pio_d_w)(0, bit(offset, 1), data); }

u8 z80pio_p_r(int, int number) {
    Port& port = port_at(number);
    if (port.mode == OUTPUT || port.mode == BIDIRECTIONAL) shake_hands(port, false);
    if (port.mode == INPUT) logerror("PIO-%c INPUT mode and data read\n", port.letter);
    return port.mode == BIT_CONTROL ? pin_levels(port) : port.out;
}

void z80pio_p_w(int, int number, u8 data) {
    Port& port = port_at(number);
    port.in = data;
    switch (port.mode) {
    case OUTPUT: return logerror("PIO-%c OUTPUT mode and data write\n", port.letter);
    case INPUT: return shake_hands(port, false);
    case BIDIRECTIONAL: return shake_hands(pio.b, false);
    case BIT_CONTROL: return test_interrupt(port);
    default: return;
    }
}

void z80pio_astb_w(int, bool level) { set_strobe(pio.a, level); }
void z80pio_bstb_w(int, bool level) { set_strobe(pio.b, level); }

int z80pio_interrupt(int) {
    Port& port = !pio.a.int_state && pio.b.int_state == Z80_INT_REQUEST ? pio.b : pio.a;
    if (!port.int_state) logerror("PIO entry INT : non IRQ\n");
    // A handshake goes on asking until the CPU has moved the byte.
    if (port.int_state == Z80_INT_REQUEST)
        port.int_state = Z80_INT_IN_SERVICE | (interrupts_by_bits(port) ? 0 : Z80_INT_REQUEST);
    report_interrupts();
    return port.vector;
}

void z80pio_reti(int) {
    (pio.a.int_state & Z80_INT_IN_SERVICE ? pio.a : pio.b).int_state &= ~Z80_INT_IN_SERVICE;
    report_interrupts();
}
