// The MOS 6509: a 6502 whose addresses are widened to 20 bits by two bank registers.
#include "cpu/m6502/m6509.h"

#include "base/log.h"
#include "base/text.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "cpu/m6502/cycles.h"
#include "cpu/m6502/held.h"
#include "cpu/m6502/interrupts.h"
#include "cpu/m6502/register_codes.h"
#include "cpu/m6502/undocumented.h"

int m6509_ICount = 0;

namespace m6502 {
namespace {

constexpr int BANK_SHIFT = 16;
constexpr u8 LAST_BANK = 0x0F;

/// A stretch of memory that accesses reach directly, found by the slow way, until the mappings change: the bank
/// registers at 0x0000 and 0x0001 of every bank keep the page cache from serving a bank's zero page, and accesses
/// through the indirect bank do not pass through it at all.
struct Stretch {
    Offset start = 0;
    std::span<u8> memory;
    u64 generation = ~u64{0};

    /// Whether accesses to `address` reach it directly, when `at` is the byte.
    template <std::span<u8> (*find)(int cpu, Offset address)> bool reaches(Offset address) {
        if (generation == page_cache.mappings && address - start < memory.size()) [[likely]]
            return true;
        *this = {.start = address, .memory = find(activecpu, address), .generation = page_cache.mappings};
        return !memory.empty();
    }
    u8& at(Offset address) { return memory.data()[address - start]; }
};

/// Banks are kept as the address at which they begin.
struct M6509Context : RegistersWithLines {
    Offset program_bank = 0, indirect_bank = 0;
    Offset pc_bank = 0, ea_bank = 0, zp_bank = 0; ///< in which each was last set
    Stretch far_read, far_write;
    /// The program bank's zero page as memory from 0x0002 on, for the mappings it was found in, where accesses reach it
    /// directly.
    const u8* zero_page_memory = nullptr;
    u64 zero_page_generation = ~u64{0};

    static constexpr int& icount = m6509_ICount;
    static constexpr Traits traits() { return {}; }
    static constexpr bool zero_page_sets_ea = true;

    static Offset translation(u16 address);

    void set_program_bank(Offset bank) {
        if (std::exchange(program_bank, bank) != bank) forget_cached_pages();
    }

    void set_pc(u16 address) {
        pc = address;
        pc_set();
    }
    void pc_set() { pc_bank = program_bank; }

    void set_ea(u16 address) {
        ea = address;
        ea_set();
    }
    void ea_set() { ea_bank = program_bank; }

    void set_zp(u8 offset) {
        zp = offset;
        zp_set();
    }
    void zp_set() { zp_bank = program_bank; }

    /// The pointer at `offset` of the program bank's zero page, where its two bytes are memory past the bank registers.
    bool read_zero_page_word(u8 offset, u16& word) {
        if (u8(offset - 2) > 0xFC) return false;
        if (zero_page_generation != page_cache.mappings && !find_zero_page()) [[unlikely]]
            return false;
        word = load_le<u16>(zero_page_memory + offset);
        return true;
    }
    bool find_zero_page();
};

InWindow<M6509Context> live;

Offset M6509Context::translation(u16 address) { return live.program_bank | address; }

bool M6509Context::find_zero_page() {
    const std::span<const u8> memory = memory_get_read_ptr(activecpu, program_bank | 2);
    if (memory.size() < 0xFE) return false;
    zero_page_memory = memory.data() - 2;
    zero_page_generation = page_cache.mappings;
    return true;
}

constexpr Offset bank_start(u8 number) { return number << BANK_SHIFT; }

// LDA (zp),Y and STA (zp),Y have their pointer in the program bank and their data in the indirect bank.

u16 far_address(auto& cpu) {
    const u16 address = IndY::address(cpu);
    shared_of(cpu).ea_bank = shared_of(cpu).indirect_bank;
    return address;
}

u8 read_far(auto& cpu, Offset address) {
    Stretch& memory = shared_of(cpu).far_read;
    if (memory.template reaches<memory_get_read_ptr>(address)) [[likely]]
        return memory.at(address);
    return on_shared(cpu, [address](auto&) { return cpu_readmem20(address); });
}

void load_far(auto& cpu) {
    const u16 address = far_address(cpu);
    const M6509Context& banks = shared_of(cpu);
    const bool is_near = banks.indirect_bank == banks.program_bank;
    cpu.a = set_nz(cpu, is_near ? read(cpu, address) : read_far(cpu, banks.indirect_bank | address));
}

void store_far(auto& cpu) {
    const u16 address = far_address(cpu);
    M6509Context& banks = shared_of(cpu);
    if (banks.indirect_bank == banks.program_bank)
        write(cpu, address, cpu.a);
    else if (const Offset far = banks.indirect_bank | address;
             banks.far_write.template reaches<memory_get_write_ptr>(far))
        banks.far_write.at(far) = cpu.a;
    else
        on_shared(cpu, [address](auto& shared) { cpu_writemem20(shared.indirect_bank | address, shared.a); });
}

void jam(auto& cpu) {
    --cpu.pc;
    on_shared(cpu, [](auto& shared) {
        const Offset address = shared.pc_bank | shared.pc;
        if (logging()) logerror("M6509 KILL opcode %05x: %02x\n", address, cpu_fetch_op(address));
    });
}

template <class Cpu>
constexpr auto instructions = [] {
    auto map = undocumented_map<Cpu>(jam);
    map[0x91] = store_far;
    map[0xB1] = load_far;
    return map;
}();

using HeldCpu = InWindow<Held<live>>;

/// Runs what `instructions` has for an opcode on the registers that the rest of the machine sees, for the opcodes that
/// MOS did not document, which the `Held` view does not run itself.
template <u8 opcode> void on_shared_registers(HeldCpu& cpu) {
    on_shared(cpu, [](auto& shared) { instructions<M6509Context>[opcode](shared); });
}

constexpr InstructionMap<HeldCpu> documented_held = documented_map<HeldCpu>(nullptr);

/// Whether an instruction's address is null is no constant where functions may be interposed, as in a shared library,
/// so the choice is made as the opcode runs; where it is a constant, the compiler makes it once.
template <u8 opcode> void held_or_shared(HeldCpu& cpu) {
    if (documented_held[opcode] != nullptr)
        documented_held[opcode](cpu);
    else
        on_shared_registers<opcode>(cpu);
}

constexpr auto held_instructions = make_opcode_map([](auto opcode) -> Instruction<HeldCpu> {
    if constexpr (opcode.value == 0x91)
        return store_far<HeldCpu>;
    else if constexpr (opcode.value == 0xB1)
        return load_far<HeldCpu>;
    else
        return held_or_shared<opcode.value>;
});

/// A slice this short is run by `step` alone, for which `run_held` costs more to enter than it saves.
constexpr int SHORTEST_HELD_SLICE = 32;

[[gnu::flatten]] int m6509_execute(int cycles) {
    const auto step_once = [] {
        step<live, instructions<M6509Context>, instructions<InWindow<M6509Context>>, cycles_6510>();
    };
    if (cycles < SHORTEST_HELD_SLICE) return run_slice<IrqTiming::before>(live, cycles, step_once);
    return run_slice<IrqTiming::before>(live, cycles, step_once,
                                        run_held<live, instructions<M6509Context>, instructions<InWindow<M6509Context>>,
                                                 held_instructions, cycles_6510>);
}

void m6509_reset(RecordRef) {
    live.indirect_bank = bank_start(LAST_BANK);
    live.set_program_bank(bank_start(LAST_BANK));
    restart(live);
}

void m6509_set_irq_line(int line, bool asserted) {
    switch (line) {
    case IRQ_LINE_NMI: set_nmi(live, asserted); break;
    case M6509_SET_OVERFLOW: live.set_overflow_line(asserted); break;
    default: live.set_irq(asserted);
    }
}

// The stack entries are words in page 1 of the program bank, where pushes go, and those that would leave that page read
// as 0. Taking S + 2k as an address of its own, without the page and the bank, would show bytes of bank 0's zero page.
u32 m6509_get_reg(int code) {
    switch (code) {
    case REG_PC:
    case M6509_PC: return live.pc_bank | live.pc;
    case M6509_EA: return live.ea_bank | live.ea;
    case M6509_ZP: return live.zp;
    case M6509_NMI_STATE: return live.nmi_state;
    case M6509_IRQ_STATE: return live.irq_state;
    case M6509_SO_STATE: return live.so_state;
    case M6509_PROGRAM_BANK: return live.program_bank >> BANK_SHIFT;
    case M6509_INDIRECT_BANK: return live.indirect_bank >> BANK_SHIFT;
    default: return get_register(live, code);
    }
}

void m6509_set_reg(int code, u32 value) {
    switch (code) {
    case M6509_EA:
        live.ea = value;
        live.ea_bank = value & ~low_mask(BANK_SHIFT);
        break;
    case M6509_ZP: live.zp = value; break;
    case M6509_NMI_STATE: set_nmi(live, value); break;
    case M6509_IRQ_STATE: live.set_irq(value); break;
    case M6509_SO_STATE: live.set_overflow_line(value); break;
    case M6509_PROGRAM_BANK: live.set_program_bank(bank_start(value)); break;
    case M6509_INDIRECT_BANK: live.indirect_bank = bank_start(value); break;
    default: set_register(live, code, value);
    }
}

constexpr RegisterText register_texts[] = {
    {M6509_S, "S:%02X"},
    {M6509_P, "P:%02X"},
    {M6509_A, "A:%02X"},
    {M6509_X, "X:%02X"},
    {M6509_Y, "Y:%02X"},
    {M6509_EA, "EA:%05X"},
    {M6509_NMI_STATE, "NMI:%X"},
    {M6509_IRQ_STATE, "IRQ:%X"},
    {M6509_SO_STATE, "SO:%X"},
    {M6509_PROGRAM_BANK, "0:%01X"},
    {M6509_INDIRECT_BANK, "1:%01X"},
};

std::string register_text(int code) {
    if (code == M6509_PC) return strprintf("PC:%04X", live.pc);
    if (code == M6509_ZP) return strprintf("ZP:%05X", live.zp_bank | live.zp);
    return "";
}

// clang-format off
constexpr u8 register_layout[] = {
    M6509_A, M6509_X, M6509_Y, M6509_S, M6509_PC, M6509_P, LAYOUT_NEW_LINE,
    M6509_PROGRAM_BANK, M6509_INDIRECT_BANK, M6509_EA, M6509_ZP, LAYOUT_NEW_LINE,
    M6509_NMI_STATE, M6509_IRQ_STATE, M6509_SO_STATE,
};
// clang-format on

constexpr u8 taller_window_layout[] = {25, 0, 55, 3, 0, 0, 24, 22, 25, 4, 55, 8, 25, 13, 55, 9};

} // namespace
} // namespace m6502

using namespace m6502;

u8 m6509_read_00000(Offset) { return live.program_bank >> BANK_SHIFT; }
u8 m6509_read_00001(Offset) { return live.indirect_bank >> BANK_SHIFT; }

void m6509_write_00000(Offset, u8 data) {
    live.set_program_bank(bank_start(data & LAST_BANK));
    jump_to(live, live.pc);
}

void m6509_write_00001(Offset, u8 data) { live.indirect_bank = bank_start(data & LAST_BANK); }

constinit const CpuCoreInterface m6509_interface = {
    .type = CPU_M6509,
    .name = "M6509",
    .family = "MOS Technology 6509",
    .version = "1.0beta",
    .source_file = "src/cpu/m6502/m6509",
    .context = CpuContext(&live),
    .icount = &m6509_ICount,
    .init = [] { live = {}; },
    .reset = m6509_reset,
    .execute = m6509_execute,
    .get_reg = m6509_get_reg,
    .set_reg = m6509_set_reg,
    .set_irq_line = m6509_set_irq_line,
    .bus = cpu_bus<Bus8>(20),
    .max_inst_len = 3,
    .registers = register_texts,
    .register_text = register_text,
    .flags_text = [] { return flags_text(live); },
    .reg_layout = register_layout,
    .win_layout = taller_window_layout,
};
