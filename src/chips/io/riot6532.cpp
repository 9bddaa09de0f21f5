// The ports and timer of the 6532 RAM-I/O-timer.
#include "chips/io/riot6532.h"

#include "base/bits.h"
#include "core/scheduler.h"
#include "core/timer.h"

#include <algorithm>
#include <array>

namespace {

enum AddressLine : Offset {
    DIRECTION = 0x01,
    SIDE_B = 0x02,
    TIMER = 0x04,
    FLAGS = 0x01, // these three go with TIMER
    IRQ_ENABLE = 0x08,
    LOAD_TIMER = 0x10,
};

constexpr u8 TIMER_FLAG = 0x80;
// Indexed by the low two bits of the offset, these divide the clock by 1, 8, 64 and 1024.
constexpr int PRESCALER_SHIFTS[] = {0, 3, 6, 10};

struct Port {
    u8 out = 0, ddr = 0;
};

// `counting` selects what `expired_at` and `timer` mean for a read: while it is set the count
// comes from the time left on the timer, and afterwards from the time since expiry.
struct RiotChip {
    RiotConfig config;
    Timer timer;
    Port a, b;
    int shift = 0;
    bool counting = false;
    double expired_at = 0;
    bool irq_enable = false, irq_flag = false;
};

struct R6532Chip {
    R6532Interface interface;
    Port a, b;
    int shift = 0;
    s64 target_cycle = 0;
    bool expiry_seen = false;
};

std::array<RiotChip, 4> riots;
std::array<R6532Chip, 2> r6532s;

RiotChip& riot_at(int chip) { return riots[chip & 3]; }

// The flag rises even with the interrupt disabled, so a program can poll for it.
void timer_expired(int chip) {
    RiotChip& riot = riot_at(chip);
    riot.irq_flag = true;
    riot.counting = false;
    riot.expired_at = timer_get_time();
    if (riot.irq_enable) notify(riot.config.irq_callback, chip, true);
}

// This tests the enable that was in force when the line was raised, so callers run it before they
// store a new one; otherwise the line could stay asserted.
void clear_timer_flag(int chip) {
    RiotChip& riot = riot_at(chip);
    if (riot.irq_flag && riot.irq_enable) notify(riot.config.irq_callback, chip, false);
    riot.irq_flag = false;
}

// After expiry the count drops by one each clock cycle, whatever the prescaler: 3 cycles later it
// is 252, and from 255 cycles on it stays at 0.
u8 timer_count(const RiotChip& riot) {
    if (riot.counting) return whole_cycles(timer_timeleft(riot.timer), riot.config.clock) >> riot.shift;
    return 255 - std::min<u64>(whole_cycles(timer_get_time() - riot.expired_at, riot.config.clock), 255);
}

// Nothing runs in the background; the count is the distance to `target_cycle`. With 60 cycles left
// and a shift of 3 it reads 7. Past the target it goes on by single cycles, -1 reading as FF, down
// to -256, which reads as 00. Reading the flags leaves them set.
u8 read_timer(R6532Chip& riot, bool flags) {
    const s64 left = riot.target_cycle - static_cast<s64>(cpunum_gettotalcycles64(get_active_cpu()));
    if (flags) return left < 0 && !riot.expiry_seen ? TIMER_FLAG : 0;
    if (left >= 0) return left >> riot.shift;
    // A read in the very cycle that sets the flag does not clear it.
    if (left != -1) riot.expiry_seen = true;
    return std::max<s64>(left, -256);
}

} // namespace

void riot_init(int chip, const RiotConfig& config) {
    // The old timer must go before the assignment overwrites its handle.
    timer_remove(riot_at(chip).timer);
    riot_at(chip) = {.config = config, .timer = timer_alloc(timer_expired)};
}

void riot_reset(int chip) {
    RiotChip& riot = riot_at(chip);
    riot.a.ddr = riot.b.ddr = 0;
    riot.irq_flag = riot.irq_enable = false;
    // With all pins now inputs, the callbacks get FF; the output registers themselves keep their
    // values.
    notify(riot.config.port_a_w, chip, 0xFF);
    notify(riot.config.port_b_w, chip, 0xFF);
    notify(riot.config.irq_callback, chip, false);
}

u8 riot_r(int chip, Offset offset) {
    RiotChip& riot = riot_at(chip);
    if (offset & TIMER) {
        // The flag is sampled before the clearing, which happens only when the count is read.
        const u8 flags = riot.irq_flag ? TIMER_FLAG : 0;
        if (!(offset & FLAGS)) clear_timer_flag(chip);
        riot.irq_enable = offset & IRQ_ENABLE;
        return offset & FLAGS ? flags : timer_count(riot);
    }
    const Port& port = offset & SIDE_B ? riot.b : riot.a;
    if (offset & DIRECTION) return port.ddr;
    const auto read = offset & SIDE_B ? riot.config.port_b_r : riot.config.port_a_r;
    // With directions of 0F, an output register of 3C and pins at A5, the result is AC.
    return port_levels(port.out, read ? read(chip) : 0xFF, port.ddr);
}

void riot_w(int chip, Offset offset, u8 data) {
    RiotChip& riot = riot_at(chip);
    Port& port = offset & SIDE_B ? riot.b : riot.a;
    if (offset & TIMER) {
        clear_timer_flag(chip);
        riot.irq_enable = offset & IRQ_ENABLE;
        riot.shift = PRESCALER_SHIFTS[offset & 3];
        riot.counting = true;
        // The timer runs for one prescaled step more than the value: 9 with a shift of 3 gives 80
        // cycles.
        timer_adjust(riot.timer, ((data + 1) << riot.shift) * time_in_hz(riot.config.clock), chip);
    } else if (offset & DIRECTION) {
        port.ddr = data;
    } else {
        port.out = data;
        notify(offset & SIDE_B ? riot.config.port_b_w : riot.config.port_a_w, chip, data);
    }
}

u8 riot_a_r(int chip, Offset) { return riot_at(chip).a.out & riot_at(chip).a.ddr; }
u8 riot_b_r(int chip, Offset) { return riot_at(chip).b.out & riot_at(chip).b.ddr; }

void r6532_init(int chip, const R6532Interface& interface) { r6532s[chip & 1] = {.interface = interface}; }

u8 r6532_r(int chip, Offset offset) {
    R6532Chip& riot = r6532s[chip & 1];
    if (offset & TIMER) return read_timer(riot, offset & FLAGS);
    const Port& port = offset & SIDE_B ? riot.b : riot.a;
    if (offset & DIRECTION) return port.ddr;
    if (const auto read = offset & SIDE_B ? riot.interface.portb_r : riot.interface.porta_r)
        return port_levels(port.out, read(offset & SIDE_B), port.ddr);
    logerror("Read from unhandled 6532 #%d port %c\n", chip, offset & SIDE_B ? 'B' : 'A');
    return 0;
}

void r6532_w(int chip, Offset offset, u8 data) {
    R6532Chip& riot = r6532s[chip & 1];
    Port& port = offset & SIDE_B ? riot.b : riot.a;
    if (offset & TIMER) {
        if (!(offset & LOAD_TIMER)) return logerror("Write to unimplemented 6532 #%d edge detect control\n", chip);
        riot.expiry_seen = false;
        riot.shift = PRESCALER_SHIFTS[offset & 3];
        // Here no extra step is added: 10 with a shift of 6 puts the target 640 cycles ahead, and
        // the flag shows from cycle 641, when the difference turns negative.
        riot.target_cycle = cpunum_gettotalcycles64(get_active_cpu()) + (data << riot.shift);
    } else if (offset & DIRECTION) {
        port.ddr = data;
    } else {
        port.out = data;
        // With directions of 0F, a write of 05 shows as F5 in the low eight bits.
        drive_pins(offset & SIDE_B ? riot.interface.portb_w : riot.interface.porta_w, data | ~port.ddr);
    }
}
