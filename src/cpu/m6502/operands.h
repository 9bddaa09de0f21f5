// How the 6502 family reaches memory: fetches, the stack and the addressing modes.
#pragma once

#include "cpu/code_window.h"
#include "cpu/m6502/registers.h"

namespace m6502 {

/// A `Held` view takes the bus through `on_shared`, on the page cache's slow way.
template <class Cpu> u8 read(Cpu& cpu, u16 address) {
    if constexpr (!Cpu::held) {
        return cached_read(address, cpu.translation);
    } else {
        const std::uintptr_t at = address; // widened once, for the page and the sum both
        if (const std::uintptr_t distance = page_cache.read[at >> 8]) [[likely]]
            return *reinterpret_cast<const u8*>(distance + at);
        return on_shared(cpu, [address](auto& shared) { return read_uncached(address, shared.translation); });
    }
}

template <class Cpu> void write(Cpu& cpu, u16 address, u8 value) {
    if constexpr (!Cpu::held) {
        cached_write(address, value, cpu.translation);
    } else {
        const std::uintptr_t at = address; // widened once, for the page and the sum both
        if (const std::uintptr_t distance = page_cache.write[at >> 8]) [[likely]]
            *reinterpret_cast<u8*>(distance + at) = value;
        else
            on_shared(cpu, [address, value](auto& shared) { write_uncached(address, value, shared.translation); });
    }
}

/// By an entry of the page cache, for instructions that save time by looking a page up only once.
inline u8* cached_byte(std::uintptr_t distance, std::uintptr_t address) {
    return reinterpret_cast<u8*>(distance + address);
}

[[gnu::noinline]] u16 read_pair(auto& cpu, u16 low_address, u16 high_address) {
    const u8 low = read(cpu, low_address);
    return make_word(read(cpu, high_address), low);
}

u16 read_word(auto& cpu, u16 address) {
    return on_shared(cpu, [address](auto& shared) { return read_pair(shared, address, address + 1); });
}

void write_word(auto& cpu, u16 address, u16 value) {
    write(cpu, address, low_byte(value));
    write(cpu, address + 1, high_byte(value));
}

/// The two bytes at an offset in a page, which the second does not leave.
u16 read_word_in_page(auto& cpu, u16 page, u8 offset) {
    const std::uintptr_t distance = page_cache.read[high_byte(page)];
    if (distance && offset != 0xFF) [[likely]]
        return load_le<u16>(cached_byte(distance, page) + offset);
    return on_shared(
        cpu, [page, offset](auto& shared) { return read_pair(shared, page | offset, page | low_byte(offset + 1)); });
}

// The instruction stream

u8 opcode_at(auto& cpu, u16 address) { return fetch_code(address, true, cpu.translation); }

[[gnu::noinline]] u8 fetch_byte_outside_window(auto& cpu) {
    return fetch_code_slowly(cpu.pc++, false, cpu.translation);
}

/// The view of `cpu` that looks for each operand byte, for a fetch that follows an access to memory within the
/// instruction: that access may have moved the window.
template <class Cpu> auto& checked(Cpu& cpu) {
    if constexpr (Cpu::operands_in_window)
        return static_cast<typename Cpu::Checked&>(cpu);
    else
        return cpu;
}

/// Where the window's view has an operand byte, for an instruction that began within the view. A `Held` view keeps
/// where the opcodes lie, which is where the operands lie too wherever it keeps a view.
template <class Cpu> const u8* argument_in_view(const Cpu& cpu, std::uintptr_t address) {
    if constexpr (Cpu::held)
        return cached_byte(cpu.opcodes_of_0, address);
    else
        return cached_byte(reinterpret_cast<std::uintptr_t>(code_window(cpu.translation).view.arguments), address);
}

/// A `Held` PC, which does not wrap around, moves on before its bytes are read: the compiler then keeps it in one host
/// register. Elsewhere it wraps around at the top of memory.
template <class Cpu> u8 fetch_byte(Cpu& cpu) {
    if constexpr (Cpu::held && Cpu::operands_in_window) {
        cpu.pc += 1;
        return argument_in_view(cpu, cpu.pc)[-1];
    }
    if constexpr (Cpu::operands_in_window) return *argument_in_view(cpu, cpu.pc++);
    const OpcodeWindow& window = code_window(cpu.translation);
    if (!window.holds(cpu.pc)) [[unlikely]]
        return on_shared(cpu, [](auto& shared) { return fetch_byte_outside_window(shared); });
    return window.arguments[cpu.pc++ - window.start];
}

[[gnu::noinline]] u16 fetch_word_by_bytes(auto& cpu) {
    const u8 low = fetch_byte(cpu);
    return make_word(fetch_byte(cpu), low);
}

template <class Cpu> u16 fetch_word(Cpu& cpu) {
    if constexpr (Cpu::held && Cpu::operands_in_window) {
        cpu.pc += 2;
        return load_le<u16>(argument_in_view(cpu, cpu.pc) - 2);
    }
    if constexpr (Cpu::operands_in_window) {
        const u16 word = load_le<u16>(argument_in_view(cpu, cpu.pc));
        cpu.pc += 2;
        return word;
    }
    const OpcodeWindow& window = code_window(cpu.translation);
    if (!window.holds(cpu.pc, 2)) [[unlikely]]
        return on_shared(cpu, [](auto& shared) { return fetch_word_by_bytes(shared); });
    const u16 word = load_le<u16>(window.arguments + (cpu.pc - window.start));
    cpu.pc += 2;
    return word;
}

void open_window_at_pc(auto& cpu) {
    if (!code_window(cpu.translation).holds(cpu.pc)) [[unlikely]]
        on_shared(cpu, [](auto& shared) { open_code_window(shared.pc, shared.translation); });
}

/// Opens the window where PC went if it does not hold it. A `Held` view first looks at its view, which lies within the
/// window, and where that does not hold PC it takes the way of the shared registers, and leaves the view.
template <class Cpu> void follow_pc(Cpu& cpu) {
    cpu.pc_changed();
    if constexpr (Cpu::held) {
        if (cpu.pc < cpu.view_first || cpu.pc >= cpu.view_end) [[unlikely]]
            on_shared(cpu, [](auto& shared) { open_window_at_pc(shared); });
    } else {
        open_window_at_pc(cpu);
    }
}

/// Goes on at an address from the stack or from a vector.
void resume_at(auto& cpu, u16 address) {
    cpu.pc = address;
    follow_pc(cpu);
}

/// Goes on at an address that the instruction gave.
void jump_to(auto& cpu, u16 target) {
    cpu.set_pc(target);
    follow_pc(cpu);
}

// The stack

void push(auto& cpu, u8 value) {
    write(cpu, cpu.stack_page() | cpu.s, value);
    cpu.move_stack(-1);
}

u8 pull(auto& cpu) {
    cpu.move_stack(+1);
    return read(cpu, cpu.stack_page() | cpu.s);
}

[[gnu::noinline]] void push_word_by_bytes(auto& cpu, u16 value) {
    push(cpu, high_byte(value));
    push(cpu, low_byte(value));
}

[[gnu::noinline]] u16 pull_word_by_bytes(auto& cpu) {
    const u8 low = pull(cpu);
    return make_word(pull(cpu), low);
}

/// Pushes a word in one store where the stack page is plain memory and the word does not wrap around in it. Elsewhere
/// it pushes nothing, and says so.
bool push_word_at_once(auto& cpu, u16 value) {
    const std::uintptr_t distance = page_cache.write[high_byte(cpu.stack_page())];
    if (!distance || cpu.s < 2) [[unlikely]]
        return false;
    store_le<u16>(cached_byte(distance, cpu.stack_page()) + cpu.s - 1, value);
    cpu.s -= 2;
    return true;
}

void push_word(auto& cpu, u16 value) {
    if (!push_word_at_once(cpu, value)) [[unlikely]]
        on_shared(cpu, [value](auto& shared) { push_word_by_bytes(shared, value); });
}

/// Pulls a word in one load where the stack page is plain memory and the word does not wrap around in it. Elsewhere it
/// pulls nothing, and says so.
bool pull_word_at_once(auto& cpu, u16& value) {
    const std::uintptr_t distance = page_cache.read[high_byte(cpu.stack_page())];
    if (!distance || cpu.s > 0xFD) [[unlikely]]
        return false;
    value = load_le<u16>(cached_byte(distance, cpu.stack_page()) + cpu.s + 1);
    cpu.s += 2;
    return true;
}

u16 pull_word(auto& cpu) {
    u16 value;
    if (!pull_word_at_once(cpu, value)) [[unlikely]]
        return on_shared(cpu, [](auto& shared) { return pull_word_by_bytes(shared); });
    return value;
}

// Registers as operands

constexpr auto A = &Registers::a;
constexpr auto X = &Registers::x;
constexpr auto Y = &Registers::y;
constexpr auto S = &Registers::s;

/// The register of `member` (A, X, Y or S), in a `Held` view the loop's own copy of it.
template <auto member, class Cpu> auto& register_of(Cpu& cpu) {
    if constexpr (Cpu::held)
        return cpu.template held_register<member>();
    else
        return cpu.*member;
}

// Addressing modes. Each one's `address` takes its operand bytes.

u16 effective(auto& cpu, u16 address) {
    cpu.set_ea(address);
    return address;
}

/// The 6502's zero page modes set ZP alone: EA is the last address that an absolute or an indirect mode formed.
template <class Cpu> u16 in_zero_page(Cpu& cpu, u8 offset) {
    cpu.set_zp(offset);
    if constexpr (Cpu::zero_page_sets_ea) return effective(cpu, cpu.zero_page() | offset);
    return cpu.zero_page() | offset;
}

/// A member whose zero page the page cache cannot serve whole may find a pointer's bytes its own way.
u16 zero_page_pointer(auto& cpu, u8 offset) {
    cpu.set_zp(offset + 1);
    if constexpr (requires(u16 word) { shared_of(cpu).read_zero_page_word(offset, word); }) {
        if (u16 word; shared_of(cpu).read_zero_page_word(offset, word)) [[likely]]
            return word;
    }
    return read_word_in_page(cpu, cpu.zero_page(), offset);
}

/// The carry out of the low byte is the page crossing, and charged as it stands: it is the lowest bit that the sum
/// changes in the high byte.
u16 index_pointer(auto& cpu, u16 pointer, u8 index) {
    const unsigned sum = pointer + index;
    cpu.icount -= ((sum ^ pointer) >> 8 & 1) * cpu.penalties.index_into_other_page;
    return sum;
}

struct Imm {};

struct Zp {
    static u16 address(auto& cpu) { return in_zero_page(cpu, fetch_byte(cpu)); }
};

template <auto index> struct ZpIndexed {
    static u16 address(auto& cpu) { return in_zero_page(cpu, fetch_byte(cpu) + register_of<index>(cpu)); }
};
using ZpX = ZpIndexed<X>;
using ZpY = ZpIndexed<Y>;

/// Whether `Mode` reaches the zero page of a member whose zero page does not move, which the page cache may hold then
/// as one stretch of memory for reads and writes alike.
template <class Mode, class Cpu>
constexpr bool in_fixed_zero_page = (std::is_same_v<Mode, Zp> || std::is_same_v<Mode, ZpX> ||
                                     std::is_same_v<Mode, ZpY>)&&requires {
    Cpu::zero_page();
};

struct Abs {
    static u16 address(auto& cpu) { return effective(cpu, fetch_word(cpu)); }
};

template <auto index> struct AbsIndexed {
    static u16 address(auto& cpu) { return effective(cpu, fetch_word(cpu) + register_of<index>(cpu)); }
};
using AbsX = AbsIndexed<X>;
using AbsY = AbsIndexed<Y>;

/// (zp,X)
struct IndX {
    static u16 address(auto& cpu) { return effective(cpu, zero_page_pointer(cpu, fetch_byte(cpu) + cpu.x)); }
};

/// (zp),Y
struct IndY {
    static u16 address(auto& cpu) {
        const u16 pointer = zero_page_pointer(cpu, fetch_byte(cpu));
        return effective(cpu, index_pointer(cpu, pointer, cpu.y));
    }
};

/// (zp) of the CMOS processors, which on the 4510 is (zp),Z
struct Ind {
    static u16 address(auto& cpu) {
        const u16 pointer = zero_page_pointer(cpu, fetch_byte(cpu));
        return effective(cpu, index_pointer(cpu, pointer, cpu.z));
    }
};

template <class Mode> u8 operand(auto& cpu) {
    if constexpr (std::is_same_v<Mode, Imm>)
        return fetch_byte(cpu);
    else
        return read(cpu, Mode::address(cpu));
}

} // namespace m6502
