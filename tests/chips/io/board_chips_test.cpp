// Clocks, the EEPROM, the PC's chip set, and the small parts.
#include "chips/io/at_keyboard.h"
#include "chips/io/dma8237.h"
#include "chips/io/eeprom.h"
#include "chips/io/mb87078.h"
#include "chips/io/mc146818.h"
#include "chips/io/pic8259.h"
#include "chips/io/pit8253.h"
#include "chips/io/tc8521.h"
#include "chips/io/ticket_dispenser.h"
#include "chips/io/tlc34076.h"
#include "chips/io/tmp68301.h"
#include "chips/io/ttl.h"
#include "chips/io/uart8250.h"
#include "core/coins.h"
#include "files/file.h"
#include "input/port_definitions.h"
#include "support/scratch.h"
#include "support/screen_machine.h"
#include "support/user_script.h"
#include "video/palette.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

using Bytes = std::vector<u8>;

// Drives emulated clocks, an EEPROM, PC support chips and small logic parts through their register
// ports, then compares what they read back or report with worked-out values. Most tests follow one
// order: build a machine, set the chip up, write its registers, let emulated time pass with
// run_for, and check. The chips are reached through free functions, so their state is global and
// tests must set up what they rely on. Callbacks that capture nothing hand their results over
// through static variables, which also outlive a single pass through a test.
TEST(Clocks, TheMc146818FollowsTheCalendar) {
    constexpr u8 PLACES[] = {4, 6, 7, 8, 9, 0x32}; // hours, weekday, day, month, year, century
    // In the format byte, 4 selects binary over BCD and 2 selects 24 hours over 12, where 0x80 in
    // the hour marks PM. February 28 in year 00 leads to the 29th with century 20, but to March 1
    // with century 19, so the century decides the leap year. The last case has month 200: an
    // impossible month ends like December, moving to month 1 of the next year.
    const struct {
        u8 format;
        Bytes before, after;
    } cases[] = {
        {0x02, {0x23, 2, 0x28, 2, 0x00, 0x20}, {0x00, 3, 0x29, 2, 0x00, 0x20}},
        {0x02, {0x23, 4, 0x28, 2, 0x00, 0x19}, {0x00, 5, 0x01, 3, 0x00, 0x19}},
        {0x06, {23, 6, 31, 12, 99, 19}, {0, 0, 1, 1, 0, 20}}, // the day of the week counts 0 to 6
        {0x00, {0x11, 1, 5, 5, 5, 0x20}, {0x92, 1, 5, 5, 5, 0x20}},
        {0x00, {0x92, 1, 5, 5, 5, 0x20}, {0x81, 1, 5, 5, 5, 0x20}},
        {0x00, {0x91, 1, 5, 5, 5, 0x20}, {0x12, 2, 6, 5, 5, 0x20}},
        {0x06, {23, 1, 31, 200, 5, 20}, {0, 2, 1, 1, 6, 20}},
    };
    // Registers are reached in two steps: port 0 selects the place and port 1 carries its value.
    const auto write = [](u8 place, u8 value) {
        mc146818_port_w(0, place);
        mc146818_port_w(1, value);
    };
    for (const auto& [format, before, after] : cases) {
        BenchMachine machine;
        mc146818_init(MC146818_STANDARD);
        write(0x0B, format);
        // Seconds and minutes go to 59 in the chosen coding, so the next second carries into the
        // hours and beyond.
        for (const u8 place : {0, 2}) write(place, format & 4 ? 59 : 0x59);
        for (int i = 0; i < 6; ++i) write(PLACES[i], before[i]);
        // Leaves half a second of margin after the first tick. The seconds themselves are not
        // compared.
        machine.run_for(1.5);
        Bytes now;
        for (const u8 place : PLACES) {
            mc146818_port_w(0, place);
            now.push_back(mc146818_port_r(1));
        }
        EXPECT_EQ(now, after);
    }
}

TEST(Clocks, TheMc146818StartsInTwelveHoursAndKeepsItsMemoryInAFile) {
    const ScratchFolder folder;
    const BenchMachine machine;
    mc146818_init(MC146818_STANDARD);
    // Nothing has been saved in the new folder yet, so loading has to report failure.
    EXPECT_FALSE(mc146818_load());
    mc146818_set_gmtime({.tm_hour = 15, .tm_mday = 24, .tm_mon = 11, .tm_year = 99, .tm_wday = 5});
    ASSERT_TRUE(mc146818_save());
    mc146818_init(MC146818_STANDARD);
    ASSERT_TRUE(mc146818_load());
    // The struct tm counts months from 0 and years from 1900, so month 11 reads as 0x12 and year
    // 99 as 0x99 with century 0x19. Hour 15 becomes 3 with the PM bit, 0x83.
    for (const auto& [place, value] : {std::pair{4, 0x83}, {6, 5}, {7, 0x24}, {8, 0x12}, {9, 0x99}, {0x32, 0x19}}) {
        mc146818_port_w(0, place);
        EXPECT_EQ(mc146818_port_r(1), value) << place;
    }
}

TEST(Clocks, TheTc8521FollowsTheCalendarAndRingsAfterBeingStored) {
    const struct {
        u8 hours_24, leap;
        // Digits run units first: hours, weekday, day, month, year. In the 12-hour cases the
        // hours' tens digit also carries 2 for PM, so {1, 3} is 11 PM and {0, 2} is noon, which
        // does not turn the day. A leap value of 0 marks a leap year: with 0, February 28 is
        // followed by the 29th, with 1 by March 1.
        Bytes before, after; // digits from the hours' units to the years' tens
    } cases[] = {
        {1, 0, {3, 2, 6, 8, 2, 2, 0, 4, 8}, {0, 0, 0, 9, 2, 2, 0, 4, 8}},
        {1, 1, {3, 2, 1, 8, 2, 2, 0, 5, 8}, {0, 0, 2, 1, 0, 3, 0, 5, 8}},
        {0, 0, {1, 1, 1, 1, 3, 2, 1, 9, 9}, {0, 2, 1, 1, 3, 2, 1, 9, 9}},
        {0, 0, {1, 3, 1, 1, 3, 2, 1, 9, 9}, {0, 0, 2, 1, 0, 1, 0, 0, 0}},
    };
    // Not cleared between cases, so the check for silence also needs the chip to have dropped its
    // output after the previous ring.
    static bool ringing;
    for (const auto& [hours_24, leap, before, after] : cases) {
        BenchMachine machine;
        tc8521_init();
        // Register 13 selects the page. On page 1 lie the alarm, the 12 or 24 hour choice and the
        // leap counter; 0x0C later returns to page 0 with clock and alarm running.
        tc8521_w(13, 1);
        tc8521_w(10, hours_24);
        tc8521_w(11, leap);
        // The alarm gets the hours, weekday and day of the expected result, so it matches only
        // once the clock has rolled over.
        for (int i = 0; i < 5; ++i) tc8521_w(4 + i, after[i]);
        tc8521_w(13, 0x0C);
        tc8521_w(15, 0x0C);
        // Registers 0 to 3 become 9, 5, 9, 5, which is 59 minutes and 59 seconds; the digits of
        // the case follow from register 4.
        for (int i = 0; i < 13; ++i) tc8521_w(i, i >= 4 ? before[i - 4] : i % 2 ? 5 : 9);

        FileHandle file{FILE_BUFFER};
        tc8521_save_stream(&file);
        // The callback is installed only here, after saving, so both time and alarm have to come
        // back from the stream for it to ring.
        tc8521_init({.alarm_output = [](bool level) { ringing = level; }});
        tc8521_load_stream(kalp_fopen_memory(file.data).get());
        // The two runs bracket the tick at one second: silent at 0.9, ringing by 1.1.
        machine.run_for(0.9);
        EXPECT_FALSE(ringing);
        machine.run_for(0.2);
        EXPECT_TRUE(ringing);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(tc8521_r(4 + i), after[i]);
    }
}

/// Clocks in the digits, and returns what came out meanwhile.
u32 eeprom_exchange(std::string_view digits) {
    u32 answer = 0;
    // Raising and then clearing the line ends any earlier command, so that each call starts a new
    // one.
    EEPROM_set_cs_line(ASSERT_LINE);
    EEPROM_set_cs_line(CLEAR_LINE);
    for (const char digit : digits) {
        if (digit == ' ') continue;
        EEPROM_write_bit(digit == '1');
        EEPROM_set_clock_line(PULSE_LINE);
        answer = answer << 1 | EEPROM_read_bit();
    }
    // Keeps the last 17 bits: a word of 16 and the bit before it. A read therefore matches only if
    // a 0 comes out ahead of the data.
    return answer & 0x1FFFF;
}

TEST(Eeprom, AWordIsWrittenOnceUnlockedAndSurvivesInTheFile) {
    BenchMachine machine;
    nvram_handler_93C46(nullptr, false);
    // The part starts locked, so this write to word 1 must have no effect. The next command
    // unlocks writing, and the one after it stores 0xABCD in word 2.
    eeprom_exchange("101 000001 0000000000000000");
    eeprom_exchange("00 10011 0000");
    eeprom_exchange("101 000010 1010101111001101");
    FileHandle file{FILE_BUFFER};
    nvram_handler_93C46(&file, true);
    ASSERT_EQ(file.data.size(), 128u);
    // 64 words of 16 bits make 128 bytes, high byte first. Bytes 2 and 3 are word 1, still erased,
    // and bytes 4 and 5 are word 2.
    EXPECT_THAT(Bytes(&file.data[2], &file.data[6]), ElementsAre(0xFF, 0xFF, 0xAB, 0xCD));
    nvram_handler_93C46(kalp_fopen_memory(file.data).get(), false);
    EXPECT_EQ(eeprom_exchange("0 110 000010 0000000000000000"), 0xABCDu);
}

// Sets up a single interrupt controller whose line n answers with vector 8 + n, and ends with
// every line masked. The machine is a member, so it already exists when the constructor's body
// touches the chip.
struct PcChips : testing::Test {
    PcChips() {
        pic8259_init();
        pic8259_0_w(0, 0x13);
        for (const u8 byte : {0x08, 0x09, 0xFF}) pic8259_0_w(1, byte);
    }
    BenchMachine machine{CPU_Z80};
};

TEST(PcBoard, An8086CountsTicksAndHearsTheMouseByInterrupt) {
    static constexpr ReadRange<u8> ports_in[] = {{0x3F8, 0x3FF, uart8250_0_r}};
    static constexpr WriteRange<u8> ports_out[] = {{0x20, 0x21, pic8259_0_w}, {0x40, 0x43, pit8253_0_w}};
    BenchMachine machine(CPU_I86, [](MachineDescription& board) {
        board.cpus[0].port_read_map = ports_in;
        board.cpus[0].port_write_map = ports_out;
    });
    pic8259_init();
    pit8253_config(0, {{{1192500, pic8259_0_issue_irq}}});
    uart8250_init(0, {.interrupt =
                          [](int, bool level) {
                              if (level) pic8259_0_issue_irq(4);
                          },
                      .handshake_out = pc_mouse_handshake_in});
    pc_mouse_initialise(uart8250_mouse_uart);
    pc_mouse_set_serial_port(0);

    Bytes program = {0xBC, 0x00, 0x10, 0xBF, 0x02, 0x09}; // mov sp,1000h; mov di,902h
    const std::pair<u8, u8> setup[] = {{0x20, 0x13}, {0x21, 0x08}, {0x21, 0x09}, {0x21, 0xEE},
                                       {0x43, 0x36}, {0x40, 0x00}, {0x40, 0x00}};
    for (const auto& [port, data] : setup) program.insert(program.end(), {0xB0, data, 0xE6, port}); // mov al; out
    program.insert(program.end(), {0xFB, 0xF4, 0xEB, 0xFD});                                        // sti; hlt; jmp $-1
    machine.poke(0x500, program);
    machine.poke(0xFFFF0, {0xEA, 0x00, 0x05, 0x00, 0x00}); // jmp 0:500h
    // A vector's entry lies at four times its number. Only the offset is written, as the segment
    // stays 0.
    machine.poke(4 * 0x08, {0x00, 0x06});
    machine.poke(0x600, {0xFE, 0x06, 0x00, 0x09, 0xB0, 0x20, 0xE6, 0x20, 0xCF}); // inc byte [900h]; EOI; iret
    machine.poke(4 * 0x0C, {0x00, 0x07});
    machine.poke(0x700, {0xBA, 0xF8, 0x03, 0xEC, 0xAA, 0xB0, 0x20, 0xE6, 0x20, 0xCF}); // in 3F8h; stosb; EOI; iret
    machine.run_for(0.1);

    uart8250_0_w(1, 0x01);
    // OUT2 lets the UART's interrupt through first; DTR and RTS then follow, and the mouse answers
    // with its 'M'.
    for (const u8 lines : {0x08, 0x0B}) uart8250_0_w(4, lines); // powers the mouse up
    machine.run_for(0.9);
    // One second holds 18 full periods of the counter, and one more tick is counted on top. The
    // handler stores from 0x902 upwards, so the 0 after 'M' shows that exactly one byte arrived.
    EXPECT_THAT(machine.peek(0x900, 4), ElementsAre(1 + 18, 0, 'M', 0));
}

TEST_F(PcChips, RequestsWaitForTheMaskAndForTheirTurn) {
    pic8259_0_issue_irq(3);
    pic8259_0_issue_irq(1);
    pic8259_0_w(1, 0x00);
    EXPECT_EQ(pic8259_acknowledge(0), 0x09);
    pic8259_0_w(1, 0x00);
    pic8259_0_issue_irq(1);
    EXPECT_EQ(pic8259_acknowledge(0), 0x0F) << "line 1 is still in service";
    for (const int vector : {0x09, 0x0B}) {
        pic8259_0_w(0, 0x20);
        EXPECT_EQ(pic8259_acknowledge(0), vector);
    }
}

TEST_F(PcChips, ALatchHoldsTheRunningCountAndChangesNoSetting) {
    static double tone;
    pit8253_config(0, {{{}, {}, {.clockin = 1e6, .frequency_callback = [](double hz) { tone = hz; }}}});
    // Counter 2, low byte then high, mode 2. The bytes make 0x03E8 = 1000, so 1 MHz gives 1000 Hz.
    pit8253_0_w(3, 0xB4);
    for (const u8 byte : {0xE8, 0x03}) pit8253_0_w(2, byte);
    EXPECT_EQ(tone, 1000);
    // The low byte must be read in a statement of its own, since the operands of | have no fixed
    // order.
    const auto read = [] {
        const u8 low = pit8253_0_r(2);
        return pit8253_0_r(2) << 8 | low;
    };
    machine.run_for(2300.5e-6);
    // Latches counter 2 with 300 of 1000 counts gone, leaving 700. The access bits of this command
    // are 0 and must not replace the low-then-high setting. The second read is live: 3400 counts
    // in, 600 are left.
    pit8253_0_w(3, 0x80);
    machine.run_for(1100e-6);
    EXPECT_NEAR(read(), 700, 4);
    EXPECT_NEAR(read(), 600, 8);
}

TEST_F(PcChips, DmaMasksAndMovesBytes) {
    dma8237_config(dma8237[0], 20);
    // The mask keeps each channel's bit in both nibbles, so channels 0 and 2 show as 0x55. Port 13
    // clears the controller, port 15 sets the whole mask, port 10 changes a single channel and
    // port 14 opens them all.
    for (const auto& [port, data, mask] : {std::array{13, 0, 0xFF}, {15, 5, 0x55}, {10, 2, 0x11}, {14, 0, 0x00}}) {
        dma8237_0_w(port, data);
        EXPECT_EQ(dma8237[0].mask, mask);
    }
    machine.poke(0x1233, {1, 2});
    // Channel 1 reads memory downwards from 0x1234. A count of 1 means two transfers, so it
    // delivers 2 and then 1, and its end-of-count bit, 0x02, appears only after the second.
    for (const auto& [port, data] : {std::pair{11, 0x69}, {2, 0x34}, {2, 0x12}, {3, 1}, {3, 0}})
        dma8237_0_w(port, data);
    EXPECT_EQ(dma8237_write(dma8237[0], 1), 2);
    EXPECT_EQ(dma8237_0_r(8), 0x01);
    EXPECT_EQ(dma8237_write(dma8237[0], 1), 1);
    EXPECT_EQ(dma8237_0_r(8), 0x03);
}

// Takes codes until none is left, so each check also empties the queue for the next.
Bytes scan_codes() {
    Bytes codes;
    while (const auto code = at_keyboard_read()) codes.push_back(*code);
    return codes;
}

TEST(AtKeyboard, TypesAnswersAndKeepsAFullQueue) {
    at_keyboard_init(AT_KEYBOARD_TYPE_AT);
    // The return value counts all four characters, but é has no key and adds no codes. The tilde
    // needs shift pressed and released around its key.
    EXPECT_EQ(inputx_queue_chars_at_keyboard(std::u32string(U"~é\x1B/")), 4);
    EXPECT_THAT(scan_codes(), ElementsAre(0x36, 0x29, 0xA9, 0xB6, 0x01, 0x81, 0x35, 0xB5));
    // Asks which scan code set is in use; the reply is an acknowledgement followed by the number.
    for (const u8 byte : {0xF0, 0x00}) at_keyboard_write(byte);
    EXPECT_THAT(scan_codes(), ElementsAre(0xFA, 3));
    // One echo more than the queue can hold. The extra one is lost, and the 255 waiting must
    // remain.
    for (int count = 0; count < 256; ++count) at_keyboard_write(0xEE);
    EXPECT_EQ(scan_codes().size(), 255u);
}

TEST(AtKeyboard, SendsMakeRepeatAndBreakCodes) {
    static constexpr PortDefinitionEntry keys[] = {port_start(), port_key(0x0020, "Home", KEYCODE_B)};
    const SystemDriver system = {.name = "keys",
                                 .description = "Keys",
                                 .machine_constructor =
                                     [](MachineDescription& machine) {
                                         machine.set_screen(320, 240);
                                         machine.palette_size = 2;
                                     },
                                 .input_port_list = keys};
    ScratchFolder folder;
    UserScript user;
    const auto expect_after = [&](int polls, const Bytes& codes) {
        // Captured by value, because codes refers to a temporary that ends with the call to
        // expect_after.
        user.wait(2).then([=] {
            for (int poll = 0; poll < polls; ++poll) at_keyboard_polling();
            EXPECT_EQ(scan_codes(), codes);
        });
    };
    user.then([] {
        at_keyboard_init(AT_KEYBOARD_TYPE_AT);
        at_keyboard_set_input_port_base(-6); // the one port holds keys 96 to 111
    });
    user.hold(KEYCODE_B);
    // Within 59 polls the held key sends its make code once; two repeats fall into the next nine.
    expect_after(59, {0xE0, 0x6C});
    expect_after(9, {0xE0, 0x6C, 0xE0, 0x6C});
    // The set changes while the key's release is pending, so the break code must come in set 1:
    // 0x47 with 0x80 added.
    user.release(KEYCODE_B).then([] { at_keyboard_set_scan_code_set(1); });
    expect_after(1, {0xE0, 0xC7});
    user.run({.system = &system});
    // Without this, a script that stopped early would skip its expectations unnoticed.
    EXPECT_TRUE(user.finished());
}

TEST(Ttl, FlipFlopsDivideAndSelectorsChoose) {
    for (const int stage : {0, 1}) TTL7474_config(stage);
    std::string wave;
    for (int edge = 0; edge < 16; ++edge) {
        // Each stage feeds its inverted output back to its input and so halves its clock. Stage 0
        // must be updated first, since its output clocks stage 1, which therefore repeats every
        // eight edges.
        for (const int stage : {0, 1}) {
            TTL7474_d_w(stage, !TTL7474_output_r(stage));
            TTL7474_clock_w(stage, stage ? TTL7474_output_r(0) : edge % 2);
            TTL7474_update(stage);
        }
        wave += static_cast<char>('0' + TTL7474_output_r(1));
    }
    EXPECT_EQ(wave, "0111100001111000");

    TTL74153_config(0);
    TTL74153_enable_w(0, 1, false);
    TTL74153_b_w(0, false);
    // With select B low, section 1 passes input 1. Pulling input 2 low leaves the output high;
    // pulling input 1 low takes it down.
    for (const int low_line : {2, 1}) {
        TTL74153_input_line_w(0, 1, low_line, false);
        TTL74153_update(0);
        EXPECT_EQ(TTL74153_output_r(0, 1), low_line != 1);
    }

    TTL74148_config(0);
    TTL74148_enable_input_w(0, false);
    for (const int line : {2, 5}) TTL74148_input_line_w(0, line, false);
    TTL74148_update(0);
    EXPECT_EQ(TTL74148_output_r(0), 2);
    EXPECT_FALSE(TTL74148_output_valid_r(0));
}

TEST(Ttl, ConfiguringAgainKeepsTheOutputsAndReportsThemOnce) {
    static int reports = 0;
    TTL7474_config(2, {[] { ++reports; }});
    TTL7474_preset_w(2, false);
    TTL7474_update(2);
    ASSERT_TRUE(TTL7474_output_r(2));

    reports = 0;
    TTL7474_config(2, {[] { ++reports; }}); // every input high again: the flip-flop holds
    EXPECT_TRUE(TTL7474_output_r(2));
    EXPECT_FALSE(TTL7474_output_comp_r(2));
    // The first update after configuring reports the output although it has not changed; the
    // second must stay silent.
    for (int update = 0; update < 2; ++update) TTL7474_update(2);
    EXPECT_TRUE(TTL7474_output_r(2));
    EXPECT_EQ(reports, 1);
}

TEST(SmallParts, KeepTime) {
    BenchMachine machine(CPU_Z80);
    TTL74123_config(0, {.res = 10'000, .cap = 1e-6});
    TTL74123_trigger_comp_w(0, false);

    std::array<u8, 0x400> registers{};
    // The chip works on this local array, so the pointer has to be cleared before the test
    // returns.
    tmp68301_regs = registers;
    machine_init_tmp68301();
    // The addresses count bytes while the handler takes word offsets, hence the halving.
    for (const auto& [address, word] : {std::pair{0x9A, 0x40}, {0x90, 3}, {0x226, 1700}, {0x220, 0x08A4}})
        tmp68301_regs_w(address / 2, word, 0);

    ticket_dispenser_init(100, true, false);
    ticket_dispenser_0_w(0, 0x80);

    // The two runs bracket 6.7 to 6.9 ms. The one-shot's pulse has to end in that window, and so
    // do the timer's 1700 counts, at about 4 µs each.
    machine.run_for(6.7e-3);
    EXPECT_TRUE(TTL74123_output_r(0));
    EXPECT_EQ(tmp68301_irq_callback(3), 0);
    machine.run_for(0.2e-3);
    EXPECT_FALSE(TTL74123_output_r(0));
    EXPECT_EQ(tmp68301_irq_callback(3), 0x45);
    machine.run_for(0.55);
    // 0.5569 s holds five steps of 100 ms. Three tickets mean one on every other step, beginning
    // with the first.
    EXPECT_EQ(coin_state.dispensed_tickets, 3);
    EXPECT_EQ(ticket_dispenser_0_r(0), 0x00);
    tmp68301_regs = {};
}

TEST(SmallParts, TheTmp68301KeepsItsVectorsOverAMachineStart) {
    BenchMachine machine(CPU_Z80);
    std::array<u8, 0x400> registers{};
    tmp68301_regs = registers;
    machine_init_tmp68301();
    for (const auto& [address, word] : {std::pair{0x9A, 0x60}, {0x82, 5}}) tmp68301_regs_w(address / 2, word, 0);
    tmp68301_external_interrupt(1);
    ASSERT_EQ(tmp68301_irq_callback(5), 0x61);

    // A request held over the start is still answered with its own vector.
    machine_init_tmp68301();
    EXPECT_EQ(tmp68301_irq_callback(5), 0x61);
    tmp68301_regs = {};
}

TEST(SmallParts, ThePaletteDacSetsTheMaskedPens) {
    ScreenMachine machine;
    tlc34076_reset(6);
    tlc34076_w(2, 0x0F);
    tlc34076_w(0, 0x03);
    for (const u8 component : {0x3F, 0x20, 0x00}) tlc34076_w(1, component);
    // The mask 0x0F maps pen 0x13 to entry 3. Six bits widen to eight by repeating the top ones:
    // 0x20 becomes 0x82.
    EXPECT_EQ(palette_get_color(0x13), 0xFF8200u);
    tlc34076_w(3, 0x03);
    for (const u8 component : {0x3F, 0x20, 0x00}) EXPECT_EQ(tlc34076_r(1), component);

    // A reset keeps the colours: read back, and shown again when the mask is written.
    tlc34076_reset(6);
    tlc34076_w(2, 0x0F);
    EXPECT_EQ(palette_get_color(0x13), 0xFF8200u);
    tlc34076_w(3, 0x03);
    for (const u8 component : {0x3F, 0x20, 0x00}) EXPECT_EQ(tlc34076_r(1), component);
}

TEST(SmallParts, SixDecibelsHalveTheVolume) {
    static std::vector<int> gains;
    const MB87078Interface interface = {[](int, int percent) { gains.push_back(percent); }};
    MB87078_start(0, interface);
    gains.clear(); // whatever an earlier user left behind
    MB87078_data_w(0, 0x05, true);
    // Twelve steps of half a decibel below the top are 6 dB, so 50 percent.
    MB87078_data_w(0, 0x3F - 12, false);
    // Bit 0x10 takes channel 1 down to 2 percent; dropping bit 0x04 then silences it.
    for (const u8 control : {0x15, 0x01}) MB87078_data_w(0, control, true);
    MB87078_reset_comp_w(0, false);
    MB87078_reset_comp_w(0, true);
    MB87078_data_w(0, 0x04, true);
    MB87078_data_w(0, 0x3F - 12, false);
    MB87078_start(0, interface); // as at a machine reset: the channel comes back to full gain
    // Only changes of gain are listed, so selecting a channel that is already at full gain adds no
    // entry.
    EXPECT_THAT(gains, ElementsAre(50, 2, 0, 100, 50, 100));
}

} // namespace
