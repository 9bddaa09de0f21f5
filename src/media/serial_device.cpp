// The far end of a serial cable. One timer tick receives a bit and sends a bit.
#include "media/serial_device.h"

#include "base/byte_writer.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/timer.h"
#include "media/utilities.h"

namespace {

constexpr u8 SOH = 0x01, ACK = 0x06, NAK = 0x15, CRC_REQUEST = 'C';
constexpr std::size_t BLOCK_SIZE = 128;

struct Xmodem {
    enum { AWAITING_REQUEST, SENDING, AWAITING_ANSWER } phase = AWAITING_REQUEST;
    u8 block = 1;
    std::vector<u8> packet;
    std::size_t sent = 0;
};

/// The device would keep a record for its first four slots only, refuse a file for a fifth and do nothing on it; here
/// every slot of the device has one, however many the system gives it, as a record of a fixed number would only
/// leave the later ports dead. Its XModem transfer is its own too, where one transfer for them all, started afresh
/// by the setup of any slot, would mix the blocks of two ports and break off one port's transfer at another's setup.
struct Port {
    std::span<const u8> file;
    std::size_t position = 0;
    int bit_position = 0;

    SerialLinkEnd link;
    SerialDataForm form;
    SerialRxRegister receiver;
    SerialTxRegister transmitter;
    int baud_rate = 0;
    bool transmitting = false;
    Timer bit_timer;

    std::optional<SerialProtocol> protocol;
    Xmodem xmodem;
};

Port& port_of(ImageSlot& image) { return image_state<Port>(image); }
Port& port_of(int slot_number) { return port_of(image_from_devtype_and_index(DEVICE_SERIAL, slot_number)); }

void transmit(Port& port, u8 character) {
    logerror("serial device transmitted char: %02x\n", character);
    transmit_register_setup(port.transmitter, port.form, character);
}

/// The file's bits are regrouped into characters, and its last byte repeats for ever.
void send_plain(Port& port) {
    if (port.file.empty()) return;
    u8 character = 0;
    for (int i = 0; i < port.form.data_bits; ++i) {
        character =
            character << 1 | bit(port.file[std::min(port.position, port.file.size() - 1)], 7 - port.bit_position);
        port.bit_position = (port.bit_position + 1) % 8;
        if (port.bit_position == 0) ++port.position;
    }
    transmit(port, character);
}

void start_packet(Xmodem& xmodem) {
    xmodem.sent = 0;
    xmodem.phase = Xmodem::SENDING;
}

void start_next_packet(Port& port) {
    std::array<u8, BLOCK_SIZE> data{};
    port.position += copy_bytes(data, slice(port.file, port.position));
    ByteWriter packet;
    packet.byte(SOH).byte(port.xmodem.block).byte(~port.xmodem.block).bytes(data).be16(ccitt_crc16(0, data));
    port.xmodem.packet = std::move(packet.data);
    start_packet(port.xmodem);
}

void xmodem_receive(Port& port, u8 character) {
    Xmodem& xmodem = port.xmodem;
    if (xmodem.phase == Xmodem::AWAITING_REQUEST && character == CRC_REQUEST) {
        logerror("xmodem nak received\n");
        start_next_packet(port);
    } else if (xmodem.phase != Xmodem::AWAITING_ANSWER) {
        return;
    } else if (character == ACK) {
        logerror("block accepted\n");
        ++xmodem.block;
        start_next_packet(port);
    } else if (character == NAK) {
        logerror("resend block\n");
        start_packet(xmodem);
    } else {
        logerror("unknown response\n");
    }
}

void xmodem_send(Port& port) {
    Xmodem& xmodem = port.xmodem;
    if (xmodem.phase != Xmodem::SENDING) return;
    if (xmodem.sent == xmodem.packet.size()) {
        xmodem.phase = Xmodem::AWAITING_ANSWER;
        return;
    }
    logerror("packet byte: %02x\n", xmodem.packet[xmodem.sent]);
    transmit(port, xmodem.packet[xmodem.sent++]);
}

void tick(int slot_number) {
    Port& port = port_of(slot_number);
    receive_register_update_bit(port.receiver, port.link.input & SERIAL_RX);
    if (port.receiver.full) {
        const u8 character = receive_register_extract(port.receiver, port.form);
        logerror("serial device receive char: %02x\n", character);
        if (port.protocol == SerialProtocol::XMODEM) xmodem_receive(port, character);
    }
    if (port.transmitter.empty() && port.protocol == SerialProtocol::XMODEM) xmodem_send(port);
    if (port.transmitter.empty() && port.protocol == SerialProtocol::NONE) send_plain(port);
    if (port.link.input & SERIAL_CTS) transmit_register_send_bit(port.transmitter, port.link);
}

} // namespace

bool serial_device_load(ImageSlot& image, std::span<const u8> file) {
    // The device fails the load of an empty file without a word of why; here the refusal says so, as the other
    // refusals of a file that cannot be mounted give their reasons.
    if (file.empty()) return image_refuse(image, "the file is empty");
    logerror("File loaded!\r\n");
    Port& port = port_of(image);
    port.file = file;
    port.position = port.bit_position = 0;
    return true;
}

void serial_device_unload(ImageSlot& image) {
    serial_device_set_transmit_state(image, false);
    port_of(image).file = {};
}

void serial_device_setup(ImageSlot& image, int baud_rate, const SerialDataForm& form) {
    Port& port = port_of(image);
    if (!port.bit_timer) port.bit_timer = timer_alloc(tick, TimerLife::run);
    port.baud_rate = baud_rate;
    port.form = form;
    port.link = {.state = SERIAL_TX | SERIAL_DTR | SERIAL_RTS,
                 .in_callback = [](int id, u32 lines) { port_of(id).link.input = lines; }};
    port.transmitter = {};
    port.receiver = {};
    receive_register_setup(port.receiver, form);
    port.protocol.reset();
    port.xmodem = {};
}

void serial_device_connect(ImageSlot& image, SerialLinkEnd& other) {
    serial_connection_link(port_of(image).link, other);
}

void serial_device_set_protocol(ImageSlot& image, SerialProtocol protocol) { port_of(image).protocol = protocol; }

void serial_device_set_transmit_state(ImageSlot& image, bool on) {
    Port& port = port_of(image);
    if (on == port.transmitting) return;
    port.transmitting = on;
    timer_adjust(port.bit_timer, on ? TIME_NOW : TIME_NEVER, image_index_in_device(image), time_in_hz(port.baud_rate));
}

u32 serial_device_get_state(int slot_number) { return port_of(slot_number).link.state; }

const char* serial_device_get_protocol_name(SerialProtocol protocol) {
    return protocol == SerialProtocol::XMODEM ? "XModem" : "None";
}
