// What every member of the 6502 family has, and the ways in which members differ.
#pragma once

#include "core/page_cache.h"
#include "cpu/register_helpers.h"

#include <type_traits>

namespace m6502 {

constexpr u8 FLAG_C = 0x01;
constexpr u8 FLAG_Z = 0x02;
constexpr u8 FLAG_I = 0x04;
constexpr u8 FLAG_D = 0x08;
constexpr u8 FLAG_B = 0x10;
constexpr u8 FLAG_R = 0x20; ///< always set on the 6502; the 4510 and the HuC6280 each give it a use
constexpr u8 FLAG_V = 0x40;
constexpr u8 FLAG_N = 0x80;

struct Traits {
    /// Interrupts and reset clear D, and N and Z are valid after decimal arithmetic.
    bool cmos = false;
    bool has_decimal_mode = true;
};

/// The `nz` of N and Z: a byte result gives them as it is, and 0x100 stands for both, which no byte gives.
/// Without a branch: BIT gives them from a guest's data, which no predictor foresees.
constexpr u16 nz_result(bool negative, bool zero) { return (negative << 7 << zero) | (!negative & !zero); }

/// The cycles that an instruction takes beyond those in its table.
struct Penalties {
    int taken_branch;
    int branch_to_other_page;
    int index_into_other_page; ///< only where the index is added to a pointer
};

/// P as `Self` keeps it, with N and Z apart in `nz` (see `Registers`): the registers themselves, or the copy of them
/// that the loop of a slice holds.
template <class Self> struct Flags {
    void restore_status(u8 pulled) { set_status(pulled | FLAG_R | FLAG_B); }

    bool negative() const { return self().nz & 0x180; }
    bool zero() const { return (self().nz & 0xFF) == 0; }
    u8 status() const {
        return (self().p & ~(FLAG_N | FLAG_Z)) | flag_if(negative(), FLAG_N) | flag_if(zero(), FLAG_Z);
    }
    void set_status(u8 value) {
        self().p = value;
        self().nz = nz_result(value & FLAG_N, value & FLAG_Z);
    }
    /// Whether `flag` of P is set, N and Z among them.
    template <u8 flag> bool has() const {
        if constexpr (flag == FLAG_N) return negative();
        if constexpr (flag == FLAG_Z) return zero();
        return self().p & flag;
    }

    /// Replaces the flags of `mask`, which are neither N nor Z.
    void set_flags(u8 mask, u8 flags) { self().p = (self().p & ~mask) | flags; }
    bool carry() const { return self().p & FLAG_C; }

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
};

/// A member's `Cpu` derives from this, adds its `icount` and its `traits()`, and hides what it does differently.
///
/// N and Z are kept apart from P, in `nz`, as the byte result that set them: an instruction that sets them stores it,
/// where it would look both up and merge them into P. `status` gives the whole of P, as a push, a save or a look at
/// the registers takes it, and `set_status` replaces it.
struct Registers : Flags<Registers> {
    u16 pc = 0;
    u8 a = 0, x = 0, y = 0, s = 0;
    u8 p = 0; ///< but N and Z, which `nz` gives
    u16 nz = nz_result(false, false);
    u8 zp = 0;       ///< the last offset used in the zero page
    u16 ea = 0;      ///< the last effective address
    u16 prev_pc = 0; ///< where the running instruction began

    /// What STZ stores and (zp) adds. Only the 4510 has a register for it.
    static constexpr u8 z = 0;
    static constexpr Penalties penalties = {.taken_branch = 1, .branch_to_other_page = 1, .index_into_other_page = 1};

    static constexpr AddressTranslation translation = nullptr;
    /// True only in the view that `InWindow` gives.
    static constexpr bool operands_in_window = false;
    /// True only in a `Held` copy, which keeps these registers in locals of the loop that runs a slice.
    static constexpr bool held = false;

    static u16 zero_page() { return 0x0000; }
    static u16 stack_page() { return 0x0100; }
    /// Whether the zero page modes leave their address in EA as well as their offset in ZP, as those of the 6509 and
    /// the 4510 do. The 6502's set ZP alone.
    static constexpr bool zero_page_sets_ea = false;

    void move_stack(int step) { s += step; }
    static void pc_changed() {}
    /// What a member keeps beside PC when an instruction sets it, as `set_pc` does.
    static void pc_set() {}
    /// The same, when an instruction sets EA or ZP, as `set_ea` and `set_zp` do.
    static void ea_set() {}
    static void zp_set() {}
    void set_pc(u16 address) { pc = address; }
    void set_ea(u16 address) { ea = address; }
    void set_zp(u8 offset) { zp = offset; }
};

/// The same registers, as an instruction sees them that began where the code window holds the longest instruction:
/// its operand bytes need not be looked for outside the window. The processor's state is declared with this type, so
/// that both views of it are views of one object.
template <class Cpu> struct InWindow : Cpu {
    using Checked = Cpu;
    static constexpr bool operands_in_window = true;
};

/// The registers that the rest of the machine sees, in the view that `Cpu` has of them.
template <class Cpu> auto& shared_of(Cpu& cpu) {
    if constexpr (!Cpu::held)
        return cpu;
    else if constexpr (Cpu::operands_in_window)
        return Cpu::shared_registers;
    else
        return static_cast<typename Cpu::Shared&>(Cpu::shared_registers);
}

/// Does `work(registers)` on the registers that the rest of the machine sees: a `Held` copy is written back before and
/// taken up again after, so that `work` may call whatever looks at them or changes them.
template <class Cpu, class Work> [[gnu::always_inline]] inline decltype(auto) on_shared(Cpu& cpu, Work work) {
    if constexpr (!Cpu::held) {
        return work(cpu);
    } else {
        auto& shared = shared_of(cpu);
        cpu.write_back();
        if constexpr (std::is_void_v<decltype(work(shared))>) {
            work(shared);
            cpu.take_up();
        } else {
            const auto result = work(shared);
            cpu.take_up();
            return result;
        }
    }
}

} // namespace m6502
