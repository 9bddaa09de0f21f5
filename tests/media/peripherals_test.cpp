// Printers, the serial device, the mouse, and the small helpers that systems share.
#include "base/bits.h"
#include "core/timer.h"
#include "input/codes.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "media/event_list.h"
#include "media/indicators.h"
#include "media/pc_lpt.h"
#include "media/pc_mouse.h"
#include "media/printer.h"
#include "media/serial_device.h"
#include "media/terminal.h"
#include "media/utilities.h"
#include "support/media_bench.h"
#include "video/drawgfx.h"
#include "video/palette.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

using Bytes = std::vector<u8>;

/// Input ports 0 to 2 hold these values while it lives.
struct FixedInputs {
    // Each value becomes a port of its own: port_start gives it the value, and one unused field
    // covers all 16 bits, so no input changes it. The destructor undoes the allocation and
    // code_init in reverse order.
    FixedInputs(u16 first, u16 second, u16 third) {
        for (const u16 value : {first, second, third})
            table.insert(table.end(), {port_start(value), port_unused(0xFFFF)});
        code_init();
        input_port_allocate(table);
        update_input_ports();
    }
    ~FixedInputs() {
        input_port_free();
        code_close();
    }
    std::vector<PortDefinitionEntry> table;
};

TEST(ParallelPort, StrobedBytesReachThePrinterFile) {
    MediaBench bench([](DeviceConfigBlock& config) { config.add(printer_specify()); });
    const FixedInputs inputs(0, 0, 0x08);
    // Static because the callback below captures nothing and could not reach a local. It outlives
    // the test body, hence the explicit zero.
    static int interrupts;
    interrupts = 0;
    pc_lpt_config(0, {[](int, IrqLineState) { ++interrupts; }});
    centronics_config(0, {CENTRONICS_PRINTER, pc_lpt_handshake_in});
    pc_lpt_set_device(0, CENTRONICS_PRINTER_DEVICE);
    EXPECT_EQ(pc_parallelport0_r(1), 0xBC);
    EXPECT_EQ(pc_parallelport1_r(1), 0xFF);

    ASSERT_TRUE(image_load(printer_slot(), "./out.prn"));
    // Loading an image clears bit 0x20 of the status, from 0xBC to 0x9C, and nothing else.
    EXPECT_EQ(pc_parallelport0_r(1), 0x9C);
    for (const char character : std::string("H-i")) {
        // The '-' is strobed with the CENTRONICS_NO_RESET bit low, which holds the printer in
        // reset, so this byte must be missing from the printout.
        const u8 running = character == '-' ? 0 : CENTRONICS_NO_RESET;
        pc_parallelport0_w(0, character);
        // The strobe is written high twice and then low. The repeated 1 is no new edge, so each
        // character may be printed once at most: "Hi", not "HHii".
        for (const int strobe : {1, 1, 0}) pc_parallelport0_w(2, running | strobe);
    }
    // No time was run between the characters, so the acknowledgement is still pending here.
    // Afterwards bit 0x40 is set as well (0x9C to 0xDC), and the three strobes have led to a
    // single interrupt.
    bench.machine.run_for(0.001);
    EXPECT_EQ(pc_parallelport0_r(1), 0xDC);
    EXPECT_EQ(interrupts, 1);
    image_unload(printer_slot()); // the printout takes the old one's place
    EXPECT_EQ(read_text_file("out.prn"), "Hi");
}

TEST(Bitbanger, FindsTheUnitOfATrain) {
    static std::vector<int> train;
    MediaBench bench([](DeviceConfigBlock& config) {
        const auto decode = [](ImageSlot&, std::span<const int> pulses, int) {
            // Trains of another length are turned down and leave the last result alone. A stale
            // result can't pass for a new one, because the two lists expected below differ.
            if (pulses.size() == 4) train.assign(pulses.begin(), pulses.end());
            return pulses.size() == 4;
        };
        config.add(bitbanger_specify({decode, 0.1, 0.2, 2, 10, false}));
    });
    const auto send = [&](const std::vector<double>& milliseconds) {
        int level = 0;
        // A high level held for half a second separates this train from whatever came before, and
        // makes the first pulse, at level 0, start with a real edge.
        device_output(printer_slot(), 1);
        bench.machine.run_for(0.5);
        for (const double length : milliseconds) {
            device_output(printer_slot(), level);
            // Writing the same level again must not split the pulse in two.
            device_output(printer_slot(), level);
            bench.machine.run_for(length / 1000);
            level = !level;
        }
        // After four pulses the level is back at 0, so this edge ends the last one. No time runs
        // before the return, so the decoder has to be called within this very output.
        device_output(printer_slot(), level);
        return train;
    };
    // The unit is 1 ms here, and 1.05 ms is near enough to count as one.
    EXPECT_THAT(send({1, 1.05, 2, 3}), ElementsAre(1, 1, 2, 3));
    // 1.5 ms is no whole multiple of 1 ms, so the unit becomes 0.5 ms: 1 / 0.5 = 2, 1.5 / 0.5 = 3
    // and 2 / 0.5 = 4.
    EXPECT_THAT(send({1, 1.5, 1, 2}), ElementsAre(2, 3, 2, 4));
}

TEST(Mouse, PacketsAddUpToTheMovement) {
    BenchMachine machine;
    static Bytes received;
    const auto packets = [&](MouseProtocol protocol) {
        const FixedInputs inputs(0, 0, 0);
        received.clear();
        pc_mouse_initialise({[](int, u8 byte) { received.push_back(byte); }, [](int, u8) {}});
        pc_mouse_set_serial_port(1);
        pc_mouse_set_input_base(0);
        pc_mouse_set_protocol(protocol);
        // The step from 0 to 3 makes the mouse announce itself with 'M'. The second 3 changes
        // nothing and must not bring another 'M'.
        for (const u8 lines : {0, 3, 3}) pc_mouse_handshake_in(1, lines);
        machine.run_for(0.1);
        // The mouse has already seen zeros, so it reports the difference: button 1 down, 300
        // across, and 4091, which stands for -5 on a 12-bit counter that wraps.
        const FixedInputs moved(1, 300, 4096 - 5);
        machine.run_for(0.1);
        pc_mouse_handshake_in(1, 0);
        machine.run_for(0.1);
        return received;
    };
    // Movement across goes out in steps of at most 127: 127 + 127 + 46 = 300. A packet has three
    // bytes, the first carrying the top two bits of both movements: 0x5D holds 01 for x and 11 for
    // y, so x is 01 111111 = 127 and y is 11 111011 = -5.
    EXPECT_THAT(packets(MouseProtocol::MICROSOFT), ElementsAre('M', 0x5D, 63, 59, 0x51, 63, 0, 0x50, 46, 0));
    // These packets have five bytes, and the vertical movement has the opposite sign, 5 in place
    // of -5.
    EXPECT_THAT(packets(MouseProtocol::MOUSE_SYSTEMS),
                ElementsAre('M', 0x81, 127, 5, 0, 0, 0x81, 127, 0, 0, 0, 0x81, 46, 0, 0, 0));
}

/// The machine's end of the cable, clocked by the bits that arrive.
struct Uart {
    SerialLinkEnd link = {.state = SERIAL_TX | SERIAL_RTS};
    SerialRxRegister receiver = {.shift = 1};
    SerialTxRegister transmitter;
    Bytes received;
} uart;

void connect_uart(SerialProtocol protocol) {
    // The object is shared by the serial tests, so bytes, registers and callback of an earlier one
    // are wiped first. The callback is set after this and before the device is connected.
    uart = {};
    receive_register_setup(uart.receiver, {});
    uart.link.in_callback = [](int, u32 lines) {
        receive_register_update_bit(uart.receiver, lines & SERIAL_RX);
        if (uart.receiver.full) uart.received.push_back(receive_register_extract(uart.receiver, {}));
        // One bit leaves for each bit that arrives, so the answers of this end advance only while
        // the device keeps calling.
        transmit_register_send_bit(uart.transmitter, uart.link);
    };
    ImageSlot& slot = image_from_devtype_and_index(DEVICE_SERIAL, 0);
    serial_device_setup(slot, 9600, {});
    serial_device_connect(slot, uart.link);
    serial_device_set_protocol(slot, protocol);
    serial_device_set_transmit_state(slot, true);
}

void serial_port(DeviceConfigBlock& config) {
    config.add({.type = DEVICE_SERIAL, .load = serial_device_load, .unload = serial_device_unload});
}

TEST(Serial, AFileIsSentAtTheBaudRateWhileTheOtherEndIsReady) {
    MediaBench bench(serial_port);
    const Bytes file = random_bytes(200, 1);
    bench.mount(image_from_devtype_and_index(DEVICE_SERIAL, 0), "file", file);
    connect_uart(SerialProtocol::NONE);
    bench.machine.run_for(0.1);
    uart.link.state &= ~SERIAL_RTS;
    serial_connection_out(uart.link);
    bench.machine.run_for(0.1);
    // A byte takes 10 bits with its start and stop bit, so 0.1 s at 9600 baud carries 960 bits, or
    // 96 bytes. The second 0.1 s adds nothing because RTS was dropped, though the file has 200
    // bytes.
    EXPECT_EQ(uart.received, Bytes(file.begin(), file.begin() + 96));
}

TEST(Serial, XmodemResendsAfterANak) {
    MediaBench bench(serial_port);
    Bytes file = random_bytes(200, 2);
    bench.mount(image_from_devtype_and_index(DEVICE_SERIAL, 0), "file", file);
    connect_uart(SerialProtocol::XMODEM);
    // The mounted image has 200 bytes. The copy grows to two full blocks of 128, since the 56
    // bytes missing from the second are expected as zeros.
    file.resize(256);
    bench.machine.run_for(0.1);
    // The sender stays silent until the receiver asks for a block.
    EXPECT_THAT(uart.received, ElementsAre());

    // 'C' asks for the first block with a CRC, 0x15 (NAK) gets the same block again, and 0x06
    // (ACK) moves on to block 2.
    for (const auto& [answer, block] : {std::pair<u8, int>{'C', 1}, {0x15, 1}, {0x06, 2}}) {
        uart.received.clear();
        transmit_register_setup(uart.transmitter, {}, answer);
        bench.machine.run_for(0.2);
        // 3 header bytes, 128 of data and 2 of CRC. At 10 bits each they need about 0.14 s, which
        // fits in the 0.2 s run. The assertion stops the test before the spans below could reach
        // past a short packet.
        ASSERT_EQ(uart.received.size(), 133);
        const std::span<const u8> packet = uart.received;
        EXPECT_THAT(Bytes(packet.begin(), packet.begin() + 3), ElementsAre(1, block, 255 - block));
        EXPECT_TRUE(std::ranges::equal(packet.subspan(3, 128), std::span(file).subspan((block - 1) * 128, 128)));
        // Running the CRC over the data and its own appended CRC leaves 0 when both agree.
        EXPECT_EQ(ccitt_crc16(0, packet.subspan(3)), 0);
    }
}

TEST(Serial, AFrameWithParity) {
    SerialTxRegister transmitter;
    transmit_register_setup(transmitter, {.data_bits = 7, .parity = 1, .stop_bits = 2}, 0x07);
    std::string line;
    while (!transmitter.empty()) line += transmit_register_get_data_bit(transmitter) ? '1' : '0';
    // Start bit 0, then 0000111 with the highest data bit first, parity 1 to bring three ones to
    // four, and two stop bits: 1 + 7 + 1 + 2 = 11.
    EXPECT_EQ(line, "00000111111");
}

TEST(Helpers, Sums) {
    EXPECT_EQ(ccitt_crc16(0, as_bytes("123456789")), 0x31C3);
    EXPECT_EQ(ccitt_crc16(0xFFFF, as_bytes("abc")), 0x514A);
    // A dot in a folder's name starts no extension, and of several dots in the file name the last
    // one counts.
    EXPECT_EQ(strip_extension("dir.d/file"), "dir.d/file");
    EXPECT_EQ(strip_extension("a.b.c"), "a.b");
    EXPECT_EQ(bcd_adjust(0x99 + 1), 0x100);
    EXPECT_EQ(bcd_2_dec(dec_2_bcd(42)), 42);
    EXPECT_EQ(gregorian_days_in_month(2, 1900), 28);
    EXPECT_EQ(gregorian_days_in_month(2, 2000), 29);
}

TEST(Helpers, EventsWrapIntoTheNextFrame) {
    BenchMachine machine;
    machine.description.cpus.push_back({.clock_hz = 6000});
    EventList_Initialise(3);
    EventList_SetOffsetStartTime(40);
    // A frame is 100 clocks long here. Less the offset of 40 the times are 0, -30, 0 and 10: -30
    // wraps to 70, the second 0 comes before 70 and so moves on to 100, and the fourth finds the
    // list of three full.
    for (const int time : {40, 10, 40, 50}) EventList_AddItemOffset(0, 0, time);
    machine.description.cpus.clear();
    std::vector<int> times;
    for (const EventListItem& item : EventList_Items()) times.push_back(item.time);
    EXPECT_THAT(times, ElementsAre(0, 70, 100));
}

/// A machine whose font has one pixel to a character, in the pen of the character's code.
struct Drawing : testing::Test {
    MediaBench bench{nullptr, [](MachineDescription& machine) { machine.palette_size = 256; }};
    Bitmap screen{3, 3, 16};
    GfxSet font;

    Drawing() {
        // The palette comes first because the decoding below reads Machine->pen_colortable.
        palette_start();
        palette_init();
        Bytes codes(256);
        // Each glyph is one byte of eight planes that holds its own code, so drawing 'A' leaves
        // the pen 'A' and picture() can read the screen as text.
        for (int code = 0; code < 256; ++code) codes[code] = code;
        static constexpr GfxDecodeLayout LAYOUT = {1, 1, 256, 8, {0, 1, 2, 3, 4, 5, 6, 7}, {}, {}, 8};
        font = decode_gfx_entry({.layout = &LAYOUT, .color_code_count = 1}, codes, Machine->pen_colortable);
        Machine->gfx_sets[0] = Machine->ui_font = &font;
        Machine->screen_bitmap = &screen;
        Machine->ui_font_width = Machine->ui_font_height = 1;
        Machine->ui_area_width = Machine->ui_area_height = 3;
        tilemap_init();
        // A dot in a picture thus marks a pixel that nothing has drawn on.
        fillbitmap(screen, '.');
    }
    ~Drawing() override {
        tilemap_close();
        palette_stop();
    }

    std::string picture() const {
        std::string text;
        for (int i = 0; i < 9; ++i) text += static_cast<char>(read_pixel(screen, i % 3, i / 3));
        return text;
    }
};

TEST_F(Drawing, TerminalFollowsItsCellsAndCursor) {
    TextTerminal terminal = terminal_create(
        0, ' ', 8, [](int) -> int { return '_'; }, 3, 3);
    const auto drawn = [&] {
        terminal_draw(screen, screen.bounds(), terminal);
        return picture();
    };
    terminal_putchar(terminal, 1, 0, 'A');
    // Column 3 is just outside the three columns. Were it to spill over, it would land in the
    // first cell of the next row, under the cursor; the picture with the cursor hidden shows that
    // cell blank.
    terminal_putchar(terminal, 3, 0, 'X');
    terminal_setcursor(terminal, 0, 1);
    EXPECT_EQ(drawn(), " A _     ");
    terminal_hidecursor(terminal);
    EXPECT_EQ(drawn(), " A       ");
    terminal_clear(terminal, '-');
    EXPECT_EQ(drawn(), "---------");
}

TEST_F(Drawing, LedsAndStatusTexts) {
    draw_led(screen, "ab\r 1", 'B', 1, 0);
    // 'a' and 'b' show bits 0 and 1 of 'B' (0x42), which are 0 and 1. The '\r' returns to column 1
    // one row down, the space leaves its pixel alone, and '1' draws the value itself. The explicit
    // length keeps the string from ending at its zero.
    EXPECT_EQ(picture(), std::string(".\0\1..B...", 9));
    static std::string_view status;
    statetext_add_function([] { statetext_display_text(status); });
    status = "wrap";
    statetext_display(screen);
    // Four characters don't fit the width of three, so 'p' goes to the next row.
    EXPECT_EQ(picture(), "wrap.B...");
    status = "one";
    statetext_display(screen);
    // A single row of text lands on the middle row. The top one still shows "wra", since the
    // bitmap isn't cleared in between.
    EXPECT_EQ(picture(), "wraone...");
}

} // namespace
