// The accesses that do not go straight to memory: routines, ROM, no-op and unmapped addresses.
//
// The accesses are meant to be a family of routines, one for each address width, bus and byte order, that look an
// address up in a two-level table, reach RAM straight (and banks too on the wide buses) and call a routine for the
// rest; the opcode window is meant to span the CPU's whole region for RAM, to be tested only at its top, and to be
// checked after a jump against the table entry that it came from. Here one template serves every bus, an access finds
// its range through its page, and whatever a range serves from memory (RAM, ROM that is read, a bank on any bus) is
// reached straight; the window spans the one range that it was built in, so a fetch outside it at either end moves it.
#include "base/log.h"
#include "base/spans.h"
#include "base/text.h"
#include "core/address_space.h"
#include "core/cpu.h"
#include "core/cpu_interface.h"
#include "core/regions.h"

using namespace memory_system;

namespace {

/// An access to one bus word.
struct Access {
    const PageTable& table;
    const MappedRange& range;
    Offset address; ///< of the word
    u32 lanes;      ///< the bits that are touched

    int bytes() const { return table.data_bits / 8; }
};

[[gnu::cold]] void log_access(const Access& access, bool is_write, u32 data) {
    const int digits = 2 * access.bytes();
    const int shift = access.table.is_port ? 0 : activecpu_interface().address_shift;
    const Offset address = shift < 0 ? access.address >> -shift : access.address << shift;

    std::string line = access.bytes() == 1 ? "byte" : access.bytes() == 2 ? "word" : "dword";
    line += is_write ? " write to" : " read from";
    if (access.range.number == HANDLER_UNMAPPED)
        line.insert(0, access.table.is_port ? "unmapped port " : "unmapped memory ");
    else if (access.bytes() == 1)
        line += " ROM";
    line += strprintf(" %08X", address);
    if (is_write) line += strprintf(" = %0*X", digits, data);
    if (access.bytes() > 1) line += strprintf(" & %0*X", digits, access.lanes);
    logerror("cpu #%d (PC=%08X): %s\n", activecpu, activecpu_get_pc(), line.c_str());
}

/// On the small address spaces, what no row claims falls through to the region.
std::span<u8> memory_under_unmapped(const Access& access) {
    if (access.table.is_port || memory.cpus[memory.context].sparse) return {};
    return slice(memory_region(cpu_region(memory.context)), access.address);
}

void merge_into(std::span<u8> word, const Access& access, u32 data) {
    if (std::ssize(word) < access.bytes()) return;
    for (int byte = 0; byte < access.bytes(); ++byte)
        if (low_byte(access.lanes >> 8 * byte)) word[byte] = low_byte(data >> 8 * byte);
}

[[gnu::noinline]] u32 built_in_read(const Access& access) {
    if (access.range.number == HANDLER_NOP) return 0;
    if (access.range.number != HANDLER_UNMAPPED) return memory.unmap_value; // beyond the end of a block
    if (logging()) log_access(access, false, 0);

    const std::span<u8> word = memory_under_unmapped(access);
    if (memory.unmap_value || std::ssize(word) < access.bytes()) return memory.unmap_value;
    return access.bytes() == 1 ? word[0] : access.bytes() == 2 ? load_le<u16>(word.data()) : load_le<u32>(word.data());
}

[[gnu::noinline]] void built_in_write(const Access& access, u32 data) {
    const HandlerNumber number = access.range.number;
    if (logging() && (number == HANDLER_ROM || number == HANDLER_UNMAPPED)) log_access(access, true, data);

    if (number == HANDLER_UNMAPPED) {
        merge_into(memory_under_unmapped(access), access, data);
    } else if (number == HANDLER_RAM_MIRRORED) {
        const Offset address = access.address - access.range.origin;
        merge_into(memory_find_base(memory.context, address), access, data);
        merge_into(slice(memory.cpus[memory.context].opcode_area, address), access, data);
    }
}

} // namespace

template <typename Word, std::endian order>
template <typename T>
T Bus<Word, order>::load_slowly(const PageTable& table, Offset address) {
    if (table.data_bits != data_bits) [[unlikely]]
        return 0;
    address = aligned<T>(table, address);
    const MappedRange& range = range_at(table, address);
    const int shift = 8 * host_offset<T>(address % sizeof(Word));
    const u32 lanes = low_mask(8 * sizeof(T)) << shift;

    if (const auto routine = reinterpret_cast<typename HandlerTypes<Word>::Read>(range.routine)) [[likely]] {
        if constexpr (sizeof(Word) == 1)
            return routine(address - range.origin);
        else
            return routine((address - range.origin) / sizeof(Word), ~lanes) >> shift;
    }
    if (const Offset offset = address - range.start; offset < range.direct_bytes)
        return load_le<T>(range.memory + host_offset<T>(offset));
    return built_in_read({table, range, aligned<Word>(table, address), lanes}) >> shift;
}

template <typename Word, std::endian order>
template <typename T>
void Bus<Word, order>::store_slowly(const PageTable& table, Offset address, T data) {
    if (table.data_bits != data_bits) [[unlikely]]
        return;
    address = aligned<T>(table, address);
    const MappedRange& range = range_at(table, address);
    const int shift = 8 * host_offset<T>(address % sizeof(Word));
    const u32 lanes = low_mask(8 * sizeof(T)) << shift;

    if (const auto routine = reinterpret_cast<typename HandlerTypes<Word>::Write>(range.routine)) [[likely]] {
        if constexpr (sizeof(Word) == 1)
            routine(address - range.origin, data);
        else
            routine((address - range.origin) / sizeof(Word), u32{data} << shift, ~lanes);
    } else if (const Offset offset = address - range.start; offset < range.direct_bytes) {
        store_le<T>(range.memory + host_offset<T>(offset), data);
    } else {
        built_in_write({table, range, aligned<Word>(table, address), lanes}, u32{data} << shift);
    }
}

template u8 Bus8::load_slowly<u8>(const PageTable&, Offset);
template u8 Bus16be::load_slowly<u8>(const PageTable&, Offset);
template u16 Bus16be::load_slowly<u16>(const PageTable&, Offset);
template u8 Bus16le::load_slowly<u8>(const PageTable&, Offset);
template u16 Bus16le::load_slowly<u16>(const PageTable&, Offset);
template u8 Bus32be::load_slowly<u8>(const PageTable&, Offset);
template u16 Bus32be::load_slowly<u16>(const PageTable&, Offset);
template u32 Bus32be::load_slowly<u32>(const PageTable&, Offset);
template u8 Bus32le::load_slowly<u8>(const PageTable&, Offset);
template u16 Bus32le::load_slowly<u16>(const PageTable&, Offset);
template u32 Bus32le::load_slowly<u32>(const PageTable&, Offset);

template void Bus8::store_slowly<u8>(const PageTable&, Offset, u8);
template void Bus16be::store_slowly<u8>(const PageTable&, Offset, u8);
template void Bus16be::store_slowly<u16>(const PageTable&, Offset, u16);
template void Bus16le::store_slowly<u8>(const PageTable&, Offset, u8);
template void Bus16le::store_slowly<u16>(const PageTable&, Offset, u16);
template void Bus32be::store_slowly<u8>(const PageTable&, Offset, u8);
template void Bus32be::store_slowly<u16>(const PageTable&, Offset, u16);
template void Bus32be::store_slowly<u32>(const PageTable&, Offset, u32);
template void Bus32le::store_slowly<u8>(const PageTable&, Offset, u8);
template void Bus32le::store_slowly<u16>(const PageTable&, Offset, u16);
template void Bus32le::store_slowly<u32>(const PageTable&, Offset, u32);
