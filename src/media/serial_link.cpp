// A serial link, and the shift registers of a UART.
#include "media/serial_link.h"

#include "base/bits.h"

#include <algorithm>

namespace {

// A guest sets the data form, so its figures are held to what a register has room for.
int data_bits(const SerialDataForm& form) { return std::clamp(form.data_bits, 0, 8); }
// At most 16 stop bits, 8 data bits, a parity bit and the start bit make 26, which fits the 32-bit
// frame.
int stop_bits(const SerialDataForm& form) { return std::clamp(form.stop_bits, 0, 16); }
int bits_after_data(const SerialDataForm& form) { return (form.parity != 0) + stop_bits(form); }

} // namespace

// Linking copies in_callback, so an end must set its own after this call and before
// serial_connection_link.
void serial_connection_init(SerialLinkEnd& end) { end.in_callback = end.out_callback = nullptr; }

void serial_connection_out(const SerialLinkEnd& end) {
    constexpr u32 INPUTS = SERIAL_CTS | SERIAL_DSR | SERIAL_RX;
    // Crosses the lines as the cable does: each output sits one bit above the input it feeds, so
    // TX shifted down arrives as RX, and inputs shifted up arrive as outputs.
    if (end.out_callback) end.out_callback(end.id, (end.state >> 1 & INPUTS) | (end.state & INPUTS) << 1);
}

void serial_connection_link(SerialLinkEnd& a, SerialLinkEnd& b) {
    a.out_callback = b.in_callback;
    b.out_callback = a.in_callback;
    // Both callbacks are in place by now, so each end learns the other's present levels without
    // waiting for a change.
    serial_connection_out(a);
    serial_connection_out(b);
}

void receive_register_setup(SerialRxRegister& receiver, const SerialDataForm& form) {
    // The start bit is not counted: 8 data bits, no parity and 1 stop bit need 9.
    receiver.bits_needed = data_bits(form) + bits_after_data(form);
}

void receive_register_reset(SerialRxRegister& receiver) {
    receiver.receiving = receiver.full = false;
    receiver.bit_count = 0;
}

void receive_register_update_bit(SerialRxRegister& receiver, bool level) {
    // Must be read before the shift, while bit 0 still holds the previous level.
    const bool falling = bit(receiver.shift, 0) && !level;
    receiver.shift = receiver.shift << 1 | level;
    if (!receiver.receiving) {
        receiver.receiving = falling;
        receiver.bit_count = 0;
    } else if (++receiver.bit_count >= receiver.bits_needed) {
        receiver.receiving = false;
        // Later calls go on shifting, so the byte has to be extracted before the next bit comes
        // in.
        receiver.full = true;
    }
}

u8 receive_register_extract(SerialRxRegister& receiver, const SerialDataForm& form) {
    // The reset leaves the shift register alone, so the data can still be taken from it.
    receive_register_reset(receiver);
    return receiver.byte = bits(receiver.shift, bits_after_data(form), data_bits(form));
}

void transmit_register_setup(SerialTxRegister& transmitter, const SerialDataForm& form, u8 byte) {
    u32 frame = byte & low_mask(data_bits(form)); // behind a start bit of 0
    if (form.parity) frame = frame << 1 | serial_helper_get_parity(byte);
    // With 8 data bits, no parity and 1 stop bit, 0x41 becomes 0x83 with a count of 10; bit 9, the
    // first to go out, is the start bit.
    frame = frame << stop_bits(form) | low_mask(stop_bits(form));
    transmitter = {.shift = frame, .bit_count = 1 + data_bits(form) + bits_after_data(form)};
}

bool transmit_register_get_data_bit(SerialTxRegister& transmitter) {
    // An empty register gives 1, the idle level, and the short circuit keeps bits_sent from moving
    // on.
    return transmitter.empty() || bit(transmitter.shift, transmitter.bit_count - ++transmitter.bits_sent);
}

void transmit_register_send_bit(SerialTxRegister& transmitter, SerialLinkEnd& end) {
    set_bits(end.state, SERIAL_TX, transmit_register_get_data_bit(transmitter));
    serial_connection_out(end);
}
