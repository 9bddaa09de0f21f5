// The 6525 TPI.
#include "chips/io/tpi6525.h"

#include <array>

namespace {

// The order matters: the port registers index Tpi::ports directly, and reg - DDR_A gives the port
// of a direction register.
enum Register : u8 { PORT_A, PORT_B, PORT_C, DDR_A, DDR_B, DDR_C, CONTROL, ACTIVE };
enum ControlBit : u8 {
    INTERRUPT_MODE = 0x01,
    PRIORITY = 0x02,
    I3_RISING = 0x04,
    I4_RISING = 0x08,
    CA_VALUE = 0x10,
    CA_DRIVEN = 0x20,
    CB_VALUE = 0x40,
    CB_DRIVEN = 0x80,
};

// A set ddr bit makes the pin an output. Undriven inputs read high, and 0xFF is also neutral when
// it is ANDed with an input routine's result.
struct Port {
    u8 latch = 0, ddr = 0, input = 0xFF;
};

// Here levels holds the interrupt pins as last driven, air the edges latched and not yet read, and
// irq the line as last reported.
struct Tpi {
    Tpi6525Interface interface;
    std::array<Port, 3> ports{};
    bool ca = false, cb = false;
    bool irq = false;
    u8 cr = 0, air = 0;
    std::array<bool, 5> levels{};
};

std::array<Tpi, MAX_TPI> chips;

// The mask wraps the number, so 5 selects chip 1. It works only while MAX_TPI is a power of two.
Tpi& chip_at(int which) { return chips[which & (MAX_TPI - 1)]; }

// With ddr 0x0F, latch 0xA5 and pins 0x3C, the result is 0x30 | 0x05 = 0x35.
u8 merge(const Port& port, u8 pins) { return (pins & ~port.ddr) | (port.latch & port.ddr); }

u8 (*input_routine(const Tpi& tpi, int port))() {
    return port == 0 ? tpi.interface.in_a : port == 1 ? tpi.interface.in_b : tpi.interface.in_c;
}

void output(const Tpi& tpi, int port, u8 data) {
    const auto routine = port == 0 ? tpi.interface.out_a : port == 1 ? tpi.interface.out_b : tpi.interface.out_c;
    if (routine) routine(data);
}

void drive_handshake(bool& level, bool value, LineCallback callback) {
    if (level == value) return;
    level = value;
    notify(callback, value);
}

// The interrupt line stays active until the last latched edge has been read.
void release_if_done(Tpi& tpi) {
    if (tpi.irq && tpi.air == 0) {
        tpi.irq = false;
        notify(tpi.interface.irq, false);
    }
}

} // namespace

void tpi6525_config(int which, const Tpi6525Interface& interface) { chip_at(which) = {.interface = interface}; }

void tpi6525_reset(int which) {
    Tpi& tpi = chip_at(which);
    // The new record is built in full before it is assigned, so the old interface, CA and CB can
    // still be read from it.
    tpi = {.interface = tpi.interface, .ca = tpi.ca, .cb = tpi.cb};
}

u8 tpi6525_read(int which, Offset offset) {
    Tpi& tpi = chip_at(which);
    const int reg = offset & 7;
    switch (reg) {
    case PORT_A:
    case PORT_B:
    case PORT_C: {
        if (reg == PORT_C && (tpi.cr & INTERRUPT_MODE)) {
            u8 value = 0;
            for (int k = 0; k < 5; ++k) value |= tpi.levels[k] << k;
            // Bit 5 is low while the interrupt is active. With all five inputs low, the interrupt
            // active, CA high and CB low, this reads 0x40.
            return value | (!tpi.irq) << 5 | tpi.ca << 6 | tpi.cb << 7;
        }
        const Port& port = tpi.ports[reg];
        u8 pins = port.input;
        if (const auto routine = input_routine(tpi, reg)) pins &= routine();
        return merge(port, pins);
    }
    case DDR_A:
    case DDR_B:
    case DDR_C: return tpi.ports[reg - DDR_A].ddr;
    case CONTROL: return tpi.cr;
    default: {
        u8 value = 0;
        // With priority, a read takes only the highest latched input. If air is 0x12, the first
        // read returns 0x10 and leaves the interrupt active; the second returns 0x02 and releases
        // it. With nothing latched the result is 0xFF.
        if (tpi.cr & PRIORITY) {
            value = 0xFF;
            for (int k = 4; k >= 0; --k)
                if (tpi.air & (1 << k)) {
                    value = 1 << k;
                    tpi.air &= ~value;
                    break;
                }
        } else {
            // Without priority, one read returns and clears everything latched, so it always ends
            // the interrupt.
            value = tpi.air;
            tpi.air = 0;
        }
        release_if_done(tpi);
        return value;
    }
    }
}

void tpi6525_write(int which, Offset offset, u8 data) {
    Tpi& tpi = chip_at(which);
    const int reg = offset & 7;
    const bool interrupt_mode = tpi.cr & INTERRUPT_MODE;
    switch (reg) {
    case PORT_A:
    case PORT_B:
    case PORT_C: {
        Port& port = tpi.ports[reg];
        port.latch = data;
        // In interrupt mode port C is only stored, because its pins then serve the interrupt
        // inputs, the interrupt line and the handshakes.
        if (reg != PORT_C || !interrupt_mode) output(tpi, reg, data & port.ddr);
        break;
    }
    case DDR_A:
    case DDR_B:
    case DDR_C: {
        Port& port = tpi.ports[reg - DDR_A];
        port.ddr = data;
        // A change of direction changes which latch bits reach the pins, so the output is sent
        // again.
        if (reg != DDR_C || !interrupt_mode) output(tpi, reg - DDR_A, port.latch & data);
        break;
    }
    case CONTROL:
        tpi.cr = data;
        // The mode just written counts here, not the one before it, so a single write can enter
        // interrupt mode and drive CA and CB. A line whose driven bit is clear keeps its level.
        if (!(data & INTERRUPT_MODE)) break;
        if (data & CA_DRIVEN) drive_handshake(tpi.ca, data & CA_VALUE, tpi.interface.ca);
        if (data & CB_DRIVEN) drive_handshake(tpi.cb, data & CB_VALUE, tpi.interface.cb);
        break;
    default: break;
    }
}

u8 tpi6525_port_a_r(int which) {
    const Tpi& tpi = chip_at(which);
    return merge(tpi.ports[0], tpi.interface.in_a ? tpi.interface.in_a() : tpi.ports[0].input);
}

u8 tpi6525_port_b_r(int which) {
    const Tpi& tpi = chip_at(which);
    return merge(tpi.ports[1], tpi.interface.in_b ? tpi.interface.in_b() : tpi.ports[1].input);
}

u8 tpi6525_port_c_r(int which) {
    const Tpi& tpi = chip_at(which);
    u8 pins = tpi.ports[2].input;
    if (tpi.interface.in_c) pins &= tpi.interface.in_c();
    return merge(tpi.ports[2], pins);
}

void tpi6525_set_input_a(int which, u8 data) { chip_at(which).ports[0].input = data; }
void tpi6525_set_input_b(int which, u8 data) { chip_at(which).ports[1].input = data; }
void tpi6525_set_input_c(int which, u8 data) { chip_at(which).ports[2].input = data; }

void tpi6525_irq_level(int which, int input, bool level) {
    Tpi& tpi = chip_at(which);
    // Driving the level an input already has is no edge and ends here.
    if (input < 0 || input > 4 || tpi.levels[input] == level) return;
    // The chip is meant to take no notice of its interrupt inputs outside interrupt mode, their levels included. Here
    // the level is kept in either mode, so that port C shows the pins as they are once the mode is set, and the first
    // edge after it is seen as one.
    tpi.levels[input] = level;
    if (!(tpi.cr & INTERRUPT_MODE)) return;
    // Inputs 0 to 2 latch on a falling edge; the control register chooses the edge for 3 and 4.
    bool trigger = !level;
    if (input == 3) trigger = tpi.cr & I3_RISING ? level : !level;
    if (input == 4) trigger = tpi.cr & I4_RISING ? level : !level;
    if (!trigger) return;
    const u8 bit = 1 << input;
    // In interrupt mode the port C direction register acts as the interrupt mask. An edge on a
    // masked input is dropped, so unmasking it later does not bring it back.
    if (!(tpi.air & bit) && (tpi.ports[2].ddr & bit)) tpi.air |= bit;
    // Further edges while the line is active only add to air, without another callback.
    if (!tpi.irq && tpi.air) {
        tpi.irq = true;
        notify(tpi.interface.irq, true);
    }
}
