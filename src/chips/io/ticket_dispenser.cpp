// Two ticket dispensers.
#include "chips/io/ticket_dispenser.h"

#include "core/coins.h"
#include "core/timer.h"
#include "video/screen.h"

namespace {

// Starting a motor arms a repeating timer whose expiries flip that dispenser's ticket state, and
// reads report this state in the chosen polarity. Init must come first, since it makes the timers
// and sets the half period and both polarities.
constexpr u8 SIGNAL = 0x80;
constexpr int TICKET_LED = 2;

struct Dispenser {
    Timer timer;
    bool running = false, ticket_out = false;
};

struct {
    double half_period = 0;
    bool motor_active_high = false, status_active_high = false;
    std::array<Dispenser, 2> dispensers;
} tickets;

void move_on(int which) {
    bool& ticket_out = tickets.dispensers[which].ticket_out;
    ticket_out = !ticket_out;
    set_led_status(TICKET_LED, ticket_out);
    // Adds 1 only on the flip to out: with a half period of 100 ms, at 100, 300 and 500 ms after
    // the start.
    coin_state.dispensed_tickets += ticket_out;
}

} // namespace

void ticket_dispenser_init(int msec, bool motor_active_high, bool status_active_high) {
    for (const Dispenser& dispenser : tickets.dispensers) timer_remove(dispenser.timer);
    tickets = {time_in_msec(msec), motor_active_high, status_active_high};
    for (Dispenser& dispenser : tickets.dispensers) dispenser.timer = timer_alloc(move_on);
    coin_state.dispensed_tickets = 0;
}

u8 ticket_dispenser_read(int which, Offset) {
    return tickets.dispensers[which & 1].ticket_out == tickets.status_active_high ? SIGNAL : 0;
}

void ticket_dispenser_write(int which, Offset, u8 data) {
    Dispenser& dispenser = tickets.dispensers[which & 1];
    const bool run = bool(data & SIGNAL) == tickets.motor_active_high;
    // A repeated write must not restart the half period, or a guest that keeps writing the run bit
    // would never get a ticket.
    if (run == dispenser.running) return;
    dispenser.running = run;
    if (run) {
        dispenser.ticket_out = false;
        timer_adjust(dispenser.timer, tickets.half_period, which & 1, tickets.half_period);
    } else {
        timer_enable(dispenser.timer, false);
        set_led_status(TICKET_LED, false);
    }
}
