// Fills and empties the page cache.
#include "core/page_cache.h"

#include "core/address_space.h"

#include <algorithm>
#include <memory>

constinit PageCache page_cache;

namespace {

constexpr u32 PAGE_BYTES = 256;

/// A run of plain memory in a page.
struct Stretch {
    std::uintptr_t distance = 0; ///< as in the page cache, for the bytes of the stretch
    u16 first = 0, bytes = 0;    ///< within the page; none until the page is looked at

    bool holds(u16 address) const { return u32(low_byte(address) - first) < bytes; }
};

/// A run of a page that one range of the map covers where it is not plain memory, and what serves an access there.
struct HandlerStretch {
    void (*routine)() = nullptr; ///< of the type that the direction asks for
    Offset bias = 0;             ///< added to an address's place in the page, gives the routine's offset
    u16 first = 0, bytes = 0;    ///< within the page

    bool holds(u16 address) const { return u32(low_byte(address) - first) < bytes; }
    Offset offset(u16 address) const { return low_byte(address) + bias; }
};

/// What the slow way knows of a page that it has looked at: its two longest stretches of plain memory. A page that
/// is plain memory only in part, such as a page 0 that begins with a processor's own registers, never enters the
/// cache, and without this every access to its memory would take the whole way through the bus. A chip's registers
/// often cut its memory in two, so the second stretch is kept as well. The last stretch of the page that the bus was
/// needed for is kept too, with its handler: a program that polls a chip calls the chip's handler straight away.
struct KnownPage {
    Stretch longest, second;
    HandlerStretch handler;
    bool looked = false;
};

/// What is known of one CPU's pages. It outlives a switch to another CPU, so that the pages a CPU uses enter the cache
/// again cheaply when its turn comes back, but not a change of any mapping.
struct KnownPages {
    std::array<KnownPage, 256> read, write;
    std::array<KnownPage*, 2 * 256> looked{};
    std::size_t count = 0;
    u64 generation = 0; ///< of the mappings that it knows

    void forget() {
        while (count > 0) *looked[--count] = {};
    }
};

struct {
    KnownPages while_no_cpu;
    std::array<std::unique_ptr<KnownPages>, MAX_CPU> cpus; ///< made when a CPU first becomes the active one
    KnownPages* active = &while_no_cpu;
    u64 generation = 0; ///< counts the changes of mappings
} known;

/// The entries in use. A program touches few pages between two bank switches, so forgetting them is cheap.
struct {
    std::array<std::uintptr_t*, 2 * 256> entries{};
    std::size_t count = 0;
} filled;

void cache(std::uintptr_t& entry, std::uintptr_t distance) {
    if (entry || !distance) return; // there already, or not to be told from an empty entry
    entry = distance;
    filled.entries[filled.count++] = &entry;
}

void empty_cache() {
    while (filled.count > 0) *filled.entries[--filled.count] = 0;
    page_cache.logical_window = {};
    page_cache.stretch = {};
    page_cache.zero_page = nullptr;
}

/// Finds the plain memory in the page that holds `address`, and caches the page if it is plain memory throughout. The
/// translation moves whole pages; in a space smaller than a page, what lies above its mask is left to the bus.
void look_at(KnownPage& page, std::uintptr_t& entry, u16 address, const PageTable& table, Offset physical) {
    const Offset first = physical & table.address_mask & ~(PAGE_BYTES - 1);
    const Offset last = std::min(first + (PAGE_BYTES - 1), table.address_mask);
    page = {.looked = true};
    known.active->looked[known.active->count++] = &page;

    // The ranges of a space lie in order and without gaps, and the last one ends at the mask.
    for (const MappedRange* range = &memory_system::range_at(table, first);; ++range) {
        const u64 start = std::max(range->start, first);
        const u64 end = std::min(u64{range->start} + range->direct_bytes, u64{last} + 1);
        if (end > start && end - start > page.second.bytes) {
            const Stretch stretch = {
                .distance = reinterpret_cast<std::uintptr_t>(range->memory) - range->start + first -
                            (address & ~(PAGE_BYTES - 1)),
                .first = static_cast<u16>(start - first),
                .bytes = static_cast<u16>(end - start),
            };
            page.second = stretch;
            if (stretch.bytes > page.longest.bytes) std::swap(page.longest, page.second);
        }
        if (range->end >= last) break;
    }

    if (page.longest.bytes == PAGE_BYTES) cache(entry, page.longest.distance);
}

u8* byte_in(const Stretch& stretch, u16 address) { return reinterpret_cast<u8*>(address + stretch.distance); }

u8 read_by_bus(Offset address) { return Bus8::read<u8>(address); }
void write_by_bus(Offset address, u8 data) { Bus8::write<u8>(address, data); }

/// The stretch of the range that holds `physical` within its page, with the routine that the bus would call there with
/// its offset, or else a way through the bus with the address. None in a space whose mask cuts a page's offsets.
HandlerStretch handler_stretch(const PageTable& table, Offset physical, void (*by_bus)()) {
    if ((table.address_mask & (PAGE_BYTES - 1)) != PAGE_BYTES - 1) return {};
    const Offset masked = physical & table.address_mask;
    const MappedRange& range = memory_system::range_at(table, masked);
    const u64 first = masked & ~(PAGE_BYTES - 1);
    const u64 start = std::max(u64{range.start}, first), end = std::min(u64{range.end}, first + (PAGE_BYTES - 1));
    HandlerStretch stretch = {.routine = by_bus,
                              .bias = static_cast<Offset>(first),
                              .first = static_cast<u16>(start - first),
                              .bytes = static_cast<u16>(end - start + 1)};
    // The bus gives a handler the accesses beyond the plain memory at the start of its range, on a bus of bytes.
    if (range.routine && range.direct_bytes == 0 && table.data_bits == 8) {
        stretch.routine = range.routine;
        stretch.bias = static_cast<Offset>(first - range.origin);
    }
    return stretch;
}

[[gnu::noinline]] u8 read_through_bus(KnownPage& page, u16 address, AddressTranslation translate) {
    const Offset physical = translate ? translate(address) : address;
    page.handler = handler_stretch(active_bus.read, physical, reinterpret_cast<void (*)()>(read_by_bus));
    if (!page.handler.holds(address)) return Bus8::read<u8>(physical);
    return reinterpret_cast<ReadHandler8>(page.handler.routine)(page.handler.offset(address));
}

[[gnu::noinline]] void write_through_bus(KnownPage& page, u16 address, u8 data, AddressTranslation translate) {
    const Offset physical = translate ? translate(address) : address;
    page.handler = handler_stretch(active_bus.write, physical, reinterpret_cast<void (*)()>(write_by_bus));
    if (!page.handler.holds(address)) return Bus8::write<u8>(physical, data);
    reinterpret_cast<WriteHandler8>(page.handler.routine)(page.handler.offset(address), data);
}

// The slow ways are kept apart, so that what is left needs no stack frame: at every access to a register the whole
// of it is run.

[[gnu::noinline]] u8 read_after_looking(u16 address, AddressTranslation translate) {
    const Offset physical = translate ? translate(address) : address;
    look_at(known.active->read[high_byte(address)], page_cache.read[high_byte(address)], address, active_bus.read,
            physical);
    return read_uncached(address, translate);
}

[[gnu::noinline]] void write_after_looking(u16 address, u8 data, AddressTranslation translate) {
    const Offset physical = translate ? translate(address) : address;
    look_at(known.active->write[high_byte(address)], page_cache.write[high_byte(address)], address, active_bus.write,
            physical);
    write_uncached(address, data, translate);
}

/// For a page that was cached before the last switch of CPUs.
[[gnu::noinline]] u8 read_caching_again(u16 address) {
    const Stretch& stretch = known.active->read[high_byte(address)].longest;
    cache(page_cache.read[high_byte(address)], stretch.distance);
    return *byte_in(stretch, address);
}

[[gnu::noinline]] void write_caching_again(u16 address, u8 data) {
    const Stretch& stretch = known.active->write[high_byte(address)].longest;
    cache(page_cache.write[high_byte(address)], stretch.distance);
    *byte_in(stretch, address) = data;
}

/// The stretch of `page` that holds both bytes of the word at `address`, if one does.
const Stretch* holding_word(const KnownPage& page, u16 address) {
    for (const Stretch* stretch : {&page.longest, &page.second}) {
        if (stretch->holds(address) && stretch->holds(address + 1)) return stretch;
    }
    return nullptr;
}

/// For a CPU's first turn, or its first since a mapping changed.
[[gnu::noinline]] void know_pages_anew(int cpu) {
    if (cpu < 0 || cpu >= MAX_CPU) {
        known.active = &known.while_no_cpu;
    } else {
        if (!known.cpus[cpu]) known.cpus[cpu] = std::make_unique<KnownPages>();
        known.active = known.cpus[cpu].get();
    }
    if (known.active->generation == known.generation) return;
    known.active->forget();
    known.active->generation = known.generation;
}

} // namespace

void forget_cached_pages() {
    empty_cache();
    known.active->forget();
    known.active->generation = ++known.generation;
    page_cache.mappings = known.generation;
}

void switch_cached_pages(int cpu) {
    empty_cache();
    // CPUs that take turns in short slices come here thousands of times a frame, to pages that they know already.
    KnownPages* const pages = cpu >= 0 && cpu < MAX_CPU ? known.cpus[cpu].get() : nullptr;
    if (pages && pages->generation == known.generation) [[likely]] {
        known.active = pages;
        return;
    }
    know_pages_anew(cpu);
}

u8 read_uncached(u16 address, AddressTranslation translate) {
    KnownPage& page = known.active->read[high_byte(address)];
    if (page.longest.holds(address)) [[likely]] {
        if (page.longest.bytes == PAGE_BYTES) return read_caching_again(address);
        return *byte_in(page.longest, address);
    }
    if (page.second.holds(address)) return *byte_in(page.second, address);
    if (page.handler.holds(address))
        return reinterpret_cast<ReadHandler8>(page.handler.routine)(page.handler.offset(address));
    if (!page.looked) return read_after_looking(address, translate);
    return read_through_bus(page, address, translate);
}

void write_uncached(u16 address, u8 data, AddressTranslation translate) {
    KnownPage& page = known.active->write[high_byte(address)];
    if (page.longest.holds(address)) [[likely]] {
        if (page.longest.bytes == PAGE_BYTES) return write_caching_again(address, data);
        return void(*byte_in(page.longest, address) = data);
    }
    if (page.second.holds(address)) return void(*byte_in(page.second, address) = data);
    if (page.handler.holds(address))
        return reinterpret_cast<WriteHandler8>(page.handler.routine)(page.handler.offset(address), data);
    if (!page.looked) return write_after_looking(address, data, translate);
    write_through_bus(page, address, data, translate);
}

u16 read_word_uncached(u16 address, AddressTranslation translate) {
    KnownPage& page = known.active->read[high_byte(address)];
    if (const Stretch* stretch = holding_word(page, address)) [[likely]] {
        if (stretch->bytes == PAGE_BYTES) cache(page_cache.read[high_byte(address)], stretch->distance);
        return load_le<u16>(byte_in(*stretch, address));
    }
    const Offset physical = translate ? translate(address) : address;
    if (page.looked) return Bus16be::read<u16>(physical);
    look_at(page, page_cache.read[high_byte(address)], address, active_bus.read, physical);
    return read_word_uncached(address, translate);
}

void write_word_uncached(u16 address, u16 data, AddressTranslation translate) {
    KnownPage& page = known.active->write[high_byte(address)];
    if (const Stretch* stretch = holding_word(page, address)) [[likely]] {
        if (stretch->bytes == PAGE_BYTES) cache(page_cache.write[high_byte(address)], stretch->distance);
        return store_le<u16>(byte_in(*stretch, address), data);
    }
    const Offset physical = translate ? translate(address) : address;
    if (page.looked) return Bus16be::write<u16>(physical, data);
    look_at(page, page_cache.write[high_byte(address)], address, active_bus.write, physical);
    write_word_uncached(address, data, translate);
}
