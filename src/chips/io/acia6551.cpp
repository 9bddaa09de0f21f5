// The 6551 asynchronous communications interface adapter.
#include "chips/io/acia6551.h"

#include "base/bits.h"
#include "chips/io/serial_port.h"
#include "core/timer.h"

namespace {

enum Register { DATA, STATUS, COMMAND, CONTROL };
enum Status : u8 { ERRORS = 0x07, OVERRUN = 0x04, RECEIVER_FULL = 0x08, TRANSMITTER_EMPTY = 0x10, INTERRUPT = 0x80 };
enum Command : u8 { DTR = 0x01, RECEIVER_IRQ_OFF = 0x02, TRANSMITTER_CONTROL = 0x0C, PARITY = 0x20 };

constexpr u8 RATE_BITS = 0x0F;
constexpr int BAUD_RATES[] = {0, 50, 75, 110, 135, 150, 300, 600, 1200, 1800, 2400, 3600, 4800, 7200, 9600, 19200};

void lines_changed(int, u32 lines);

struct {
    SerialPort port = {.end = {.in_callback = lines_changed}};
    Timer bit_clock;
    LineCallback irq = nullptr;
    u8 transmit_data = 0, receive_data = 0;
    u8 status = TRANSMITTER_EMPTY;
    u8 command = 0;
    u8 control = 0;
} acia;

void lines_changed(int, u32 lines) { acia.port.end.input = lines; }

void set_interrupt(bool active) {
    set_bits(acia.status, INTERRUPT, active);
    notify(acia.irq, active);
}

void refresh_interrupt() { set_interrupt(acia.status & RECEIVER_FULL && !(acia.command & RECEIVER_IRQ_OFF)); }

void receive(u8 byte) {
    if (acia.status & RECEIVER_FULL) {
        acia.status |= OVERRUN;
        return;
    }
    acia.receive_data = byte;
    acia.status |= RECEIVER_FULL;
    refresh_interrupt();
}

void bit_tick(int) {
    SerialPort& port = acia.port;
    if (const auto byte = port.receive_bit()) receive(*byte);
    if (!(acia.status & TRANSMITTER_EMPTY) && port.transmitter.empty()) {
        transmit_register_setup(port.transmitter, port.form, acia.transmit_data);
        acia.status |= TRANSMITTER_EMPTY;
        refresh_interrupt();
    }
    if (!port.transmitter.empty()) transmit_register_send_bit(port.transmitter, port.end);
}

void update_data_form() {
    acia.port.set_form({.data_bits = 8 - bits(acia.control, 5, 2),
                        .parity = (acia.command & PARITY) != 0,
                        .stop_bits = 1 + bit(acia.control, 7)});
}

void write_command(u8 data) {
    acia.command = data;
    set_bits(acia.port.end.state, SERIAL_DTR, data & DTR);
    set_bits(acia.port.end.state, SERIAL_RTS, data & TRANSMITTER_CONTROL);
    serial_connection_out(acia.port.end);
    update_data_form();
}

void write_control(u8 data) {
    if ((data ^ acia.control) & RATE_BITS) {
        if (const int rate = BAUD_RATES[data & RATE_BITS]) {
            timer_adjust(acia.bit_clock, TIME_NOW, 0, time_in_hz(rate));
        } else {
            timer_enable(acia.bit_clock, false);
            logerror("6551: external clock not supported!\n");
        }
    }
    acia.control = data;
    update_data_form();
}

/// A read of the data or the status lets go of the interrupt line, as the chip does: held until the next byte came, the
/// line would take the processor back into its handler over and over, with nothing to read.
u8 read_register(Offset number) {
    const u8 status = acia.status;
    if (number == COMMAND) return acia.command;
    if (number == CONTROL) return acia.control;
    if (number == DATA) acia.status &= ~(ERRORS | RECEIVER_FULL);
    if (status & INTERRUPT) set_interrupt(false);
    return number == DATA ? acia.receive_data : status;
}

} // namespace

/// The lines start at rest, TX and RX high, as an idle serial line is. The documented chip starts both at 0: a far end
/// would find the line in a break, and the first character's start bit, coming on a line already low, would bring no
/// falling edge to start its receiver, so that the character would be lost or taken out of step.
void acia_6551_init() {
    timer_remove(acia.bit_clock);
    acia = {.port = acia.port.restarted(), .bit_clock = timer_alloc(bit_tick)};
}

void acia_6551_set_irq_callback(LineCallback irq) { acia.irq = irq; }

u8 acia_6551_r(Offset offset) {
    const u8 value = read_register(offset & 3);
    logerror("6551 R %04x %02x\n", offset & 3, value);
    return value;
}

void acia_6551_w(Offset offset, u8 data) {
    logerror("6551 W %04x %02x\n", offset & 3, data);
    switch (offset & 3) {
    case DATA:
        acia.transmit_data = data;
        acia.status &= ~TRANSMITTER_EMPTY;
        break;
    case COMMAND: write_command(data); break;
    case CONTROL: write_control(data); break;
    }
}

void acia_6551_connect_to_serial_device(ImageSlot& device) { acia.port.connect(device); }
SerialLinkEnd& acia_6551_connection() { return acia.port.end; }
