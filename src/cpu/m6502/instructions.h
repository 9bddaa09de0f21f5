// The documented instructions of the 6502, and those that the CMOS processors add.
//
// An instruction starts with its opcode fetched and the cycles of its table charged. Besides what `Registers` has,
// it asks of `cpu` only `interrupts_enabled()`, for when it has cleared I, and `is_undisturbed()`.
#pragma once

#include "cpu/m6502/arithmetic.h"
#include "cpu/m6502/operands.h"

namespace m6502 {

constexpr u16 NMI_VECTOR = 0xFFFA;
constexpr u16 RESET_VECTOR = 0xFFFC;
constexpr u16 IRQ_VECTOR = 0xFFFE;

// Data

template <auto operation> [[gnu::noinline]] void use_uncached(auto& cpu, u16 address) {
    operation(cpu, read_uncached(address, cpu.translation));
}

/// Gives `operation` its operand. A read that the page cache does not serve is made apart from the rest, so that the
/// common path makes no call and needs no frame for one; the loop of a `Held` view has its frame, and uses the byte on
/// its own registers.
template <auto operation, class Mode, class Cpu> void use(Cpu& cpu) {
    if constexpr (std::is_same_v<Mode, Imm>) {
        operation(cpu, fetch_byte(cpu));
    } else {
        const u16 address = Mode::address(cpu);
        const std::uintptr_t at = address; // widened once, for the page and the sum both
        const std::uintptr_t distance = page_cache.read[at >> 8];
        if (!distance) [[unlikely]] {
            if constexpr (Cpu::held)
                return operation(cpu, on_shared(cpu, [address](auto& shared) {
                                     return read_uncached(address, shared.translation);
                                 }));
            return on_shared(cpu, [address](auto& shared) { use_uncached<operation>(shared, address); });
        }
        operation(cpu, *cached_byte(distance, at));
    }
}

template <auto target>
inline constexpr auto load_into = [](auto& cpu, u8 value) { register_of<target>(cpu) = set_nz(cpu, value); };

template <auto target, class Mode> void load(auto& cpu) { use<load_into<target>, Mode>(cpu); }

template <auto source, class Mode> void store(auto& cpu) {
    const u16 address = Mode::address(cpu);
    write(cpu, address, register_of<source>(cpu));
}

template <class Mode> void stz(auto& cpu) { write(cpu, Mode::address(cpu), cpu.z); }

template <auto operation> [[gnu::noinline]] void modify_uncached(auto& cpu, u16 address) {
    write(cpu, address, operation(cpu, read(cpu, address)));
}

/// Changes the byte at `address`, which `Mode` reached, where the page cache serves its page both ways, and says
/// whether it did. A zero page that one stretch of memory serves both ways is found at once, and kept so.
template <auto operation, class Mode, class Cpu> bool modify_cached(Cpu& cpu, u16 address) {
    if constexpr (in_fixed_zero_page<Mode, Cpu>) {
        if (u8* const zero_page = page_cache.zero_page) [[likely]] {
            u8& byte = zero_page[low_byte(address)];
            byte = operation(cpu, byte);
            return true;
        }
    }
    const std::uintptr_t from = page_cache.read[high_byte(address)], to = page_cache.write[high_byte(address)];
    if (!from || !to) [[unlikely]]
        return false;
    *cached_byte(to, address) = operation(cpu, *cached_byte(from, address));
    if constexpr (in_fixed_zero_page<Mode, Cpu>) {
        if (from == to) page_cache.zero_page = cached_byte(from, cpu.zero_page());
    }
    return true;
}

template <auto operation, class Mode> void modify(auto& cpu) {
    const u16 address = Mode::address(cpu);
    if (!modify_cached<operation, Mode>(cpu, address)) [[unlikely]]
        on_shared(cpu, [address](auto& shared) { modify_uncached<operation>(shared, address); });
}

template <auto operation, auto target> void change(auto& cpu) {
    register_of<target>(cpu) = operation(cpu, register_of<target>(cpu));
}
template <auto source, auto target> void transfer(auto& cpu) {
    register_of<target>(cpu) = set_nz(cpu, register_of<source>(cpu));
}
template <auto source> void push_from(auto& cpu) { push(cpu, register_of<source>(cpu)); }
void php(auto& cpu) { push(cpu, cpu.status()); }
template <auto target> void pull_into(auto& cpu) { register_of<target>(cpu) = set_nz(cpu, pull(cpu)); }

void txs(auto& cpu) { cpu.s = cpu.x; }
void nop(auto&) {}

/// RMB and SMB
template <int position, bool value> void put_bit(auto& cpu) {
    const u16 address = Zp::address(cpu);
    u8 byte = read(cpu, address);
    set_bits(byte, 1 << position, value);
    write(cpu, address, byte);
}

// Flags

template <u8 flag> void set(auto& cpu) { cpu.p |= flag; }
template <u8 flag> void clear(auto& cpu) { cpu.p &= ~flag; }

void cli(auto& cpu) {
    if (!(cpu.p & FLAG_I)) return;
    cpu.p &= ~FLAG_I;
    cpu.interrupts_enabled();
}

void plp(auto& cpu) {
    const u8 before = cpu.p;
    cpu.restore_status(pull(cpu));
    if (before & ~cpu.p & FLAG_I) cpu.interrupts_enabled();
}

// Branches

void bra(auto& cpu) {
    const auto distance = static_cast<s8>(fetch_byte(cpu));
    const u16 from = cpu.pc; // past the end of memory for a `Held` PC, and 0 here
    const u16 target = from + distance;
    cpu.icount -= cpu.penalties.taken_branch;
    if ((target ^ from) > 0xFF) cpu.icount -= cpu.penalties.branch_to_other_page;
    cpu.ea = target;
    jump_to(cpu, target);
}

void branch_if(auto& cpu, bool taken) {
    if (taken)
        bra(cpu);
    else
        ++cpu.pc;
}

template <u8 flag, bool value> void branch(auto& cpu) { branch_if(cpu, cpu.template has<flag>() == value); }

/// BBR and BBS
template <int position, bool value> void branch_on_bit(auto& cpu) {
    branch_if(checked(cpu), bit(operand<Zp>(cpu), position) == value);
}

// Jumps

/// A jump to itself can only be left by an interrupt, so the rest of the slice is skipped.
void finish_jmp(auto& cpu, u16 target) {
    if (target == cpu.prev_pc && cpu.is_undisturbed() && cpu.icount > 0) cpu.icount = 0;
    cpu.set_ea(target);
    jump_to(cpu, target);
}

void jmp(auto& cpu) { finish_jmp(cpu, fetch_word(cpu)); }

/// The NMOS chips do not carry into the high byte of the pointer.
void jmp_indirect_in_page(auto& cpu) {
    const u16 pointer = fetch_word(cpu);
    finish_jmp(cpu, read_word_in_page(cpu, pointer & 0xFF00, low_byte(pointer)));
}

void jmp_through(auto& cpu, u16 pointer) {
    if (low_byte(pointer) == 0xFF) cpu.icount += cpu.penalties.index_into_other_page;
    finish_jmp(cpu, read_word(cpu, pointer));
}

void jmp_indirect(auto& cpu) { jmp_through(cpu, fetch_word(cpu)); }

void jmp_indexed(auto& cpu) {
    const u16 table = fetch_word(cpu);
    jmp_through(cpu, index_pointer(cpu, table, cpu.x));
}

// Calls and returns

template <auto go_on> [[gnu::noinline]] void end_call_by_bytes(auto& cpu, u8 low) {
    push_word_by_bytes(cpu, cpu.pc);
    go_on(cpu, make_word(fetch_byte(checked(cpu)), low));
}

/// Gives `go_on` the operand of a call, between whose two bytes the return address is pushed. A push in one store has
/// only written plain memory, which leaves the window where it was. The other way is out of line, and the common one
/// needs no stack frame for its call.
template <auto go_on> void call(auto& cpu) {
    const u8 low = fetch_byte(cpu);
    if (!push_word_at_once(cpu, cpu.pc)) [[unlikely]]
        return on_shared(cpu, [low](auto& shared) { end_call_by_bytes<go_on>(shared, low); });
    go_on(cpu, make_word(fetch_byte(cpu), low));
}

inline constexpr auto enter_subroutine = [](auto& cpu, u16 target) {
    cpu.set_ea(target);
    jump_to(cpu, target);
};

/// A 16-bit distance counts from the instruction's last byte.
inline constexpr auto jump_by = [](auto& cpu, u16 distance) {
    cpu.ea = cpu.pc - 1 + distance;
    jump_to(cpu, cpu.ea);
};

void jsr(auto& cpu) { call<enter_subroutine>(cpu); }
void bsr_long(auto& cpu) { call<jump_by>(cpu); }

[[gnu::noinline]] void rts_by_bytes(auto& cpu) { resume_at(cpu, pull_word_by_bytes(cpu) + 1); }

void rts(auto& cpu) {
    u16 address;
    if (!pull_word_at_once(cpu, address)) [[unlikely]]
        return on_shared(cpu, [](auto& shared) { rts_by_bytes(shared); });
    resume_at(cpu, address + 1);
}

void rti(auto& cpu) {
    cpu.restore_status(pull(cpu));
    resume_at(cpu, pull_word(cpu));
    if (!(cpu.p & FLAG_I)) cpu.interrupts_enabled();
}

/// What BRK and the interrupts have in common. The stacked B flag tells them apart. Every CMOS member clears D in both,
/// the 65SC02 too, whose BRK is the 65C02's: one that kept D while its interrupts clear it would not be that chip.
void call_handler(auto& cpu, u16 vector, u8 break_flag) {
    push_word(cpu, cpu.pc);
    push(cpu, (cpu.status() & ~FLAG_B) | break_flag);
    cpu.set_flags(flag_if(cpu.traits().cmos, FLAG_D), FLAG_I);
    cpu.pc = read_word(cpu, vector);
}

void brk(auto& cpu) {
    ++cpu.pc;
    call_handler(cpu, IRQ_VECTOR, FLAG_B);
    follow_pc(cpu);
}

} // namespace m6502
