// The code cache, its lookup tables and the x86 encodings behind drc.h.
#include "cpu/x86_emitter/drc.h"

#include "base/bits.h"
#include "base/log.h"

#include <algorithm>

#include <sys/mman.h>

namespace {

#ifdef __i386__
constexpr bool HOST_RUNS_CODE = true;
#else
constexpr bool HOST_RUNS_CODE = false;
#endif

constexpr u32 CACHE_RESERVE = 64_KiB;
constexpr u32 HOST_PAGE = 4_KiB;
constexpr int CURRENT_FPU_WORD = 4;
constexpr int HOST_FPU_WORD = 5;

enum Opcode : u8 {
    PUSHAD = 0x60,
    POPAD = 0x61,
    OPERAND_16 = 0x66,
    PUSH_IMMEDIATE = 0x68,
    MOV_STORE = 0x89,
    MOV_LOAD = 0x8B,
    RET = 0xC3,
    CALL = 0xE8,
    JMP = 0xE9,
};

enum Condition : u8 { IF_NOT_EQUAL = 0x5, IF_SIGN = 0x8 };

/// The ModR/M byte chooses both the operation and the register of an instruction with an immediate.
enum Arithmetic : u8 { CMP_MEMORY = 0x3D, ADD_ESP = 0xC4, AND_EDX = 0xE2, SUB_EBP = 0xED };

// Addresses

template <typename Buffer> X86Address place(DrcState& drc, const Buffer& buffer) {
    if (HOST_RUNS_CODE) return x86_address(buffer.data());
    const X86Address address = drc.next_free_address;
    drc.next_free_address += buffer.size() * sizeof buffer[0];
    return address;
}

DrcTable make_table(DrcState& drc, std::vector<X86Address> entries) {
    return {place(drc, entries), std::move(entries)};
}

/// The bits of a PC above the address width are dropped, where the PC shifted alone would reach past the end of the
/// first table; the dispatcher's code leaves them to the core, which keeps its PC within its width.
u32 level1_slot(const DrcState& drc, u32 pc) { return bits(pc, drc.l1shift, drc.l1bits); }
u32 level2_slot(const DrcState& drc, u32 pc) { return (pc & drc.l2mask) >> drc.config.low_bits; }
X86Address fpu_word(const DrcState& drc, int index) { return drc.fpu_words_address + index * sizeof(u16); }

// Encoding

bool fits_byte(s32 value) { return value == static_cast<s8>(value); }

void emit(DrcState& drc, std::initializer_list<u8> bytes) { drc_append_bytes(drc, bytes); }

template <std::integral T> void emit(DrcState& drc, std::initializer_list<u8> bytes, T operand) {
    std::array<u8, sizeof(T)> field;
    store_le<T>(field.data(), operand);
    emit(drc, bytes);
    drc_append_bytes(drc, field);
}

/// An instruction that ends in the distance to its target.
void emit_relative(DrcState& drc, std::initializer_list<u8> bytes, X86Address target) {
    emit<u32>(drc, bytes, target - (drc.cache_top + bytes.size() + sizeof(u32)));
}

void emit_branch(DrcState& drc, Condition condition, X86Address target) {
    const auto distance = static_cast<s32>(target - (drc.cache_top + 2));
    if (fits_byte(distance))
        emit<s8>(drc, {static_cast<u8>(0x70 | condition)}, distance);
    else
        emit_relative(drc, {0x0F, static_cast<u8>(0x80 | condition)}, target);
}

template <std::signed_integral T>
void emit_arithmetic(DrcState& drc, Arithmetic operation, T value, X86Address memory = 0) {
    const bool is_short = fits_byte(value);
    if (sizeof(T) == 2) emit(drc, {OPERAND_16});
    emit(drc, {static_cast<u8>(is_short ? 0x83 : 0x81), operation});
    if (operation == CMP_MEMORY) emit(drc, {}, memory);
    if (is_short)
        emit<s8>(drc, {}, value);
    else
        emit(drc, {}, value);
}

void emit_fldcw(DrcState& drc, int word) { emit(drc, {0xD9, 0x2D}, fpu_word(drc, word)); }
void emit_fnstcw(DrcState& drc, int word) { emit(drc, {0xD9, 0x3D}, fpu_word(drc, word)); }

void move_volatiles(DrcState& drc, Opcode direction) {
    const auto move = [&](X86Register reg, X86Address location) {
        if (location != 0) emit(drc, {direction, static_cast<u8>(static_cast<u8>(reg) << 3 | 0x05)}, location);
    };
    move(X86Register::EBP, drc.config.cycles_location);
    move(X86Register::EDI, drc.config.pc_location);
    move(X86Register::ESI, drc.config.esi_location);
}

void overwrite_with_jump(DrcState& drc, X86Address code, X86Address target) {
    const X86Address top = drc.cache_top;
    drc.cache_top = code;
    emit_relative(drc, {JMP}, target);
    drc.cache_top = top;
}

// The fixed code

/// The generated code does not keep the stack aligned as compilers expect.
#ifdef __i386__
[[gnu::force_align_arg_pointer]]
#endif
void recompile_trampoline(DrcState* drc) {
    if (drc->cache_top - drc->cache_base >= drc->cache.size() - CACHE_RESERVE) drc_cache_reset(*drc);
    drc->config.recompile(*drc);
}

void append_entry_point(DrcState& drc) {
    drc.entry_point = drc.cache_top;
    emit(drc, {PUSHAD});
    if (drc.config.uses_fp) {
        emit_fnstcw(drc, HOST_FPU_WORD);
        emit_fldcw(drc, CURRENT_FPU_WORD);
    }
    drc_append_restore_volatiles(drc);
    if (drc.config.generate_entry) drc.config.generate_entry(drc);
    drc_append_dispatcher(drc);
}

void append_out_of_cycles(DrcState& drc) {
    drc.out_of_cycles = drc.cache_top;
    drc_append_save_volatiles(drc);
    if (drc.config.uses_fp) {
        emit(drc, {0xDB, 0xE2}); // fnclex
        emit_fldcw(drc, HOST_FPU_WORD);
    }
    emit(drc, {POPAD, RET});
}

void append_recompile(DrcState& drc) {
    drc.recompile = drc.cache_top;
    emit(drc, {PUSH_IMMEDIATE}, x86_address(&drc));
    drc_append_save_call_restore(drc, x86_address(reinterpret_cast<const void*>(recompile_trampoline)), sizeof(u32));
    drc_append_dispatcher(drc);
}

bool make_executable(std::span<u8> memory) {
    const auto start = reinterpret_cast<std::uintptr_t>(memory.data());
    const std::uintptr_t margin = start % HOST_PAGE;
    void* page = reinterpret_cast<void*>(start - margin);
    return mprotect(page, margin + memory.size(), PROT_READ | PROT_WRITE | PROT_EXEC) == 0;
}

} // namespace

/// A state is meant to be refused only when memory runs out, and a failed allocation is meant to return null; here one
/// throws, as every allocation of the program does. What is refused instead is a configuration that cannot work, which
/// the frame would otherwise take and fail on later: a cache no larger than its reserve, which every request for a
/// translation would empty, a PC wider than 32 bits or with no bits left to index the tables by, and more than two
/// low bits always zero, to which no scale of the entries answers.
std::unique_ptr<DrcState> drc_init(const DrcConfig& config) {
    const int index_bits = config.address_bits - config.low_bits;
    if (config.cache_size <= CACHE_RESERVE || config.low_bits > 2 || config.address_bits > 32 || index_bits < 1)
        return nullptr;

    auto state = std::make_unique<DrcState>();
    DrcState& drc = *state;
    drc.config = config;
    drc.l1bits = index_bits / 2;
    drc.l2bits = index_bits - drc.l1bits;
    drc.l1shift = drc.l2bits + config.low_bits;
    drc.l2mask = low_mask(drc.l2bits) << config.low_bits;
    drc.l2scale = sizeof(X86Address) >> config.low_bits;

    drc.cache.resize(config.cache_size);
    if (HOST_RUNS_CODE && !make_executable(drc.cache)) return nullptr;
    drc.cache_base = place(drc, drc.cache);
    drc.fpu_words_address = place(drc, drc.fpu_words);
    drc.shared_level2 = make_table(drc, std::vector<X86Address>(1u << drc.l2bits));
    drc.level1 = make_table(drc, std::vector<X86Address>(1u << drc.l1bits, drc.shared_level2.address));
    drc.private_level2.resize(1u << drc.l1bits);
    drc_cache_reset(drc);
    return state;
}

int drc_cache_reset(DrcState& drc) {
    drc.cache_top = drc.cache_base;
    append_entry_point(drc);
    append_out_of_cycles(drc);
    append_recompile(drc);
    drc.dispatch = drc.cache_top;
    drc_append_dispatcher(drc);

    std::ranges::fill(drc.shared_level2.entries, drc.recompile);
    for (DrcTable& table : drc.private_level2) std::ranges::fill(table.entries, drc.recompile);
    return drc.config.cache_reset ? drc.config.cache_reset(drc) : 0;
}

bool drc_execute(DrcState& drc) {
    if (!HOST_RUNS_CODE) {
        std::fputs("error: recompiled code runs only on a 32-bit x86 host\n", stderr);
        return false;
    }
    reinterpret_cast<void (*)()>(std::uintptr_t{drc.entry_point})();
    return true;
}

void drc_begin_sequence(DrcState& drc, u32 pc) {
    drc.instructions.clear();
    drc.pending_branches.clear();
    DrcTable& table = drc.private_level2[level1_slot(drc, pc)];
    if (table.entries.empty()) {
        table = make_table(drc, drc.shared_level2.entries);
        drc.level1.entries[level1_slot(drc, pc)] = table.address;
    }
    X86Address& code = table.entries[level2_slot(drc, pc)];
    if (code != drc.recompile) overwrite_with_jump(drc, code, drc.dispatch);
    code = drc.cache_top;
}

void drc_register_code_at_cache_top(DrcState& drc, u32 pc) {
    if (drc.instructions.size() >= drc.config.max_instructions)
        fatal_error("drc_register_code_at_cache_top: too many instructions!\n");
    drc.instructions.push_back({pc, drc.cache_top});
}

void drc_end_sequence(DrcState& drc) {
    for (const DrcCodeLocation& branch : drc.pending_branches) {
        const auto target = std::ranges::find(drc.instructions, branch.pc, &DrcCodeLocation::pc);
        if (target != drc.instructions.end()) overwrite_with_jump(drc, branch.code, target->code);
    }
}

X86Address drc_get_code_at_pc(const DrcState& drc, u32 pc) {
    const DrcTable& table = drc.private_level2[level1_slot(drc, pc)];
    const X86Address code = table.entries.empty() ? drc.recompile : table.entries[level2_slot(drc, pc)];
    return code == drc.recompile ? 0 : code;
}

void drc_dasm() {}

/// A sequence is to stay within the reserve at the end of the cache. One that does not ends the program here, where
/// its code would run on past the cache into whatever memory follows.
void drc_append_bytes(DrcState& drc, std::span<const u8> bytes) {
    const std::size_t offset = drc.cache_top - drc.cache_base;
    if (offset + bytes.size() > drc.cache.size()) fatal_error("drc_append_bytes: the code cache is full!\n");
    std::ranges::copy(bytes, drc.cache.begin() + offset);
    drc.cache_top += bytes.size();
}

void drc_append_verify_code(DrcState& drc, X86Address address, std::span<const u8> code) {
    if (code.empty()) return;
    if (code.size() >= 4) {
        emit_arithmetic(drc, CMP_MEMORY, load_le<s32>(code.data()), address);
    } else if (code.size() >= 2) {
        emit_arithmetic(drc, CMP_MEMORY, load_le<s16>(code.data()), address);
    } else {
        emit(drc, {0x80, CMP_MEMORY}, address);
        emit(drc, {code[0]});
    }
    emit_branch(drc, IF_NOT_EQUAL, drc.recompile);
}

void drc_append_call_debugger(DrcState&) {}

void drc_append_save_volatiles(DrcState& drc) { move_volatiles(drc, MOV_STORE); }

void drc_append_restore_volatiles(DrcState& drc) { move_volatiles(drc, MOV_LOAD); }

void drc_append_save_call_restore(DrcState& drc, X86Address function, u32 argument_bytes) {
    drc_append_save_volatiles(drc);
    emit_relative(drc, {CALL}, function);
    drc_append_restore_volatiles(drc);
    if (argument_bytes != 0) emit_arithmetic<s32>(drc, ADD_ESP, argument_bytes);
}

void drc_append_standard_epilogue(DrcState& drc, s32 cycles, s32 pc_delta, bool allow_exit) {
    if (cycles != 0) emit_arithmetic(drc, SUB_EBP, cycles);
    // lea edi, [edi + delta] leaves the sign of the subtraction alone.
    if (!fits_byte(pc_delta))
        emit(drc, {0x8D, 0xBF}, pc_delta);
    else if (pc_delta != 0)
        emit<s8>(drc, {0x8D, 0x7F}, pc_delta);
    if (allow_exit && cycles != 0) emit_branch(drc, IF_SIGN, drc.out_of_cycles);
}

void drc_append_dispatcher(DrcState& drc) {
    emit(drc, {MOV_LOAD, 0xC7}); // mov eax, edi
    if (drc.l1shift == 1)
        emit(drc, {0xD1, 0xE8}); // shr eax, 1
    else
        emit<u8>(drc, {0xC1, 0xE8}, drc.l1shift);
    emit(drc, {MOV_LOAD, 0xD7});                           // mov edx, edi
    emit(drc, {MOV_LOAD, 0x04, 0x85}, drc.level1.address); // mov eax, [eax*4 + table]
    emit_arithmetic<s32>(drc, AND_EDX, drc.l2mask);
    emit<u8>(drc, {0xFF, 0x24}, std::countr_zero(drc.l2scale) << 6 | 0x10); // jmp [eax + edx*scale]
}

void drc_append_fixed_dispatcher(DrcState& drc, u32 pc) {
    const u32 slot = level1_slot(drc, pc);
    const u32 offset = level2_slot(drc, pc) * sizeof(X86Address);
    if (const DrcTable& table = drc.private_level2[slot]; !table.entries.empty()) {
        emit(drc, {0xFF, 0x25}, table.address + offset); // jmp [entry]
        return;
    }
    // The slot may get a table of its own later: mov eax, [slot] and jmp [eax + offset].
    emit<u32>(drc, {MOV_LOAD, 0x05}, drc.level1.address + slot * sizeof(X86Address));
    if (offset == 0)
        emit(drc, {0xFF, 0x20});
    else if (fits_byte(offset))
        emit<u8>(drc, {0xFF, 0x60}, offset);
    else
        emit(drc, {0xFF, 0xA0}, offset);
}

void drc_append_tentative_fixed_dispatcher(DrcState& drc, u32 pc) {
    if (drc.pending_branches.size() >= drc.config.max_instructions)
        fatal_error("drc_append_tentative_fixed_dispatcher: too many tentative branches!\n");
    drc.pending_branches.push_back({pc, drc.cache_top});
    drc_append_fixed_dispatcher(drc, pc);
}

void drc_append_set_fp_rounding(DrcState& drc, X86Register mode) {
    const u8 index_times_two = 0x45 | static_cast<u8>(mode) << 3;
    emit(drc, {0xD9, 0x2C, index_times_two}, fpu_word(drc, 0)); // fldcw [table + mode*2]
    emit_fnstcw(drc, CURRENT_FPU_WORD);
}

void drc_append_set_temp_fp_rounding(DrcState& drc, FpRounding mode) { emit_fldcw(drc, static_cast<int>(mode)); }

void drc_append_restore_fp_rounding(DrcState& drc) { emit_fldcw(drc, CURRENT_FPU_WORD); }
