// The KC 85's keyboard and tape. The keyboard sends each key as a train of pulses on the strobe of the PIO's port B,
// which the firmware times with the CTC: after a leading pulse, each bit is a gap of 6 ticks of 1.024 ms for a 0 and 8
// for a 1, first the shift key's and then the key's six from the lowest, and a long gap ends the train. While the
// tape's motor runs, its level reaches the strobe of port A.
#include "base/log.h"
#include "chips/io/z80pio.h"
#include "core/timer.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "media/device.h"
#include "systems/kc85/kc85.h"

#include <array>
#include <cstdio>
#include <utility>

namespace kc85 {
namespace {

constexpr int KEY_PORTS = 8, SHIFT_PORT = 8;
constexpr double SCAN_PERIOD = 0.020, TICK = 1.024e-3, TAPE_PERIOD = 1.0 / 4800;
constexpr int TAPE_HIGH = 256;

/// The longest train: the leading pulse, seven bits of 8 and the closing 16.
constexpr int MAX_BITS = 1 + 7 * 8 + 16;

struct Keyboard {
    std::array<u8, 256> queue{};
    u8 write = 0, read = 0; ///< wrapping; more than 256 codes overwrite the oldest
    std::array<u8, SHIFT_PORT + 1> recorded{};

    bool sending = false;
    bool dump_refused = false; ///< the memory's file could not be written, which is told once

    std::array<bool, MAX_BITS> bits{};
    int count = 0, next = 0;

    bool ready_a = false, ready_b = false;
    bool motor = false;
    Timer tape_timer;
};

Keyboard keyboard;

void append(bool level) {
    if (keyboard.count < MAX_BITS) keyboard.bits[keyboard.count++] = level;
}

/// Five 0s and a 1 for a 0, seven 0s and a 1 for a 1.
void encode(bool bit) {
    for (int zero = 0; zero < (bit ? 7 : 5); ++zero) append(false);
    append(true);
}

void build_train(u8 code) {
    keyboard.count = keyboard.next = 0;
    append(true);
    encode(!(readinputport(SHIFT_PORT) & 1));
    for (int bit = 0; bit < 6; ++bit) encode(code >> bit & 1);
    for (int zero = 0; zero < 14; ++zero) append(false);
    append(true);
    append(false);
}

/// A key is reported once, as it goes down.
void scan(int) {
    for (int port = 0; port < KEY_PORTS; ++port) {
        const u8 now = u8(readinputport(port));
        const u8 pressed = now & ~keyboard.recorded[port];
        for (int bit = 0; bit < 8; ++bit)
            if (pressed >> bit & 1) keyboard.queue[keyboard.write++] = u8(port * 8 + bit);
        keyboard.recorded[port] = now;
    }
    if (!keyboard.sending && keyboard.read != keyboard.write) {
        keyboard.sending = true;
        build_train(keyboard.queue[keyboard.read++]);
    }
    // A key of the first row keeps the whole memory in a file while it is held. A file that cannot be written is told
    // of once, as a save that fails is; the board as first described said nothing then.
    if (readinputport(0) != 0 && !kalp_fsave(Machine->driver->name, "kcram.bin", FT_MEMCARD, kc85_ram()) &&
        !std::exchange(keyboard.dump_refused, true))
        std::fputs("warning: the memory's file kcram.bin could not be written\n", stderr);
}

/// A pulse gets through only while the PIO is ready for one.
void transmit(int) {
    if (keyboard.next >= keyboard.count) {
        keyboard.sending = false;
        return;
    }
    z80pio_bstb_w(0, keyboard.bits[keyboard.next++] && keyboard.ready_b);
}

/// The deck's level, as a 16-bit sample. The board as first described read a deck without an input routine, whose
/// level was always 0, so that no tape ever reached the strobe; here the deck gives its level and tapes load.
void tape_tick(int) { z80pio_astb_w(0, device_input(cassette_slot()) >= TAPE_HIGH && keyboard.ready_a); }

} // namespace

void kc85_keyboard_init() {
    keyboard = {};
    timer_pulse(SCAN_PERIOD, 0, scan);
    timer_pulse(TICK, 0, transmit);
    keyboard.tape_timer = timer_alloc(tape_tick);
    z80pio_bstb_w(0, false);
    for (int port = 0; port <= SHIFT_PORT; ++port) keyboard.recorded[port] = u8(readinputport(port));
    // The motor bit starts clear, and so does the motor.
    cassette_set_motor(cassette_slot(), false);
}

void kc85_pio_ready_a(bool level) {
    if (level && !keyboard.ready_a) logerror("PIO A Ready\n");
    keyboard.ready_a = level;
}

void kc85_pio_ready_b(bool level) {
    if (level && !keyboard.ready_b) logerror("PIO B Ready\n");
    keyboard.ready_b = level;
}

void kc85_cassette_motor(bool on) {
    if (on == keyboard.motor) return;
    keyboard.motor = on;
    cassette_set_motor(cassette_slot(), on);
    if (on)
        timer_adjust(keyboard.tape_timer, TAPE_PERIOD, 0, TAPE_PERIOD);
    else
        timer_enable(keyboard.tape_timer, false);
}

} // namespace kc85
