// The TMS9900: a 16-bit bus and sixteen interrupt levels.
#include "core/page_cache.h"
#include "cpu/tms9900/core.h"

int tms9900_ICount;

namespace tms99xx {
namespace {

struct Tms9900 : Registers {
    static constexpr Model model = TMS9900;
    static constexpr int& icount = tms9900_ICount;
    static constexpr int cru_address_bits = 12;

    static u16 read(Operand from) { return cached_read_word(from.address & ~1); }
    static u8 read_byte(Operand from) { return Bus16be::read<u8>(from.address); }
    static void write(Operand to, u16 value) { cached_write_word(to.address & ~1, value); }
    static void write_byte(Operand to, u8 value) { Bus16be::write<u8>(to.address, value); }

    // A register's byte is the high one of a word at an even address. The page cache reaches that word wherever it is
    // plain memory, and holds it as the bus does; elsewhere the bus serves the byte as it serves any other.
    static constexpr Offset high_byte_offset = Bus16be::host_offset<u8>(0);

    static u8 read_register_byte(u16 even_address) {
        return read_through_cache(even_address, read_byte, high_byte_offset);
    }
    static void write_register_byte(u16 even_address, u8 value) {
        write_through_cache(even_address, value, write_byte, high_byte_offset);
    }

    /// Where host memory holds the workspace when all sixteen registers lie in one page of plain memory, else null:
    /// there no access to a register is felt by anything, and a word is a host integer at its even address.
    static const u8* workspace_in_memory(u16 wp) {
        constexpr std::uintptr_t last_whole = 0x100 - 2 * 16;
        const std::uintptr_t at = wp & ~1;
        if (at % 0x100 > last_whole) return nullptr;
        const std::uintptr_t distance = page_cache.read[at >> 8];
        return distance ? reinterpret_cast<const u8*>(at + distance) : nullptr;
    }
    static u16 register_in(const u8* workspace, u32 number) { return load_le<u16>(workspace + 2 * number); }

    static u8 read_cru(u32 group) { return Bus16be::read_port_word<u16>(2 * group); }
    static void write_cru(u32 address, bool value) { Bus16be::write_port<u16>(2 * address, value); }
    static void signal(ExternalInstruction code) { write_cru(code << cru_address_bits, false); }

    void reset(RecordRef parameter) { restart(*this, parameter.as<Tms9900ResetParam>()); }
    void set_irq_line(int line, bool asserted) { set_level_line(*this, line, asserted); }
};

Tms9900 cpu;

} // namespace
} // namespace tms99xx

constinit const CpuCoreInterface tms9900_interface =
    tms99xx::interface_of<tms99xx::cpu>(CPU_TMS9900, "TMS9900", cpu_bus<Bus16be>(16));
