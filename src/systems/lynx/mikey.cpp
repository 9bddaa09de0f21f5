// Mikey: eight timers that pace the lines, the frames and the sound and raise the interrupt, the serial port, the
// cartridge's address strobe, the display's address and the palette. Also the start of every Lynx.
#include "base/bits.h"
#include "base/log.h"
#include "core/interrupts.h"
#include "core/timer.h"
#include "cpu/m6502/m6502.h"
#include "systems/lynx/lynx.h"
#include "video/palette.h"

namespace lynx {
namespace {

// Registers, from $FD00.
constexpr u8 TIMERS_END = 0x20, AUDIO_END = 0x45, STEREO = 0x50;
constexpr u8 INTRST = 0x80, INTSET = 0x81, IODAT_STROBE = 0x87, IODAT = 0x8B, SERCTL = 0x8C, SERDAT = 0x8D;
constexpr u8 GREEN = 0xA0, BLUE_RED = 0xB0;

// A register address splits into timer and register: address 0x09 is timer 2 (9 / 4), CONTROL_A (9
// & 3).
enum TimerRegister { BACKUP, CONTROL_A, COUNT, CONTROL_B };

constexpr u8 CONTROL_A_INTERRUPT = 0x80, CONTROL_A_RESET_DONE = 0x40, CONTROL_A_RELOAD = 0x10, CONTROL_A_COUNT = 0x08,
             CONTROL_A_CLOCK = 0x07;
// As a clock choice, 7 is no rate: the timer then counts the expiries of the timer before it in
// its chain.
constexpr u8 LINKED = 7;
constexpr u8 CONTROL_B_DONE = 0x08;
constexpr u8 SERIAL_INTERRUPT_ENABLE = 0x80, SERIAL_STATUS_BIT = 0x10;
constexpr double SERIAL_BYTE_TIME = time_in_usec(11);

constexpr int LINE_TIMER = 0, FRAME_TIMER = 2;

struct LynxTimer {
    std::array<u8, 4> registers{};
    bool done = false;
    // Used by linked timers alone. It starts at 0, so the first count expires the timer; -1 marks
    // one that has run out without reload and ignores further counts.
    int linked_count = 0;
    Timer timer;
    // Set while an unlinked timer has a shot scheduled; `timer_read` needs it to know whether the
    // time left means anything.
    bool running = false;

    u8 control() const { return registers[CONTROL_A]; }
    bool linked() const { return (control() & CONTROL_A_CLOCK) == LINKED; }
    // Clock 3, for example, gives 1 << 3 = 8 microseconds a count. It has no meaning for a linked
    // timer.
    double count_time() const { return time_in_usec(1 << (control() & CONTROL_A_CLOCK)); }
};

struct Serial {
    u8 control = 0, received = 0, transmitting_byte = 0, buffer = 0;
    bool has_received = false, transmitting = false, buffer_full = false;
};

struct Mikey {
    std::array<u8, 256> registers{};
    std::array<LynxTimer, 8> timers{};
    int line_counter = 0; ///< lines since the frame began
    Serial serial;
} mikey;

// The pending interrupts live in the INTSET register itself, so a plain read of 0x81 shows them.
u8& interrupt_status() { return mikey.registers[INTSET]; }

// The line stays asserted until a write to INTRST has cleared the last pending bit.
void raise_interrupt(u8 bit) {
    interrupt_status() |= bit;
    cpu_set_irq_line(0, M6502_IRQ_LINE, ASSERT_LINE);
}

/// What a timer's expiry sets off down its chain.
void timer_signal(int n) {
    const LynxTimer& timer = mikey.timers[n];
    // Timer n raises bit n, so timer 2 raises 0x04. Timer 4 is left out because its bit, 0x10,
    // belongs to the serial port, which raises it in `serial_timer`.
    if ((timer.control() & CONTROL_A_INTERRUPT) && n != 4) raise_interrupt(u8(1 << n));
    // There are two chains: 0, 2, 4 and 1, 3, 5, 7, which goes on into sound channel 0. The calls
    // are unconditional, as the timer or channel called ignores the count unless it is linked.
    switch (n) {
    case 0:
        // If this count ends the frame, case 2 zeroes the line counter inside the call, and the
        // increment below then leaves it at 1.
        lynx_timer_count_down(2);
        ++mikey.line_counter;
        break;
    case 1: lynx_timer_count_down(3); break;
    case 2:
        lynx_timer_count_down(4);
        lynx_draw_lines(-1);
        mikey.line_counter = 0;
        break;
    case 3: lynx_timer_count_down(5); break;
    case 5: lynx_timer_count_down(7); break;
    case 7: lynx_audio_count_down(0); break;
    }
}

// The scheduler calls this for unlinked timers; linked ones expire in `lynx_timer_count_down`.
// Without reload the shot was a single one, so the timer stops.
void timer_shot(int n) {
    LynxTimer& timer = mikey.timers[n];
    timer.done = true;
    timer_signal(n);
    if (!(timer.control() & CONTROL_A_RELOAD)) timer.running = false;
}

void timer_write(int n, int r, u8 value) {
    logerror("timer %d write %x %.2x\n", n, r, value);
    LynxTimer& timer = mikey.timers[n];
    timer.registers[r] = value;
    if (r == CONTROL_A && (value & CONTROL_A_RESET_DONE)) timer.done = false;
    // CONTROL_B is only stored, so writing it does not disturb a count under way. A write to any
    // other register restarts the timer.
    if (r == CONTROL_B) return;

    // Cancel the old shot first: a timer that is now stopped or linked must not fire from the
    // scheduler.
    timer_adjust(timer.timer, TIME_NEVER, n);
    timer.running = false;
    if (!(timer.control() & CONTROL_A_COUNT) || timer.linked()) return;
    // The count passes through 0, so a backup of 160 at clock 0 lasts 161 microseconds.
    const double period = (timer.registers[BACKUP] + 1) * timer.count_time();
    if (timer.control() & CONTROL_A_RELOAD)
        timer_adjust(timer.timer, TIME_NOW, n, period);
    else
        timer_adjust(timer.timer, period, n);
    timer.running = true;
}

u8 timer_read(int n, int r) {
    const LynxTimer& timer = mikey.timers[n];
    u8 value = timer.registers[r];
    // The count is worked out at the read: a linked timer keeps its own, a running one takes it
    // from the scheduler's time left, and a stopped one reads 0.
    if (r == COUNT) {
        if (timer.linked())
            value = u8(timer.linked_count);
        else if (timer.running)
            value = u8(timer.registers[BACKUP] - int(timer_timeleft(timer.timer) / timer.count_time()));
        else
            value = 0;
    } else if (r == CONTROL_B) {
        // The done bit comes from the flag, whatever was last written there. Reading does not
        // clear it; a write of 0x40 to CONTROL_A does.
        value = (value & ~CONTROL_B_DONE) | (timer.done ? CONTROL_B_DONE : 0);
    }
    logerror("timer %d read %x %.2x\n", n, r, value);
    return value;
}

// Runs when a byte's time is up. A waiting byte moves up and starts another byte time; otherwise
// the transmitter goes idle. Either way the interrupt is raised if enabled.
void serial_timer(int) {
    Serial& serial = mikey.serial;
    if (serial.buffer_full) {
        serial.transmitting_byte = serial.buffer;
        serial.buffer_full = false;
        timer_set(SERIAL_BYTE_TIME, 0, serial_timer);
    } else {
        serial.transmitting = false;
    }
    if (serial.control & SERIAL_INTERRUPT_ENABLE) raise_interrupt(SERIAL_STATUS_BIT);
}

/// Nothing is connected: no byte ever arrives, and those sent go nowhere.
void uart_write(Offset offset, u8 data) {
    logerror("uart write %.2x %.2x\n", offset, data);
    Serial& serial = mikey.serial;
    if (offset == SERCTL) {
        serial.control = data;
    } else if (serial.transmitting) {
        // One byte can wait behind the one being sent; a further write replaces it.
        serial.buffer = data;
        serial.buffer_full = true;
    } else {
        serial.transmitting = true;
        serial.transmitting_byte = data;
        timer_set(SERIAL_BYTE_TIME, 0, serial_timer);
    }
}

u8 uart_read(Offset offset) {
    const Serial& serial = mikey.serial;
    // Status bits are 0x80 for an empty buffer and 0x20 for an idle transmitter: 0xA0 at rest,
    // 0x80 with one byte on its way, 0 with a second waiting.
    const u8 value =
        offset == SERCTL
            ? u8((serial.buffer_full ? 0 : 0x80) | (serial.has_received ? 0x40 : 0) | (serial.transmitting ? 0 : 0x20))
            : serial.received;
    logerror("uart read %.2x %.2x\n", offset, value);
    return value;
}

// The bank is shifted in a bit at a time, highest first, from bit 1 of IODAT, which must be
// written before the strobe. Bank 0x05 with that bit set becomes 0x0B. A strobe with bit 1 clear
// starts over, and both forms rewind the offset that Suzy's data port advances.
void cartridge_strobe(u8 data) {
    CartridgePort& port = cartridge_port;
    if (!(data & 0x02)) {
        port.bank = 0;
        port.offset = 0;
    } else if (data & 0x01) {
        port.bank = u8(port.bank * 2 + (mikey.registers[IODAT] >> 1 & 1));
        port.offset = 0;
    }
}

/// Lines already shown keep the colours they had.
void set_color(Offset offset) {
    lynx_draw_lines(mikey.line_counter);
    const int n = offset & 15;
    const u8 green = mikey.registers[GREEN + n] & 15, blue_red = mikey.registers[BLUE_RED + n];
    // The pen is a 12-bit colour: green 0x0F with blue_red 0x21 gives 1 + 240 + 512 = 753.
    lynx_palette[n] = u16(palette_get_pen((blue_red & 15) + 16 * green + 256 * (blue_red >> 4)));
}

void log_read(Offset offset, u8 value) { logerror("mikey read %.2x %.2x\n", offset, value); }

} // namespace

// Gives the stored byte with no logging. Timer, sound, serial and INTRST writes go elsewhere and
// are not seen here.
u8 mikey_register(u8 offset) { return mikey.registers[offset]; }

u8 mikey_read(Offset offset) {
    offset &= 0xFF;
    if (offset < TIMERS_END) return timer_read(offset / 4, offset & 3);
    if ((offset >= TIMERS_END && offset < AUDIO_END) || offset == STEREO) return lynx_audio_read(offset);
    const u8 value = mikey.registers[offset];
    switch (offset) {
    case INTRST: log_read(offset, 0); return 0;
    case IODAT: return value | 0x04;
    case SERCTL:
    case SERDAT: return uart_read(offset);
    default: log_read(offset, value); return value;
    }
}

void mikey_write(Offset offset, u8 data) {
    offset &= 0xFF;
    if (offset < TIMERS_END) return timer_write(offset / 4, offset & 3, data);
    if ((offset >= TIMERS_END && offset < AUDIO_END) || offset == STEREO) return lynx_audio_write(offset, data);
    if (offset == INTRST) {
        logerror("mikey write %.2x %.2x\n", offset, data);
        // Each 1 written clears its bit. With 0x05 pending, writing 0x04 leaves 0x01, and the line
        // stays up.
        interrupt_status() &= ~data;
        if (interrupt_status() == 0) cpu_set_irq_line(0, M6502_IRQ_LINE, CLEAR_LINE);
        return;
    }
    if (offset == SERCTL || offset == SERDAT) return uart_write(offset, data);
    // Store before dispatching, since `cartridge_strobe` and `set_color` read their values back
    // from the registers.
    mikey.registers[offset] = data;
    if (offset == IODAT_STROBE) return cartridge_strobe(data);
    if (offset >= GREEN && offset < BLUE_RED + 16) return set_color(offset);
    const bool quiet = offset == IODAT || offset == 0x90 || offset == 0x91;
    if (!quiet) logerror("mikey write %.2x %.2x\n", offset, data);
}

// The timer must be counting as well as linked. The sound code asks this of timer 1 to learn
// whether its last channel drives anything.
bool lynx_timer_is_linked(int n) {
    return (mikey.timers[n].control() & (CONTROL_A_COUNT | CONTROL_A_CLOCK)) == (CONTROL_A_COUNT | LINKED);
}

void lynx_timer_count_down(int n) {
    LynxTimer& timer = mikey.timers[n];
    if (!lynx_timer_is_linked(n)) return;
    // The expiry takes one count more than the backup: from 102, 102 counts reach 0 and the 103rd
    // expires.
    if (timer.linked_count > 0) {
        --timer.linked_count;
    } else if (timer.linked_count == 0) {
        timer.done = true;
        timer_signal(n);
        timer.linked_count = timer.control() & CONTROL_A_RELOAD ? timer.registers[BACKUP] : -1;
    }
}

void machine_init_lynx() {
    lynx_memory_config(0, 0);
    cpu_set_irq_line(0, M6502_IRQ_LINE, CLEAR_LINE);
    suzy_reset();
    cartridge_port.bank = 0;
    cartridge_port.offset = 0;
    mikey = {};
    // Clearing `mikey` dropped the timer handles, so they are allocated here, before the first
    // `timer_write` uses one.
    for (LynxTimer& timer : mikey.timers) timer.timer = timer_alloc(timer_shot);
    lynx_audio_reset();
    // A line takes 161 microseconds and a frame 103 lines, about 60 frames a second. Neither timer
    // has its interrupt enabled yet.
    timer_write(LINE_TIMER, BACKUP, 160);
    timer_write(LINE_TIMER, CONTROL_A, CONTROL_A_COUNT | CONTROL_A_RELOAD);
    timer_write(FRAME_TIMER, BACKUP, 102);
    timer_write(FRAME_TIMER, CONTROL_A, CONTROL_A_COUNT | CONTROL_A_RELOAD | LINKED);
}

} // namespace lynx
