// Reads, writes and opcode fetches of the active CPU. RAM and banks are reached inline; all else costs a call.
#pragma once

#include "base/bits.h"
#include "core/memory_map.h"

/// A stretch of addresses served in one way. Those of an address space lie in one array, in order and without gaps.
struct MappedRange {
    u8* memory = nullptr; ///< behind `start`
    Offset start = 0;
    u32 direct_bytes = 0; ///< how far from `start` accesses go straight to `memory`
    Offset end = 0;
    Offset origin = 0;           ///< the address that is offset 0 to the handler
    void (*routine)() = nullptr; ///< of the type that the bus's width and the direction ask for
    HandlerNumber number = HANDLER_UNMAPPED;
};

/// One direction of one address space.
struct PageTable {
    const MappedRange* const* pages; ///< the range that each page begins in
    Offset address_mask;
    u8 page_shift;
    u8 data_bits;
    bool is_port;

    const MappedRange* page_of(Offset masked_address) const { return pages[masked_address >> page_shift]; }
};

/// The memory around the program counter. It never reaches beyond one mapped range.
struct OpcodeWindow {
    const u8* opcodes = nullptr;   ///< at `start`
    const u8* arguments = nullptr; ///< the same, unless the machine keeps its opcodes apart
    Offset start = 0;
    u32 size = 0;

    /// What of the window a core keeps in its own terms, so that a fetch need not form the address: the 8086 family the
    /// offsets of its code segment that it holds, the MIPS those at which a whole word begins, the 6805 and the 6502
    /// family the PCs from which it holds a whole instruction. A new window starts without it, so a core learns of
    /// every move.
    struct View {
        const u8* opcodes = nullptr; ///< at the offset `first`
        /// The same, but the 6502 family keeps here where the arguments of address 0 would lie, and adds an address to
        /// it as a number.
        const u8* arguments = nullptr;
        u32 first = 0;
        u32 count = 0;
    } view;

    bool holds(Offset address, u32 bytes = 1) const {
        return bytes == 1 ? address - start < size : u64{address - start} + bytes <= size;
    }
};

struct ActiveBus {
    PageTable read, write, port_read, port_write;
    OpcodeWindow window;
};

extern ActiveBus active_bus;

/// A data bus of the given word and byte order. Memory behind it holds each word as a host integer. An access is
/// served at the aligned address at or below the one given; a CPU that allows others splits them itself.
template <typename Word, std::endian order = std::endian::little> struct Bus {
    static constexpr int data_bits = 8 * sizeof(Word);
    static constexpr std::endian byte_order = order;

    template <typename T> [[gnu::always_inline]] static T read(Offset address) {
        return load<T>(active_bus.read, address);
    }
    template <typename T> [[gnu::always_inline]] static void write(Offset address, std::type_identity_t<T> data) {
        store<T>(active_bus.write, address, data);
    }
    template <typename T> static T read_port(Offset port) { return load_slowly<T>(active_bus.port_read, port); }
    template <typename T> static void write_port(Offset port, std::type_identity_t<T> data) {
        store_slowly<T>(active_bus.port_write, port, data);
    }

    /// Does what `read_port` does, and calls the handler of a whole word without a call on the way: for a CPU that
    /// polls a device's port in a tight loop.
    template <typename T> [[gnu::always_inline]] static T read_port_word(Offset port) {
        static_assert(sizeof(T) == sizeof(Word));
        const PageTable& table = active_bus.port_read;
        const Offset address = aligned<T>(table, port);
        const MappedRange* range = table.page_of(address);
        const auto routine = reinterpret_cast<typename HandlerTypes<Word>::Read>(range->routine);
        if (routine && address <= range->end && table.data_bits == data_bits) [[likely]]
            return routine((address - range->origin) / sizeof(Word), 0); // all lanes
        return load_slowly<T>(table, port);
    }

    /// Where host memory holds the `T` at an address that is reached without a handler, or null: for a core that keeps
    /// its slow path out of line, so that the fast one needs no stack frame.
    template <typename T> [[gnu::always_inline]] static const u8* direct_read(Offset address) {
        return direct<T>(active_bus.read, address);
    }
    template <typename T> [[gnu::always_inline]] static u8* direct_write(Offset address) {
        return direct<T>(active_bus.write, address);
    }

    /// The position in host memory of the `T` at an aligned address.
    template <typename T> static constexpr Offset host_offset(Offset address) {
        return order == std::endian::big ? address ^ Offset { sizeof(Word) - sizeof(T) } : address;
    }

private:
    template <typename T> static Offset aligned(const PageTable& table, Offset address) {
        static_assert(sizeof(T) <= sizeof(Word));
        return address & table.address_mask & ~Offset{sizeof(T) - 1};
    }

    template <typename T> [[gnu::always_inline]] static u8* direct(const PageTable& table, Offset address) {
        address = aligned<T>(table, address);
        const MappedRange* range = table.page_of(address);
        const Offset offset = address - range->start;
        return offset < range->direct_bytes ? range->memory + host_offset<T>(offset) : nullptr;
    }

    template <typename T> [[gnu::always_inline]] static T load(const PageTable& table, Offset address) {
        address = aligned<T>(table, address);
        const MappedRange* range = table.page_of(address);
        const Offset offset = address - range->start;
        if (offset < range->direct_bytes) [[likely]]
            return load_le<T>(range->memory + host_offset<T>(offset));
        return load_slowly<T>(table, address);
    }

    template <typename T> [[gnu::always_inline]] static void store(const PageTable& table, Offset address, T data) {
        address = aligned<T>(table, address);
        const MappedRange* range = table.page_of(address);
        const Offset offset = address - range->start;
        if (offset < range->direct_bytes) [[likely]]
            store_le<T>(range->memory + host_offset<T>(offset), data);
        else
            store_slowly<T>(table, address, data);
    }

    template <typename T> static T load_slowly(const PageTable& table, Offset address);
    template <typename T> static void store_slowly(const PageTable& table, Offset address, T data);
};

using Bus8 = Bus<u8>;
using Bus16be = Bus<u16, std::endian::big>;
using Bus16le = Bus<u16, std::endian::little>;
using Bus32be = Bus<u32, std::endian::big>;
using Bus32le = Bus<u32, std::endian::little>;

// The 8-bit bus by the names that machines use. The number of address bits is the active CPU's in any case.
[[gnu::always_inline]] inline u8 cpu_readmem16(Offset address) { return Bus8::read<u8>(address); }
[[gnu::always_inline]] inline u8 cpu_readmem20(Offset address) { return Bus8::read<u8>(address); }
[[gnu::always_inline]] inline u8 cpu_readmem21(Offset address) { return Bus8::read<u8>(address); }
[[gnu::always_inline]] inline u8 cpu_readmem24(Offset address) { return Bus8::read<u8>(address); }
[[gnu::always_inline]] inline void cpu_writemem16(Offset address, u8 data) { Bus8::write<u8>(address, data); }
[[gnu::always_inline]] inline void cpu_writemem20(Offset address, u8 data) { Bus8::write<u8>(address, data); }
[[gnu::always_inline]] inline void cpu_writemem21(Offset address, u8 data) { Bus8::write<u8>(address, data); }
[[gnu::always_inline]] inline void cpu_writemem24(Offset address, u8 data) { Bus8::write<u8>(address, data); }
inline u8 cpu_readport16(Offset port) { return Bus8::read_port<u8>(port); }
inline void cpu_writeport16(Offset port, u8 data) { Bus8::write_port<u8>(port, data); }

/// Builds the active CPU's opcode window around a byte address, after asking the machine's `OpbaseHandler`.
void cpu_setopbase(Offset address);

/// For a core that has just loaded its program counter. Fetches would move the window by themselves, but only here,
/// between two instructions, may an `OpbaseHandler` safely change registers.
[[gnu::always_inline]] inline void cpu_change_pc(Offset address) {
    if (!active_bus.window.holds(address)) [[unlikely]]
        cpu_setopbase(address);
}

/// Moves the window if that helps. Code that no memory holds is read through the bus.
[[gnu::cold]] u32 fetch_outside_window(Offset address, u32 bytes, bool is_opcode);

/// The `T` at a byte address as host memory holds it; a core on a big-endian bus that fetches less than a word passes
/// the address through `Bus::host_offset`.
template <typename T, bool is_opcode> [[gnu::always_inline]] inline T cpu_fetch(Offset address) {
    const OpcodeWindow& window = active_bus.window;
    if (window.holds(address, sizeof(T))) [[likely]]
        return load_le<T>((is_opcode ? window.opcodes : window.arguments) + (address - window.start));
    return static_cast<T>(fetch_outside_window(address, sizeof(T), is_opcode));
}

[[gnu::always_inline]] inline u8 cpu_fetch_op(Offset address) { return cpu_fetch<u8, true>(address); }
[[gnu::always_inline]] inline u16 cpu_fetch_op16(Offset address) { return cpu_fetch<u16, true>(address); }
[[gnu::always_inline]] inline u32 cpu_fetch_op32(Offset address) { return cpu_fetch<u32, true>(address); }
[[gnu::always_inline]] inline u8 cpu_fetch_arg(Offset address) { return cpu_fetch<u8, false>(address); }
[[gnu::always_inline]] inline u16 cpu_fetch_arg16(Offset address) { return cpu_fetch<u16, false>(address); }
[[gnu::always_inline]] inline u32 cpu_fetch_arg32(Offset address) { return cpu_fetch<u32, false>(address); }
