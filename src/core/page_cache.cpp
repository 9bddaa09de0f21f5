// Fills and empties the page cache.
#include "core/page_cache.h"

constinit PageCache page_cache;

namespace {

constexpr u32 PAGE_BYTES = 256;

/// The entries in use. A program touches few pages between two bank switches, so forgetting them is cheap.
struct {
    std::array<std::uintptr_t*, 2 * 256> entries{};
    std::size_t count = 0;
} filled;

void remember(std::uintptr_t& entry, u16 address, const PageTable& table, Offset physical) {
    const Offset first = physical & table.address_mask & ~(PAGE_BYTES - 1);
    const MappedRange& range = *table.page_of(first);
    const Offset offset = first - range.start;
    if (u64{offset} + PAGE_BYTES > range.direct_bytes) return;
    entry = reinterpret_cast<std::uintptr_t>(range.memory + offset) - (address & ~(PAGE_BYTES - 1));
    if (entry) filled.entries[filled.count++] = &entry;
}

} // namespace

void forget_cached_pages() {
    while (filled.count > 0) *filled.entries[--filled.count] = 0;
    page_cache.logical_window = {};
}

u8 read_uncached(u16 address, AddressTranslation translate) {
    const Offset physical = translate ? translate(address) : address;
    remember(page_cache.read[high_byte(address)], address, active_bus.read, physical);
    return Bus8::read<u8>(physical);
}

void write_uncached(u16 address, u8 data, AddressTranslation translate) {
    const Offset physical = translate ? translate(address) : address;
    remember(page_cache.write[high_byte(address)], address, active_bus.write, physical);
    Bus8::write<u8>(physical, data);
}
