// The C364's speech port at 0xFD20: the handshake of commands, a six-byte data buffer and the status that the
// speech ROM waits on. It makes no sound; 20 ms after a start it tells the end of speech.
#include "core/timer.h"
#include "systems/c16/c16.h"

#include <algorithm>
#include <array>

namespace c16 {
namespace {

constexpr u8 STROBE = 0x80;
constexpr int TICKS_TO_END = 160; // of 125 microseconds
constexpr double TICK = 0.000125;

enum Command : u8 { START = 1, STOP = 2, PARAMETER_1 = 5, PARAMETER_2 = 6, QUIET_1 = 9, QUIET_2 = 11 };

struct Speech {
    Timer timer;
    u8 command = 0;
    int parameter_state = 0;
    bool speaking = false, ended = false, full = false;
    int ticks = 0;
    std::array<u8, 6> buffer{};
    int position = 0;
};

Speech speech;

void tick(int) {
    if (!speech.speaking) return;
    if (speech.ticks < TICKS_TO_END) {
        ++speech.ticks;
        return;
    }
    speech.ended = std::ranges::all_of(speech.buffer, [](u8 value) { return value == 0xFF; });
    speech.full = false;
}

void strobe() {
    if (speech.parameter_state != 0) {
        speech.parameter_state = 0; // the command byte was the parameter
        return;
    }
    switch (speech.command) {
    case START:
        timer_adjust(speech.timer, 0, 0, TICK);
        speech.speaking = true;
        speech.ended = false;
        speech.ticks = 0;
        break;
    case STOP:
        speech.ended = false;
        timer_adjust(speech.timer, TIME_NEVER);
        speech.speaking = false;
        break;
    case PARAMETER_1: speech.parameter_state = 1; break;
    case PARAMETER_2: speech.parameter_state = 2; break;
    case QUIET_1:
    case QUIET_2: speech.speaking = false; break;
    default: break;
    }
}

} // namespace

void c364_speech_init() { speech = {.timer = timer_alloc(tick)}; }

void c364_speech_w(Offset offset, u8 data) {
    switch (offset & 0x0F) {
    case 0:
        if (data & STROBE)
            strobe();
        else
            speech.command = data;
        break;
    case 2:
        speech.buffer[speech.position] = data;
        if (++speech.position == int(speech.buffer.size())) {
            speech.position = 0;
            speech.full = true;
        }
        break;
    default: break;
    }
}

u8 c364_speech_r(Offset offset) {
    if ((offset & 0x0F) != 1) return 0xFF;
    return speech.ended ? 0x01 : speech.full ? 0x41 : 0xC1;
}

} // namespace c16
