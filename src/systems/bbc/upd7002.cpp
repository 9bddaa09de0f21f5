// The NEC uPD7002 analogue-to-digital converter.
#include "systems/bbc/upd7002.h"

#include "core/timer.h"

namespace bbc {
namespace {

enum Status : u8 { CHANNEL = 0x03, TWELVE_BITS = 0x08, DONE = 0x40, BUSY = 0x80 };

constexpr double TWELVE_BIT_TIME = 0.01, EIGHT_BIT_TIME = 0.004;

struct Converter {
    Upd7002Interface interface;
    u8 status = 0, high = 0, low = 0;
    int value = 0;
    int conversion = 0; ///< the number of the one running; 0 when none is
    /// Lives for the run: a reset, which leaves the converter alone, does not cut short a conversion under way.
    Timer timer{};
};

Converter adc;

void set_eoc(int level) {
    if (adc.interface.eoc) adc.interface.eoc(level);
}

/// Only the latest conversion ends: the timer is set again for each, and carries its number.
void conversion_end(int number) {
    if (number != adc.conversion) return;
    adc.high = u8(adc.value >> 8);
    adc.low = u8(adc.value & 0xF0);
    adc.status = (adc.status & 0x0F) | DONE | ((adc.high & 0xC0) >> 2);
    set_eoc(0);
    adc.conversion = 0;
}

} // namespace

void uPD7002_config(const Upd7002Interface& interface) { adc.interface = interface; }

void uPD7002_power_on() { adc = {.timer = timer_alloc(conversion_end, TimerLife::run)}; }

int uPD7002_EOC_r() { return adc.status >> 7; }

u8 uPD7002_r(Offset offset) {
    switch (offset & 3) {
    case 0: return adc.status;
    case 1: return adc.high;
    default: return adc.low;
    }
}

void uPD7002_w(Offset offset, u8 data) {
    if ((offset & 3) != 0) return;
    adc.status = (data & 0x0F) | BUSY;
    set_eoc(1);
    adc.value = adc.interface.get_analogue_input ? adc.interface.get_analogue_input(adc.status & CHANNEL) : 0;
    ++adc.conversion;
    if (adc.conversion <= 0) adc.conversion = 1;
    timer_adjust(adc.timer, adc.status & TWELVE_BITS ? TWELVE_BIT_TIME : EIGHT_BIT_TIME, adc.conversion);
}

} // namespace bbc
