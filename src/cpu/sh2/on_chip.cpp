// The SH-2's on-chip modules: free-running timer, DMA controller, divider, and the request that they raise.
#include "base/log.h"
#include "core/cpu.h"
#include "core/scheduler.h"
#include "cpu/sh2/processor.h"

#include <algorithm>
#include <utility>

namespace sh2 {
namespace {

/// The longs of the register area. One that holds several registers is named after the one that matters most.
// clang-format off
enum Word : Offset {
    FTCSR = 0x04, TCR, FICR,
    IPRB = 0x18, VCRC, VCRD, DRCR = 0x1C, WTCSR = 0x20, CCR = 0x24, ICR = 0x38, VCRWDT,
    DVSR = 0x40, DVDNT, DVCR, VCRDIV, DVDNTH, DVDNTL, DVDNTH_MIRROR, DVDNTL_MIRROR,
    SAR0 = 0x60, DAR0, TCR0, CHCR0, SAR1, DAR1, TCR1, CHCR1, VCRDMA0, VCRDMA1 = 0x6A, DMAOR = 0x6C,
    BCR1 = 0x78, BCR2, WCR, MCR, RTCSR, RTCNT, RTCOR,
};
// clang-format on

// Each flag of the timer has its enable eight bits above it.
constexpr u32 ICF = 1 << 23, OCFA = 1 << 19, OCFB = 1 << 18, OVF = 1 << 17, CCLRA = 1 << 16;
constexpr u32 TIMER_FLAGS = ICF | OCFA | OCFB | OVF;
constexpr u32 TCR_RISING_EDGE = 1 << 15, TCR_SELECT_B = 1 << 4;
constexpr u32 ICR_NMI_HIGH = 1u << 31, ICR_VECTOR_MODE = 1 << 16;
constexpr u32 DVCR_OVERFLOW = 1 << 16;
constexpr u32 CHCR_IE = 4, CHCR_TE = 2, CHCR_DE = 1;
constexpr u32 DMAOR_FLAGS = 6, DMAOR_DME = 1;
constexpr u32 BCR1_SLAVE = 0x8000;

constexpr OnChip& chip = cpu.on_chip;
constexpr FreeRunningTimer& frt = chip.frt;
constexpr auto& words = chip.words;

u32& channel_word(int channel, Word word_of_channel_0) { return words[word_of_channel_0 + 4 * channel]; }

void update_internal_irq() {
    chip.request_level = 0;
    chip.request_vector = -1;
    const auto request = [](int level, u32 vector) {
        if (level <= chip.request_level) return;
        chip.request_level = level;
        chip.request_vector = bits(vector, 0, 7);
    };

    if (const u32 raised = words[FTCSR] >> 8 & words[FTCSR] & TIMER_FLAGS) {
        const u32 vector = raised & ICF ? words[VCRC] >> 8 : raised & (OCFA | OCFB) ? words[VCRC] : words[VCRD] >> 24;
        request(bits(words[IPRB], 24, 4), vector);
    }
    for (const int channel : {0, 1}) {
        const u32 control = channel_word(channel, CHCR0);
        if ((control & CHCR_IE) && (control & CHCR_TE))
            request(bits(words[ICR], 8, 4), words[channel ? VCRDMA1 : VCRDMA0]);
    }
    cpu.check_interrupts = true;
}

// The free-running timer

/// 0 for the external clock, which nothing supplies.
int prescaler_shift() {
    constexpr int shifts[] = {3, 5, 7, 0};
    return shifts[bits(words[TCR], 8, 2)];
}

u64 now() { return cpunum_gettotalcycles64(activecpu); }

/// Cycles that make no whole step stay for the next time, rather than being dropped: dropped, they would stop the
/// counter of a program that reads it more often than it steps. `cycle` may lie a little before the last one given.
void move_counter_to(u64 cycle) {
    const int shift = prescaler_shift();
    const s64 steps = static_cast<s64>(cycle - frt.base) >> shift;
    frt.base += steps << shift;
    if (shift != 0) frt.counter += steps;
}

void frt_catch_up() { move_counter_to(now()); }

void arm_frt_event() {
    timer_adjust(chip.events.timer, time_in_cycles(frt.due - std::min(frt.due, now()), activecpu), activecpu);
}

void frt_schedule() {
    constexpr u32 no_event = 0xFFFFF;
    const u32 status = words[FTCSR];
    u32 steps = no_event;
    if (!(status & OCFA)) steps = u16(frt.compare_a - frt.counter);
    if (!(status & OCFB) && (frt.compare_a <= frt.compare_b || !(status & CCLRA)))
        steps = std::min<u32>(steps, u16(frt.compare_b - frt.counter));
    if (!(status & (OVF | CCLRA))) steps = std::min<u32>(steps, 0x10000 - frt.counter);

    timer_adjust(chip.events.timer, TIME_NEVER);
    if (steps == no_event) return;
    if (prescaler_shift() == 0) return logerror("SH2.%d: Timer event in %d cycles of external clock", activecpu, steps);
    frt.due = frt.base + (steps << prescaler_shift());
    arm_frt_event();
}

/// A slice seldom ends on the very cycle of the event, so the comparisons are made with the counter as it was then.
void frt_event(int number) {
    const CpuScope scope(number);
    if (now() < frt.due) return arm_frt_event();
    move_counter_to(frt.due);
    if (frt.counter == frt.compare_b) words[FTCSR] |= OCFB;
    if (frt.counter == 0) words[FTCSR] |= OVF;
    if (frt.counter == frt.compare_a) {
        words[FTCSR] |= OCFA;
        if (words[FTCSR] & CCLRA) frt.counter = 0;
    }
    update_internal_irq();
    frt_schedule();
}

u16& selected_compare() { return words[TCR] & TCR_SELECT_B ? frt.compare_b : frt.compare_a; }

void write_timer_status(u32 data, u32 mem_mask) {
    const bool beyond_enables = ~mem_mask & 0x00FFFFFF;
    if (beyond_enables) frt_catch_up();
    logerror("SH2.%d: TIER write %04x @ %04x\n", activecpu, data >> 16, mem_mask >> 16);
    combine_data(frt.counter, data, mem_mask);
    if (beyond_enables) frt_schedule();
    update_internal_irq();
}

void write_timer_control(u32 data, u32 mem_mask) {
    logerror("SH2.%d: TCR write %08x @ %08x\n", activecpu, data, mem_mask);
    frt_catch_up();
    combine_data(selected_compare(), data >> 16, mem_mask >> 16);
    frt_schedule();
}

// The divider

void divide(s64 dividend) {
    const s64 divisor = static_cast<s32>(words[DVSR]);
    const bool defined = divisor != 0 && dividend != INT64_MIN;
    if (defined && std::in_range<s32>(dividend / divisor)) {
        words[DVDNTL] = dividend / divisor;
        words[DVDNTH] = dividend % divisor;
    } else {
        words[DVCR] |= DVCR_OVERFLOW;
        words[DVDNTL] = words[DVDNTH] = INT32_MAX;
        update_internal_irq();
    }
}

// The DMA controller

/// The address of the next unit.
u32 step(DmaPointer& pointer, u32 unit) {
    if (pointer.mode == AddressMode::falling) pointer.address -= unit;
    return pointer.mode == AddressMode::rising ? std::exchange(pointer.address, pointer.address + unit)
                                               : pointer.address;
}

/// Moves `count` units, each of `burst` values. The bus aligns the addresses.
template <class T, u32 burst = 1> void move_units(DmaTransfer& transfer, u32 count) {
    constexpr u32 unit = burst * sizeof(T);
    while (count-- > 0) {
        const u32 from = step(transfer.source, unit), to = step(transfer.destination, unit);
        for (u32 offset = 0; offset < unit; offset += sizeof(T))
            Bus32be::write<T>(to + offset, Bus32be::read<T>(from + offset));
    }
}

void move_data(DmaTransfer& transfer, u32 count) {
    switch (transfer.size_code) {
    case 0: return move_units<u8>(transfer, count);
    case 1: return move_units<u16>(transfer, count);
    case 2: return move_units<u32>(transfer, count);
    default: transfer.source.mode = AddressMode::rising; return move_units<u32, 4>(transfer, count / 4);
    }
}

/// The data moves at once, all of it, and only the end flag waits for the time that it would take.
void dma_start(int channel) {
    const u32 control = channel_word(channel, CHCR0);
    DmaTransfer& transfer = chip.transfers[channel];
    if (!(control & CHCR_DE) || !(words[DMAOR] & DMAOR_DME)) {
        if (!std::exchange(transfer.in_flight, false)) return;
        logerror("SH2: DMA %d cancelled in-flight", channel);
        return timer_adjust(chip.events.dma[channel], TIME_NEVER);
    }
    if (transfer.in_flight || (control & CHCR_TE)) return;

    const auto pointer = [&](Word word, int mode_position) -> DmaPointer {
        return {channel_word(channel, word) & EXTERNAL_ADDRESS_MASK, AddressMode(bits(control, mode_position, 2))};
    };
    const u32 count = channel_word(channel, TCR0) ? channel_word(channel, TCR0) : 0x1000000;
    transfer = {pointer(SAR0, 12), pointer(DAR0, 14), bits(control, 10, 2)};
    if (transfer.source.mode == AddressMode::reserved || transfer.destination.mode == AddressMode::reserved)
        return logerror("SH2: DMA: bad increment values (%d, %d, %d, %04x)\n", int(transfer.destination.mode),
                        int(transfer.source.mode), transfer.size_code, control);

    transfer.in_flight = true;
    timer_adjust(chip.events.dma[channel], time_in_cycles(2 * count + 1, activecpu), 2 * activecpu + channel);
    move_data(transfer, count);
}

void dma_done(int cpu_and_channel) {
    const CpuScope scope(cpu_and_channel / 2);
    const int channel = cpu_and_channel % 2;
    chip.transfers[channel].in_flight = false;
    channel_word(channel, CHCR0) |= CHCR_TE;
    update_internal_irq();
}

/// The bits that a program can clear but not set.
constexpr u32 flags_of(Offset word) {
    switch (word) {
    case FTCSR: return TIMER_FLAGS;
    case DVCR: return DVCR_OVERFLOW;
    case CHCR0:
    case CHCR1: return CHCR_TE;
    case DMAOR: return DMAOR_FLAGS;
    default: return 0;
    }
}

} // namespace

OnChipEvents allocate_on_chip_events() {
    return {timer_alloc(frt_event, TimerLife::run),
            {timer_alloc(dma_done, TimerLife::run), timer_alloc(dma_done, TimerLife::run)}};
}

/// A reset forgets the events that were due, where the documented reset leaves them to fire: one that fired later would
/// set a flag in the registers that the reset cleared, and a program that starts afresh would take it for the end of a
/// transfer or a compare of its own.
void cancel_on_chip_events() {
    for (const Timer timer : {chip.events.timer, chip.events.dma[0], chip.events.dma[1]})
        timer_adjust(timer, TIME_NEVER);
    // The counter starts again from 0 (the reset cleared it), counted from now. The documented reset clears the base
    // time to 0 as well, but the processor's count of cycles goes on across a reset of the processor alone: from a base
    // of 0 the first read after such a reset would add every cycle run since the machine started.
    frt.base = now();
}

bool uses_external_vectors() { return words[ICR] & ICR_VECTOR_MODE; }

} // namespace sh2

using namespace sh2;

u32 sh2_internal_r(Offset word, u32) {
    word %= ON_CHIP_WORDS;
    switch (word) {
    case FTCSR: frt_catch_up(); return (words[FTCSR] & 0xFFFF0000) | frt.counter;
    case TCR: return u32{selected_compare()} << 16 | (words[TCR] & 0xFFFF);
    case FICR: return u32{frt.capture} << 16;
    case ICR: return cpu.nmi_line ? words[ICR] & ~ICR_NMI_HIGH : words[ICR] | ICR_NMI_HIGH;
    case DVDNT:
    case DVDNTL_MIRROR: return words[DVDNTL];
    case DVDNTH_MIRROR: return words[DVDNTH];
    case BCR1: return chip.slave ? BCR1_SLAVE : 0;
    default: return words[word];
    }
}

void sh2_internal_w(Offset word, u32 data, u32 mem_mask) {
    word %= ON_CHIP_WORDS;
    const u32 clear_flags = flags_of(word) & ~words[word];
    combine_data(words[word], data & ~clear_flags, mem_mask);

    // clang-format off
    switch (word) {
    case FTCSR: return write_timer_status(data, mem_mask);
    case TCR: return write_timer_control(data, mem_mask);
    case IPRB: case VCRC: case VCRD: case DVCR: case VCRDIV: case VCRDMA0: case VCRDMA1: return update_internal_irq();
    case DVDNT: return divide(static_cast<s32>(words[DVDNT]));
    case DVDNTL: return divide(static_cast<s64>(u64{words[DVDNTH]} << 32 | words[DVDNTL]));
    case TCR0: case TCR1: words[word] &= 0xFFFFFF; return;
    case CHCR0: case CHCR1:
        dma_start(word == CHCR1);
        return update_internal_irq(); // clearing TE withdraws the request
    case DMAOR:
        dma_start(0);
        return dma_start(1);
    case FICR: case DRCR: case WTCSR: case CCR: case ICR: case VCRWDT: case DVSR: case DVDNTH:
    case SAR0: case DAR0: case SAR1: case DAR1:
    case BCR1: case BCR2: case WCR: case MCR: case RTCSR: case RTCNT: case RTCOR: return;
    default: logerror("sh2_internal_w:  Unmapped write %08x, %08x @ %08x\n", 0xFFFFFE00 + 4 * word, data, mem_mask);
    }
    // clang-format on
}

void sh2_set_frt_input(int number, IrqLineState state) {
    if (state == PULSE_LINE) {
        sh2_set_frt_input(number, ASSERT_LINE);
        return sh2_set_frt_input(number, CLEAR_LINE);
    }
    const CpuScope scope(number);
    if (std::exchange(frt.input, state) == state) return;
    // On the rising edge any asserted state captures; on the falling one any state but a plain assert.
    if (words[TCR] & TCR_RISING_EDGE ? state == CLEAR_LINE : state == ASSERT_LINE) return;
    frt_catch_up();
    frt.capture = frt.counter;
    words[FTCSR] |= ICF;
    logerror("SH2.%d: ICF activated (%x)\n", number, cpu.pc & EXTERNAL_ADDRESS_MASK);
    update_internal_irq();
}
