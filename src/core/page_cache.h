// A shorter way to memory for the cores of processors with 16-bit addresses and an 8-bit bus, or a 16-bit one for their
// words. It remembers where in host memory each page of 256 bytes was last found, until a bank, a map or the active CPU
// changes.
#pragma once

#include "core/bus.h"

#include <array>

struct PageCache {
    /// What is added to an address to reach its byte in host memory. 0 for a page that has not been used yet, or is
    /// not plain memory throughout.
    std::array<std::uintptr_t, 256> read{}, write{};
    /// For a core with an MMU, which may keep here a part of the opcode window, moved to its logical addresses.
    OpcodeWindow logical_window;
    /// Counts the changes of mappings: where a core keeps memory that it found by the slow way, it looks again once
    /// this has moved on.
    u64 mappings = 0;
    /// A stretch of plain memory that a core keeps for itself beside the pages, where reads and writes alike reach
    /// `bytes` of it from `memory`: the SPC700 its direct page, whose page 0 the cache cannot take whole. It is
    /// emptied with the pages, so that the core finds it again after any change of a map, a bank or the active CPU.
    struct Stretch {
        u8* memory = nullptr;
        u32 bytes = 0;
        bool found = false; ///< since the pages were last emptied or the core moved it
    } stretch;
    /// Where host memory holds the 6502 family's zero page, where reads and writes alike reach all of it straight and
    /// the page does not move: what the core found there since the pages were last emptied, or null.
    u8* zero_page = nullptr;
};

extern PageCache page_cache;

/// The memory system calls this by itself. A core with an MMU does when its mapping changes.
void forget_cached_pages();

/// For the memory system, when another CPU becomes the active one.
void switch_cached_pages(int cpu);

/// From a logical address to a physical one. It must move whole pages; null for a processor without an MMU.
using AddressTranslation = Offset (*)(u16 address);

// Go through the bus, and cache the page if it can be.
[[gnu::cold]] u8 read_uncached(u16 address, AddressTranslation translate);
[[gnu::cold]] void write_uncached(u16 address, u8 data, AddressTranslation translate);

/// A byte through the cache: `slow(address)` serves one whose page is not cached. `within` moves to another byte of
/// the place found, for a core whose bus puts a byte elsewhere than at its address.
template <typename Slow>
[[gnu::always_inline]] inline u8 read_through_cache(u16 address, Slow slow, std::ptrdiff_t within = 0) {
    const std::uintptr_t at = address; // widened once, for the page and the sum both
    if (const std::uintptr_t distance = page_cache.read[at >> 8]) [[likely]]
        return *reinterpret_cast<const u8*>(at + distance + within);
    return slow(address);
}

/// The same for a store: `slow(address, data)` takes one whose page is not cached.
template <typename Slow>
[[gnu::always_inline]] inline void write_through_cache(u16 address, u8 data, Slow slow, std::ptrdiff_t within = 0) {
    const std::uintptr_t at = address;
    if (const std::uintptr_t distance = page_cache.write[at >> 8]) [[likely]]
        *reinterpret_cast<u8*>(at + distance + within) = data;
    else
        slow(address, data);
}

/// Does what `cpu_readmem16` does.
[[gnu::always_inline]] inline u8 cached_read(u16 address, AddressTranslation translate = nullptr) {
    return read_through_cache(address, [translate](u16 slow) { return read_uncached(slow, translate); });
}

/// Does what `cpu_writemem16` does.
[[gnu::always_inline]] inline void cached_write(u16 address, u8 data, AddressTranslation translate = nullptr) {
    write_through_cache(address, data, [translate](u16 slow, u8 value) { write_uncached(slow, value, translate); });
}

// The words of a processor with 16-bit addresses on a big-endian 16-bit bus, which holds each word as a host integer at
// its even address: the distance to a page's first byte is that to its first word. Bytes take the bus. A core with an
// MMU may call the slow ways itself, with a translation, for the pages that it lets the cache serve.
[[gnu::cold]] u16 read_word_uncached(u16 even_address, AddressTranslation translate = nullptr);
[[gnu::cold]] void write_word_uncached(u16 even_address, u16 data, AddressTranslation translate = nullptr);

/// Does what `Bus16be::read<u16>` does.
[[gnu::always_inline]] inline u16 cached_read_word(u16 even_address) {
    const std::uintptr_t at = even_address;
    if (const std::uintptr_t distance = page_cache.read[at >> 8]) [[likely]]
        return load_le<u16>(reinterpret_cast<const u8*>(at + distance));
    return read_word_uncached(even_address);
}

/// Does what `Bus16be::write<u16>` does.
[[gnu::always_inline]] inline void cached_write_word(u16 even_address, u16 data) {
    const std::uintptr_t at = even_address;
    if (const std::uintptr_t distance = page_cache.write[at >> 8]) [[likely]]
        store_le<u16>(reinterpret_cast<u8*>(at + distance), data);
    else
        write_word_uncached(even_address, data);
}
