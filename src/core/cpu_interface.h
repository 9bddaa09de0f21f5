// What a processor core provides, and what it may call. Machines reach CPUs through core/cpu.h instead.
#pragma once

#include "core/bus.h"
#include "core/cpu_type.h"
#include "core/record_ref.h"

#include <string>
#include <string_view>

/// The one struct in which a core keeps all that belongs to a CPU. It is copied out and in when CPUs take turns on
/// the core, so it holds no pointer into itself. Types that name the same struct are one family.
struct CpuContext {
    constexpr CpuContext() = default;
    template <typename Registers> constexpr explicit CpuContext(Registers* live) : data(live), size(sizeof *live) {
        static_assert(std::is_trivially_copyable_v<Registers>);
    }

    void* data = nullptr;
    std::size_t size = 0;
};

/// The memory bus of a processor type.
struct CpuBus {
    int databus_width;
    int address_bits; ///< of byte addresses; all others are dropped
    std::endian endianess;
    u8 (*memory_read)(Offset address);
    void (*memory_write)(Offset address, u8 data);
};

template <typename Bus> constexpr CpuBus cpu_bus(int address_bits) {
    return {Bus::data_bits, address_bits, Bus::byte_order,
            [](Offset address) { return Bus::template read<u8>(address); },
            [](Offset address, u8 data) { Bus::template write<u8>(address, data); }};
}

/// How a register is shown: {Z80_PC, "PC:%04X"}.
struct RegisterText {
    int code;
    const char* format;
};

/// Ends a line of a register layout.
constexpr u8 LAYOUT_NEW_LINE = 0xFF;

struct CpuCoreInterface {
    CpuType type = CPU_DUMMY;
    const char* name = "";
    const char* family = "";
    const char* version = "1.0";
    const char* source_file = "";
    const char* credits = "The hoxel developers";

    CpuContext context;
    /// The cycles left in the slice. Handlers change it while an instruction runs, so a core never caches it.
    int* icount = nullptr;

    /// Once for each CPU, which is then the active one: sets the whole context and registers it for save states.
    void (*init)() = nullptr;
    void (*reset)(RecordRef parameter) = nullptr;
    void (*exit)() = nullptr; ///< optional
    /// Sets the counter, runs instructions while it is above 0, and returns `cycles` less what it then holds.
    int (*execute)(int cycles) = nullptr;
    void (*burn)(int cycles) = nullptr; ///< optional

    std::span<const u8> (*get_cycle_table)(int which) = nullptr;             ///< optional
    void (*set_cycle_table)(int which, std::span<const u8> table) = nullptr; ///< optional

    /// A code that the core does not know reads as 0 and cannot be written.
    u32 (*get_reg)(int code) = nullptr;
    void (*set_reg)(int code, u32 value) = nullptr;

    /// May be called from inside `activecpu_acknowledge_irq` and from memory handlers.
    void (*set_irq_line)(int line, bool asserted) = nullptr;
    int irq_line_count = 1;
    int default_irq_vector = 0;

    CpuBus bus = cpu_bus<Bus8>(16);
    int address_bits = bus.address_bits; ///< as the processor counts them
    int address_shift = 0;               ///< a PC shifted right by it, or left when negative, is a byte address
    Offset program_base = 0;             ///< added to that
    int align_unit = 1;
    int max_inst_len = 1;

    u32 (*internal_read)(Offset address) = nullptr; ///< on-chip registers, optional
    void (*internal_write)(Offset address, u32 data) = nullptr;

    std::span<const RegisterText> registers;
    /// Optional: the text of a register that is not in `registers`, since no format can show it.
    std::string (*register_text)(int code) = nullptr;
    std::string (*flags_text)() = nullptr; ///< optional; see `flag_letters`
    std::span<const u8> reg_layout;        ///< register codes in the order of a dump; by default that of `registers`
    std::span<const u8> win_layout;
    /// Optional: sets the text of the instruction at `pc` and returns its length. By default that is the opcode's
    /// first `align_unit` bytes, as "$%02X", "$%04X" or "$%08X".
    int (*dasm)(std::string& text, Offset pc) = nullptr;
};

/// By `CpuType`. Defined in cpu/.
extern std::array<const CpuCoreInterface*, CPU_COUNT> cpuintrf;

/// The type of empty slots.
extern const CpuCoreInterface dummy_interface;

inline const CpuCoreInterface& get_cpu_interface(CpuType type) { return *cpuintrf[type]; }

/// One character for each of the low bits of `flags`, the highest first: its letter when set, else a dot.
std::string flag_letters(u32 flags, std::string_view letters);

/// A core calls this when it takes an interrupt. Releases a held line and returns the vector on the bus.
int activecpu_acknowledge_irq(int line);
