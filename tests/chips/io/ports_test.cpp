// The parallel and serial interface chips and their timers, driven through their registers.
#include "chips/io/acia6551.h"
#include "chips/io/f3853.h"
#include "chips/io/msm8251.h"
#include "chips/io/pia6821.h"
#include "chips/io/pit8253.h"
#include "chips/io/ppi8255.h"
#include "chips/io/riot6532.h"
#include "chips/io/uart8250.h"
#include "chips/io/via6522.h"
#include "chips/io/z80ctc.h"
#include "chips/io/z80pio.h"
#include "core/interrupts.h"
#include "core/state.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

// Exercises parallel ports, serial chips and timers by writing their registers, moving their input
// lines and letting emulated time pass. What a chip sends out arrives through plain callbacks,
// which store an interrupt level or append to a list in the shared variables here; the fixture
// clears both before each test. Many timing checks run to just before an event and then just past
// it, so the order and length of the runs matter. The later tests attach two chips to a Z80 and
// judge them by what its interrupt handlers leave in memory.
bool irq;
std::vector<int> seen;

void set_irq(bool level) { irq = level; }
// Also serves for control lines, whose levels then appear in the list as 0 and 1.
void record(Offset, u8 data) { seen.push_back(data); }

// The machine is built before the constructor's body runs, and a chip is configured later, inside
// the test. Callbacks made during that set-up therefore stay in the list unless the test clears it
// again.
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
    // In this ordering offsets 0 and 1 are the ports and 2 and 3 their control registers. Bit 0x04
    // of a control register decides whether a port's offset reaches the data or the direction
    // register.
    pia_0_w(3, 0x04);
    EXPECT_EQ(pia_0_r(1), 0x41);
    pia_0_w(1, 0xFB); // stays in the latch until the port is an output
    EXPECT_EQ(pia_get_port_b(0), 0x41);
    pia_0_w(3, 0x00);
    // Making all bits outputs releases the latched 0xFB, which selects the column that port A then
    // reads as 0xEF.
    pia_0_w(1, 0xFF);
    EXPECT_EQ(pia_get_port_b(0), 0xFB);
    // CA2 becomes an output that pulses low on each read of port A, which gives the 0 and 1 after
    // the initial 1.
    pia_0_w(2, 0x2C);
    EXPECT_EQ(pia_0_r(0), 0xEF);
    EXPECT_THAT(seen, ElementsAre(1, 0, 1));

    pia_0_w(2, 0x24); // low until the next edge of CA1
    pia_set_input_ca1(0, false);
    EXPECT_THAT(seen, ElementsAre(1, 0, 1, 0, 1));
    // The falling CA1 sets flag 0x80 on top of the 0x24 written.
    EXPECT_EQ(pia_0_r(2), 0xA4);
}

TEST_F(Chips, PiasShareAnInterruptLineAndComeBackFromAState) {
    pia_init(2);
    for (const int which : {0, 1}) {
        pia_config(which, PIA_STANDARD_ORDERING, {.irq_b_func = set_irq});
        // Enables the CB1 interrupt on a rising edge, with port B's data register selected so that
        // reading it clears the flag.
        pia_write(which, 3, 0x07);
        pia_set_input_cb1(which, true);
    }
    const auto state = state_save_capture();
    pia_0_r(2);
    // The second chip still asks, so acknowledging the first must not drop the line they share.
    EXPECT_TRUE(irq);
    pia_1_r(2);
    EXPECT_FALSE(irq);
    // The restored state has both requests pending. The variable irq is not part of it, so the
    // chips have to drive their callback again.
    ASSERT_TRUE(state_save_restore(state));
    EXPECT_TRUE(irq);
    pia_unconfig();
}

TEST_F(Chips, PiaControlRegisterReadAloneSeesTheEdgesOfItsLines) {
    static u8 ca1, cb2;
    ca1 = cb2 = 0;
    pia_config(1, PIA_STANDARD_ORDERING,
               {.in_ca1_func = [](Offset) { return ca1; }, .in_cb2_func = [](Offset) { return cb2; }});
    pia_1_w(1, 0x06); // CA1 active when it rises
    // The second template argument picks the control register, false for A and true for B. The
    // lines are only supplied by functions, so this read itself has to sample them and notice the
    // edge.
    EXPECT_EQ((pia_control_r<1, false>(0)), 0x06);
    ca1 = 1;
    EXPECT_EQ((pia_control_r<1, false>(0)), 0x86);
    EXPECT_EQ((pia_control_r<1, false>(0)), 0x86); // until port A is read
    pia_1_r(0);
    EXPECT_EQ((pia_control_r<1, false>(0)), 0x06); // the same high level is no edge
    EXPECT_EQ(pia_1_r(1), 0x06);

    pia_1_w(3, 0x14); // CB2 an input, active when it rises
    EXPECT_EQ((pia_control_r<1, true>(0)), 0x14);
    cb2 = 1;
    // CB2 has its own flag, 0x40, while CA1 above used 0x80.
    EXPECT_EQ((pia_control_r<1, true>(0)), 0x54);
    EXPECT_EQ(pia_1_r(3), 0x54);
    pia_1_w(3, 0x34); // as an output it shows no flag
    EXPECT_EQ((pia_control_r<1, true>(0)), 0x34);
    pia_unconfig();
}

TEST_F(Chips, PpiPublishesEveryChangeOfPortC) {
    ppi8255_init({.portCread = constant_r<0xA5>, .portCwrite = record});
    // Port C's upper half becomes input and its lower half output; input bits are published as 1,
    // hence 0xF0. The next command sets bit 3 alone.
    ppi8255_0_w(3, 0x88);
    ppi8255_0_w(3, 0x07);
    // The upper half comes from the pins, 0xA0 of 0xA5, and the lower half from the latch, 0x08.
    EXPECT_EQ(ppi8255_0_r(2), 0xA8);
    ppi8255_0_w(3, 0x06);
    ppi8255_0_w(3, 0xC0);
    // In mode 2 the handshake owns bits 3 to 7 of port C, so 0xFF is published as 0x07.
    ppi8255_0_w(2, 0xFF);
    ppi8255_0_w(2, 0x02);
    EXPECT_THAT(seen, ElementsAre(0xF0, 0xF8, 0xF0, 0x07, 0x02));
    // The second chip was given no handlers, and its port reads as 0xFF.
    EXPECT_EQ(ppi8255_1_r(0), 0xFF);
}

TEST_F(Chips, PpiShakesHandsInMode2) {
    ppi8255_init({.portAread = constant_r<0x5A>});
    ppi8255_set_mode2_interface(0, {.obfa = record, .intra = [](Offset, u8 level) { irq = level; }});
    ppi8255_0_w(3, 0xC0);
    // Sets bit 4 of port C, which in mode 2 enables the input interrupt. The request then comes
    // when the strobe rises again, not when it falls, and reading port A removes it.
    ppi8255_0_w(3, 0x09);
    ppi8255_set_input_stba(0, false);
    EXPECT_FALSE(irq);
    ppi8255_set_input_stba(0, true);
    EXPECT_TRUE(irq);
    EXPECT_EQ(ppi8255_0_r(0), 0x5A);
    EXPECT_FALSE(irq);

    ppi8255_0_w(0, 1);
    ppi8255_set_input_acka(0, false);
    // Writing port A leaves the output-full line low, and the falling acknowledge raises it, which
    // is the last entry.
    EXPECT_THAT(seen, ElementsAre(0, 0, 1));
}

TEST_F(Chips, AciaHearsItselfAndDropsItsInterruptWhenRead) {
    acia_6551_init();
    acia_6551_set_irq_callback(set_irq);
    // The chip is linked to itself, so each byte it sends comes back to its own receiver.
    serial_connection_link(acia_6551_connection(), acia_6551_connection());
    acia_6551_w(3, 0x18);
    // Either register drops the interrupt, but only register 0 takes the character. Status must
    // come last: its 'h' stays unread, so the 'x' below overruns it, sets 0x04 and is lost.
    for (const Offset clearing_register : {0, 1}) {
        acia_6551_w(0, 'h');
        // A character takes ten bit times at 1200 baud: it is not complete after 9 and is after
        // 11.5.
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

TEST_F(Chips, AciaAndUsartTalkBothWaysAtOnce) {
    acia_6551_init();
    msm8251_init();
    serial_connection_link(acia_6551_connection(), msm8251_connection());
    acia_6551_w(3, 0x1E);
    acia_6551_w(2, 0x0B);
    // The chip takes its first byte as a mode. 0x80 chooses synchronous mode with one sync byte,
    // 0x16, after which 0x40 is a command and resets it. Only then does 0x4E set eight bits, no
    // parity and one stop bit, and 0x37 enables both directions.
    for (const u8 byte : {0x80, 0x16, 0x40, 0x4E, 0x37}) msm8251_control_w(0, byte); // one sync byte, then a reset
    // One call of each clock moves a whole bit, so a pulse for every bit time keeps the USART in
    // step with the ACIA's 9600 baud.
    timer_pulse(1.0 / 9600, 0, [](int) {
        msm8251_receive_clock();
        msm8251_transmit_clock();
    });
    // The odd half bit puts the polling below between two clock pulses.
    machine.run_for(2.5 / 9600);

    const char *to_usart = "ping", *to_acia = "PONG";
    std::string at_usart, at_acia;
    // Four characters of ten bits take 40 bit times, which leaves only three to spare; a chip that
    // paused between characters would not finish.
    for (int bit = 0; bit < 43; ++bit) {
        if (acia_6551_r(1) & 0x10 && *to_usart) acia_6551_w(0, *to_usart++);
        if (msm8251_status_r(0) & 0x01 && *to_acia) msm8251_data_w(0, *to_acia++);
        if (acia_6551_r(1) & 0x08) at_acia += acia_6551_r(0);
        if (msm8251_status_r(0) & 0x02) at_usart += msm8251_data_r(0);
        machine.run_for(1.0 / 9600);
    }
    EXPECT_EQ(at_usart, "ping");
    EXPECT_EQ(at_acia, "PONG");
}

TEST_F(Chips, UsartKeepsItsDataOverAReset) {
    msm8251_init();
    serial_connection_link(msm8251_connection(), msm8251_connection());
    msm8251_control_w(0, 0x4E);
    msm8251_control_w(0, 0x37);
    msm8251_data_w(0, 'A');
    // Ten bits make a character, and two more clocks let it reach the receiver's register.
    for (int bit = 0; bit < 12; ++bit) {
        msm8251_receive_clock();
        msm8251_transmit_clock();
    }
    ASSERT_EQ(msm8251_status_r(0) & 0x02, 0x02);
    msm8251_control_w(0, 0x40);
    // The reset leaves the transmitter ready and empty and drops the receive flag, yet the byte
    // can still be read.
    EXPECT_EQ(msm8251_status_r(0), 0x05);
    EXPECT_EQ(msm8251_data_r(0), 'A');
}

TEST_F(Chips, UartInterruptsThroughOut2AtItsNextUpdateAndLoopsBack) {
    uart8250_init(1, {.interrupt = [](int, bool level) { irq = level; }});
    uart8250_reset(1);
    // The byte arrives before any interrupt is enabled, so its cause is already waiting when IER
    // and OUT2 are set.
    uart8250_mouse_uart.receive(1, 0x40);
    uart8250_1_w(1, 0x01);
    uart8250_1_w(4, 0x08);
    EXPECT_FALSE(irq) << "neither IER nor MCR updates the interrupt";
    EXPECT_EQ(uart8250_1_r(2), 0x01) << "IIR as it stood before the read's update";
    EXPECT_TRUE(irq);
    EXPECT_EQ(uart8250_1_r(2), 0x04);
    uart8250_receive(1, 0x41);
    // 0x41 arrived while 0x40 was unread, so error bits 0x0A are set. Reading the line status
    // clears them and keeps data ready, and the later byte is the one left.
    EXPECT_EQ(uart8250_1_r(5), 0x6B);
    EXPECT_EQ(uart8250_1_r(5), 0x61);
    EXPECT_EQ(uart8250_1_r(0), 0x41);
    EXPECT_FALSE(irq);
    EXPECT_EQ(uart8250_1_r(2), 0x01);

    // With OUT2 clear, neither the line nor IIR follows the causes.
    uart8250_receive(1, 0x42);
    ASSERT_TRUE(irq);
    uart8250_1_w(4, 0x00);
    EXPECT_EQ(uart8250_1_r(0), 0x42);
    EXPECT_TRUE(irq);
    EXPECT_EQ(uart8250_1_r(2), 0x04);

    // Loop-back with DTR and RTS set: the byte written returns as received, and the two outputs
    // show as DSR and CTS with their change bits, 0x33.
    uart8250_1_w(4, 0x13);
    uart8250_1_w(0, 0x5A);
    EXPECT_EQ(uart8250_1_r(0), 0x5A);
    EXPECT_EQ(uart8250_1_r(6), 0x33);
}

TEST_F(Chips, UartKeepsItsDataDivisorScratchAndCausesOverAReset) {
    const Uart8250Interface wiring = {.interrupt = [](int, bool level) { irq = level; }};
    uart8250_init(1, wiring);
    uart8250_reset(1);
    // The modem status is kept over a reset too, so the lines that another test left are let go and their changes read.
    uart8250_handshake_in(1, 0x00);
    uart8250_1_r(6);
    // Register 3 with 0x80 turns registers 0 and 1 into the divisor, here 0x0060; writing 0x03
    // turns them back. Register 7 is scratch.
    for (const auto& [port, data] : {std::pair{3, 0x80}, {0, 0x60}, {1, 0x00}, {3, 0x03}, {7, 0xA5}})
        uart8250_1_w(port, data);
    uart8250_receive(1, 0x41);
    uart8250_handshake_in(1, 0x30);

    // As a machine's reset does.
    uart8250_init(1, wiring);
    uart8250_reset(1);
    EXPECT_EQ(uart8250_1_r(3), 0x00);
    EXPECT_EQ(uart8250_1_r(7), 0xA5);
    uart8250_1_w(1, 0x09);
    uart8250_1_w(4, 0x08);
    // Setting the enables does not update the interrupt, but reading register 2 does.
    uart8250_1_r(2);
    EXPECT_TRUE(irq) << "the causes were kept";
    EXPECT_EQ(uart8250_1_r(5), 0x60) << "the line status starts again";
    EXPECT_EQ(uart8250_1_r(6), 0x33);
    EXPECT_EQ(uart8250_1_r(0), 0x41);
    // Opens the divisor again, to show that it outlived the reset.
    uart8250_1_w(3, 0x80);
    EXPECT_EQ(uart8250_1_r(0), 0x60);
    EXPECT_EQ(uart8250_1_r(1), 0x00);
}

TEST_F(Chips, ViaTimersRunForTheirLatchPlusThree) {
    via_config(0, {.out_b_func = record, .irq_func = set_irq});
    via_reset();
    // Bit 7 of port B becomes an output, timers 1 and 2 may interrupt, and timer 1 runs freely
    // while toggling that bit. Writing register 5 starts it, so the latch's low byte goes first.
    for (const auto& [reg, data] : {std::pair{2, 0x80}, {14, 0xE0}, {11, 0xC0}, {4, 97}, {5, 0}}) via_0_w(reg, data);
    // Drops what the set-up itself sent to port B.
    seen.clear();
    EXPECT_EQ(via_0_r(4), 100);
    machine.run_for(99e-6);
    EXPECT_FALSE(irq);
    machine.run_for(351e-6);
    // 450 µs have passed at 100 µs a turn, so timer 1 ran out four times and bit 7 changed four
    // times.
    EXPECT_THAT(seen, ElementsAre(0x80, 0, 0x80, 0));
    EXPECT_EQ(via_0_r(13), 0xC0);
    // Without the top bit this write disables timer 1, and the line drops although its flag is not
    // cleared.
    via_0_w(14, 0x40);
    EXPECT_FALSE(irq);

    via_0_w(8, 7);
    via_0_w(9, 0);
    machine.run_for(12.5e-6);
    EXPECT_TRUE(irq);
    // Timer 2 counts on after running out, so its low byte is already below zero, at 0xFD. Reading
    // it clears the interrupt.
    EXPECT_EQ(via_0_r(8), 0xFD);
    EXPECT_FALSE(irq);
}

TEST_F(Chips, ViaLatchesAndShakesHands) {
    static u8 pins;
    via_config(0, {.in_a_func = [](Offset) { return pins; }, .out_ca2_func = record});
    via_reset();
    // Turns on latching for port A, so the value taken at CA1's edge, 0x12, is read even after the
    // pins have moved to 0x34.
    via_0_w(11, 0x01);
    via_0_w(12, 0x29); // CA2 shakes hands on a rising CA1; CB2 is an independent input
    pins = 0x12;
    via_set_input_ca1(0, true);
    pins = 0x34;
    via_set_input_cb2(0, true);
    via_set_input_cb2(0, false);
    // Register 15 reads port A without the handshake: CA1's flag stays and CA2 does not move.
    // Register 1 below does both.
    EXPECT_EQ(via_0_r(15), 0x12);
    // An ordinary CB2 input loses its flag when port B is read; as an independent one it keeps
    // 0x08.
    via_0_r(0);
    EXPECT_EQ(via_0_r(13), 0x0A);
    via_0_r(1);
    EXPECT_EQ(via_0_r(13), 0x08);
    EXPECT_THAT(seen, ElementsAre(1, 0));
}

TEST_F(Chips, ViaShiftRegisterFlagComesBeforeTheByteFromOutside) {
    static int read_in_handler;
    read_in_handler = -1;
    via_config(0, {.irq_func = [](bool level) {
                   // Reads the shift register from inside the interrupt, which is raised before
                   // the incoming byte is stored, so it still finds 0x5A.
                   if (level) read_in_handler = via_0_r(10);
               }});
    via_reset();
    via_0_w(10, 0x5A);
    via_0_w(14, 0x84);
    via_set_input_si(0, 0xC3);
    EXPECT_EQ(read_in_handler, 0x5A);
    EXPECT_EQ(via_0_r(10), 0xC3);
    EXPECT_EQ(via_0_r(13), 0x84);
}

TEST_F(Chips, RiotTimerInterrupts) {
    riot_init(0, {.irq_callback = [](int, bool level) { irq = level; }});
    riot_0_w(0x0E, 16);
    EXPECT_EQ(riot_0_r(0x0C), 17);
    // The count reads one more than written, and each step takes 64 µs, so the timer runs out at
    // 17 × 64 = 1088 µs.
    machine.run_for(1087e-6);
    EXPECT_FALSE(irq);
    machine.run_for(6.5e-6);
    EXPECT_EQ(riot_0_r(0x0D), 0x80);
    EXPECT_TRUE(irq);
    // After running out it counts every microsecond: 5.5 µs later it has fallen from 255 to 250.
    // This read drops the interrupt, which reading the flag did not.
    EXPECT_EQ(riot_0_r(0x0C), 250);
    EXPECT_FALSE(irq);
}

TEST_F(Chips, F3853TimerAndExternalRequests) {
    using Request = std::pair<u16, int>;
    static std::vector<Request> requests;
    requests.clear();
    f3853_init({.clock_hz = 1'000'000,
                .interrupt_request = [](u16 vector, int state) { requests.emplace_back(vector, state); }});
    f3853_w(0, 0x12);
    f3853_w(1, 0x80);
    f3853_w(2, 3);
    f3853_w(3, 0xFE);
    // Vector 0 with state 0 stands for a withdrawn request.
    EXPECT_EQ(requests.back(), Request(0, 0));
    machine.run_for(7873e-6);
    EXPECT_EQ(requests.back().second, 0);
    // 254 × 31 = 7874 periods of 1 µs, so the request must fall between 7873 and 7875 µs.
    machine.run_for(2e-6); // 254 steps of 31 periods
    EXPECT_EQ(requests.back(), Request(0x1200, 1));
    // A raised priority input withdraws the request without losing it: it returns when the input
    // drops.
    f3853_set_priority_in_line(1);
    EXPECT_EQ(requests.back(), Request(0, 0));
    f3853_set_priority_in_line(0);
    EXPECT_EQ(requests.back(), Request(0x1200, 1));
    f3853_w(3, 0xFF); // stopped
    EXPECT_EQ(requests.back(), Request(0, 0));
    machine.run_for(0.02);
    EXPECT_EQ(requests.back(), Request(0, 0));
    f3853_w(2, 1); // external interrupts, requested at once
    // The address written is 0x1280, and bit 7 tells the sources apart: clear for the timer, set
    // for the external request.
    EXPECT_EQ(requests.back(), Request(0x1280, 1));
    EXPECT_THAT((std::array{f3853_r(0), f3853_r(1), f3853_r(2), f3853_r(3)}), ElementsAre(0x12, 0x80, 0, 0));
}

TEST_F(Chips, ConsoleRiotCountsCpuCycles) {
    const auto read = [](Offset offset) {
        // The chip counts by a CPU's cycles, so each access is made in the scope of CPU 0.
        const CpuScope scope(0);
        return r6532_0_r(offset);
    };
    r6532_init(0, {});
    {
        const CpuScope scope(0);
        r6532_0_w(0x15, 3);
    }
    // The count drops every eight cycles and a NOP takes four, so each value is seen twice. Once
    // past zero it drops every cycle, which makes it 0xFC one NOP later.
    for (const int count : {2, 2, 1, 1, 0, 0}) {
        machine.run_for(4e-6); // one NOP
        EXPECT_EQ(read(4), count);
        EXPECT_EQ(read(5), 0);
    }
    machine.run_for(4e-6);
    EXPECT_EQ(read(5), 0x80);
    EXPECT_EQ(read(4), 0xFC);
    EXPECT_EQ(read(5), 0);
}

TEST_F(Chips, CountingTimersLeaveTheSchedulerAlone) {
    via_config(0, {});
    via_reset();
    riot_init(0, {});
    z80ctc_init({.baseclock = 1'000'000});
    pit8253_config(0, {{{.clockin = 1e6, .output_callback = [](int) {}}, {.clockin = 1e6}}});
    via_0_w(5, 0x30);
    via_0_w(9, 0x30);
    riot_0_w(7, 12);
    for (const u8 byte : {0x27, 50}) z80ctc_0_w(0, byte);
    for (const u8 byte : {0x00, 0x30}) pit8253_0_w(0, byte);
    // 18 counts last 18 µs. Had this counter taken a scheduler timer, the time until the next one
    // could not be as long as checked below.
    for (const u8 byte : {18, 0}) pit8253_0_w(1, byte); // fast, but nothing listens
    machine.run_for(0.001);
    // The nearest event left is 0x3000 = 12288 µs from the start, of which 1000 have passed.
    EXPECT_NEAR(timer_time_until_next_timer(), 0x3000 * 1e-6 - 0.001, 10e-6);
}

TEST_F(Chips, IntervalTimerResetKeepsTheAccessTheLatchAndARunningOutput) {
    static int outputs;
    outputs = 0;
    pit8253_config(0, {{{.clockin = 1e6, .output_callback = [](int) { ++outputs; }}}});
    pit8253_0_w(3, 0x36);
    for (const u8 byte : {0xE8, 0x03}) pit8253_0_w(0, byte); // 1000 counts: a millisecond
    machine.run_for(0.0005);
    pit8253_0_w(3, 0x00); // latched at 500 counts to go
    // The reset falls between latching and reading, so the two bytes, 0x01F4 = 500, show that both
    // latch and byte order survived.
    pit8253_reset(0);
    EXPECT_EQ(pit8253_0_r(0), 0xF4);
    EXPECT_EQ(pit8253_0_r(0), 0x01);
    outputs = 0;
    // Just over three periods of 1 ms, so the output must have kept running through the reset.
    machine.run_for(0.0031);
    EXPECT_EQ(outputs, 3);

    pit8253_0_w(3, 0x10); // the low byte alone
    pit8253_reset(0);
    pit8253_0_w(0, 0x10);
    EXPECT_EQ(pit8253_0_r(0), 0x10);
    EXPECT_EQ(pit8253_0_r(0), 0x10) << "one byte at a time, as before the reset";
}

TEST_F(Chips, ACounterOfAClockedTriggerCountsWithoutATimerForEachEdge) {
    static int zero_counts = 0;
    zero_counts = 0;
    z80ctc_init(
        {.baseclock = 4'000'000, .zc0 = [](Offset, u8 level) { zero_counts += level; }, .trigger_hz = {1'000'000}});
    for (const u8 byte : {0x47, 100}) z80ctc_0_w(0, byte); // counter, constant follows: 100
    machine.run_for(0.01 + 1e-6);
    EXPECT_EQ(zero_counts, 100);
    // One microsecond into a turn of 100, the next timer is the zero count itself, 99 µs away.
    EXPECT_NEAR(timer_time_until_next_timer(), 99e-6, 1e-7); // not the next edge
    machine.run_for(40e-6);
    EXPECT_NEAR(z80ctc_0_r(0), 60, 1);
    EXPECT_DOUBLE_EQ(z80ctc_getperiod(0, 0), 100e-6);
    // The other channels still count the edges they are given.
    for (const u8 byte : {0x57, 2}) z80ctc_0_w(1, byte);
    z80ctc_trg_w(0, 1, true);
    EXPECT_EQ(z80ctc_0_r(1), 1);
    // A timer that waits for its trigger has the clock's next edge within a microsecond, and so runs.
    for (const u8 byte : {0x0F, 10}) z80ctc_0_w(0, byte); // timer, prescaler 16, wait for trigger: 40 us a turn
    zero_counts = 0;
    machine.run_for(400e-6 + 1e-6);
    EXPECT_EQ(zero_counts, 10);
}

TEST_F(Chips, ACounterTimesOutOnlyOnceItHasATimeConstant) {
    static int zero_counts = 0;
    zero_counts = 0;
    z80ctc_init({.baseclock = 4'000'000, .zc0 = [](Offset, u8 level) { zero_counts += level; }});
    const auto falling_edges = [](int count) {
        for (int edge = 0; edge < count; ++edge) {
            z80ctc_trg_w(0, 0, true);
            z80ctc_trg_w(0, 0, false);
        }
    };
    z80ctc_0_w(0, 0x41); // counter on falling edges, with no time constant
    falling_edges(1);
    EXPECT_EQ(z80ctc_0_r(0), 0xFF);
    // A multiple of 256, so a counter running down from 0 reads 0xFF again after it; the zero
    // counts must still be none.
    falling_edges(0x20000);
    EXPECT_EQ(zero_counts, 0);
    EXPECT_EQ(z80ctc_0_r(0), 0xFF);
    for (const u8 byte : {0x45, 3}) z80ctc_0_w(0, byte);
    // Seven edges with a constant of 3 make two full turns and one edge more, which leaves 2.
    falling_edges(7);
    EXPECT_EQ(zero_counts, 2);
    EXPECT_EQ(z80ctc_0_r(0), 2);
}

// The callback takes only a state, so the chip's place in the chain is fixed at compile time, one
// function for each.
template <int device> void tell_z80(int state) {
    cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, z80_daisy_vector(device, state));
}

void add_daisy_chain(MachineDescription& board) {
    // Both are static because the board keeps a pointer to the chain after this function has
    // returned.
    static constexpr Z80DaisyChainEntry entries[] = {z80ctc_daisy_entry(0), z80pio_daisy_entry};
    static constexpr Z80DaisyChain chain = entries;
    board.cpus[0].reset_param = &chain;
    board.machine_init = [] {
        // Each zero count of channel 0 triggers channel 1, which thus counts whole turns of
        // channel 0.
        z80ctc_init({.baseclock = 1'000'000, .intr = tell_z80<0>, .zc0 = z80ctc_0_trg1_w});
        z80pio_init({.intr = tell_z80<1>});
    };
}

/// The PIO comes after the CTC, and so has priority.
struct DaisyChain : testing::Test {
    DaisyChain() { machine.poke(0, {0xED, 0x5E, 0xFB, 0x18, 0xFE}); } // im 2; ei; jr $

    // The unused parameter lets the function serve as a timer callback and also be called
    // directly.
    static void pulse_pio(int = 0) {
        z80pio_p_w(0, 1, 0x80);
        z80pio_p_w(0, 1, 0x00);
    }

    BenchMachine machine{CPU_Z80, add_daisy_chain};
};

TEST_F(DaisyChain, AZ80CountsTicksChainedTicksAndPulses) {
    // The table at 0x20 holds one address for each source: CTC channels 0 and 1, then the PIO at
    // 0x24. Each handler counts in its own byte from 0x100 on.
    for (const u8 source : {0, 1, 2}) {
        const u8 handler = 0x40 + 8 * source;
        machine.poke(0x20 + 2 * source, {handler, 0});
        machine.poke(handler, {0x21, source, 0x01, 0x34, 0xFB, 0xED, 0x4D}); // ld hl,100h+source; inc (hl); ei; reti
    }
    // Vector base 0x20, then a timer with prescaler 16 and constant 50: 800 cycles, or 800 µs at 1
    // MHz. Channel 1 divides that by 5.
    for (const u8 byte : {0x20, 0x87, 50}) z80ctc_0_w(0, byte);
    for (const u8 byte : {0xC7, 5}) z80ctc_0_w(1, byte);
    // Vector 0x24, bit mode with every line an input, interrupt on a high level, and a mask that
    // watches bit 7 alone.
    for (const u8 byte : {0x24, 0xCF, 0xFF, 0xB7, 0x7F}) z80pio_0_w(3, byte);
    timer_pulse(0.02, 0, pulse_pio);
    // The extra 0.4 ms lets the last handlers finish: 125 turns of 800 µs, 25 of channel 1 and 5
    // pulses of 20 ms.
    machine.run_for(0.1004);
    EXPECT_THAT(machine.peek(0x100, 3), ElementsAre(125, 25, 5));
    EXPECT_DOUBLE_EQ(z80ctc_getperiod(0, 0), 800e-6);
}

TEST_F(DaisyChain, OnlyTheLaterChipBreaksIntoAHandler) {
    // HL is the write position shared by both handlers, so memory from 0x100 on records their
    // order.
    machine.set_reg(Z80_HL, 0x100);
    for (const u8 name : {'C', 'P'}) {
        machine.poke(name == 'C' ? 0x20 : 0x24, {0, name});
        // ld (hl),name; inc hl; ei; ld b,100; djnz $; ld (hl),'.'; inc hl; inc b; reti
        machine.poke(name << 8, {0x36, name, 0x23, 0xFB, 0x06, 100, 0x10, 0xFE, 0x36, '.', 0x23, 0x04, 0xED, 0x4D});
    }
    for (const u8 byte : {0x20, 0xD7, 1}) z80ctc_0_w(0, byte);
    for (const u8 byte : {0x24, 0xCF, 0xFF, 0xB7, 0x7F}) z80pio_0_w(3, byte);
    for (const bool ctc_first : {true, false}) {
        for (const bool ctc : {ctc_first, !ctc_first}) {
            if (!ctc) pulse_pio();
            // In the PIO's turn ctc is false, so the CTC sees no edge and only the PIO asks.
            z80ctc_trg_w(0, 0, ctc);
            z80ctc_trg_w(0, 0, false);
            machine.run_for(500e-6);
        }
        machine.run_for(0.01);
    }
    const auto trace = machine.peek(0x100, 8);
    // The PIO breaks into the CTC's handler, giving "CP..", while the CTC has to wait for the
    // PIO's, giving "P.C.".
    EXPECT_EQ(std::string(trace.begin(), trace.end()), "CP..P.C.");
}

TEST_F(Chips, PioWatchesBitsAtEitherLevel) {
    const struct {
        u8 control, quiet, matching;
    } cases[] = {{0x97, 0x03, 0x02}, {0xB7, 0xFC, 0x01}, {0xD7, 0x01, 0xF0}, {0xF7, 0x02, 0x03}};
    for (const auto [control, quiet, matching] : cases) {
        z80pio_init({.intr = [](int state) { irq = state & Z80_INT_REQUEST; }});
        for (const u8 byte : {u8{0xCF}, u8{0xFF}, control, u8{0xFC}}) z80pio_0_w(1, byte);
        z80pio_p_w(0, 0, quiet);
        EXPECT_FALSE(irq) << int(control);
        z80pio_p_w(0, 0, matching);
        EXPECT_TRUE(irq) << int(control);
    }
}

TEST_F(Chips, PioOutputAsksForTheNextByteOnAStrobe) {
    z80pio_init({.intr = [](int state) { seen.push_back(state); }, .rdyA = set_irq});
    z80pio_0_w(1, 0x0F);
    z80pio_0_w(0, 0x55);
    z80pio_0_w(1, 0x83);
    EXPECT_TRUE(irq);
    z80pio_astb_w(0, true);
    EXPECT_FALSE(irq);
    z80pio_interrupt(0);
    z80pio_0_w(0, 0x56);
    z80pio_reti(0);
    // The strobe requests with 1, the acknowledgement turns that into 2, and only the return from
    // interrupt brings 0; writing the next byte in between ends nothing.
    EXPECT_THAT(seen, ElementsAre(0, 1, 2, 2, 0));
}

} // namespace
