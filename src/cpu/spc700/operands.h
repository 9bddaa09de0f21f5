// The registers of the SPC700 and its addressing modes.
//
// An operand is a type whose `place()` gives something to read or to assign to: a register, a value, a byte of memory.
#pragma once

#include "core/page_cache.h"
#include "cpu/spc700/spc700.h"

#include <algorithm>

namespace spc700 {

constexpr u16 STACK_PAGE = 0x0100;

struct Registers {
    u16 pc = 0; ///< wraps from $FFFF to 0, as the memory it addresses does
    u8 a = 0, x = 0, y = 0, s = 0;
    u16 prev_pc = 0;

    // The flags, as instructions leave them.
    s32 nz = 1;                  ///< negative for N, and 0 in its low half for Z
    std::size_t direct_page = 0; ///< P is bit 8
    bool overflow = false, in_break = false, half_carry = false, interrupts_enabled = false, carry = false;

    bool stopped = false; ///< by SLEEP or STOP, until a reset
};

inline constinit Registers cpu;

inline bool negative() { return cpu.nz < 0; }
inline bool zero() { return static_cast<u16>(cpu.nz) == 0; }
inline bool carry() { return cpu.carry; }
inline bool overflow() { return cpu.overflow; }

inline u8 status() {
    return negative() << 7 | cpu.overflow << 6 | bit(cpu.direct_page, 8) << 5 | cpu.in_break << 4 |
           cpu.half_carry << 3 | cpu.interrupts_enabled << 2 | zero() << 1 | cpu.carry << 0;
}

/// Where the direct page lies in host memory is looked for again. The page cache forgets it by itself.
inline void direct_page_moved() { page_cache.stretch = {}; }

inline void set_status(u8 psw) {
    cpu.nz = (bit(psw, 7) ? -0x10000 : 0) | !bit(psw, 1);
    cpu.overflow = bit(psw, 6);
    cpu.direct_page = bit(psw, 5) << 8;
    direct_page_moved();
    cpu.in_break = bit(psw, 4);
    cpu.half_carry = bit(psw, 3);
    cpu.interrupts_enabled = bit(psw, 2);
    cpu.carry = bit(psw, 0);
}

// Memory

/// A byte anywhere, through the page cache.
struct MemoryByte {
    std::size_t address; ///< below 0x10000

    operator u8() const { return cached_read(address); }
    void operator=(u8 value) const { cached_write(address, value); }

    /// Where host memory holds the byte for reading and writing alike, or null.
    u8* ram() const {
        const std::uintptr_t distance = page_cache.write[address >> 8];
        if (distance == 0 || distance != page_cache.read[address >> 8]) [[unlikely]]
            return nullptr;
        return reinterpret_cast<u8*>(address + distance);
    }
};

/// Finds where host memory holds the direct page from its first byte on, for reads and writes alike: as far as both
/// reach the same memory straight, and no further than the page. The processor's own registers lie at the end of page
/// 0, which the page cache therefore never takes; the page table has smaller pages, and tells how far the RAM before
/// them goes.
[[gnu::cold, gnu::noinline]] inline void find_direct_page() {
    const auto plain_bytes = [](const PageTable& table, Offset address, u8*& memory) -> u32 {
        const MappedRange* range = table.page_of(address & table.address_mask);
        const Offset offset = (address & table.address_mask) - range->start;
        if (offset >= range->direct_bytes) return 0;
        memory = range->memory + offset;
        return range->direct_bytes - offset;
    };
    u8 *read = nullptr, *written = nullptr;
    const u32 readable = plain_bytes(active_bus.read, cpu.direct_page, read);
    const u32 writable = plain_bytes(active_bus.write, cpu.direct_page, written);
    PageCache::Stretch& stretch = page_cache.stretch;
    stretch = {.memory = read, .bytes = read == written ? std::min({readable, writable, 0x100u}) : 0, .found = true};
}

/// A byte of the direct page: from the memory that `find_direct_page` found, and elsewhere through the bus.
struct DirectByte {
    u8 offset;

    std::size_t address() const { return cpu.direct_page | offset; }

    operator u8() const {
        if (const u8* const memory = ram()) [[likely]]
            return *memory;
        return read_slowly(offset);
    }
    void operator=(u8 value) const {
        if (u8* const memory = ram()) [[likely]]
            *memory = value;
        else
            write_slowly(offset, value);
    }

    /// Where host memory holds the byte for reading and writing alike, or null until the slow way has looked.
    u8* ram() const {
        const PageCache::Stretch& stretch = page_cache.stretch;
        if (offset >= stretch.bytes) [[unlikely]]
            return nullptr;
        u8* const memory = stretch.memory + offset;
        if (!memory) __builtin_unreachable(); // the stretch has bytes
        return memory;
    }

private:
    [[gnu::noinline]] static u8 read_slowly(u8 offset) {
        if (!page_cache.stretch.found) find_direct_page();
        const DirectByte byte{offset};
        if (const u8* const memory = byte.ram()) return *memory;
        return Bus8::read<u8>(byte.address());
    }
    [[gnu::noinline]] static void write_slowly(u8 offset, u8 value) {
        if (!page_cache.stretch.found) find_direct_page();
        const DirectByte byte{offset};
        if (u8* const memory = byte.ram())
            *memory = value;
        else
            Bus8::write<u8>(byte.address(), value);
    }
};

/// Replaces a register by what an operation makes of it and of the other operand, if there is one.
template <auto operation> void update(u8& reg, auto... other) { reg = operation(reg, other...); }

template <auto operation, class Byte> [[gnu::noinline]] void update_through_bus(Byte byte, auto... other) {
    byte = operation(byte, other...);
}

/// The same for memory. RAM is looked up once for both accesses.
template <auto operation, class Byte>
requires std::same_as<Byte, MemoryByte> || std::same_as<Byte, DirectByte>
void update(Byte byte, auto... other) {
    u8* const memory = byte.ram();
    if (!memory) [[unlikely]]
        return update_through_bus<operation>(byte, other...);
    update<operation>(*memory, other...);
}

template <class Byte> struct WordOf {
    Byte low, high;

    operator u16() const {
        const u8 first = low;
        return make_word(high, first);
    }
    void operator=(u16 value) const {
        low = low_byte(value);
        high = high_byte(value);
    }
};
using MemoryWord = WordOf<MemoryByte>;

/// A word of the direct page, whose high byte wraps round within the page. Where both bytes lie in the memory that
/// `find_direct_page` found, one look serves them.
struct DirectWord : WordOf<DirectByte> {
    operator u16() const {
        if (const u8* const memory = plain_word()) [[likely]]
            return load_le<u16>(memory);
        return WordOf::operator u16();
    }
    void operator=(u16 value) const {
        if (u8* const memory = plain_word()) [[likely]]
            store_le<u16>(memory, value);
        else
            WordOf::operator=(value);
    }

private:
    u8* plain_word() const {
        const PageCache::Stretch& stretch = page_cache.stretch;
        return low.offset + 1u < stretch.bytes ? stretch.memory + low.offset : nullptr;
    }
};

inline MemoryByte byte_at(u16 address) { return {address}; }
inline MemoryWord word_at(u16 address) { return {byte_at(address), byte_at(address + 1)}; }
inline DirectByte direct_byte(u8 offset) { return {offset}; }
inline DirectWord direct_word(u8 offset) { return {{direct_byte(offset), direct_byte(offset + 1)}}; }

inline u8 fetch_byte() { return cpu_fetch_arg(cpu.pc++); }

[[gnu::cold, gnu::noinline]] inline u16 fetch_word_bytewise() {
    const u8 low = fetch_byte();
    return make_word(fetch_byte(), low);
}

inline u16 fetch_word() {
    const u16 at = cpu.pc;
    if (!active_bus.window.holds(at, 2)) [[unlikely]]
        return fetch_word_bytewise();
    cpu.pc += 2;
    return cpu_fetch_arg16(at);
}

inline void push(u8 value) { byte_at(STACK_PAGE | cpu.s--) = value; }
inline u8 pop() { return byte_at(STACK_PAGE | ++cpu.s); }

// Operands

template <u8 Registers::*member> struct Register {
    static u8& place() { return cpu.*member; }
};
using A = Register<&Registers::a>;
using X = Register<&Registers::x>;
using Y = Register<&Registers::y>;
using SP = Register<&Registers::s>;

struct Immediate {
    static u8 place() { return fetch_byte(); }
};

/// The byte of the direct page at the sum of other operands.
template <class... Offsets> struct InDirectPage {
    static DirectByte place() { return direct_byte((Offsets::place() + ...)); }
};
using Direct = InDirectPage<Immediate>;
using DirectX = InDirectPage<Immediate, X>;
using DirectY = InDirectPage<Immediate, Y>;
using AtX = InDirectPage<X>;
using AtY = InDirectPage<Y>;

struct AtXStepping {
    static DirectByte place() { return direct_byte(cpu.x++); }
};

template <class... Index> struct AbsolutePlus {
    static MemoryByte place() { return byte_at((fetch_word() + ... + Index::place())); }
};
using Absolute = AbsolutePlus<>;
using AbsoluteX = AbsolutePlus<X>;
using AbsoluteY = AbsolutePlus<Y>;

struct IndirectX {
    static MemoryByte place() { return byte_at(direct_word(fetch_byte() + cpu.x)); }
};

struct IndirectY {
    static MemoryByte place() {
        const u16 base = direct_word(fetch_byte());
        if (low_byte(base) + cpu.y > 0xFF) --spc700_ICount;
        return byte_at(base + cpu.y);
    }
};

/// One bit of the first 8 KB, named by the two bytes after the opcode.
struct MemoryBit {
    u16 operand = fetch_word();

    MemoryByte byte() const { return byte_at(bits(operand, 0, 13)); }
    u8 mask() const { return 1 << bits(operand, 13, 3); }
    bool is_set() const { return byte() & mask(); }
};

} // namespace spc700
