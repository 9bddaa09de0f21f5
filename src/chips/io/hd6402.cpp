// The HD6402 UART.
#include "chips/io/hd6402.h"

#include "base/log.h"

namespace {

constexpr int FLAGS = 0x17800; ///< what a reset or a taken character reports

struct Chip {
    int state = 0;
    u8 data = 0;
    SerialDataForm filter;
    SerialRxRegister receiver;
    SerialTxRegister transmitter;
    SerialLinkEnd connection;
    void (*callback)(int mask, int state) = nullptr;
};

Chip chip;

void report(int mask) {
    if (chip.callback) chip.callback(mask, chip.state);
}

void store(int pins, int levels, int which) { chip.state = (chip.state & ~(pins & which)) | (levels & pins & which); }

int word_length() { return 5 + (chip.state >> 8 & 3); }

} // namespace

/// The chip starts afresh, its pins and its word length, parity and stop bits with it; the chip as first described
/// keeps those over its init, and only its link and registers start again. Each machine sets them anew.
void hd6402_init() {
    chip = {};
    serial_connection_init(chip.connection);
    serial_connection_set_in_callback(chip.connection, [](int, u32 lines) { chip.connection.input = lines; });
    receive_register_reset(chip.receiver);
    transmit_register_reset(chip.transmitter);
}

void hd6402_reset() {
    hd6402_set_input(HD6402_MR, HD6402_MR);
    hd6402_set_input(HD6402_MR, 0);
}

void hd6402_set_callback(void (*callback)(int mask, int state)) { chip.callback = callback; }

void hd6402_connect(SerialLinkEnd& other) { serial_connection_link(chip.connection, other); }

/// A reset keeps the word length, parity and stop bits.
void hd6402_set_input(int pins, int levels) {
    logerror("hd6402 set input: %04x %04x\n", pins, levels);
    const int high = pins & levels;
    if (high & HD6402_MR) {
        chip.state = (chip.state & ~0x7800) | HD6402_RESET_DONE;
        report(FLAGS);
    }
    store(pins, levels, HD6402_INPUT_1 | HD6402_INPUT_2);
    if (pins & HD6402_DRR && !(levels & HD6402_DRR)) {
        chip.state &= ~HD6402_DATA_RECEIVED;
        report(FLAGS);
    }
    if (pins & HD6402_SBS) {
        store(pins, levels, HD6402_SBS);
        chip.filter.stop_bits = word_length() == 5 ? 1 : 2;
        logerror("hd6402: stop bits: %d\n", chip.filter.stop_bits);
    }
    if (pins & (HD6402_PI | HD6402_EPE)) {
        store(pins, levels, HD6402_PI | HD6402_EPE);
        if (chip.state & HD6402_PI) {
            chip.filter.parity = 0;
            logerror("hd6402: no parity\n");
        } else if (chip.state & HD6402_EPE) {
            chip.filter.parity = 2;
            logerror("hd6402: parity even\n");
        } else {
            chip.filter.parity = 1;
            logerror("hd6402: parity odd\n");
        }
    }
    if (pins & (HD6402_NB1 | HD6402_NB2)) {
        store(pins, levels, HD6402_NB1 | HD6402_NB2);
        chip.filter.data_bits = word_length();
        logerror("hd6402: word length: %d\n", chip.filter.data_bits);
    }
    if (pins & (HD6402_PI | HD6402_SBS | HD6402_NB1 | HD6402_NB2 | HD6402_EPE))
        receive_register_setup(chip.receiver, chip.filter);
}

/// A character taken while the last is still unread sets the overrun flag as well.
void hd6402_receive_clock() {
    receive_register_update_bit(chip.receiver, chip.connection.input & SERIAL_RX);
    if (!chip.receiver.full) return;
    const u8 byte = receive_register_extract(chip.receiver, chip.filter);
    if (chip.state & HD6402_DATA_RECEIVED) chip.state |= HD6402_OVERRUN;
    chip.data = byte;
    chip.state |= HD6402_DATA_RECEIVED;
    report(HD6402_OVERRUN | HD6402_DATA_RECEIVED);
    logerror("hd6402 receive char %d\n", byte);
}

void hd6402_transmit_clock() {}

u8 hd6402_data_r(Offset) { return chip.data; }

void hd6402_data_w(Offset, u8) {}
