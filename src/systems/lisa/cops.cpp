// The Lisa's keyboard, mouse and clock processor, which talks to the 68000 a byte at a time through port A of VIA 0:
// key codes, mouse movements, the clock's reading and its alarms go out through a queue of eight bytes; commands come
// back the same way. Also the two VIAs' wiring and the 68000's interrupt level from its four sources.
#include "systems/lisa/lisa.h"

#include "chips/io/via6522.h"
#include "chips/sound/speaker.h"
#include "core/interrupts.h"
#include "core/timer.h"
#include "input/ports.h"

#include <array>
#include <ctime>

namespace lisa {
namespace {

constexpr int QUEUE = 8;
constexpr double POLL_PERIOD = time_in_msec(1), BUSY_TIME = time_in_usec(20);
constexpr int FRAMES_A_TENTH = 6;
constexpr u32 TIMER_FULL = 0xFFFFF;

enum PortB : u8 { FDC_IRQ = 0x10, COPS_READY = 0x40 };
enum Answer : u8 {
    RESET_CODE = 0x80,
    RESET_HELD = 0xFD,
    RESET_RELEASED = 0x3F,
    ALARM = 0xFC,
    CLOCK_YEAR = 0xE0,
};
constexpr Offset DIRECTION_A = 3;

struct Clock {
    u32 timer = TIMER_FULL;
    u8 year = 0;
    std::array<u8, 3> days{}; ///< hundreds, tens, units
    std::array<u8, 2> hours{}, minutes{}, seconds{};
    u8 tenths = 0;
    int set_index = -1;
    int mode = 0;
};

struct Cops {
    std::array<int, QUEUE> queue{};
    int count = 0, read = 0, write = 0;
    int mouse_slot = -1;
    bool hold = false, disabled = false, busy = false;
    u8 command = 0;
    std::array<u16, KEY_PORTS> last_keys{};
    int last_mouse_x = 0, last_mouse_y = 0;
    Timer mouse_timer;
    Clock clock;
    bool via0_irq = false;
    int irq_level = 0; ///< the level asserted, 0 for none
    int frames = 0;
} cops;

// ---- The queue.

void send_one() {
    if (cops.disabled || cops.count == 0 || cops.busy) return;
    via_set_input_a(0, u8(cops.queue[cops.read]));
    if (cops.mouse_slot == cops.read) cops.mouse_slot = -1;
    cops.read = (cops.read + 1) % QUEUE;
    --cops.count;
    via_set_input_ca1(0, true);
    via_set_input_ca1(0, false);
}

void drop_oldest() {
    if (cops.mouse_slot == cops.read) cops.mouse_slot = -1;
    cops.read = (cops.read + 1) % QUEUE;
    --cops.count;
}

/// Returns the index that the first byte went to.
int queue_bytes(std::initializer_list<int> bytes) {
    const int n = int(bytes.size());
    while (cops.count > QUEUE - n) drop_oldest();
    const int first = cops.write;
    for (const int byte : bytes) {
        cops.queue[cops.write] = byte;
        cops.write = (cops.write + 1) % QUEUE;
        ++cops.count;
    }
    send_one();
    return first;
}

// ---- The clock.

u8 pair(u8 high, u8 low) { return u8((high & 15) << 4 | (low & 15)); }

void report_clock() {
    const Clock& c = cops.clock;
    queue_bytes({RESET_CODE, CLOCK_YEAR | (c.year & 15), pair(c.days[0], c.days[1]), pair(c.days[2], c.hours[0]),
                 pair(c.hours[1], c.minutes[0]), pair(c.minutes[1], c.seconds[0]), pair(c.seconds[1], c.tenths)});
}

void set_clock_digit(u8 n) {
    Clock& c = cops.clock;
    const int i = c.set_index;
    if (i <= 4) {
        const int shift = 4 * (4 - i);
        c.timer = (c.timer & ~(15u << shift)) | u32(n) << shift;
    } else if (i == 5) {
        c.year = n;
    } else if (i <= 8) {
        c.days[std::size_t(i - 6)] = n;
    } else if (i <= 10) {
        c.hours[std::size_t(i - 9)] = n;
    } else if (i <= 12) {
        c.minutes[std::size_t(i - 11)] = n;
    } else if (i <= 14) {
        c.seconds[std::size_t(i - 13)] = n;
    } else {
        c.tenths = n;
    }
    c.set_index = i >= 15 ? -1 : i + 1;
}

/// Two digits that count to `limit`, tens first; true when they went round.
bool count_up(std::array<u8, 2>& digits, int limit) {
    if (++digits[1] == 10) {
        digits[1] = 0;
        ++digits[0];
    }
    if (digits[0] * 10 + digits[1] < limit) return false;
    digits = {};
    return true;
}

void clock_tenth() {
    Clock& c = cops.clock;
    if (++c.tenths < 10) return;
    c.tenths = 0;
    if (c.mode != 1) {
        if (c.timer != 0) --c.timer;
        if (c.timer == 0) {
            queue_bytes({RESET_CODE, ALARM});
            c.timer = TIMER_FULL;
        }
    }
    if (!count_up(c.seconds, 60) || !count_up(c.minutes, 60) || !count_up(c.hours, 24)) return;
    int day = c.days[0] * 100 + c.days[1] * 10 + c.days[2] + 1;
    if (day >= ((c.year & 3) ? 366 : 367)) {
        day = 0;
        c.year = u8((c.year + 1) & 15);
    }
    c.days = {u8(day / 100), u8(day / 10 % 10), u8(day % 10)};
}

// ---- The mouse.

int moved(int now, int& last) {
    int d = now - last;
    if (d > 128) d -= 256;
    if (d < -128) d += 256;
    last = now;
    return d;
}

void mouse_report(int) {
    const int dx = moved(readinputport(MOUSE_X_PORT) & 0xFF, cops.last_mouse_x);
    const int dy = moved(readinputport(MOUSE_Y_PORT) & 0xFF, cops.last_mouse_y);
    if (dx == 0 && dy == 0) return;
    if (cops.mouse_slot != -1) {
        int& x = cops.queue[cops.mouse_slot];
        int& y = cops.queue[(cops.mouse_slot + 1) % QUEUE];
        x = (x + dx) & 0xFF;
        y = (y + dy) & 0xFF;
        return;
    }
    while (cops.count > QUEUE - 3) drop_oldest();
    // Queuing sends the first byte if it can; a second send here would put dx on the port over it.
    cops.mouse_slot = (queue_bytes({0x00, dx & 0xFF, dy & 0xFF}) + 1) % QUEUE;
}

// ---- Commands.

void command_step() {
    const u8 c = u8(~via_read(0, DIRECTION_A) | cops.command);
    if (c & 0x80) return;
    const u8 n = c & 0x0F;
    switch (c >> 4) {
    case 0x0:
        if (c == 0x02) report_clock();
        break;
    case 0x1:
        if (cops.clock.set_index >= 0) set_clock_digit(n);
        break;
    case 0x2:
        cops.clock.set_index = n & 8 ? 0 : -1;
        cops.clock.mode = n & 3;
        break;
    case 0x7:
        if (n & 8)
            timer_adjust(cops.mouse_timer, TIME_NOW, 0, (n & 7) ? time_in_msec(4.0 * (n & 7)) : 0);
        else
            timer_enable(cops.mouse_timer, false);
        break;
    default: break;
    }
}

void poll_done(int) {
    cops.busy = false;
    send_one();
    command_step();
}

void poll(int) {
    cops.busy = true;
    timer_set(BUSY_TIME, 0, poll_done);
}

void scan_keyboard() {
    for (int port = 0; port < KEY_PORTS; ++port) {
        const u16 now = u16(readinputport(FIRST_KEY_PORT + port));
        for (int bit = 0; bit < 16; ++bit) {
            const u16 mask = u16(1u << bit);
            if ((now ^ cops.last_keys[std::size_t(port)]) & mask) {
                cops.last_keys[std::size_t(port)] ^= mask;
                queue_bytes({(now & mask ? 0x80 : 0) | (port * 16 + bit)});
            }
        }
    }
}

// ---- The VIAs.

void via0_out_a(Offset, u8 data) { cops.command = data; }

u8 via0_in_b(Offset) { return u8((lisa_state.fdc_irq ? FDC_IRQ : 0) | (cops.busy ? 0 : COPS_READY)); }

void via0_out_b(Offset, u8 data) {
    const bool released = (data & 1) || !(via_read(0, DIRECTION_A) & 1);
    if (!released && !cops.hold) {
        cops.hold = true;
        queue_bytes({RESET_CODE, RESET_HELD});
    } else if (released && cops.hold) {
        cops.hold = false;
        queue_bytes({RESET_CODE, RESET_RELEASED});
    }
}

void via0_out_ca2(Offset, u8 data) {
    cops.disabled = data != 0;
    send_one();
}

void via0_out_cb2(Offset, u8 data) { speaker_level_w(0, data); }

void via0_irq(bool asserted) {
    if (asserted == cops.via0_irq) return;
    cops.via0_irq = asserted;
    lisa_update_irq();
}

u8 via1_in_b(Offset) { return lisa_state.disk_diag ? 0x41 : 0x01; }

const Via6522Interface via0_wiring = {
    .in_b_func = via0_in_b,
    .out_a_func = via0_out_a,
    .out_b_func = via0_out_b,
    .out_ca2_func = via0_out_ca2,
    .out_cb2_func = via0_out_cb2,
    .irq_func = via0_irq,
};

const Via6522Interface via1_wiring = {.in_b_func = via1_in_b};

} // namespace

void lisa_update_irq() {
    if (lisa_state.nmi_latched) return;
    const int level = cops.via0_irq ? 2 : lisa_state.fdc_irq || lisa_state.vertical_retrace_pending ? 1 : 0;
    if (level == cops.irq_level) return;
    if (cops.irq_level) cpu_set_irq_line(0, cops.irq_level, CLEAR_LINE);
    cops.irq_level = level;
    if (level) cpu_set_irq_line(0, level, ASSERT_LINE);
}

void lisa_set_nmi(bool latched) {
    if (latched) {
        if (lisa_state.nmi_latched) return;
        lisa_state.nmi_latched = true;
        // The pulse takes the place of the request that stood; it comes back when the latch is cleared.
        cpu_set_irq_line(0, IRQ_LINE_NMI, PULSE_LINE);
        cops.irq_level = 0;
        return;
    }
    lisa_state.nmi_latched = false;
    lisa_update_irq();
}

void lisa_cops_init() { cops = {}; }

// A reset of the machine starts the keyboard processor afresh but for its clock: the hold of its reset line, the last
// command and the mouse's last reading go too, not only the queue, the keys and the timers. A machine reset while the
// 68000 held the processor in reset so hears it answer its reset line again (0x80, 0xFD), as after power-on.
void lisa_cops_reset() {
    const Clock clock = cops.clock;
    cops = {};
    cops.clock = clock;
    cops.mouse_timer = timer_alloc(mouse_report);
    timer_pulse(POLL_PERIOD, 0, poll);
    const double hz = lisa_state.features & FAST_VIAS ? 1'250'000 : 500'000;
    via_config(0, via0_wiring);
    via_config(1, via1_wiring);
    via_set_clock(0, hz);
    via_set_clock(1, hz);
    via_reset();
    via0_out_ca2(0, 0);
}

void lisa_interrupt() {
    if (++cops.frames % FRAMES_A_TENTH == 0 && cops.clock.mode != 0) clock_tenth();
    if (lisa_state.vertical_retrace_enable && !lisa_state.vertical_retrace_pending) {
        lisa_state.vertical_retrace_pending = true;
        lisa_update_irq();
    }
    if (!cops.hold) scan_keyboard();
}

void lisa_set_clock_from_host() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Clock& c = cops.clock;
    c.year = u8((local.tm_year + 4) & 15);
    const int day = local.tm_yday + 1;
    c.days = {u8(day / 100), u8(day / 10 % 10), u8(day % 10)};
    c.hours = {u8(local.tm_hour / 10), u8(local.tm_hour % 10)};
    c.minutes = {u8(local.tm_min / 10), u8(local.tm_min % 10)};
    c.seconds = {u8(local.tm_sec / 10), u8(local.tm_sec % 10)};
    c.tenths = 0;
    c.timer = TIMER_FULL;
    c.mode = 1;
    c.set_index = -1;
}

} // namespace lisa
