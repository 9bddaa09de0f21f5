// The addressing modes that are told apart at run time, and the index words.
#include "cpu/m68000/addressing.h"

namespace m68000 {
namespace {

// The bits of an index word. All but the first belong to the 68020's full format.
constexpr int LONG_INDEX = 11, FULL_FORMAT = 8, NO_BASE = 7, NO_INDEX = 6, INDEX_AFTERWARDS = 2;

/// By the size of the base displacement and the low four bits of the word.
constexpr u8 full_format_cycles[4][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 5, 7, 7, 0, 5, 7, 7, 0, 5, 7, 7, 0, 5, 7, 7},
    {2, 7, 9, 9, 0, 7, 9, 9, 0, 7, 9, 9, 0, 7, 9, 9},
    {6, 11, 13, 13, 0, 11, 13, 13, 0, 11, 13, 13, 0, 11, 13, 13},
};

u32 fetch_displacement(u32 size) {
    if (size == 2) return extended(fetch_word());
    return size == 3 ? fetch_long() : 0;
}

[[gnu::noinline]] u32 full_format_address(u32 word, u32 base, u32 index) {
    charge(full_format_cycles[bits(word, 4, 2)][bits(word, 0, 4)]);
    if (bit(word, NO_BASE)) base = 0;
    if (bit(word, NO_INDEX)) index = 0;
    base += fetch_displacement(bits(word, 4, 2));
    if (bits(word, 0, 3) == 0) return base + index;

    const u32 outer = fetch_displacement(bits(word, 0, 2));
    return outer + (bit(word, INDEX_AFTERWARDS) ? read<u32>(base) + index : read<u32>(base + index));
}

u32 indexed(u32 base) {
    const u32 word = fetch_word();
    u32 index = bit(word, LONG_INDEX) ? general_register(word) : extended<u16>(general_register(word));
    if (is_68020()) {
        index <<= bits(word, 9, 2);
        if (bit(word, FULL_FORMAT)) return full_format_address(word, base, index);
    }
    return base + index + extended<u8>(word);
}

} // namespace

u32 effective_address(u32 field, u32 size) {
    switch (mode_of(field)) {
    case POSTINCREMENT: return postincrement(field, size);
    case PREDECREMENT: return predecrement(field, size);
    case DISPLACED: return displaced(address_register(field));
    case INDEXED: return indexed(address_register(field));
    case ABSOLUTE_WORD: return displaced(0);
    case ABSOLUTE_LONG: return fetch_long();
    case PC_DISPLACED: return displaced(cpu.pc);
    case PC_INDEXED: return indexed(cpu.pc);
    default: return address_register(field);
    }
}

template <class T> T read_any_source(u32 field) {
    if (mode_of(field) < PC_DISPLACED) return read<T>(effective_address(field, sizeof(T)));
    return mode_of(field) == IMMEDIATE ? fetch<T>() : read_program<T>(effective_address(field));
}

template u8 read_any_source<u8>(u32);
template u16 read_any_source<u16>(u32);
template u32 read_any_source<u32>(u32);

} // namespace m68000
