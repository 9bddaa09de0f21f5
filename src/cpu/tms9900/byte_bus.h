// Words on the 8-bit bus of the TMS9980A and the TMS9995. The high byte lies at the even address and goes first.
#pragma once

#include "core/page_cache.h"

namespace tms99xx {

[[gnu::noinline]] inline u16 read_byte_pair_slowly(u16 address) {
    const u8 high = cached_read(address);
    return make_word(high, cached_read(address + 1));
}

[[gnu::noinline]] inline void write_byte_pair_slowly(u16 address, u16 value) {
    cached_write(address, high_byte(value));
    cached_write(address + 1, low_byte(value));
}

inline u16 read_byte_pair(u16 even_address) {
    if (const std::uintptr_t distance = page_cache.read[high_byte(even_address)]) [[likely]]
        return load_be<u16>(reinterpret_cast<const u8*>(even_address + distance));
    return read_byte_pair_slowly(even_address);
}

inline void write_byte_pair(u16 even_address, u16 value) {
    if (const std::uintptr_t distance = page_cache.write[high_byte(even_address)]) [[likely]]
        return store_be<u16>(reinterpret_cast<u8*>(even_address + distance), value);
    write_byte_pair_slowly(even_address, value);
}

} // namespace tms99xx
