// The side ports of every PC: four serial ports with the mouse, three parallel ports with printers, the game port and
// the clock card.
#include "input/ports.h"
#include "chips/io/pic8259.h"
#include "chips/io/uart8250.h"
#include "core/timer.h"
#include "media/centronics.h"
#include "media/pc_lpt.h"
#include "media/pc_mouse.h"
#include "media/utilities.h"
#include "systems/pc/machine.h"

#include <array>

namespace pc {
namespace {

constexpr int UARTS = 4, PARALLEL_PORTS = 3;

/// COM1 to COM4: their enable switches in input port 2, and their interrupt lines.
constexpr u8 UART_ENABLE[UARTS] = {0x80, 0x40, 0x20, 0x10};
constexpr int UART_IRQ[UARTS] = {4, 3, 4, 3};

void pc_com_interrupt(int uart, bool asserted) {
    if (asserted) pic8259_0_issue_irq(UART_IRQ[uart]);
}

/// Bit 0x80 >> n of input port 3 puts the mouse on COM n + 1.
void pc_com_handshake_out(int uart, u8 modem_control) {
    if (readinputport(EXTRAS_PORT) & 0x80 >> uart) pc_mouse_handshake_in(uart, modem_control);
}

constexpr Uart8250Interface com_interface = {.interrupt = pc_com_interrupt, .handshake_out = pc_com_handshake_out};

template <int uart> u8 com_r(Offset offset) {
    return readinputport(DEVICES_PORT) & UART_ENABLE[uart] ? uart8250_r(uart, offset) : 0xFF;
}

// ---- The game port.

constexpr double AXIS_RATE = 256'000; // counts of the axis value a second
constexpr double AXES_SETTLED = 0.01;
constexpr u8 BUTTON_BITS = 0xF0;

// ---- The clock card: plain numbers, one register each.

enum ClockRegister { SECONDS = 2, MINUTES, HOURS, WEEKDAY, DAY, MONTH, YEAR = 9, CLOCK_REGISTERS = 24 };

/// The expansion unit's registers: bytes 5 and 6 also form a word that shifts left as byte 6 is read.
constexpr std::array<u8, 8> EXPANSION_AT_START = {0, 0, 0, 0, 0, 0, 1, 0};

struct SidePorts {
    double last_game_port_write = 0;
    std::array<int, CLOCK_REGISTERS> clock{};
    std::array<u8, 8> expansion = EXPANSION_AT_START;
};
SidePorts ports;

/// A month that the guest set outside 1 to 12 stays as it is, and then has 31 days: the calendar has no length for
/// it, and the card, whose registers are plain numbers, counts such a month on as it counts any other.
int days_in(int month, int year) { return month >= 1 && month <= 12 ? gregorian_days_in_month(month, year) : 31; }

void clock_tick(int) {
    auto& clock = ports.clock;
    if (++clock[SECONDS] < 60) return;
    clock[SECONDS] = 0;
    if (++clock[MINUTES] < 60) return;
    clock[MINUTES] = 0;
    if (++clock[HOURS] <= 23) return;
    clock[HOURS] = 0;
    clock[WEEKDAY] = clock[WEEKDAY] % 7 + 1;
    if (++clock[DAY] <= days_in(clock[MONTH], clock[YEAR] + 2000)) return;
    clock[DAY] = 1;
    if (++clock[MONTH] <= 12) return;
    clock[MONTH] = 1;
    clock[YEAR] = (clock[YEAR] + 1) % 100;
}

} // namespace

u8 pc_COM1_r(Offset offset) { return com_r<0>(offset); }
u8 pc_COM2_r(Offset offset) { return com_r<1>(offset); }
u8 pc_COM3_r(Offset offset) { return com_r<2>(offset); }
u8 pc_COM4_r(Offset offset) { return com_r<3>(offset); }
void pc_COM1_w(Offset offset, u8 data) { uart8250_w(0, offset, data); }
void pc_COM2_w(Offset offset, u8 data) { uart8250_w(1, offset, data); }
void pc_COM3_w(Offset offset, u8 data) { uart8250_w(2, offset, data); }
void pc_COM4_w(Offset offset, u8 data) { uart8250_w(3, offset, data); }

void pc_side_ports_setup() {
    for (int uart = 0; uart < UARTS; ++uart) {
        uart8250_init(uart, com_interface);
        uart8250_reset(uart);
    }
    for (int port = 0; port < PARALLEL_PORTS; ++port) {
        pc_lpt_config(port);
        centronics_config(port, {.type = CENTRONICS_PRINTER, .handshake_out = pc_lpt_handshake_in});
        pc_lpt_set_device(port, CENTRONICS_PRINTER_DEVICE);
    }
    pc_mouse_initialise(uart8250_mouse_uart);
    pc_mouse_set_protocol(MouseProtocol::MICROSOFT);
    pc_mouse_set_input_base(MOUSE_PORTS);
    pc_mouse_set_serial_port(0);
}

void pc_JOY_w(Offset, u8) { ports.last_game_port_write = timer_get_time(); }

u8 pc_JOY_r(Offset) {
    u8 data = (readinputport(GAME_BUTTONS_PORT) & 0xFF) ^ BUTTON_BITS;
    const double since = timer_get_time() - ports.last_game_port_write;
    if (since > AXES_SETTLED) return data;
    const int elapsed = static_cast<int>(since * AXIS_RATE);
    for (int axis = 0; axis < 4; ++axis)
        if ((readinputport(GAME_AXES_PORT + axis) & 0xFF) < elapsed) data &= ~(1 << axis);
    return data;
}

void pc_side_ports_start() { ports = {}; }

void pc_rtc_init() {
    ports.clock = {};
    timer_adjust(timer_alloc(clock_tick), 0, 0, 1.0); // the first second counts at once
}

u8 pc_EXP_r(Offset offset) {
    auto& e = ports.expansion;
    if ((offset & 7) != 6) return e[offset & 7];
    const u8 data = e[6];
    e[5] = u8(e[5] << 1 | e[6] >> 7);
    e[6] = u8(e[6] << 1);
    return data;
}

void pc_EXP_w(Offset offset, u8 data) {
    auto& e = ports.expansion;
    if ((offset & 7) == 4) {
        e[4] = e[5] = e[6] = data;
    } else {
        e[offset & 7] = data;
    }
}

u8 pc_rtc_r(Offset offset) {
    const int value = ports.clock[offset % CLOCK_REGISTERS];
    logerror("rtc read %.2x %.2x\n", offset, value);
    return static_cast<u8>(value);
}

void pc_rtc_w(Offset offset, u8 data) {
    logerror("rtc write %.2x %.2x\n", offset, data);
    ports.clock[offset % CLOCK_REGISTERS] = data;
}

} // namespace pc
