// The state of a processor of the 8086 family. All its members run on this one core, and differ by their traits.
#pragma once

#include "cpu/i86/cycles.h"
#include "cpu/i86/i86.h"
#include "cpu/opcode_map.h"

namespace i86 {

struct Traits {
    Chip chip = Chip::i8086;
    int address_bits = 20;
    bool has_80186_instructions = true;
    bool words_wrap = false;          ///< a word at offset FFFF ends at offset 0, not beyond the segment
    bool lowest_quotient_fits = true; ///< IDIV may give -128 or -32768
    /// The 80186 and the 80286 shift by the count's low five bits, as the chips do: programs tell them from the 8086 by
    /// a shift of 33, which leaves a value shifted once where the 8086 clears it.
    u8 shift_count_mask = 0xFF;
    u16 pushed_flag_bits = 0; ///< the unused bits that read as ones on the stack
};

// Numbered as instructions do.
enum WordRegister { AX, CX, DX, BX, SP, BP, SI, DI };
enum ByteRegister { AL, CL, DL, BL, AH, CH, DH, BH };
enum Segment { ES, CS, SS, DS, NO_OVERRIDE };

enum Repeat : u8 { NO_REPEAT = 0, REPNC = 0x64, REPC = 0x65, REPNE = 0xF2, REPE = 0xF3 };
enum Request : u32 { REQUEST_INT = 1, REQUEST_NMI = 2 };

/// Each flag is kept as whatever its last instruction had at hand.
struct Flags {
    u32 carry = 0, auxiliary = 0, overflow = 0; ///< set unless 0
    s32 sign_source = 0;
    u32 zero_source = 1;
    u8 parity_source = 1;
    bool trap = false, interrupt = false, down = false;
    bool native_mode = false; ///< of the V series

    bool sign() const { return sign_source < 0; }
    bool zero() const { return zero_source == 0; }
    bool parity() const { return std::popcount(parity_source) % 2 == 0; }
    void set_zero(bool on) { zero_source = !on; }
};

/// A table register of the 80286, or what it caches of a descriptor.
struct Descriptor {
    u32 base = 0;
    u16 limit = 0;
    u8 rights = 0;
    u16 selector = 0;
};

/// What the 80286 adds, and a reset leaves mostly alone.
struct Protection {
    u16 msw = 0;
    u16 limit[4] = {};
    u8 rights[4] = {};
    Descriptor gdtr, idtr, ldtr, tr;
};

struct Registers {
    u16 regs[8] = {};
    /// Sixteen bits, as on the chips: code that runs past offset FFFF, and a jump across it, go on at offset 0 of the
    /// same segment. The documented core keeps a linear PC that sequential fetches and relative jumps add to freely,
    /// so that such code would run on into the next 64K, and IP, read as that PC less the code segment's base, would
    /// pass FFFF.
    u16 ip = 0;
    u16 sregs[4] = {};
    u32 base[4] = {};
    u32 previous_pc = 0; ///< of the instruction's first prefix
    Flags flags;

    // The instruction in progress.
    u8 override_segment = NO_OVERRIDE;
    u8 repeat = NO_REPEAT;
    u32 ea_base = 0; ///< of the last memory operand
    u16 ea_offset = 0;

    // What happens between instructions. The execute loop looks at the rest only while `attention` is set.
    bool attention = false;
    bool among_prefixes = false; ///< the slice ended inside an endless row of them
    bool shadow = false;         ///< no interrupt comes before the next instruction
    bool trap_armed = false;     ///< the single-step trap follows the next instruction
    bool halted = false;
    bool shut_down = false; ///< only a reset helps
    u32 requests = 0;
    bool nmi_state = false, irq_state = false;
    u32 int_vector = 0;
    u16 extra_cycles = 0; ///< of interrupts entered between slices
    int (*acknowledge)(int line) = activecpu_acknowledge_irq;
};

/// It is given its opcode; a member of a group, the ModRM byte.
using Instruction = void (*)(u8);
using Opcodes = OpcodeMap<Instruction>;

struct Processor : Registers {
    Protection protection;
    u32 address_mask = 0;
    bool was_reset = false;
    bool busy = false; ///< in a slice, or entering an interrupt

    Traits traits;
    CycleTable cycles;
    Opcodes opcodes = {};
};

extern Processor cpu;

inline bool is_nec() { return cpu.traits.chip >= Chip::v20; }
inline bool is_80286() { return cpu.traits.chip == Chip::i80286; }

constexpr u16 MSW_PROTECTED = 0x0001, MSW_TASK_SWITCHED = 0x0008;
inline bool protected_mode() { return cpu.protection.msw & MSW_PROTECTED; }

/// A byte or word register.
template <class T> T& reg(unsigned number) {
    if constexpr (sizeof(T) == 1)
        return reinterpret_cast<u8*>(cpu.regs)[(number * 2 + number / 4) % 8];
    else
        return cpu.regs[number];
}

inline u32 linear_pc() { return cpu.base[CS] + cpu.ip; }

/// For a new base of the code segment or a new address mask: what the window holds of the code segment is not known.
inline void forget_code_view() { active_bus.window.view = {}; }

inline void set_real_segment(unsigned segment, u16 value) {
    cpu.sregs[segment] = value;
    cpu.base[segment] = value << 4;
    if (segment == CS) forget_code_view();
}

inline void charge(Timing timing) { i86_ICount -= cpu.cycles[timing].first; }
inline void charge_second(Timing timing) { i86_ICount -= cpu.cycles[timing].second[0]; }
inline void charge_at(Timing timing, u16 address) { i86_ICount -= cpu.cycles[timing].second[address & 1]; }

u16 pack_flags();
void unpack_flags(u16 word);

// For the entries in the table of processors.

void init(const Traits& traits);
void reset(u16 code_segment, u16 ip);
int execute(int cycles);

/// By the codes of `I86Register`.
u32 get_reg(int code);
void set_reg(int code, u32 value);

/// The items of a save state that the Intel chips have in common.
void register_intel_state(const char* module);
/// Those that say what is due before the next instruction.
void register_boundary_state(const char* module);

inline constexpr u8 window_layout[] = {0, 0, 80, 2, 0, 3, 34, 19, 35, 3, 45, 9, 35, 13, 45, 9, 0, 23, 80, 1};

/// What the entries of the whole family have in common.
template <const Traits& traits> constexpr CpuCoreInterface family_interface(CpuCoreInterface core) {
    core.context = CpuContext(&cpu);
    core.icount = &i86_ICount;
    core.execute = execute;
    core.set_irq_line = i86_set_irq_line;
    core.default_irq_vector = 0xFF;
    core.bus = cpu_bus<Bus8>(traits.address_bits);
    core.address_bits = traits.address_bits;
    core.max_inst_len = 5;
    return core;
}

} // namespace i86
