// The 16-bit bus of the dedicated core and the 32-bit bus of the generic one.
#include "cpu/m68000/memory.h"

#include "core/cpu.h"
#include "core/memory.h"

namespace m68000 {
namespace {

// The 16-bit bus ignores bit 0 of a word's address. A long is two words, the high one first.

/// Where memory holds both words of a long, or null.
u8* direct_long(const PageTable& table, u32 address) {
    // Bit 0 is dropped and the address wrapped to the bus first, so the lookup and the offset
    // agree.
    address &= table.address_mask & ~1u;
    const MappedRange* range = table.page_of(address);
    const Offset offset = address - range->start;
    // The second word must start inside the direct memory too. With 0x1000 direct bytes, offset
    // 0xFFC passes, but 0xFFE gives null and the long goes word by word.
    return offset + 2 < range->direct_bytes ? range->memory + offset : nullptr;
}

[[gnu::noinline]] u32 read_two_words(u32 address) {
    // A statement of its own keeps the high word first, since C++ leaves the order of the operands
    // of | open.
    const u32 high = Bus16be::read<u16>(address);
    return high << 16 | Bus16be::read<u16>(address + 2);
}

[[gnu::noinline]] void write_two_words(u32 address, u32 value) {
    Bus16be::write<u16>(address, value >> 16);
    Bus16be::write<u16>(address + 2, value);
}

template <class T> T read_narrow(u32 address) {
    if constexpr (sizeof(T) < 4) {
        return Bus16be::read<T>(address);
    } else {
        const u8* words = direct_long(active_bus.read, address);
        // Each word lies in memory low byte first, so 0x12345678 is stored as 34 12 78 56, loads
        // as 0x56781234 and needs its halves swapped.
        return words ? std::rotl(load_le<u32>(words), 16) : read_two_words(address);
    }
}

template <class T> void write_narrow(u32 address, T value) {
    if constexpr (sizeof(T) < 4)
        Bus16be::write<T>(address, value);
    else if (u8* words = direct_long(active_bus.write, address))
        store_le<u32>(words, std::rotl(value, 16));
    else
        write_two_words(address, value);
}

// The 32-bit bus splits what is not aligned into parts that are, the most significant first.

template <class T> T read_wide(u32 address);
// Declared ahead because the split and the wide accesses call each other.
template <class T> void write_wide(u32 address, T value);

// A long at 0x1001 becomes a byte at 0x1001, a word at 0x1002 and a byte at 0x1004. Every part is
// aligned, so the recursion ends there.
template <class T> [[gnu::noinline]] T read_split(u32 address) {
    u32 value = 0;
    for (u32 left = sizeof(T); left > 0;) {
        const u32 size = bit(address, 0) || left == 1 ? 1 : 2;
        value = value << 8 * size | (size == 1 ? read_wide<u8>(address) : read_wide<u16>(address));
        address += size;
        left -= size;
    }
    return value;
}

template <class T> [[gnu::noinline]] void write_split(u32 address, T value) {
    for (u32 left = sizeof(T); left > 0;) {
        const u32 size = bit(address, 0) || left == 1 ? 1 : 2;
        left -= size;
        // Bits above the part are cut off by the narrower parameter: 0x11223344 at an odd address
        // goes out as 0x11, 0x2233 and 0x44.
        const u32 part = value >> 8 * left;
        size == 1 ? write_wide<u8>(address, part) : write_wide<u16>(address, part);
        address += size;
    }
}

template <class T> T read_wide(u32 address) {
    if (address % sizeof(T)) return read_split<T>(address);
    // Masking comes after splitting, so each part wraps by itself: on 24 bits, a long at 0xFFFFFE
    // takes its low word from address 0.
    return Bus32be::read<T>(address & cpu.traits.address_mask);
}

template <class T> void write_wide(u32 address, T value) {
    if (address % sizeof(T)) return write_split<T>(address, value);
    Bus32be::write<T>(address & cpu.traits.address_mask, value);
}

template <class T> T read_decrypted(u32 address) {
    const u32 word = wide_program_word(address);
    if (sizeof(T) == 4) return word << 16 | wide_program_word(address + 2);
    // The even address holds the high byte; for an odd one the return type keeps the low byte.
    return sizeof(T) == 1 && !bit(address, 0) ? word >> 8 : word;
}

} // namespace

template <class T> T read(u32 address) { return is_generic() ? read_wide<T>(address) : read_narrow<T>(address); }

// T cannot be deduced from the value, so callers must name the width.
template <class T> void write(u32 address, std::type_identity_t<T> value) {
    is_generic() ? write_wide<T>(address, value) : write_narrow<T>(address, value);
}

template <class T> T read_program(u32 address) {
    if (is_generic() && memory_in_encrypted_opcode_range(activecpu, address)) return read_decrypted<T>(address);

    // Each reader is optional by itself; a width without one falls through to the ordinary read.
    const M68000ProgramReaders& readers = cpu.program_readers;
    if (sizeof(T) == 1 && readers.read_byte) return readers.read_byte(address);
    if (sizeof(T) == 2 && readers.read_word) return readers.read_word(address);
    if (sizeof(T) == 4 && readers.read_long) return readers.read_long(address);
    return read<T>(address);
}

// The template bodies are visible only here, so other files can link to just these widths.
template u8 read<u8>(u32);
template u16 read<u16>(u32);
template u32 read<u32>(u32);
template void write<u8>(u32, u8);
template void write<u16>(u32, u16);
template void write<u32>(u32, u32);
template u8 read_program<u8>(u32);
template u16 read_program<u16>(u32);
template u32 read_program<u32>(u32);

u16 wide_program_word(u32 address) { return cpu_fetch_op16(Bus32be::host_offset<u16>(address & ~1u)); }

} // namespace m68000
