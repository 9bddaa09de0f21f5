// The SH-2's registers, its address decoding and its exceptions.
#pragma once

#include "cpu/sh2/on_chip.h"
#include "cpu/sh2/sh2.h"

namespace sh2 {

enum StatusBits : u32 { SR_T = 0x001, SR_S = 0x002, SR_MASK = 0x0F0, SR_Q = 0x100, SR_M = 0x200, SR_ALL = 0x3F3 };

struct Sh2Context {
    u32 previous_pc = 0; ///< PC just after the last fetch
    u32 pc = 0, pr = 0, sr = 0, gbr = 0, vbr = 0, mach = 0, macl = 0;
    std::array<u32, 16> r{};
    u32 ea = 0;   ///< the last effective address, for the debugger
    u32 slot = 0; ///< the delay slot that is still to run, or 0; PC is at the branch's target by then

    u16 asserted_lines = 0;
    bool nmi_line = false;
    bool nmi_pending = false;
    bool check_interrupts = false; ///< one may have become acceptable
    bool sleeping = false;

    OnChip on_chip;
};

extern Sh2Context cpu;

constexpr u32 EXTERNAL_ADDRESS_MASK = 0x07FFFFFF;
constexpr u32 UNCONNECTED_AREA = 0x40000000, CACHE_DATA_AREA = 0xC0000000, ON_CHIP_AREA = 0xE0000000;

/// Where in its long the `T` at an address lies.
template <class T> constexpr int lane_shift(u32 address) { return 8 * (~address & (4 - sizeof(T))); }

template <class T> [[gnu::noinline]] T read_high_area(u32 address) {
    if (address >= ON_CHIP_AREA) return sh2_internal_r(on_chip_word(address)) >> lane_shift<T>(address);
    return address >= CACHE_DATA_AREA ? Bus32be::read<T>(address) : static_cast<T>(0xA5A5A5A5);
}

template <class T> [[gnu::noinline]] void write_high_area(u32 address, T value) {
    const int shift = lane_shift<T>(address);
    if (address >= ON_CHIP_AREA)
        sh2_internal_w(on_chip_word(address), u32{value} << shift, ~(low_mask(8 * sizeof(T)) << shift));
    else if (address >= CACHE_DATA_AREA)
        Bus32be::write<T>(address, value);
}

template <class T> T read(u32 address) {
    if (address >= UNCONNECTED_AREA) [[unlikely]]
        return read_high_area<T>(address);
    return Bus32be::read<T>(address & EXTERNAL_ADDRESS_MASK);
}

template <class T> void write(u32 address, std::type_identity_t<T> value) {
    if (address >= UNCONNECTED_AREA) [[unlikely]]
        return write_high_area<T>(address, value);
    Bus32be::write<T>(address & EXTERNAL_ADDRESS_MASK, value);
}

inline void jump(u32 target) {
    cpu.pc = target;
    cpu_change_pc(target & EXTERNAL_ADDRESS_MASK);
}

/// Pushes SR and PC, and goes where the vector points.
void enter_exception(u32 vector);

/// Enters the highest request if the mask allows it. Not while a delay slot is pending.
void accept_interrupt();

int execute(int cycles);

} // namespace sh2
