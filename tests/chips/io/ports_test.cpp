// The parallel and serial interface chips and their timers, driven through their registers.
#include "chips/io/acia6551.h"
#include "chips/io/pia6821.h"
#include "chips/io/ppi8255.h"
#include "core/state.h"
#include "core/timer.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

bool irq;
std::vector<int> seen;

void set_irq(bool level) { irq = level; }
void record(Offset, u8 data) { seen.push_back(data); }

struct Chips : testing::Test {
    Chips() {
        irq = false;
        seen.clear();
    }
    BenchMachine machine{CPU_Z80};
};

TEST_F(Chips, PiaScansAMatrixAndStrobes) {
    static u8 column;
    pia_config(0, PIA_ALTERNATE_ORDERING,
               {.in_a_func = [](Offset) -> u8 { return column == 0xFB ? 0xEF : 0xFF; },
                .in_b_func = pia_constant(0x41),
                .out_b_func = [](Offset, u8 data) { column = data; },
                .out_ca2_func = record});
    pia_0_w(3, 0x04);
    EXPECT_EQ(pia_0_r(1), 0x41);
    pia_0_w(1, 0xFB); // stays in the latch until the port is an output
    pia_0_w(3, 0x00);
    pia_0_w(1, 0xFF);
    pia_0_w(2, 0x2C);
    EXPECT_EQ(pia_0_r(0), 0xEF);
    EXPECT_THAT(seen, ElementsAre(1, 0, 1));

    pia_0_w(2, 0x24); // low until the next edge of CA1
    pia_set_input_ca1(0, false);
    EXPECT_THAT(seen, ElementsAre(1, 0, 1, 0, 1));
    EXPECT_EQ(pia_0_r(2), 0xA4);
}

TEST_F(Chips, PiasShareAnInterruptLineAndComeBackFromAState) {
    pia_init(2);
    for (const int which : {0, 1}) {
        pia_config(which, PIA_STANDARD_ORDERING, {.irq_b_func = set_irq});
        pia_write(which, 3, 0x07);
        pia_set_input_cb1(which, true);
    }
    const auto state = state_save_capture();
    pia_0_r(2);
    EXPECT_TRUE(irq);
    pia_1_r(2);
    EXPECT_FALSE(irq);
    ASSERT_TRUE(state_save_restore(state));
    EXPECT_TRUE(irq);
    pia_unconfig();
}

TEST_F(Chips, PpiPublishesEveryChangeOfPortC) {
    ppi8255_init({.portCread = constant_r<0xA5>, .portCwrite = record});
    ppi8255_0_w(3, 0x88);
    ppi8255_0_w(3, 0x07);
    EXPECT_EQ(ppi8255_0_r(2), 0xA8);
    ppi8255_0_w(3, 0x06);
    ppi8255_0_w(3, 0xC0);
    ppi8255_0_w(2, 0xFF);
    ppi8255_0_w(2, 0x02);
    EXPECT_THAT(seen, ElementsAre(0xF0, 0xF8, 0xF0, 0x07, 0x02));
    EXPECT_EQ(ppi8255_1_r(0), 0xFF);
}

TEST_F(Chips, PpiShakesHandsInMode2) {
    ppi8255_init({.portAread = constant_r<0x5A>});
    ppi8255_set_mode2_interface(0, {.obfa = record, .intra = [](Offset, u8 level) { irq = level; }});
    ppi8255_0_w(3, 0xC0);
    ppi8255_0_w(3, 0x09);
    ppi8255_set_input_stba(0, false);
    EXPECT_FALSE(irq);
    ppi8255_set_input_stba(0, true);
    EXPECT_TRUE(irq);
    EXPECT_EQ(ppi8255_0_r(0), 0x5A);
    EXPECT_FALSE(irq);

    ppi8255_0_w(0, 1);
    ppi8255_set_input_acka(0, false);
    EXPECT_THAT(seen, ElementsAre(0, 0, 1));
}

TEST_F(Chips, AciaHearsItselfAndDropsItsInterruptWhenRead) {
    acia_6551_init();
    acia_6551_set_irq_callback(set_irq);
    serial_connection_link(acia_6551_connection(), acia_6551_connection());
    acia_6551_w(3, 0x18);
    for (const Offset clearing_register : {0, 1}) {
        acia_6551_w(0, 'h');
        machine.run_for(9.0 / 1200);
        EXPECT_FALSE(irq);
        machine.run_for(2.5 / 1200);
        EXPECT_TRUE(irq);
        EXPECT_EQ(acia_6551_r(clearing_register), clearing_register ? 0x98 : 'h');
        EXPECT_FALSE(irq);
    }
    acia_6551_w(0, 'x');
    machine.run_for(12.0 / 1200);
    EXPECT_EQ(acia_6551_r(1) & 0x04, 0x04);
    EXPECT_EQ(acia_6551_r(0), 'h');
}

} // namespace
