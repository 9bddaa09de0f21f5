// The line side of a serial chip: its end of the cable and its two shift registers.
#pragma once

#include "media/serial_device.h"

#include <optional>

struct SerialPort {
    SerialLinkEnd end;
    SerialDataForm form;
    SerialRxRegister receiver;
    SerialTxRegister transmitter;

    /// The port after a reset: idle, and still plugged in, since images are mounted before chips start.
    SerialPort restarted() const {
        SerialPort port = {.end = end};
        port.end.state = SERIAL_TX;
        port.end.input = SERIAL_RX;
        return port;
    }

    void connect(ImageSlot& device) {
        end.id = image_index_in_device(device);
        serial_device_connect(device, end);
    }

    void set_form(const SerialDataForm& new_form) {
        form = new_form;
        receive_register_setup(receiver, form);
    }

    /// One bit time of the receiver, which may complete a character.
    std::optional<u8> receive_bit() {
        receive_register_update_bit(receiver, end.input & SERIAL_RX);
        if (!receiver.full) return std::nullopt;
        return receive_register_extract(receiver, form);
    }
};
