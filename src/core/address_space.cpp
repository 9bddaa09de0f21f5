// From installed handlers to the tables that accesses use.
#include "core/address_space.h"

#include "core/page_cache.h"

#include <algorithm>

namespace memory_system {

namespace {

/// A range that begins inside a page is reached by a walk from the page's first, so pages are kept small.
int page_index_bits(int address_bits) { return std::min(address_bits, address_bits > 20 ? 14 : 12); }

void append(std::vector<Mapping>& mappings, const Mapping& next) {
    if (!mappings.empty() && mappings.back().handler == next.handler && mappings.back().origin == next.origin)
        mappings.back().end = next.end;
    else
        mappings.push_back(next);
}

/// RAM may lie partly in the region and partly in extra blocks; each part is a range of its own.
void add_ram_ranges(AddressSpace& space, const Mapping& mapping) {
    for (u64 start = mapping.start; start <= mapping.end;) {
        const std::span<u8> block = memory_find_base(space.cpu, start);
        const u64 end = block.empty() ? mapping.end : std::min<u64>(mapping.end, start + block.size() - 1);
        space.ranges.push_back({.start = Offset(start), .end = Offset(end), .number = HANDLER_RAM});
        attach_memory(space.ranges.back(), block, space.table.data_bits);
        start = end + 1;
    }
}

} // namespace

void attach_memory(MappedRange& range, std::span<u8> block, int data_bits) {
    const u64 bytes = std::min<u64>(block.size(), u64{range.end - range.start} + 1);
    range.memory = block.data();
    range.direct_bytes = static_cast<u32>(bytes) & ~u32(data_bits / 8 - 1);
    forget_cached_pages();
}

void AddressSpace::create(int owner, Direction way, bool is_port, int address_bits, int data_bits) {
    cpu = owner;
    direction = way;
    pages.resize(std::size_t{1} << page_index_bits(address_bits));
    table = {.pages = pages.data(),
             .address_mask = low_mask(address_bits),
             .page_shift = static_cast<u8>(address_bits - page_index_bits(address_bits)),
             .data_bits = static_cast<u8>(data_bits),
             .is_port = is_port};
    mappings = {{0, table.address_mask, 0, HANDLER_UNMAPPED}};
}

bool AddressSpace::map(Offset start, Offset end, AnyHandler handler) {
    const Offset within_word = table.data_bits / 8 - 1;
    start &= ~within_word;
    end = std::min(end | within_word, table.address_mask);
    if (start > end) return false;

    if (direction == READ && is_own_memory(handler.number)) handler = HANDLER_RAM;
    if (table.is_port && is_own_memory(handler.number)) handler = HANDLER_NOP;
    const Offset origin = handler.routine || is_bank(handler.number) ? start : 0;

    // The mappings lie in order and cover every address: nothing changes where the one that holds the start holds the
    // whole extent with the same handler, as when a cartridge of the same board installs its rows again.
    const auto holder = std::ranges::find_if(mappings, [&](const Mapping& old) { return old.end >= start; });
    if (holder != mappings.end() && end <= holder->end && holder->handler == handler && holder->origin == origin)
        return false;

    std::vector<Mapping> result;
    result.reserve(mappings.size() + 2);
    for (const Mapping& old : mappings) {
        const bool holds_start = old.start <= start && start <= old.end;
        if (old.start < start) append(result, {old.start, std::min(old.end, start - 1), old.origin, old.handler});
        if (holds_start) append(result, {start, end, origin, handler});
        if (old.end > end) append(result, {std::max(old.start, end + 1), old.end, old.origin, old.handler});
    }
    mappings = std::move(result);
    return true;
}

void AddressSpace::rebuild() {
    forget_bank_ranges(*this);
    ranges.clear();
    for (const Mapping& mapping : mappings) {
        if (mapping.handler.number == HANDLER_RAM)
            add_ram_ranges(*this, mapping);
        else
            ranges.push_back({.start = mapping.start,
                              .end = mapping.end,
                              .origin = mapping.origin,
                              .routine = mapping.handler.routine,
                              .number = mapping.handler.number});
    }

    auto page = pages.begin();
    for (MappedRange& range : ranges) {
        if (is_bank(range.number)) add_bank_range(*this, range);
        const auto after = pages.begin() + (range.end >> table.page_shift) + 1;
        std::fill(page, after, &range);
        page = after;
    }
    close_window(cpu);
    forget_cached_pages();
}

} // namespace memory_system
