// The Z180's on-chip registers and its memory management unit.
#include "cpu/z180/on_chip.h"

#include "base/bits.h"
#include "core/page_cache.h"

namespace z180 {
namespace {

struct RegisterBits {
    u8 initial = 0x00;
    u8 readable = 0xFF;
    u8 writable = 0xFF;
};

constexpr auto register_bits = [] {
    std::array<RegisterBits, REGISTER_COUNT> table;
    table[CNTLA0] = table[CNTLA1] = {.initial = 0x10};
    table[CNTLB0] = table[CNTLB1] = {.initial = 0x07};
    table[STAT0] = {.writable = 0x09};
    table[STAT1] = {.writable = 0x0D};
    table[CNTR] = {.initial = 0x07, .writable = 0x7F};
    table[RLDR0L] = table[RLDR0H] = {.initial = 0xFF};
    table[ASEXT0] = table[ASEXT1] = {.writable = 0xFD};
    table[CMR] = {.initial = 0x7F, .readable = 0x80, .writable = 0x80};
    table[SAR0B] = table[DAR0B] = table[MAR1B] = table[IAR1B] = {.readable = 0x0F, .writable = 0x0F};
    table[DSTAT] = {.initial = 0x30, .readable = 0xFD};
    table[DMODE] = {.readable = 0x3E, .writable = 0x3E};
    table[IL] = {.readable = 0xE0, .writable = 0xE0};
    table[ITC] = {.initial = 0x01, .readable = 0xC7, .writable = 0x87};
    table[RCR] = {.initial = 0xC0, .readable = 0xC3, .writable = 0xC3};
    table[CBAR] = {.initial = 0xF0};
    return table;
}();

bool is_on_chip(const OnChip& chip, u16 port) { return (port ^ chip.io[IOCR]) < REGISTER_COUNT; }

/// Reading the low byte of a stopped timer latches the high byte for the next read.
u8 read_timer_low(OnChip& chip, int timer, OnChipRegister low) {
    if (!bit(chip.io[TCR], timer)) {
        set_bits(chip.timer_read_latch, 1 << timer, true);
        chip.timer_high_latch[timer] = chip.io[low + 1];
    }
    return chip.io[low];
}

u8 read_timer_high(OnChip& chip, int timer, OnChipRegister high) {
    if (!bit(chip.timer_read_latch, timer)) return chip.io[high];
    set_bits(chip.timer_read_latch, 1 << timer, false);
    return chip.timer_high_latch[timer];
}

/// Enabling a channel with its write-enable bit low also sets the master enable, which only an NMI clears.
bool starts_dma(u8 status) {
    return (status & (DSTAT_DE0 | DSTAT_DWE0)) == DSTAT_DE0 || (status & (DSTAT_DE1 | DSTAT_DWE1)) == DSTAT_DE1;
}

/// A channel's enable bit takes the byte written only when that channel's write-enable bit is written as 0, as on the
/// chip: were both enable bits written whatever the write-enable bits hold, a write that starts one channel would stop
/// the other.
u8 dstat_writable(u8 value) {
    u8 writable = DSTAT_DIE0 | DSTAT_DIE1;
    if (!(value & DSTAT_DWE0)) writable |= DSTAT_DE0;
    if (!(value & DSTAT_DWE1)) writable |= DSTAT_DE1;
    return writable;
}

} // namespace

void OnChip::reset() {
    *this = {};
    for (int index = 0; index < REGISTER_COUNT; ++index) io[index] = register_bits[index].initial;
    mmu_recompute();
}

// From the bottom of the logical space: common area 0, which does not move, the bank area, and common area 1.
void OnChip::mmu_recompute() {
    const unsigned bank_start = io[CBAR] & 0x0F;
    const unsigned common_start = io[CBAR] >> 4;
    for (unsigned page = 0; page < mmu.size(); ++page) {
        const unsigned base = page < bank_start ? 0 : page < common_start ? io[BBR] : io[CBR];
        mmu[page] = (base + page) % 256 * PAGE_BYTES;
    }
    forget_cached_pages();
}

u8 OnChip::port_read(u16 port) {
    const u8 external = cpu_readport16(port);
    if (!is_on_chip(*this, port)) return external;
    switch (const int index = port % REGISTER_COUNT) {
    case TMDR0L: return read_timer_low(*this, 0, TMDR0L);
    case TMDR0H: return read_timer_high(*this, 0, TMDR0H);
    case TMDR1L: return read_timer_low(*this, 1, TMDR1L);
    case TMDR1H: return read_timer_high(*this, 1, TMDR1H);
    default: return io[index] & register_bits[index].readable;
    }
}

void OnChip::port_write(u16 port, u8 value) {
    cpu_writeport16(port, value);
    if (!is_on_chip(*this, port)) return;
    const int index = port % REGISTER_COUNT;
    const u8 writable = index == DSTAT ? dstat_writable(value) : register_bits[index].writable;
    store(index, (io[index] & ~writable) | (value & writable));
    if (index == DSTAT && starts_dma(value)) io[DSTAT] |= DSTAT_DME;
}

void OnChip::store(int index, u8 value) {
    io[index] = value;
    if (index == CBR || index == BBR || index == CBAR) mmu_recompute();
}

} // namespace z180
