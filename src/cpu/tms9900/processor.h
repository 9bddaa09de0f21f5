// What the processors of the 9900 family share: status, workspace, context switch and CRU transfers.
//
// A model is `Registers` with its own ways to memory (`read`, `write`, `read_byte`, `write_byte`) and to the CRU
// (`read_cru`, `write_cru`, `signal`). All else is written once, over a parameter `cpu` of the model's type.
#pragma once

#include "cpu/tms9900/tms9900.h"

#include <optional>
#include <utility>

namespace tms99xx {

enum Model { TMS9900, TMS9980A, TMS9995, TI990_10 };

constexpr u16 LOGICAL_GREATER = 0x8000, ARITHMETIC_GREATER = 0x4000, EQUAL = 0x2000, CARRY = 0x1000;
constexpr u16 OVERFLOWED = 0x0800, ODD_PARITY = 0x0400, IN_XOP = 0x0200, INTERRUPT_MASK = 0x000F;
constexpr u16 COMPARISON = LOGICAL_GREATER | ARITHMETIC_GREATER | EQUAL;
constexpr u16 USER_MODE = 0x0100, MAP_FILE_1 = 0x0080; // on the TI-990/10

constexpr u32 NO_REQUEST = 16;
constexpr u16 LOAD_VECTOR = 0xFFFC;

enum ExternalInstruction { IDLE = 2, RSET = 3, CKON = 5, CKOF = 6, LREX = 7 };

/// On the TI-990/10, LDS or LDD sends one operand of the next instruction through map file 2.
enum class Role : u8 { none, source, destination };

struct Operand {
    Operand(u32 logical, Role general_role = Role::none) : address(logical), role(general_role) {}

    u16 address;
    Role role;
};

struct Registers {
    u16 wp = 0, pc = 0, st = 0, ir = 0;
    u8 parity_byte = 0; ///< the last byte result, from which the parity bit is made when it is needed

    u32 irq_level = NO_REQUEST;
    bool irq_line = false, load_line = false;
    bool interrupts_held = false; ///< until one more instruction has run
    bool idle = false;
    bool needs_attention = false; ///< there may be more to do than the next instruction
    u16 chained_x = 0;            ///< an X that an X led to, and that the last slice had no time for
    void (*idle_callback)(bool idle) = nullptr;

    /// Worked out whenever it is asked for, rather than kept: so a mask raised by any means (the TMS9995's LST too)
    /// lets a waiting request in at once, where a kept flag would leave a held request waiting for another change;
    /// nor is it ever found set without a request to show for it.
    bool interrupt_pending() const { return load_line || irq_level <= (st & INTERRUPT_MASK); }
    void hold_interrupts() { interrupts_held = needs_attention = true; }
    bool odd_parity() const { return std::popcount(parity_byte) % 2; }

    u16 status() {
        set_bits(st, ODD_PARITY, odd_parity());
        return st;
    }

    void set_idle(bool now) {
        if (std::exchange(idle, now) != now && idle_callback) idle_callback(now);
        needs_attention = true;
    }
};

/// In cycles. The TMS9980A has the TMS9900's costs, and pays for each access on top.
struct Cost {
    int tms9900, tms9995, ti990_10;
};

template <class Cpu> void spend(Cpu&, Cost cost) {
    Cpu::icount -= Cpu::model == TMS9995 ? cost.tms9995 : Cpu::model == TI990_10 ? cost.ti990_10 : cost.tms9900;
}

template <class Cpu> void load_status(Cpu& cpu, u16 value) {
    constexpr u16 held = Cpu::model == TMS9995 ? 0xFFFF : Cpu::model == TI990_10 ? 0xFF8F : 0xFE0F;
    const u16 before = std::exchange(cpu.st, value & held);
    cpu.parity_byte = (value & ODD_PARITY) != 0;
    cpu.needs_attention = true;
    if constexpr (Cpu::model == TI990_10) cpu.status_changed(before);
}

inline void set_mask(Registers& cpu, u32 level) {
    cpu.st = (cpu.st & ~INTERRUPT_MASK) | (level & INTERRUPT_MASK);
    cpu.needs_attention = true;
}

/// Word accesses ignore the lowest bit of an address.
inline u16 register_address(const Registers& cpu, u32 number) { return (cpu.wp & ~1) + 2 * number; }

template <class Cpu> u16 read_register(Cpu& cpu, u32 number) { return cpu.read(cpu.wp + 2 * number); }
template <class Cpu> void write_register(Cpu& cpu, u32 number, u16 value) { cpu.write(cpu.wp + 2 * number, value); }

template <class Cpu> u16 fetch(Cpu& cpu) {
    const u16 word = cpu.read(cpu.pc);
    cpu.pc += 2;
    return word;
}

inline u8 byte_of(u16 word, u16 address) { return address % 2 ? low_byte(word) : high_byte(word); }

inline u16 with_byte(u16 word, u16 address, u8 value) {
    return address % 2 ? make_word(high_byte(word), value) : make_word(value, low_byte(word));
}

/// All switches but that of BLWP put the TI-990/10 into privileged mode and map file 0.
template <class Cpu> [[gnu::noinline]] void switch_context(Cpu& cpu, u16 vector, bool gains_privilege = true) {
    const u16 old_wp = cpu.wp, old_pc = cpu.pc, old_status = cpu.status();
    if (Cpu::model == TI990_10 && gains_privilege) cpu.st &= ~(USER_MODE | MAP_FILE_1);
    cpu.wp = cpu.read(vector) & ~1;
    cpu.pc = cpu.read(vector + 2) & ~1;
    write_register(cpu, 13, old_wp);
    write_register(cpu, 14, old_pc);
    write_register(cpu, 15, old_status);
}

template <class Cpu> bool may_use_cru(Cpu& cpu, u32 address) {
    constexpr u32 first_privileged_bit = 0xE00;
    if constexpr (Cpu::model == TI990_10) return address < first_privileged_bit || cpu.check_privilege();
    return true;
}

/// SBO and SBZ take this way alone, which spares them a call. Returns false after a breach of privilege.
template <class Cpu> bool write_cru_bit(Cpu& cpu, u32 address, bool value) {
    address = bits(address, 0, Cpu::cru_address_bits);
    if (!may_use_cru(cpu, address)) return false;
    cpu.write_cru(address, value);
    return true;
}

template <class Cpu> [[gnu::noinline]] void write_cru_bits(Cpu& cpu, u32 first, int count, u16 value) {
    for (int i = 0; i < count; ++i)
        if (!write_cru_bit(cpu, first + i, bit(value, i))) return;
}

/// TB's bit; nothing after a breach of privilege.
template <class Cpu> std::optional<bool> read_cru_bit(Cpu& cpu, u32 address) {
    address = bits(address, 0, Cpu::cru_address_bits);
    if (!may_use_cru(cpu, address)) return std::nullopt;
    return bit(cpu.read_cru(address / 8), int(address % 8));
}

/// What a read of CRU bits gives after a breach of privilege. A plain number rather than an optional one, which the
/// instructions would keep on the stack.
constexpr u32 CRU_REFUSED = ~0u;

template <class Cpu> [[gnu::noinline]] u32 read_cru_groups(Cpu& cpu, u32 first, u32 count) {
    u32 groups = 0;
    for (u32 shift = 0; shift < first % 8 + count; shift += 8) {
        const u32 address = bits(first + shift, 0, Cpu::cru_address_bits);
        if (!may_use_cru(cpu, address)) return CRU_REFUSED;
        groups |= cpu.read_cru(address / 8) << shift;
    }
    return bits(groups, first % 8, count);
}

/// Bits that lie in one group of eight, as a device's status often does, are read without a call and a loop.
template <class Cpu> u32 read_cru_bits(Cpu& cpu, u32 first, u32 count) {
    if (first % 8 + count > 8) return read_cru_groups(cpu, first, count);
    const u32 address = bits(first, 0, Cpu::cru_address_bits);
    if (!may_use_cru(cpu, address)) return CRU_REFUSED;
    return bits(cpu.read_cru(address / 8), first % 8, count);
}

/// The lines of the TMS9900 and the TI-990/10. A held line falls as it is acknowledged; its request stays until taken.
inline void set_level_line(Registers& cpu, int line, bool asserted) {
    if (line == IRQ_LINE_NMI) {
        cpu.load_line = asserted;
    } else {
        cpu.irq_line = asserted;
        cpu.irq_level = asserted ? activecpu_acknowledge_irq(0) : NO_REQUEST;
    }
    cpu.needs_attention = true;
}

} // namespace tms99xx
