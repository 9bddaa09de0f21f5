// The MC6850 connector: registers reach the system's routines, and missing ones answer nothing.
#include "chips/io/acia6850.h"

#include <gtest/gtest.h>

namespace {

// The callbacks below capture nothing, so they can record what reached them only in an object with
// static storage.
struct Seen {
    u8 control = 0;
    int transmits = 0;
} seen;

TEST(Acia6850, RegistersReachTheirRoutinesAndMissingOnesAnswerNothing) {
    seen = {};
    static constexpr Acia6850Interface receiver = {
        .status_r = [] { return u8(0x81); },
        .receive_r = [] { return u8(0x42); },
        .control_w = [](u8 data) { seen.control = data; },
    };
    static constexpr Acia6850Interface other = {.transmit_w = [](u8) { ++seen.transmits; }};
    acia6850_unconfig();
    acia6850_config(1, &receiver);
    acia6850_config(4, &other); // there is no fifth

    EXPECT_EQ(acia6850_r<1>(0), 0x81);
    EXPECT_EQ(acia6850_r<1>(1), 0x42);
    EXPECT_EQ(acia6850_r<1>(2), 0);
    acia6850_w<1>(0, 0x15);
    // 0x99 differs from the 0x15 just written, so a write routed to control_w by mistake would
    // show in the next check.
    acia6850_w<1>(1, 0x99); // no transmitter
    EXPECT_EQ(seen.control, 0x15);
    for (Offset offset : {0u, 1u}) EXPECT_EQ(acia6850_r<0>(offset), 0) << "never configured";
    // Index 3 is the highest, so had the config for 4 been clamped to it, this write would raise
    // transmits to 1.
    acia6850_w<3>(1, 0x99);
    EXPECT_EQ(seen.transmits, 0);

    acia6850_unconfig();
    EXPECT_EQ(acia6850_r<1>(0), 0);
}

} // namespace
