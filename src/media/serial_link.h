// A serial link: two ends that see each other's lines crossed over, and the shift registers of a UART.
// Characters travel most significant bit first, on which both ends agree.
#pragma once

#include "base/types.h"

#include <bit>

/// Each output arrives at the other end as the input that is named before it.
enum SerialLine : u32 {
    SERIAL_CTS = 0x01,
    SERIAL_RTS = 0x02,
    SERIAL_DSR = 0x04,
    SERIAL_DTR = 0x08,
    SERIAL_RX = 0x10,
    SERIAL_TX = 0x20,
};

/// Gets the sender's id, and the lines as they arrive.
using SerialCallback = void (*)(int id, u32 lines);

struct SerialLinkEnd {
    int id = 0;
    u32 state = 0; ///< this end's outputs
    u32 input = 0; ///< for the owner to keep what it last received
    SerialCallback out_callback = nullptr;
    SerialCallback in_callback = nullptr;
};

void serial_connection_init(SerialLinkEnd& end);
inline void serial_connection_set_in_callback(SerialLinkEnd& end, SerialCallback in) { end.in_callback = in; }
inline void serial_connection_set_out_callback(SerialLinkEnd& end, SerialCallback out) { end.out_callback = out; }
/// Sends this end's state to the other.
void serial_connection_out(const SerialLinkEnd& end);
/// Joins two ends whose in callbacks are set, and has each tell the other its state.
void serial_connection_link(SerialLinkEnd& a, SerialLinkEnd& b);

struct SerialDataForm {
    int data_bits = 8;
    int parity = 0; ///< anything but 0 adds a bit
    int stop_bits = 1;
};

constexpr bool serial_helper_get_parity(u8 byte) { return std::popcount(byte) % 2; }

struct SerialRxRegister {
    u32 shift = 0;          ///< the newest bit is bit 0
    bool receiving = false; ///< otherwise waiting for a start bit
    bool full = false;      ///< a character is ready to be extracted
    int bit_count = 0;
    int bits_needed = 0;
    u8 byte = 0; ///< the character extracted last
};

void receive_register_setup(SerialRxRegister& receiver, const SerialDataForm& form);
void receive_register_reset(SerialRxRegister& receiver);
void receive_register_update_bit(SerialRxRegister& receiver, bool level);
/// Takes the character, without checking its parity, and waits for the next.
u8 receive_register_extract(SerialRxRegister& receiver, const SerialDataForm& form);

struct SerialTxRegister {
    u32 shift = 0; ///< the first bit to go is the highest
    int bit_count = 0;
    int bits_sent = 0;

    bool empty() const { return bits_sent >= bit_count; }
};

inline void transmit_register_reset(SerialTxRegister& transmitter) { transmitter = {}; }
void transmit_register_setup(SerialTxRegister& transmitter, const SerialDataForm& form, u8 byte);
/// An empty register gives the idle level, which is high.
bool transmit_register_get_data_bit(SerialTxRegister& transmitter);
void transmit_register_send_bit(SerialTxRegister& transmitter, SerialLinkEnd& end);
