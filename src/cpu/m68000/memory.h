// The instruction stream, data accesses and the stack. No access faults, however it is aligned.
#pragma once

#include "cpu/m68000/processor.h"

namespace m68000 {

template <class T> T read(u32 address);
template <class T> void write(u32 address, std::type_identity_t<T> value);

/// For an operand that is addressed relative to the program counter.
template <class T> T read_program(u32 address);

/// The word at an even address, as the generic core's opcode window shows it.
u16 wide_program_word(u32 address);

/// The generic core fetches whole aligned longs into a buffer, which writes to memory do not reach.
inline u16 fetch_buffered() {
    const u32 aligned = cpu.pc & ~3u;
    if (aligned != cpu.prefetch_address) {
        cpu.prefetch_address = aligned;
        cpu.prefetch_data = cpu_fetch_op32(aligned & cpu.traits.address_mask);
    }
    const u16 word = bit(cpu.pc, 1) ? cpu.prefetch_data : cpu.prefetch_data >> 16;
    cpu.pc += 2;
    return word;
}

/// The dedicated core fetches straight from the opcode window.
inline u16 fetch_unbuffered() {
    const u32 address = cpu.pc;
    cpu.pc += 2;
    return cpu_fetch_op16(address);
}

inline u16 fetch_word() { return is_generic() ? fetch_buffered() : fetch_unbuffered(); }

/// The dedicated core takes a long that the opcode window holds in one load: there its words lie in host order, the
/// first in the low half.
[[gnu::always_inline]] inline u32 fetch_long() {
    const OpcodeWindow& window = active_bus.window;
    if (const u32 address = cpu.pc; !is_generic() && window.holds(address, 4)) [[likely]] {
        cpu.pc += 4;
        return std::rotl(load_le<u32>(window.opcodes + (address - window.start)), 16);
    }
    const u32 high = fetch_word();
    return high << 16 | fetch_word();
}

/// Immediate data. A byte takes up a whole word.
template <class T> T fetch() { return sizeof(T) == 4 ? fetch_long() : fetch_word(); }

template <class T> void push(std::type_identity_t<T> value) { write<T>(sp() -= sizeof(T), value); }

template <class T> T pop() {
    sp() += sizeof(T);
    return read<T>(sp() - sizeof(T));
}

} // namespace m68000
