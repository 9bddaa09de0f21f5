// Shifts and rotations.
#include "cpu/i86/instructions.h"

#include <algorithm>

namespace i86 {
namespace {

/// By the ModRM byte. Intel's chips take SHLA as SHL.
enum Shift { ROL, ROR, RCL, RCR, SHL, SHR, SHLA, SAR };

enum class Count { one, cl, immediate };

// The carry sits above the value as the top bit of a ring of WIDTH + 1 bits. A byte 0x80 with
// carry set makes 0x180; one step left gives 0x301, so the result is 0x01 and the carry stays set.
// A count of 0 or of the whole ring changes nothing.
template <class T> T rotate_left_through_carry(T value, unsigned count) {
    const u64 ring = u64{cpu.flags.carry != 0} << WIDTH<T> | value;
    const u64 turned = ring << count | ring >> (WIDTH<T> + 1 - count);
    cpu.flags.carry = bit(turned, WIDTH<T>);
    return turned;
}

/// Sets the carry only. The count is at least 1.
template <class T, Shift kind> T shifted(T value, unsigned count) {
    constexpr unsigned RING = WIDTH<T> + 1;
    if (kind == RCL) return rotate_left_through_carry(value, count % RING);
    // Right by n is left by the rest of the ring: a byte's RCR by 1 goes 8 places left out of 9.
    if (kind == RCR) return rotate_left_through_carry(value, RING - count % RING);
    if (kind == ROL || kind == ROR) {
        const T result = kind == ROL ? std::rotl(value, count) : std::rotr(value, count);
        cpu.flags.carry = result & (kind == ROL ? 1 : TOP_BIT<T>);
        return result;
    }
    // Beyond WIDTH + 1 the outcome no longer changes, and the cap keeps the 32-bit shifts below
    // defined for counts up to 255.
    count = std::min(count, RING);
    if (kind == SHL || kind == SHLA) {
        cpu.flags.carry = bit(u32{value} << count, WIDTH<T>);
        return u32{value} << count;
    }
    // Sign extension supplies the bits past the top: SAR of 0x80 by 9 gives 0xFF with carry set.
    const s32 extended = kind == SAR ? static_cast<Signed<T>>(value) : value;
    cpu.flags.carry = bit(extended, count - 1);
    return extended >> count;
}

template <class T, Count source> constexpr u8 opcode_of() {
    return (source == Count::one ? 0xD0 : source == Count::cl ? 0xD2 : 0xC0) + sizeof(T) - 1;
}

template <class T, Count source, Shift kind> void shift(u8 modrm) {
    const Operand<T> operand(modrm);
    const T value = operand.get();
    unsigned count = 1;
    if (source != Count::one) count = (source == Count::cl ? reg<u8>(CL) : fetch<u8>()) & cpu.traits.shift_count_mask;

    // Intel's chips go by the count, NEC's by the opcode.
    const bool once = source == Count::one || (count == 1 && !is_nec());
    operand.charge(sized<T>(once ? SHIFT_ONCE_8 : SHIFT_BASE_8));
    // A count of zero costs its base time but leaves operand and flags alone.
    if (count == 0) return;
    if (is_nec()) {
        if (kind == SHLA) return remark("%06x: Undefined opcode 0x%x 0x30 (SHLA)\n", opcode_of<T, source>());
        if (!once || kind >= SHL) i86_ICount -= count;
    } else {
        if (!once) operand.charge(SHIFT_EXTRA);
        if (kind >= SHL) cpu.flags.auxiliary = 1;
    }

    const T result = shifted<T, kind>(value, count);
    // Overflow says whether the top bit changed, as when SHL turns 0x40 into 0x80; longer shifts
    // keep the old flag.
    if (once) cpu.flags.overflow = (value ^ result) & TOP_BIT<T>;
    if (kind >= SHL) set_szp(result);
    operand.set(result);
}

template <class T, Count source> void add_group(Opcodes& map) {
    map[opcode_of<T, source>()] =
        group<shift<T, source, ROL>, shift<T, source, ROR>, shift<T, source, RCL>, shift<T, source, RCR>,
              shift<T, source, SHL>, shift<T, source, SHR>, shift<T, source, SHLA>, shift<T, source, SAR>>;
}

template <Count source> void add_both_widths(Opcodes& map) {
    add_group<u8, source>(map);
    add_group<u16, source>(map);
}

} // namespace

// Reads the traits, so they must be set before the map is filled.
void add_shifts(Opcodes& map) {
    add_both_widths<Count::one>(map);
    add_both_widths<Count::cl>(map);
    if (cpu.traits.has_80186_instructions) add_both_widths<Count::immediate>(map);
}

} // namespace i86
