// The 80186's peripheral control block.
#include "chips/io/i80186.h"

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/timer.h"
#include "cpu/i86/i86.h"

#include <array>
#include <cmath>

namespace {

// Keeps the 80186's on-chip registers and acts on them: timers, interrupt controller, DMA channels
// and chip selects. Byte accesses arrive at i186_internal_port_r and i186_internal_port_w, which
// turn them into 16-bit accesses for read_register and write_register. Timer writes reschedule an
// expiry, an expiry sets a status bit, and update_interrupt_status picks one source and raises the
// CPU's line. i186_int_acknowledge then puts that source in service, where it holds back itself
// and the sources scanned after it until an end-of-interrupt write. All of this shares `state`,
// and i186_peripherals_init must have allocated the timers first.
constexpr double TIMER_CLOCK = 2'000'000;
// INH is never stored: it only says whether a control write may change EN. MC lies outside
// READ_ONLY, so a program can clear it by writing 0 there.
constexpr u16 EN = 0x8000, INH = 0x4000, INT = 0x2000, MC = 0x0020, CONT = 0x0001, READ_ONLY = 0x1FC0;
constexpr u16 MODES = 0x001C;
// In a source's control word the low three bits are its level and this bit masks it. Compared as
// four bits, a masked source has a level of 8 or more, beyond any priority mask.
constexpr u16 MASK_BIT = 0x08;

// The count is not stepped tick by tick. `count` holds the value at the last refresh, and the
// ticks since then are worked out from the stopwatch when somebody needs them. The interrupt is a
// separate scheduled event, so it has to be redone whenever the count, the limit or the control
// bits change.
struct I186Timer {
    u16 control = 0, max_a = 0, max_b = 0, count = 0;
    // interrupt_timer fires at terminal count; counting_timer never fires and serves only to
    // measure elapsed time.
    Timer interrupt_timer, counting_timer;
    bool counting = false;
    // The stopwatch reading at the last refresh, in seconds.
    double last_time = 0;
};

struct I186Dma {
    u32 source = 0, destination = 0;
    u16 count = 0, control = 0;
    bool finished = false;
    Timer completion;
};

/// The sources in the order they are scanned within a level.
enum Source { TIMERS, DMA0, DMA1, INT0, INT1, INT2, INT3, SOURCES };
// Bits in the request and in-service words, indexed by Source. 0x02 belongs to no source, so the
// position is not simply 1 shifted by the index.
constexpr std::array<u16, SOURCES> source_bits = {0x01, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
constexpr std::array<u8, SOURCES> source_vectors = {0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
// The three timers share one source bit and one level, but each has its own vector.
constexpr std::array<u8, 3> timer_vectors = {0x08, 0x12, 0x13};

// One instance serves the whole program. An interrupt passes through it as a bit in `request`, or
// in `status` for a timer, then as `ack_mask` while the CPU has yet to take it, and then as a bit
// in `in_service` until its EOI.
struct I186State {
    std::array<I186Timer, 3> timers{};
    std::array<I186Dma, 2> dma{};
    bool pending = false;
    // The low three bits of `status` are the timers waiting for service. `poll_status` has the
    // offered vector in its low five bits, and bit 15 is set while that offer stands.
    u16 ack_mask = 0, priority_mask = 0, in_service = 0, request = 0, status = 0, poll_status = 0;
    std::array<u16, SOURCES> control{}; ///< timer, DMA 0, DMA 1, INT0-INT3
    u16 lower = 0, upper = 0, middle = 0, middle_p = 0, peripheral = 0;
    // The low byte of a register write, held until the high byte comes. All registers share it.
    u8 latch = 0;
};

I186State state;

u32 pc() { return logged_pc(); }

// ---- Interrupts.

void update_interrupt_status() {
    logerror("update_interrupt_status: req=%02X stat=%02X serv=%02X\n", state.request, state.status, state.in_service);
    // Level 0 is the most urgent, and levels above the priority mask are not looked at: with a
    // mask of 3, a source at level 4 waits until the mask is raised.
    for (int level = 0; level <= state.priority_mask; ++level) {
        for (int source = 0; source < SOURCES; ++source) {
            if ((state.control[std::size_t(source)] & 0x0F) != level) continue; // a masked one never matches
            const u16 bit = source_bits[std::size_t(source)];
            // A source in service ends the scan, not just its own turn. With INT0 in service at
            // level 2, INT1 at level 2 and everything at levels 3 to 7 wait, while a DMA request
            // at level 1 or 2 is met earlier in the scan and still gets through.
            if (state.in_service & bit) return;
            u8 vector = 0;
            if (source == TIMERS) {
                if (!(state.status & 7)) continue;
                // When several timers wait, the lowest numbered goes first: a status of 6 offers
                // timer 1's vector, 0x12.
                vector = state.status & 1 ? timer_vectors[0] : state.status & 2 ? timer_vectors[1] : timer_vectors[2];
            } else {
                if (!(state.request & bit)) continue;
                vector = source_vectors[std::size_t(source)];
            }
            // These are set even if a request is already pending, so a more urgent source that
            // turns up before the CPU responds replaces the one on offer. The line itself is
            // raised only once per acknowledge.
            state.ack_mask = bit;
            state.poll_status = u16(0x8000 | vector);
            if (!state.pending) cpu_set_irq_line(0, 0, ASSERT_LINE);
            state.pending = true;
            logerror("  - trigger due to interrupt pending\n");
            logerror("(%f) **** Requesting interrupt vector %02X\n", timer_get_time(), vector);
            return;
        }
    }
}

// Ends the most urgent interrupt in service, whatever value was written. One EOI clears one bit,
// so nested handlers each need their own.
void handle_eoi() {
    static constexpr const char* names[] = {"timer", "DMA0", "DMA1", "INT0", "INT1", "INT2", "INT3"};
    for (int level = 0; level <= 7; ++level) {
        for (int source = 0; source < SOURCES; ++source) {
            // Only the level is compared here, so a source that was masked while its handler ran
            // can still be ended.
            if ((state.control[std::size_t(source)] & 7) != level) continue;
            const u16 bit = source_bits[std::size_t(source)];
            if (!(state.in_service & bit)) continue;
            state.in_service &= u16(~bit);
            logerror("(%f) **** Got EOI for %s\n", timer_get_time(), names[source]);
            // The source just ended may have been holding others back, so they are looked at again
            // at once.
            update_interrupt_status();
            return;
        }
    }
    update_interrupt_status();
}

// ---- Timers.

void timer_refresh(I186Timer& timer) {
    // Without a running stopwatch there is nothing to add, and the stored count is already right.
    if (!timer.counting) return;
    const double elapsed = timer_timeelapsed(timer.counting_timer);
    // Taken in 64 bits: 2^31 ticks are less than 18 minutes of a timer that nothing reads.
    const s64 ticks = s64(std::trunc((elapsed - timer.last_time) * TIMER_CLOCK));
    timer.last_time = elapsed;
    // With a count of 90, a limit of 100 and 25 ticks gone by, the sum is 115: MC is set and the
    // count becomes 15.
    if (timer.count + ticks >= timer.max_a) timer.control |= MC;
    // A limit of 0 stands for 65536, which the 16-bit wrap gives without a division by zero.
    timer.count = timer.max_a ? u16((timer.count + ticks) % timer.max_a) : u16(timer.count + ticks);
}

double period_of(u32 counts) { return counts / TIMER_CLOCK; }

// Schedules the expiry from the stored count, so a running timer must be refreshed first, and the
// new register values must already be in place.
void redo_interrupt_timing(int which) {
    I186Timer& timer = state.timers[std::size_t(which)];
    if ((timer.control & EN) && (timer.control & INT)) {
        int remaining = int(timer.max_a) - int(timer.count);
        // A count at or past the limit has to wrap before it gets there. Limit 100 and count 40
        // leave 60 ticks, or 30 microseconds; limit 100 and count 100 leave 65536.
        if (remaining <= 0) remaining += 0x10000;
        timer_adjust(timer.interrupt_timer, period_of(u32(remaining)), which);
        logerror("Set interrupt timer for %d\n", which);
    } else {
        timer_adjust(timer.interrupt_timer, TIME_NEVER, which);
    }
}

// `which` is the parameter handed to timer_adjust, so every rescheduling has to pass it on.
void i186_timer_expired(int which) {
    I186Timer& timer = state.timers[std::size_t(which)];
    logerror("Hit interrupt callback for timer %d\n", which);
    timer.control |= MC;
    if (timer.control & INT) {
        state.status |= u16(1 << which);
        update_interrupt_status();
        logerror("  Generating timer interrupt\n");
    }
    if (timer.control & CONT) {
        // The next expiry is a full period away, as the count starts over from 0 at the limit.
        timer_adjust(timer.interrupt_timer, period_of(timer.max_a ? timer.max_a : 0x10000), which);
        logerror("  Repriming interrupt\n");
    } else {
        timer_adjust(timer.interrupt_timer, TIME_NEVER, which);
    }
}

enum TimerRegister { COUNT, MAX_A, MAX_B, CONTROL };

// Changes to a timer end in one rescheduling at the bottom, after the new value has been stored. A
// stopped timer's count or limit can be written without it, since enabling the timer schedules it
// anyway.
void timer_write(int which, TimerRegister reg, u16 value) {
    I186Timer& timer = state.timers[std::size_t(which)];
    bool redo = false;
    switch (reg) {
    case COUNT:
        if (timer.control & EN) {
            // The refresh moves last_time up to now. Without it, ticks from before the write would
            // later be added to the new count.
            timer_refresh(timer);
            redo = true;
        }
        timer.count = value;
        break;
    case MAX_A:
    case MAX_B: {
        u16& field = reg == MAX_A ? timer.max_a : timer.max_b;
        if (value == field) break;
        if (timer.control & EN) {
            // Ticks so far must be counted against the old limit before the new one replaces it.
            timer_refresh(timer);
            redo = true;
        }
        field = value;
        break;
    }
    case CONTROL: {
        u16 control = u16((value & ~READ_ONLY) | (timer.control & READ_ONLY));
        // EN changes only when INH is written with it. Writing C001 to a stopped timer stores 8001
        // and starts it; writing 0001 then leaves it running, still 8001; writing 4001 stops it
        // and stores 0001.
        if (!(value & INH)) control = u16((control & ~EN) | (timer.control & EN));
        control &= u16(~INH);
        if ((timer.control ^ control) & MODES) logerror("%05X:ERROR! -unsupported timer mode %04X\n", pc(), value);
        if ((timer.control ^ control) & EN) {
            if (!(control & EN)) {
                // Takes in the last ticks while the timer is still marked as counting; once the
                // mark is gone a refresh does nothing.
                timer_refresh(timer);
                timer_adjust(timer.counting_timer, TIME_NEVER);
                timer.counting = false;
            } else {
                // A restart counts from now: the time of the last update belongs to the run before.
                timer_adjust(timer.counting_timer, TIME_NEVER);
                timer.last_time = 0;
                timer.counting = true;
            }
            redo = true;
        } else if ((timer.control ^ control) & INT) {
            // The expiry is about to be scheduled from the count, which is only as fresh as the
            // last refresh.
            timer_refresh(timer);
            redo = true;
        }
        timer.control = control;
        break;
    }
    }
    if (redo) redo_interrupt_timing(which);
}

// ---- DMA: registers only.

void dma_control_w(int which, u16 value) {
    I186Dma& dma = state.dma[std::size_t(which)];
    u16 control = value;
    // Bit 2 guards the start bit, bit 1, as INH guards EN. Writing 1606 stores 1602 and starts the
    // channel, 1600 then leaves it at 1602, and 1604 stops it with 1600.
    if (!(value & 0x0004)) control = u16((control & ~0x0002) | (dma.control & 0x0002));
    control &= u16(~0x0004);
    if ((dma.control ^ control) & 0x6811) logerror("%05X:ERROR! - unsupported DMA mode %04X\n", pc(), value);
    if (!(dma.control & 0x0002) && (control & 0x0002)) {
        if ((control & 0xFE00) != 0x1600)
            logerror("Unexpected DMA control %02X\n", control);
        else if ((dma.destination & 1) || (dma.destination & 0x3F) > 0x0B ||
                 ((dma.destination & 0xF000) != 0x4000 && (dma.destination & 0xF000) != 0x5000))
            logerror("Unexpected DMA destination %02X\n", dma.destination);
        else {
            logerror("Initiated DMA %d - count = %04X, source = %04X, dest = %04X\n", which, dma.count, dma.source,
                     dma.destination);
            dma.finished = false;
        }
    }
    dma.control = control;
}

// The low twelve bits are the block's address divided by 256, and bit 12 chooses memory over
// ports. 1123 puts the block at memory 12300 to 123FF; 00FF puts it at ports FF00 to FFFF.
void relocate(u16 value) {
    const Offset base = Offset(value & 0x0FFF) << 8;
    if (value & 0x1000) {
        install_mem_read_handler(0, base, base + 0xFF, i186_internal_port_r);
        install_mem_write_handler(0, base, base + 0xFF, i186_internal_port_w);
    } else {
        install_port_read_handler(0, base & 0xFFFF, (base & 0xFFFF) + 0xFF, i186_internal_port_r);
        install_port_write_handler(0, base & 0xFFFF, (base & 0xFFFF) + 0xFF, i186_internal_port_w);
    }
}

/// Timers at 0x50, 0x58 and 0x60, eight bytes each; DMA channels at 0xC0 and 0xD0, sixteen each.
u16 read_register(Offset reg) {
    switch (reg) {
    case 0x22: logerror("%05X:ERROR - read from 80186 EOI\n", pc()); return 0;
    case 0x24:
        logerror("%05X:read 80186 interrupt poll\n", pc());
        // Reading this register accepts the offered interrupt just as the CPU's own acknowledge
        // does, while 0x26 only looks. The acknowledge clears bit 15, so reading the high byte
        // next does not accept it a second time.
        if (state.poll_status & 0x8000) i186_int_acknowledge(0);
        return state.poll_status;
    case 0x26: logerror("%05X:read 80186 interrupt poll status\n", pc()); return state.poll_status;
    case 0x28: {
        logerror("%05X:read 80186 interrupt mask\n", pc());
        // The mask is not stored as a word; it is gathered from the control words, and a write to
        // 0x28 spreads it over them again.
        u16 mask = 0;
        for (int source = 0; source < SOURCES; ++source)
            if (state.control[std::size_t(source)] & MASK_BIT) mask |= source_bits[std::size_t(source)];
        return mask;
    }
    case 0x2A: logerror("%05X:read 80186 interrupt priority mask\n", pc()); return state.priority_mask;
    case 0x2C: logerror("%05X:read 80186 interrupt in-service\n", pc()); return state.in_service;
    case 0x2E:
        logerror("%05X:read 80186 interrupt request\n", pc());
        // Bit 0 stands for all three timers and is made from `status`, as `request` does not
        // record them.
        return u16((state.request & ~1) | ((state.status & 7) ? 1 : 0));
    case 0x30: logerror("%05X:read 80186 interrupt status\n", pc()); return state.status;
    case 0x32: logerror("%05X:read 80186 timer interrupt control\n", pc()); return state.control[TIMERS];
    case 0x34: logerror("%05X:read 80186 DMA 0 interrupt control\n", pc()); return state.control[DMA0];
    case 0x36: logerror("%05X:read 80186 DMA 1 interrupt control\n", pc()); return state.control[DMA1];
    case 0x38: logerror("%05X:read 80186 INT 0 interrupt control\n", pc()); return state.control[INT0];
    case 0x3A: logerror("%05X:read 80186 INT 1 interrupt control\n", pc()); return state.control[INT1];
    case 0x3C: logerror("%05X:read 80186 INT 2 interrupt control\n", pc()); return state.control[INT2];
    case 0x3E: logerror("%05X:read 80186 INT 3 interrupt control\n", pc()); return state.control[INT3];
    case 0xA0: logerror("%05X:read 80186 upper chip select\n", pc()); return state.upper;
    case 0xA2: logerror("%05X:read 80186 lower chip select\n", pc()); return state.lower;
    case 0xA4: logerror("%05X:read 80186 peripheral chip select\n", pc()); return state.peripheral;
    case 0xA6: logerror("%05X:read 80186 middle chip select\n", pc()); return state.middle;
    case 0xA8: logerror("%05X:read 80186 middle P chip select\n", pc()); return state.middle_p;
    default: break;
    }
    if (reg >= 0x50 && reg <= 0x66) {
        // Eight addresses a timer: 0x5E gives timer 1 and, with its low three bits at 6, the
        // control register.
        const int which = int(reg - 0x50) / 8;
        I186Timer& timer = state.timers[std::size_t(which)];
        switch (reg & 7) {
        case 0: logerror("%05X:read 80186 Timer %d count\n", pc(), which); return timer.count;
        case 2: logerror("%05X:read 80186 Timer %d max A\n", pc(), which); return timer.max_a;
        case 4:
            // Timer 2 has no second limit, so its address falls through to the unknown-port log
            // and reads as 0.
            if (which < 2) {
                logerror("%05X:read 80186 Timer %d max B\n", pc(), which);
                return timer.max_b;
            }
            break;
        case 6: logerror("%05X:read 80186 Timer %d control\n", pc(), which); return timer.control;
        default: break;
        }
    }
    // The second test leaves out the gap between the channels, 0xCC and 0xCE.
    if (reg >= 0xC0 && reg <= 0xDA && (reg & 0x0F) <= 0x0A) {
        const int which = int(reg - 0xC0) / 16;
        const I186Dma& dma = state.dma[std::size_t(which)];
        switch (reg & 0x0F) {
        case 0x0: logerror("%05X:read 80186 DMA%d lower source address\n", pc(), which); return u16(dma.source);
        case 0x2: logerror("%05X:read 80186 DMA%d upper source address\n", pc(), which); return u16(dma.source >> 16);
        case 0x4: logerror("%05X:read 80186 DMA%d lower dest address\n", pc(), which); return u16(dma.destination);
        case 0x6:
            logerror("%05X:read 80186 DMA%d upper dest address\n", pc(), which);
            return u16(dma.destination >> 16);
        case 0x8: logerror("%05X:read 80186 DMA%d transfer count\n", pc(), which); return dma.count;
        case 0xA: logerror("%05X:read 80186 DMA%d control\n", pc(), which); return dma.control;
        default: break;
        }
    }
    logerror("%05X:read 80186 port %02X\n", pc(), reg);
    return 0;
}

void write_register(Offset reg, u16 value) {
    switch (reg) {
    case 0x22:
        logerror("%05X:80186 EOI = %04X\n", pc(), value);
        handle_eoi();
        return;
    case 0x24: logerror("%05X:ERROR - write to 80186 interrupt poll = %04X\n", pc(), value); return;
    case 0x26: logerror("%05X:ERROR - write to 80186 interrupt poll status = %04X\n", pc(), value); return;
    case 0x28:
        logerror("%05X:80186 interrupt mask = %04X\n", pc(), value);
        for (int source = 0; source < SOURCES; ++source) {
            u16& control = state.control[std::size_t(source)];
            control = u16(value & source_bits[std::size_t(source)] ? control | MASK_BIT : control & ~MASK_BIT);
        }
        // Unmasking can free a request that was already waiting, so the sources are scanned again.
        update_interrupt_status();
        return;
    case 0x2A:
        logerror("%05X:80186 interrupt priority mask = %04X\n", pc(), value);
        state.priority_mask = value & 7;
        update_interrupt_status();
        return;
    case 0x2C:
        logerror("%05X:80186 interrupt in-service = %04X\n", pc(), value);
        state.in_service = value & 0xFF;
        update_interrupt_status();
        return;
    case 0x2E:
        logerror("%05X:80186 interrupt request = %04X\n", pc(), value);
        state.request = u16((state.request & ~0xC0) | (value & 0xC0));
        update_interrupt_status();
        return;
    case 0x30:
        logerror("%05X:WARNING - wrote to 80186 interrupt status = %04X\n", pc(), value);
        // Only bits 0 to 2 and bit 15 come from the program; writing 0 to one of the low three
        // withdraws that timer's request.
        state.status = u16((state.status & 0x7FF8) | (value & 0x8007));
        update_interrupt_status();
        return;
    case 0x32:
        logerror("%05X:80186 timer interrupt contol = %04X\n", pc(), value);
        state.control[TIMERS] = value & 0x0F;
        return;
    case 0x34:
    case 0x36:
        logerror("%05X:80186 DMA %d interrupt control = %04X\n", pc(), int(reg - 0x34) / 2, value);
        state.control[reg == 0x34 ? DMA0 : DMA1] = value & 0x0F;
        return;
    case 0x38:
    case 0x3A:
        logerror("%05X:80186 INT %d interrupt control = %04X\n", pc(), int(reg - 0x38) / 2, value);
        state.control[reg == 0x38 ? INT0 : INT1] = value & 0x7F;
        return;
    case 0x3C:
    case 0x3E:
        logerror("%05X:80186 INT %d interrupt control = %04X\n", pc(), int(reg - 0x38) / 2, value);
        state.control[reg == 0x3C ? INT2 : INT3] = value & 0x1F;
        return;
    case 0xA0:
        logerror("%05X:80186 upper chip select = %04X\n", pc(), value);
        // The chip selects are only stored and read back. The bits set here read as 1 whatever was
        // written.
        state.upper = value | 0xC038;
        return;
    case 0xA2:
        logerror("%05X:80186 lower chip select = %04X\n", pc(), value);
        state.lower = u16((value & 0x3FFF) | 0x38);
        return;
    case 0xA4:
        logerror("%05X:80186 peripheral chip select = %04X\n", pc(), value);
        state.peripheral = value | 0x38;
        return;
    case 0xA6:
        logerror("%05X:80186 middle chip select = %04X\n", pc(), value);
        state.middle = value | 0x1F8;
        return;
    case 0xA8:
        logerror("%05X:80186 middle P chip select = %04X\n", pc(), value);
        state.middle_p = value | 0x8038;
        // This write also hooks the acknowledge into the CPU core, and nothing else in this code
        // does. Without the hook only a read of the poll register would clear `pending` and put a
        // source in service.
        i86_set_irq_callback(i186_int_acknowledge);
        return;
    case 0xFE:
        logerror("%05X:80186 relocation register = %04X\n", pc(), value);
        relocate(value);
        return;
    default: break;
    }
    if (reg >= 0x50 && reg <= 0x66) {
        const int which = int(reg - 0x50) / 8;
        switch (reg & 7) {
        case 0:
            logerror("%05X:80186 Timer %d count = %04X\n", pc(), which, value);
            timer_write(which, COUNT, value);
            return;
        case 2:
            logerror("%05X:80186 Timer %d max A = %04X\n", pc(), which, value);
            timer_write(which, MAX_A, value);
            return;
        case 4:
            if (which < 2) {
                logerror("%05X:80186 Timer %d max B = %04X\n", pc(), which, value);
                timer_write(which, MAX_B, value);
                return;
            }
            break;
        case 6:
            logerror("%05X:80186 Timer %d control = %04X\n", pc(), which, value);
            timer_write(which, CONTROL, value);
            return;
        default: break;
        }
    }
    if (reg >= 0xC0 && reg <= 0xDA && (reg & 0x0F) <= 0x0A) {
        const int which = int(reg - 0xC0) / 16;
        I186Dma& dma = state.dma[std::size_t(which)];
        switch (reg & 0x0F) {
        case 0x0:
            logerror("%05X:80186 DMA%d lower source address = %04X\n", pc(), which, value);
            dma.source = (dma.source & ~0xFFFFu) | value;
            return;
        case 0x2:
            logerror("%05X:80186 DMA%d upper source address = %04X\n", pc(), which, value);
            // Addresses have 20 bits, so only four bits of the upper word count: 0003 written over
            // 01234 gives 31234. The two halves can be written in either order.
            dma.source = (dma.source & ~0xF0000u) | u32(value & 0x0F) << 16;
            return;
        case 0x4:
            logerror("%05X:80186 DMA%d lower dest address = %04X\n", pc(), which, value);
            dma.destination = (dma.destination & ~0xFFFFu) | value;
            return;
        case 0x6:
            logerror("%05X:80186 DMA%d upper dest address = %04X\n", pc(), which, value);
            dma.destination = (dma.destination & ~0xF0000u) | u32(value & 0x0F) << 16;
            return;
        case 0x8:
            logerror("%05X:80186 DMA%d transfer count = %04X\n", pc(), which, value);
            dma.count = value;
            return;
        case 0xA:
            logerror("%05X:80186 DMA%d control = %04X\n", pc(), which, value);
            dma_control_w(which, value);
            return;
        default: break;
        }
    }
    logerror("%05X:80186 port %02X = %04X\n", pc(), reg, value);
}

} // namespace

/// Each reset gives the timers new scheduler timers, stopped, and so marks every timer as not counting: as first
/// described the mark stayed as it was, and a timer marked counting would then measure its count on the new, stopped
/// stopwatch against the time of the old one.
void i186_peripherals_init() {
    // Only the scheduler timers are made anew. The registers and the interrupt state keep their
    // values over this call.
    for (int which = 0; which < 3; ++which) {
        I186Timer& timer = state.timers[std::size_t(which)];
        timer.interrupt_timer = timer_alloc(i186_timer_expired);
        timer.counting_timer = timer_alloc();
        timer.counting = false;
    }
    for (I186Dma& dma : state.dma) dma.completion = timer_alloc();
}

u8 i186_internal_port_r(Offset offset) {
    const Offset reg = offset & 0xFE;
    if (!(offset & 1) && reg >= 0x50 && reg <= 0x66 && (reg & 7) == 0)
        timer_refresh(state.timers[std::size_t(reg - 0x50) / 8]);
    const u16 value = read_register(reg);
    return offset & 1 ? u8(value >> 8) : u8(value);
}

void i186_internal_port_w(Offset offset, u8 data) {
    if (!(offset & 1)) {
        // Nothing reaches a register until the odd address is written: 34 to 0x50 and then 12 to
        // 0x51 sets timer 0's count to 1234. The low byte must therefore come first.
        state.latch = data;
        return;
    }
    write_register(offset & 0xFE, u16(data << 8 | state.latch));
}

// Moves the offered source from requested to in service and returns its vector. It does not scan
// for the next one; that waits for the EOI or another event that calls update_interrupt_status.
int i186_int_acknowledge(int) {
    logerror("(%f) **** Acknowledged interrupt vector %02X\n", timer_get_time(), state.poll_status & 0x1F);
    i86_set_irq_line(0, false);
    cpu_set_irq_line(0, 0, CLEAR_LINE);
    state.pending = false;
    state.request &= u16(~state.ack_mask);
    state.in_service |= state.ack_mask;
    if (state.ack_mask == 0x01) {
        const u8 vector = state.poll_status & 0x1F;
        for (int which = 0; which < 3; ++which)
            if (vector == timer_vectors[std::size_t(which)]) state.status &= u16(~(1 << which));
    }
    // With the mask empty, a further acknowledge without a new offer puts nothing in service.
    state.ack_mask = 0;
    state.poll_status &= 0x7FFF;
    return state.poll_status & 0x1F;
}

// True from the offer to its acknowledge, not until the EOI.
bool i186_interrupt_pending() { return state.pending; }
