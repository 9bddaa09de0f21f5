// The 6525 TPI, through its registers and pins.
#include "chips/io/tpi6525.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

std::vector<int> irq_levels, ca_levels;
u8 last_a;

struct Tpi : testing::Test {
    Tpi() {
        irq_levels.clear();
        ca_levels.clear();
        tpi6525_config(0, {.in_b = [] { return u8{0xF0}; },
                           .out_a = [](u8 data) { last_a = data; },
                           .out_c = [](u8) { ADD_FAILURE() << "port C wrote in interrupt mode"; },
                           .ca = [](bool level) { ca_levels.push_back(level); },
                           .irq = [](bool level) { irq_levels.push_back(level); }});
    }
};

TEST_F(Tpi, PortsMergeTheirInputsWithTheOutputsThroughTheirDirection) {
    tpi6525_write(0, 0, 0x5A);
    EXPECT_EQ(last_a, 0x00); // no bit is an output yet
    tpi6525_write(0, 3, 0x0F);
    EXPECT_EQ(last_a, 0x0A);
    tpi6525_set_input_a(0, 0x30);
    EXPECT_EQ(tpi6525_read(0, 0), 0x3A);
    tpi6525_write(0, 1, 0x03);
    tpi6525_write(0, 4, 0x03);
    EXPECT_EQ(tpi6525_read(0, 1), 0xF3); // the routine's pins where the port is an input
    EXPECT_EQ(tpi6525_port_b_r(0), 0xF3);
}

TEST_F(Tpi, TheActiveRegisterGivesItsBitsOnceOrByPriority) {
    tpi6525_write(0, 6, 0x01); // interrupt mode
    tpi6525_write(0, 5, 0x13); // I0, I1 and I4 enabled
    tpi6525_write(0, 2, 0xFF); // stored, never written out
    tpi6525_irq_level(0, 2, true);
    tpi6525_irq_level(0, 2, false); // masked: nothing, and unmasking later latches nothing
    tpi6525_write(0, 5, 0x17);
    EXPECT_EQ(tpi6525_read(0, 7), 0x00);
    tpi6525_irq_level(0, 1, true);
    tpi6525_irq_level(0, 1, false); // I1 triggers on a falling edge
    tpi6525_irq_level(0, 4, true);
    tpi6525_irq_level(0, 4, false);             // and so does I4 while control bit 3 is clear
    EXPECT_EQ(tpi6525_read(0, 2) & 0x20, 0x00); // port C bit 5 is low while the output is asserted
    EXPECT_EQ(tpi6525_read(0, 7), 0x12);
    EXPECT_EQ(tpi6525_read(0, 7), 0x00);
    EXPECT_THAT(irq_levels, ElementsAre(1, 0));

    tpi6525_write(0, 6, 0x03); // priority
    tpi6525_irq_level(0, 1, true);
    tpi6525_irq_level(0, 1, false);
    tpi6525_irq_level(0, 4, true);
    tpi6525_irq_level(0, 4, false);
    EXPECT_EQ(tpi6525_read(0, 7), 0x10);
    EXPECT_EQ(tpi6525_read(0, 7), 0x02);
    EXPECT_EQ(tpi6525_read(0, 7), 0xFF);
    EXPECT_THAT(irq_levels, ElementsAre(1, 0, 1, 0));
}

TEST_F(Tpi, AnInputRaisedBeforeInterruptModeLatchesAtItsFirstFall) {
    tpi6525_irq_level(0, 2, true); // not in interrupt mode: only the level is kept
    tpi6525_write(0, 6, 0x01);
    tpi6525_write(0, 5, 0x04);
    EXPECT_TRUE(irq_levels.empty());
    tpi6525_irq_level(0, 2, false);
    EXPECT_EQ(tpi6525_read(0, 7), 0x04);
    EXPECT_THAT(irq_levels, ElementsAre(1, 0));
}

TEST_F(Tpi, TheControlRegisterDrivesCaOnlyWhenItChanges) {
    tpi6525_write(0, 6, 0x30);
    EXPECT_TRUE(ca_levels.empty()); // not in interrupt mode: not driven
    tpi6525_write(0, 6, 0x31);
    tpi6525_write(0, 6, 0x31);
    tpi6525_write(0, 6, 0x21);
    EXPECT_THAT(ca_levels, ElementsAre(1, 0));
    tpi6525_reset(0);
    EXPECT_EQ(tpi6525_read(0, 6), 0x00);
    EXPECT_EQ(tpi6525_read(0, 0), 0xFF);
}

} // namespace
