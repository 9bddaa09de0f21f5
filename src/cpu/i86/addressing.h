// Memory, ports, the instruction stream, the stack, and the operands that a ModRM byte names.
#pragma once

#include "cpu/i86/processor.h"

#include <optional>

namespace i86 {

// Memory. The bus is a byte wide, but a word that lies whole in plain memory is moved at once.

inline Offset physical(u32 base, u16 offset) { return (base + offset) & cpu.address_mask; }

/// A byte that does not go straight to memory mostly goes to a routine, as video memory that notes what changed
/// does: it is called here without the general path's second look-up.
[[gnu::always_inline]] inline void write_byte(Offset address, u8 data) {
    const PageTable& table = active_bus.write;
    address &= table.address_mask;
    const MappedRange* range = table.page_of(address);
    if (const Offset position = address - range->start; position < range->direct_bytes) [[likely]]
        range->memory[position] = data;
    else if (address <= range->end && range->routine)
        reinterpret_cast<WriteHandler8>(range->routine)(address - range->origin, data);
    else
        Bus8::write<u8>(address, data);
}

[[gnu::cold]] u16 read_two_bytes(u32 base, u16 offset);
[[gnu::cold]] void write_two_bytes(u32 base, u16 offset, u16 value);

/// Not at the end of a segment, nor where the A20 gate may come between its bytes.
inline bool is_unbroken_word(Offset address, u16 offset) { return offset != 0xFFFF && u16(address) != 0xFFFF; }

template <class T> [[gnu::always_inline]] inline T read(u32 base, u16 offset) {
    if constexpr (sizeof(T) == 1) return Bus8::read<u8>(physical(base, offset));
    const Offset address = physical(base, offset) & active_bus.read.address_mask;
    const MappedRange* range = active_bus.read.page_of(address);
    const u64 position = address - range->start;
    if (position + 1 < range->direct_bytes && is_unbroken_word(address, offset)) [[likely]]
        return load_le<T>(range->memory + position);
    return read_two_bytes(base, offset);
}

template <class T> [[gnu::always_inline]] inline void write(u32 base, u16 offset, std::type_identity_t<T> value) {
    if constexpr (sizeof(T) == 1) return write_byte(physical(base, offset), value);
    const Offset address = physical(base, offset) & active_bus.write.address_mask;
    const MappedRange* range = active_bus.write.page_of(address);
    const u64 position = address - range->start;
    if (position + 1 < range->direct_bytes && is_unbroken_word(address, offset)) [[likely]]
        store_le<T>(range->memory + position, value);
    else
        write_two_bytes(base, offset, value);
}

template <class T> T read_port(u16 port) {
    const u8 low = cpu_readport16(port);
    return sizeof(T) == 1 ? low : make_word(cpu_readport16(port + 1), low);
}

template <class T> void write_port(u16 port, T value) {
    cpu_writeport16(port, low_byte(value));
    if (sizeof(T) == 2) cpu_writeport16(port + 1, high_byte(value));
}

/// Of the segment that an operand lies in, unless a prefix names another.
inline u32 segment_base(Segment usual) {
    if (cpu.override_segment < NO_OVERRIDE) [[unlikely]]
        return cpu.base[cpu.override_segment];
    return cpu.base[usual];
}

// The instruction stream. The window's view holds the offsets of the code segment that the window holds, found
// when a fetch first misses them; a new window, a new base of the code segment or a new address mask drops them.

/// Fetch the way the bus does, then see what the window now holds of the code segment.
[[gnu::cold]] u8 fetch_byte_slowly(bool is_opcode);
[[gnu::cold]] u16 fetch_word_slowly();

template <class T, bool is_opcode> [[gnu::always_inline]] inline T fetch_code() {
    const u16 ip = cpu.ip;
    const OpcodeWindow::View& view = active_bus.window.view;
    const u32 into = ip - view.first;
    if (sizeof(T) == 1 ? into < view.count : u64{into} + sizeof(T) <= view.count) [[likely]] {
        cpu.ip = ip + sizeof(T);
        return load_le<T>((is_opcode ? view.opcodes : view.arguments) + into);
    }
    if constexpr (sizeof(T) == 1)
        return fetch_byte_slowly(is_opcode);
    else
        return fetch_word_slowly();
}

[[gnu::always_inline]] inline u8 fetch_opcode() { return fetch_code<u8, true>(); }

template <class T> [[gnu::always_inline]] inline T fetch() {
    return static_cast<T>(fetch_code<std::make_unsigned_t<T>, false>());
}

inline void jump(u16 ip) {
    cpu.ip = ip;
    cpu_change_pc(physical(cpu.base[CS], ip));
}

/// Goes back to the instruction's first prefix.
inline void rewind() { cpu.ip = cpu.previous_pc - cpu.base[CS]; }

// The stack.

[[gnu::always_inline]] inline void push(u16 value) {
    cpu.regs[SP] -= 2;
    write<u16>(cpu.base[SS], cpu.regs[SP], value);
}

[[gnu::always_inline]] inline u16 pop() {
    const u16 top = cpu.regs[SP];
    cpu.regs[SP] += 2;
    return read<u16>(cpu.base[SS], top);
}

// Operands.

/// By ModRM byte: fetches the displacement, charges for the address, and leaves it in `ea_base` and `ea_offset`.
extern const OpcodeMap<void (*)()> ea_routines;

constexpr unsigned reg_field(u8 modrm) { return modrm >> 3 & 7; }
constexpr bool names_register(u8 modrm) { return modrm >= 0xC0; }

/// The register or the place in memory that a ModRM byte names.
template <class T> struct Operand {
    [[gnu::always_inline]] explicit Operand(u8 byte = fetch<u8>()) : modrm(byte) {
        if (in_memory()) ea_routines[modrm]();
    }

    bool in_memory() const { return !names_register(modrm); }

    [[gnu::always_inline]] T get() const {
        return in_memory() ? read<T>(cpu.ea_base, cpu.ea_offset) : reg<T>(modrm & 7);
    }

    [[gnu::always_inline]] void set(T value) const {
        if (in_memory())
            write<T>(cpu.ea_base, cpu.ea_offset, value);
        else
            reg<T>(modrm & 7) = value;
    }

    /// The second word of a pointer or of bounds. A register has none, so it comes from the last operand in memory.
    /// It lies at the operand's offset + 2 in the operand's segment, as the chips form it. The documented V series
    /// keeps the top four bits of the operand's linear address and wraps the low sixteen, which differs where a
    /// pointer crosses a multiple of 64 KB of the address space or the end of its segment, but not both.
    u16 next_word() const { return read<u16>(cpu.ea_base, cpu.ea_offset + 2); }

    /// The instruction's other operand.
    T& partner() const { return reg<T>(reg_field(modrm)); }

    void charge(Timing timing) const { in_memory() ? charge_at(timing, cpu.ea_offset) : i86::charge(timing); }

    const u8 modrm;
};

} // namespace i86
