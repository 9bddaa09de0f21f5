// The execute loop of the 6502 family with PC, the cycle count and the registers in locals of one function, and every
// instruction in line in it.
#pragma once

#include "cpu/m6502/interrupts.h"
#include "cpu/m6502/opcodes.h"

#include <type_traits>

namespace m6502 {

/// The registers of `shared`, the processor's state, as the one function that runs a slice sees them: PC, the cycle
/// count, A, Y, S and the result that gives N and Z in its own locals, where the compiler may keep them in host
/// registers, and X, P, what instructions only store (EA, ZP and the previous PC), the interrupt lines and what a
/// member adds in `shared`. Nothing else sees the locals: they are written back before anything else can look at the
/// registers (a device's handler, the code window's move, an interrupt, the end of the slice) and taken up again
/// after, by `on_shared`.
template <auto& shared> struct Held : Flags<Held<shared>> {
    using Shared = typename std::remove_reference_t<decltype(shared)>::Checked;
    static constexpr auto& shared_registers = shared;
    static constexpr bool held = true;
    static constexpr bool operands_in_window = false;

    // What `Registers` does on its own fields, the held copy does on its locals: a member may not do it otherwise.
    static_assert(std::is_same_v<decltype(&Shared::move_stack), decltype(&Registers::move_stack)>);
    static_assert(std::is_same_v<decltype(&Shared::restore_status), decltype(&Registers::restore_status)>);
    static_assert(std::is_same_v<decltype(&Shared::set_status), decltype(&Registers::set_status)>);
    static_assert(std::is_same_v<decltype(&Shared::status), decltype(&Registers::status)>);
    static_assert(std::is_same_v<decltype(&Shared::set_flags), decltype(&Registers::set_flags)>);

    /// An instruction in the window's view takes its bytes below the window's end, so PC need not wrap around there: it
    /// is widened to a host word, which is added as it stands to where the view lies, and made 16 bits again wherever
    /// it is written back or stored.
    std::uintptr_t pc;
    int icount;
    u8 a, s, y;
    u16 nz;

    /// The register that `member` names in `Registers`.
    template <auto member> u8& held_register() {
        if constexpr (member == &Registers::a)
            return a;
        else if constexpr (member == &Registers::x)
            return x;
        else if constexpr (member == &Registers::y)
            return y;
        else
            return s;
    }

    /// Where the window's view has the opcode of address 0, and the PCs at which it begins and ends, as `see_view`
    /// last found them. Nothing but the loop's move out of the view makes a new view, so the work on the registers can
    /// only have left it, or taken the PC out of it, and then the end is 0. An instruction that began in the view
    /// either moves PC onward from there or follows it to where it jumped, which leaves the end at 0 when the view
    /// does not hold it: the next opcode is in the view wherever PC lies below the end.
    std::uintptr_t opcodes_of_0, view_first, view_end;

    void take_up() {
        pc = shared.pc;
        icount = Shared::icount;
        a = shared.a;
        y = shared.y;
        s = shared.s;
        nz = shared.nz;
        const OpcodeWindow::View& view = code_window(translation).view;
        if (pc - view.first >= view.count) [[unlikely]]
            view_end = 0;
    }
    void see_view() {
        const OpcodeWindow::View& view = code_window(translation).view;
        opcodes_of_0 = reinterpret_cast<std::uintptr_t>(view.opcodes) - view.first;
        view_first = view.first;
        view_end = pc - view.first < view.count ? view.first + view.count : 0;
        // Operands are taken where the opcodes lie: where the window keeps them apart, there is no view to run in.
        if (reinterpret_cast<std::uintptr_t>(view.arguments) != opcodes_of_0) view_end = 0;
    }
    void write_back() const {
        shared.pc = pc;
        Shared::icount = icount;
        // One store each: where the compiler merged them, it would pack the bytes into one word on every way through
        // the loop, to have it ready.
        shared.a = a;
        asm("" ::: "memory");
        shared.y = y;
        asm("" ::: "memory");
        shared.s = s;
        shared.nz = nz;
    }

    /// X and P are left where the rest of the machine sees them: kept in host registers too, they would leave too few
    /// for the others.
    static constexpr auto& x = shared.x;
    static constexpr auto& p = shared.p;
    /// What an instruction only stores stays where the rest of the machine sees it: a store costs what a move between
    /// host registers does.
    static constexpr auto& zp = shared.zp;
    static constexpr auto& ea = shared.ea;
    static constexpr auto& prev_pc = shared.prev_pc;
    static constexpr auto& pending = shared.pending;
    static constexpr auto& after_cli = shared.after_cli;
    static constexpr auto& irq_state = shared.irq_state;
    static constexpr auto& icount_floor = shared.icount_floor;
    static constexpr auto z = Shared::z;
    static constexpr auto penalties = Shared::penalties;
    static constexpr auto translation = Shared::translation;
    static constexpr bool zero_page_sets_ea = Shared::zero_page_sets_ea;

    static auto zero_page() { return Shared::zero_page(); }
    static auto stack_page() { return Shared::stack_page(); }
    static void pc_changed() { shared.pc_changed(); }
    void set_pc(u16 address) {
        pc = address;
        shared.pc_set();
    }
    void set_ea(u16 address) {
        ea = address;
        shared.ea_set();
    }
    void set_zp(u8 offset) {
        zp = offset;
        shared.zp_set();
    }
    void move_stack(int step) { s += step; }
    static auto traits() { return shared.traits(); }
    static void interrupts_enabled() { shared.interrupts_enabled(); }
    static bool is_undisturbed() { return shared.is_undisturbed(); }
};

/// Runs instruction after instruction while the count is above the floor, as `run_slice` does after the first of a
/// pass, with the `Held` view of the registers of `shared`, whose PC and count are the locals of this function. An
/// instruction in the window's view runs in line from `held_in_window`, which is `in_window` made for the view; any
/// other runs on `shared` itself, as `step` runs it. Each instruction ends by finding the next and going to it, rather
/// than by a jump back to one place that all share.
template <auto& shared, const auto& map, const auto& in_window, const auto& held_in_window, const OpcodeMap<u8>& cycles>
[[gnu::noinline, gnu::flatten]] void run_held() {
    using Cpu = std::remove_reference_t<decltype(cpu_of(held_in_window))>;
#define HOXEL_M6502_BODY(opcode) &&opcode_##opcode,
    static const void* const bodies[] = {HOXEL_OPCODES(HOXEL_M6502_BODY)};
#undef HOXEL_M6502_BODY
    Cpu cpu;
    cpu.take_up();
    cpu.see_view();
    cpu.prev_pc = cpu.pc;
#define HOXEL_M6502_NEXT                                                                                               \
    {                                                                                                                  \
        if (cpu.pc >= cpu.view_first && cpu.pc < cpu.view_end) [[likely]]                                              \
            goto* bodies[*reinterpret_cast<const u8*>(cpu.opcodes_of_0 + cpu.pc)];                                     \
        cpu.write_back();                                                                                              \
        goto outside_view;                                                                                             \
    }
    HOXEL_M6502_NEXT
    // After an instruction that began in the view, the PC can only have passed the view's end.
#define HOXEL_M6502_ONWARD                                                                                             \
    {                                                                                                                  \
        if (cpu.pc < cpu.view_end) [[likely]]                                                                          \
            goto* bodies[*reinterpret_cast<const u8*>(cpu.opcodes_of_0 + cpu.pc)];                                     \
        cpu.write_back();                                                                                              \
        goto outside_view;                                                                                             \
    }
#define HOXEL_M6502_BODY(opcode)                                                                                       \
    opcode_##opcode : timed<held_in_window[0x##opcode], cycles[0x##opcode], Cpu>(cpu);                                 \
    if (cpu.icount > cpu.icount_floor) [[likely]] {                                                                    \
        cpu.prev_pc = cpu.pc;                                                                                          \
        HOXEL_M6502_ONWARD                                                                                             \
    }                                                                                                                  \
    cpu.write_back();                                                                                                  \
    return;
    HOXEL_OPCODES(HOXEL_M6502_BODY)
#undef HOXEL_M6502_BODY
    // Each way here has written the registers back.
outside_view:
    step_outside_view<shared, map, in_window, cycles>();
    cpu.take_up();
    cpu.see_view();
    if (cpu.icount > cpu.icount_floor) [[likely]] {
        cpu.prev_pc = cpu.pc;
        HOXEL_M6502_NEXT
    }
#undef HOXEL_M6502_NEXT
#undef HOXEL_M6502_ONWARD
    cpu.write_back();
}

} // namespace m6502
