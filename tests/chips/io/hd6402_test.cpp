// The HD6402's receiver: characters framed on its receive line, its data-received and overrun flags, and the pins
// that set the word length, parity and stop bits.
#include "chips/io/hd6402.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

struct Flags {
    int state = 0;
};

Flags flags;

/// The far end: its transmit line is the chip's receive line.
struct Sender {
    SerialLinkEnd end;

    Sender() {
        serial_connection_init(end);
        serial_connection_set_in_callback(end, [](int, u32) {});
        end.state = SERIAL_TX; // idle high
    }

    void bit(bool level) {
        end.state = level ? u32{SERIAL_TX} : 0;
        serial_connection_out(end);
        hd6402_receive_clock();
    }

    /// A start bit, eight data bits with the highest first, and two stop bits.
    void send(u8 byte) {
        bit(false);
        for (int position = 7; position >= 0; --position) bit(byte >> position & 1);
        bit(true);
        bit(true);
    }
};

void eight_bits_no_parity() {
    hd6402_init();
    hd6402_set_callback([](int mask, int state) { flags.state = (flags.state & ~mask) | (state & mask); });
    hd6402_reset();
    hd6402_set_input(HD6402_NB1 | HD6402_NB2, HD6402_NB1 | HD6402_NB2);
    hd6402_set_input(HD6402_PI, HD6402_PI);
    hd6402_set_input(HD6402_SBS, HD6402_SBS);
}

TEST(Hd6402, TakesAFramedByteFlagsItAndAnOverrunAndClearsOnDataReceivedReset) {
    flags = {};
    eight_bits_no_parity();
    Sender sender;
    hd6402_connect(sender.end);
    EXPECT_TRUE(flags.state & HD6402_RESET_DONE);
    sender.bit(true);
    sender.send(0xA5);
    EXPECT_EQ(hd6402_data_r(0), 0xA5);
    EXPECT_EQ(flags.state & (HD6402_DATA_RECEIVED | HD6402_OVERRUN), HD6402_DATA_RECEIVED);
    sender.send(0x3C); // before the first was taken
    EXPECT_EQ(hd6402_data_r(0), 0x3C);
    EXPECT_EQ(flags.state & (HD6402_DATA_RECEIVED | HD6402_OVERRUN), HD6402_DATA_RECEIVED | HD6402_OVERRUN);

    hd6402_set_input(HD6402_DRR, HD6402_DRR); // high does nothing
    EXPECT_TRUE(flags.state & HD6402_DATA_RECEIVED);
    hd6402_set_input(HD6402_DRR, 0);
    EXPECT_FALSE(flags.state & HD6402_DATA_RECEIVED);
    // A master reset clears the flags and keeps the character's form.
    hd6402_reset();
    EXPECT_FALSE(flags.state & HD6402_OVERRUN);
    sender.send(0x81);
    EXPECT_EQ(hd6402_data_r(0), 0x81);
}

} // namespace
