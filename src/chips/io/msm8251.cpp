// The 8251 serial controller.
#include "chips/io/msm8251.h"

#include "base/bits.h"
#include "chips/io/serial_port.h"

#include <utility>

namespace {

// Turns bytes from the guest into bits on a serial cable and bits from the cable into bytes, with
// all state in one static `usart`. After a reset, control writes are taken as a mode, then as sync
// characters if the mode is synchronous, then as commands until one resets the chip. A data write
// only fills the transmit register; the transmit clock moves it to the shift register, and the
// receive clock fills the receive register. The update functions combine status bits with the
// command's enables to set the ready outputs.
enum Status : u8 { TX_READY = 0x01, RX_READY = 0x02, TX_EMPTY = 0x04, OVERRUN = 0x10, ERRORS = 0x38 };
enum Mode : u8 { ASYNCHRONOUS = 0x03, PARITY = 0x10, EVEN_PARITY = 0x20, SINGLE_SYNC = 0x80 };
enum Command : u8 {
    TRANSMIT = 0x01,
    DTR = 0x02,
    RECEIVE = 0x04,
    CLEAR_ERRORS = 0x10,
    RTS = 0x20,
    RESET = 0x40,
    HUNT = 0x80,
};

void lines_changed(int, u32 lines);

struct {
    SerialPort port = {.end = {.in_callback = lines_changed}};
    Msm8251Interface interface;
    bool expects_mode = true;
    int sync_bytes_left = 0;
    u8 status = TX_READY | TX_EMPTY;
    u8 command = 0;
    // Held apart: with one register for both, a byte that came in before the last one written had gone out would take
    // its place, and a byte written would take that of one received and not yet read.
    u8 transmit_data = 0, receive_data = 0;
} usart;

// CTS and the transmit enable hold back this output only; the status register shows TX_READY
// without regard to either.
void update_tx_ready() {
    const bool allowed = usart.command & TRANSMIT && usart.port.end.input & SERIAL_CTS;
    notify(usart.interface.tx_ready, allowed && usart.status & TX_EMPTY);
}

void update_rx_ready() { notify(usart.interface.rx_ready, usart.command & RECEIVE && usart.status & RX_READY); }

void report_tx_empty() {
    usart.port.end.state |= SERIAL_TX;
    serial_connection_out(usart.port.end);
    notify(usart.interface.tx_empty, true);
}

void lines_changed(int, u32 lines) {
    // The exchange stores the new levels and hands back the old, so the XOR leaves just the lines
    // that changed.
    if ((std::exchange(usart.port.end.input, lines) ^ lines) & SERIAL_CTS) update_tx_ready();
}

void write_mode(u8 mode) {
    logerror("MSM8251: Mode byte\n");
    usart.expects_mode = false;
    if (!(mode & ASYNCHRONOUS)) {
        logerror("MSM8251: Synchronous operation\n");
        // The documented rule asks for one sync character when bits 0-2 are not all 0, which in this mode is bit 2, a
        // bit of the character length; here bit 7 chooses, as on the chip, so that a program that asks for one sync
        // character does not have its first command taken for a second.
        usart.sync_bytes_left = mode & SINGLE_SYNC ? 1 : 2;
        return;
    }
    static constexpr const char* STOP_BITS[] = {"inhibit", "1 bit", "1.5 bits", "2 bits"};
    // Mode 0x4E, for example, has 3 in bits 2 and 3, which gives 5 + 3 = 8 data bits.
    usart.port.set_form({.data_bits = 5 + bits(mode, 2, 2)});
    logerror("MSM8251: Asynchronous operation\nCharacter length: %d\n%s\n%s parity\nstop bit: %s\n",
             usart.port.form.data_bits, mode & PARITY ? "enable parity checking" : "parity check disabled",
             mode & EVEN_PARITY ? "even" : "odd", STOP_BITS[mode >> 6]);
}

void write_command(u8 command) {
    logerror("MSM8251: Command byte\nCommand byte: %02x\n", command);
    if (command & HUNT) logerror("hunt mode\n");
    logerror("/rts set to %d\nreceive %s\n", !(command & RTS), command & RECEIVE ? "enable" : "disable");
    logerror("/dtr set to %d\ntransmit %s\n", !(command & DTR), command & TRANSMIT ? "enable" : "disable");

    usart.command = command;
    SerialLinkEnd& end = usart.port.end;
    set_bits(end.state, SERIAL_RTS, command & RTS);
    set_bits(end.state, SERIAL_DTR, command & DTR);
    // The transmit clock does nothing while transmission is off, so a character cut short would
    // otherwise leave the line at its last bit.
    if (!(command & TRANSMIT)) end.state |= SERIAL_TX;
    serial_connection_out(end);
    if (command & CLEAR_ERRORS) usart.status &= ~ERRORS;
    if (command & RESET) msm8251_reset();
    update_rx_ready();
    update_tx_ready();
}

} // namespace

void msm8251_init(const Msm8251Interface& interface) {
    // The interface goes in before the reset, so the levels that the reset reports reach the new
    // callbacks.
    usart = {.port = usart.port.restarted(), .interface = interface};
    msm8251_reset();
}

void msm8251_reset() {
    logerror("MSM8251: MSM8251 Reset\n");
    // Members not named here return to their initial values: a mode is expected next and both
    // enables are off. A data read still gives the last byte received.
    usart = {.port = usart.port,
             .interface = usart.interface,
             .transmit_data = usart.transmit_data,
             .receive_data = usart.receive_data};
    usart.port.end.state &= ~SERIAL_RTS;
    transmit_register_reset(usart.port.transmitter);
    receive_register_reset(usart.port.receiver);
    report_tx_empty();
    update_rx_ready();
    update_tx_ready();
}

u8 msm8251_status_r(Offset) {
    logerror("status: %02x\n", usart.status);
    return usart.status;
}

void msm8251_control_w(Offset, u8 data) {
    if (usart.expects_mode) return write_mode(data);
    if (usart.sync_bytes_left == 0) return write_command(data);
    // Sync characters are counted off and dropped. After mode 0x00, two writes end here and the
    // third is a command.
    --usart.sync_bytes_left;
    logerror("MSM8251: Sync byte\nSync byte: %02x\n", data);
}

u8 msm8251_data_r(Offset) {
    logerror("read data: %02x\n", usart.receive_data);
    // OVERRUN stays set until a command with CLEAR_ERRORS or a reset, and a second read gives the
    // same byte.
    usart.status &= ~RX_READY;
    update_rx_ready();
    return usart.receive_data;
}

void msm8251_data_w(Offset, u8 data) {
    logerror("write data: %02x\n", data);
    usart.transmit_data = data;
    usart.status &= ~TX_READY;
    update_tx_ready();
}

void msm8251_receive_clock() {
    if (!(usart.command & RECEIVE)) return;
    const auto byte = usart.port.receive_bit();
    if (!byte) return;
    logerror("msm8251 receive char: %02x\n", *byte);
    usart.receive_data = *byte;
    // Tested before RX_READY is set below, or the first byte would already count as an overrun.
    if (usart.status & RX_READY) usart.status |= OVERRUN;
    usart.status |= RX_READY;
    update_rx_ready();
}

void msm8251_transmit_clock() {
    SerialPort& port = usart.port;
    if (!(usart.command & TRANSMIT)) return;
    if (port.transmitter.empty()) {
        if (usart.status & TX_READY) return;
        transmit_register_setup(port.transmitter, port.form, usart.transmit_data);
        // The register is free once its byte is in the shift register, so the guest can write the
        // next while this one goes out.
        usart.status |= TX_READY | TX_EMPTY;
        report_tx_empty();
        update_tx_ready();
    }
    transmit_register_send_bit(port.transmitter, port.end);
}

void msm8251_connect_to_serial_device(ImageSlot& device) { usart.port.connect(device); }
SerialLinkEnd& msm8251_connection() { return usart.port.end; }
