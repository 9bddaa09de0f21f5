// How Motorola's 8-bit processors reach their operands: the bus, the addressing modes that they share, and the forms
// of instruction that join an operation to a mode.
//
// A register is a type whose `of(cpu)` refers to it. A mode is a type whose `address(cpu)` consumes the operand bytes;
// it gives `TRAPPED` if the processor has trapped instead. A form is a type whose `run<Mode>(cpu)` is an instruction.
#pragma once

#include "core/cpu_interface.h"
#include "core/page_cache.h"
#include "cpu/byte_bus.h"
#include "cpu/motorola/arithmetic.h"

#include <utility>

namespace motorola {

// The bus. Wide values are big-endian, and wrap around the top of memory.

/// A processor whose address lines are set at its reset keeps the mask in its context; the others in their traits.
template <class Cpu> constexpr u16 address_mask_of(const Cpu& cpu) {
    if constexpr (requires { cpu.address_mask; })
        return cpu.address_mask;
    else
        return Cpu::traits.address_mask;
}

[[gnu::cold, gnu::noinline]] inline u16 read_word_by_bytes(u16 address, u16 address_mask) {
    const u8 high = cached_read(address);
    return make_word(high, cached_read((address + 1) & address_mask));
}

[[gnu::cold, gnu::noinline]] inline void write_word_by_bytes(u16 address, u16 value, u16 address_mask) {
    cached_write(address, high_byte(value));
    cached_write((address + 1) & address_mask, low_byte(value));
}

template <class T, class Cpu> T read(const Cpu& cpu, u16 address) {
    address &= address_mask_of(cpu);
    if constexpr (sizeof(T) == 1) {
        return cached_read(address);
    } else {
        const std::uintptr_t distance = page_cache.read[high_byte(address)];
        if (!distance || low_byte(address) == 0xFF) return read_word_by_bytes(address, address_mask_of(cpu));
        return load_be<u16>(reinterpret_cast<const u8*>(address + distance));
    }
}

template <class T, class Cpu> void write(const Cpu& cpu, u16 address, T value) {
    address &= address_mask_of(cpu);
    if constexpr (sizeof(T) == 1) {
        cached_write(address, value);
    } else {
        const std::uintptr_t distance = page_cache.write[high_byte(address)];
        if (!distance || low_byte(address) == 0xFF)
            write_word_by_bytes(address, value, address_mask_of(cpu));
        else
            store_be<u16>(reinterpret_cast<u8*>(address + distance), value);
    }
}

/// The last byte fetched, in host memory. Null unless the opcode window holds the whole of the running instruction.
inline const u8* last_fetched = nullptr;

[[gnu::noinline]] inline u16 fetch_byte_by_byte(u16 address, int count) {
    const u8 first = cpu_fetch_arg(address);
    return count == 1 ? first : make_word(first, cpu_fetch_arg(static_cast<u16>(address + 1)));
}

/// The operand that `ends` an instruction leaves the pointer where it was, as nothing after it reads it.
template <class T, bool ends = false> T fetch(auto& cpu) {
    const u16 address = std::exchange(cpu.pc, cpu.pc + sizeof(T));
    if (!last_fetched) [[unlikely]]
        return static_cast<T>(fetch_byte_by_byte(address, sizeof(T)));
    if constexpr (ends)
        return load_be<T>(last_fetched + 1);
    else
        return load_be<T>(std::exchange(last_fetched, last_fetched + sizeof(T)) + 1);
}

void push_word(auto& cpu, u16 value) {
    cpu.push(low_byte(value));
    cpu.push(high_byte(value));
}

u16 pull_word(auto& cpu) {
    const u8 high = cpu.pull();
    return make_word(high, cpu.pull());
}

void jump_through(auto& cpu, u16 vector) { cpu.jump(read<u16>(cpu, vector)); }

// Registers

template <auto member> struct Register {
    static auto& of(auto& cpu) { return cpu.*member; }
};
template <class Pair> struct HighHalf {
    static u8& of(auto& cpu) { return high_half(Pair::of(cpu)); }
};
template <class Pair> struct LowHalf {
    static u8& of(auto& cpu) { return low_half(Pair::of(cpu)); }
};

template <class R, class Cpu> using ValueOf = std::remove_reference_t<decltype(R::of(std::declval<Cpu&>()))>;

// Modes

constexpr int TRAPPED = -1;

struct Immediate {};

// A processor whose every instruction with one of these modes ends with its bytes says so by `ends`.

template <bool ends = false> struct PageZeroOf {
    static u16 address(auto& cpu) { return fetch<u8, ends>(cpu); }
};
template <bool ends = false> struct ExtendedOf {
    static u16 address(auto& cpu) { return fetch<u16, ends>(cpu); }
};
template <class Displacement, bool ends = false> struct FromX {
    static u16 address(auto& cpu) { return fetch<Displacement, ends>(cpu) + cpu.x; }
};
template <class Displacement, bool ends = false> struct Relative {
    static u16 address(auto& cpu) {
        const Displacement distance = fetch<Displacement, ends>(cpu);
        return cpu.pc + distance;
    }
};
using PageZero = PageZeroOf<>;
using Extended = ExtendedOf<>;

template <class Mode> void with_address(auto& cpu, auto use) {
    const int address = Mode::address(cpu);
    if (address != TRAPPED) [[likely]]
        use(static_cast<u16>(address));
}

template <class T, class Mode> void with_operand(auto& cpu, auto use) {
    if constexpr (std::is_same_v<Mode, Immediate>)
        use(fetch<T>(cpu));
    else
        with_address<Mode>(cpu, [&](u16 address) { use(read<T>(cpu, address)); });
}

// Forms

template <const auto& operation, class R> struct Combine {
    template <class Mode, class Cpu> static void run(Cpu& cpu) {
        using T = ValueOf<R, Cpu>;
        with_operand<T, Mode>(cpu, [&](T operand) { R::of(cpu) = operation(cpu, R::of(cpu), operand); });
    }
};

template <class R> using Load = Combine<load, R>;

/// The flags are set before the write. An immediate store, which no manual lists, overwrites its own operand bytes.
template <class R> struct Store {
    template <class Mode, class Cpu> static void run(Cpu& cpu) {
        const auto store = [&](u16 address) { write(cpu, address, set_logic_flags(cpu, R::of(cpu))); };
        if constexpr (std::is_same_v<Mode, Immediate>)
            store(std::exchange(cpu.pc, cpu.pc + sizeof(ValueOf<R, Cpu>)));
        else
            with_address<Mode>(cpu, store);
    }
};

template <const auto& one, const auto& other> constexpr bool SAME = std::is_same_v<decltype(one), decltype(other)>;

/// Read, modify and write.
template <const auto& operation> struct Modify {
    static constexpr bool WRITES = !SAME<operation, test>;

    template <class Cpu> [[gnu::noinline]] static void through_bus(Cpu& cpu, u16 address) {
        constexpr bool reads = !SAME<operation, clear> || Cpu::traits.clear_reads_memory;
        const u8 result = operation(cpu, reads ? read<u8>(cpu, address) : u8{0});
        if (WRITES) write(cpu, address, result);
    }

    template <class Mode, class Cpu> static void run(Cpu& cpu) {
        with_address<Mode>(cpu, [&](u16 address) {
            address &= address_mask_of(cpu);
            const std::uintptr_t distance = page_cache.read[high_byte(address)];
            if (!distance || (WRITES && distance != page_cache.write[high_byte(address)])) [[unlikely]]
                return through_bus(cpu, address);
            u8& byte = *reinterpret_cast<u8*>(address + distance);
            const u8 result = operation(cpu, byte);
            if (WRITES) byte = result;
        });
    }

    template <class R> static void in_register(auto& cpu) { R::of(cpu) = operation(cpu, R::of(cpu)); }
};

/// Hitachi's AIM, OIM, EIM and TIM, which apply an immediate byte to one in memory.
template <const auto& operation> struct MaskMemory {
    template <class Mode> static void run(auto& cpu) {
        const u8 mask = fetch<u8>(cpu);
        with_address<Mode>(cpu, [&](u16 address) {
            const u8 result = operation(cpu, read<u8>(cpu, address), mask);
            if (!SAME<operation, test_bits>) write(cpu, address, result);
        });
    }
};

struct Jump {
    template <class Mode> static void run(auto& cpu) {
        with_address<Mode>(cpu, [&](u16 target) { cpu.jump(target); });
    }
};

struct Call {
    template <class Mode> static void run(auto& cpu) {
        with_address<Mode>(cpu, [&](u16 target) {
            push_word(cpu, cpu.pc);
            cpu.jump(target);
        });
    }
};

// Instructions without a mode

void no_operation(auto&) {}

void return_from_subroutine(auto& cpu) { cpu.jump(pull_word(cpu)); }

template <u8 flag, bool on> void set_flag(auto& cpu) { set_bits(cpu.cc, flag, on); }

/// A branch to itself can only be left by an interrupt, so the processor idles instead of running it over and over.
template <class Displacement> void branch_always(auto& cpu) {
    const Displacement distance = fetch<Displacement>(cpu);
    cpu.jump(cpu.pc + distance);
    if (distance == -1 - int{sizeof distance}) [[unlikely]]
        cpu.idle();
}

template <int condition> void branch(auto& cpu) {
    const u16 target = Relative<s8>::address(cpu);
    if (holds<condition>(cpu)) cpu.jump(target);
}

/// The carry is what rounds the product to its high byte.
void multiply_accumulators(auto& cpu) {
    cpu.d = high_byte(cpu.d) * low_byte(cpu.d);
    set_bits(cpu.cc, FLAG_C, bit(cpu.d, 7));
}

// Opcode maps have these columns in common, in whichever rows they keep them. Each calls `define(column, form)`.

constexpr void for_accumulator_columns(auto r, auto define) {
    using R = decltype(r);
    define(0x0, Combine<subtract, R>{});
    define(0x1, Combine<compare, R>{});
    define(0x2, Combine<subtract_with_carry, R>{});
    define(0x4, Combine<and_bits, R>{});
    define(0x5, Combine<test_bits, R>{});
    define(0x6, Load<R>{});
    define(0x8, Combine<exclusive_or, R>{});
    define(0x9, Combine<add_with_carry, R>{});
    define(0xA, Combine<or_bits, R>{});
    define(0xB, Combine<add, R>{});
}

constexpr void for_modify_columns(auto define) {
    define(0x0, Modify<negate>{});
    define(0x3, Modify<complement>{});
    define(0x4, Modify<shift_right>{});
    define(0x6, Modify<rotate_right>{});
    define(0x7, Modify<shift_right_signed>{});
    define(0x8, Modify<shift_left>{});
    define(0x9, Modify<rotate_left>{});
    define(0xA, Modify<decrement>{});
    define(0xC, Modify<increment>{});
    define(0xD, Modify<test>{});
    define(0xF, Modify<clear>{});
}

/// Gives `define` each of the sixteen columns as a `std::integral_constant`.
constexpr void for_each_column(auto define) {
    [&]<int... column>(std::integer_sequence<int, column...>) { (define(std::integral_constant<int, column>{}), ...); }
    (std::make_integer_sequence<int, 16>{});
}

} // namespace motorola
