// The PC's serial mouse. It draws its power from RTS, and announces itself when that rises.
#include "media/pc_mouse.h"

#include "base/bits.h"
#include "core/timer.h"
#include "input/ports.h"

#include <algorithm>
#include <deque>

namespace {

constexpr u8 CONTROL_DTR = 0x01, CONTROL_RTS = 0x02;
constexpr u8 STATUS_CTS = 0x10, STATUS_DSR = 0x20;
constexpr u8 IDENTIFICATION = 'M';
constexpr double BYTE_PERIOD = time_in_hz(240);

struct Mouse {
    MouseUart uart;
    Timer timer;
    MouseProtocol protocol = MouseProtocol::MICROSOFT;
    int input_base = 12;
    int serial_port = -1;
    u8 modem_status = STATUS_CTS | STATUS_DSR;
    int x = 0, y = 0, buttons = 0;
    std::deque<u8> queue;
} mouse;

/// Updates one coordinate from its 12-bit port, and returns how far it has moved: the change of the count modulo 4096,
/// so that a count passing from 2047 to 2048 moves by one, where positions taken as signed would jump by nearly 4096.
int read_movement(int port, int& coordinate) {
    const int position = readinputport(port);
    const int movement = sign_extend(position - coordinate, 12);
    coordinate = position;
    return movement;
}

void queue_packet(u8 dx, u8 dy) {
    const auto queue = [](std::initializer_list<int> bytes) {
        for (const int byte : bytes) mouse.queue.push_back(byte);
    };
    if (mouse.protocol == MouseProtocol::MICROSOFT)
        queue({0x40 | (mouse.buttons & 3) << 4 | dy >> 6 << 2 | dx >> 6, dx & 0x3F, dy & 0x3F});
    else
        queue({0x80 | (mouse.buttons & 7), dx, dy, 0, 0});
}

void tick(int uart) {
    int dx = read_movement(mouse.input_base + 1, mouse.x);
    int dy = read_movement(mouse.input_base + 2, mouse.y);
    const int old_buttons = mouse.buttons;
    mouse.buttons = readinputport(mouse.input_base);

    if (mouse.queue.empty() && (dx || dy || mouse.buttons != old_buttons)) {
        // The Mouse Systems packet counts Y upwards. The mouse is documented to negate each packet's part of the
        // movement; a part of -128 would then come out as 128, which its byte holds as -128, the way the mouse did not
        // go. Here the whole movement is negated before it is cut into parts, so that every part fits; a move of 128
        // or more in one tick is cut at other points, to the same sum.
        if (mouse.protocol == MouseProtocol::MOUSE_SYSTEMS) dy = -dy;
        do {
            const int part_x = std::clamp(dx, -128, 127), part_y = std::clamp(dy, -128, 127);
            queue_packet(part_x, part_y);
            dx -= part_x;
            dy -= part_y;
        } while (dx || dy);
    }
    if (mouse.queue.empty()) return;
    const u8 byte = mouse.queue.front();
    mouse.queue.pop_front();
    mouse.uart.receive(uart, byte);
}

} // namespace

void pc_mouse_initialise(const MouseUart& uart) { mouse = {.uart = uart, .timer = timer_alloc(tick)}; }
void pc_mouse_set_serial_port(int uart) { mouse.serial_port = uart; }
void pc_mouse_set_input_base(int port) { mouse.input_base = port; }
void pc_mouse_set_protocol(MouseProtocol protocol) { mouse.protocol = protocol; }

void pc_mouse_handshake_in(int uart, u8 modem_control) {
    if (uart != mouse.serial_port || !mouse.timer) return;
    const u8 status = (modem_control & CONTROL_DTR ? STATUS_DSR : 0) | (modem_control & CONTROL_RTS ? STATUS_CTS : 0);
    if ((status ^ mouse.modem_status) & STATUS_CTS) {
        const bool powered = status & STATUS_CTS;
        mouse.queue.clear();
        if (powered) {
            mouse.buttons = 0;
            mouse.queue.push_back(IDENTIFICATION);
        }
        timer_adjust(mouse.timer, TIME_NOW, uart, powered ? BYTE_PERIOD : 0);
    }
    mouse.modem_status = status;
    mouse.uart.handshake_in(uart, status);
}
