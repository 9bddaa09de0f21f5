// The execute loop of the 6502 family with PC and the cycle count in locals of one function, and every instruction in
// line in it.
#pragma once

#include "cpu/m6502/interrupts.h"
#include "cpu/m6502/opcodes.h"

#include <type_traits>

namespace m6502 {

/// The registers of `shared`, the processor's state, as the one function that runs a slice sees them: PC and the cycle
/// count in its own locals, where the compiler may keep them in host registers, and every other register in `shared`.
/// Nothing else sees the locals: they are written back before anything else can look at the registers (a device's
/// handler, the code window's move, an interrupt, the end of the slice) and taken up again after, by `on_shared`.
template <auto& shared> struct Held {
    using Shared = typename std::remove_reference_t<decltype(shared)>::Checked;
    static constexpr auto& shared_registers = shared;
    static constexpr bool held = true;
    static constexpr bool operands_in_window = false;

    /// An instruction in the window's view takes its bytes below the window's end, so PC need not wrap around there: it
    /// is widened, and made 16 bits again wherever it is written back or stored.
    u32 pc;
    int icount;

    /// Where the window's view has the opcode of address 0, and the PCs at which it begins and ends, as `see_view`
    /// last found them. Nothing but the loop's move out of the view makes a new view, so the work on the registers can
    /// only have left it, or taken the PC out of it, and then the end is 0. An instruction that began in the view
    /// either moves PC onward from there or follows it to where it jumped, which leaves the end at 0 when the view
    /// does not hold it: the next opcode is in the view wherever PC lies below the end.
    std::uintptr_t opcodes_of_0;
    u32 view_first, view_end;

    void take_up() {
        pc = shared.pc;
        icount = Shared::icount;
        const OpcodeWindow::View& view = code_window(translation).view;
        if (pc - view.first >= view.count) [[unlikely]]
            view_end = 0;
    }
    void see_view() {
        const OpcodeWindow::View& view = code_window(translation).view;
        opcodes_of_0 = reinterpret_cast<std::uintptr_t>(view.opcodes) - view.first;
        view_first = view.first;
        view_end = pc - view.first < view.count ? view.first + view.count : 0;
    }
    void write_back() const {
        shared.pc = pc;
        Shared::icount = icount;
    }

    static constexpr auto& a = shared.a;
    static constexpr auto& x = shared.x;
    static constexpr auto& y = shared.y;
    static constexpr auto& s = shared.s;
    static constexpr auto& p = shared.p;
    static constexpr auto& nz = shared.nz;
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

    static auto zero_page() { return Shared::zero_page(); }
    static auto stack_page() { return Shared::stack_page(); }
    static void move_stack(int step) { shared.move_stack(step); }
    static void pc_changed() { shared.pc_changed(); }
    void set_pc(u16 address) {
        pc = address;
        shared.pc_set();
    }
    static void set_ea(u16 address) { shared.set_ea(address); }
    static void set_zp(u8 offset) { shared.set_zp(offset); }
    static void restore_status(u8 pulled) { shared.restore_status(pulled); }
    static bool negative() { return shared.negative(); }
    static bool zero() { return shared.zero(); }
    static u8 status() { return shared.status(); }
    static void set_status(u8 value) { shared.set_status(value); }
    template <u8 flag> static bool has() { return shared.template has<flag>(); }
    static void set_flags(u8 mask, u8 flags) { shared.set_flags(mask, flags); }
    static bool carry() { return shared.carry(); }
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
        const OpcodeWindow::View& view = code_window(Cpu::translation).view;                                           \
        const u32 offset = cpu.pc - view.first;                                                                        \
        if (offset < view.count) [[likely]]                                                                            \
            goto* bodies[view.opcodes[offset]];                                                                        \
        goto outside_view;                                                                                             \
    }
    HOXEL_M6502_NEXT
    // After an instruction that began in the view, the PC can only have passed the view's end.
#define HOXEL_M6502_ONWARD                                                                                             \
    {                                                                                                                  \
        if (cpu.pc < cpu.view_end) [[likely]]                                                                          \
            goto* bodies[*reinterpret_cast<const u8*>(cpu.opcodes_of_0 + cpu.pc)];                                     \
        goto outside_view;                                                                                             \
    }
#define HOXEL_M6502_BODY(opcode)                                                                                       \
    opcode_##opcode : timed<held_in_window[0x##opcode], cycles[0x##opcode], Cpu>(cpu);                                 \
    if (cpu.icount > cpu.icount_floor) [[likely]] {                                                                    \
        cpu.prev_pc = cpu.pc;                                                                                          \
        HOXEL_M6502_ONWARD                                                                                             \
    }                                                                                                                  \
    goto end_of_run;
    HOXEL_OPCODES(HOXEL_M6502_BODY)
#undef HOXEL_M6502_BODY
outside_view:
    on_shared(cpu, [](auto&) { step_outside_view<shared, map, in_window, cycles>(); });
    cpu.see_view();
    if (cpu.icount > cpu.icount_floor) [[likely]] {
        cpu.prev_pc = cpu.pc;
        HOXEL_M6502_NEXT
    }
#undef HOXEL_M6502_NEXT
#undef HOXEL_M6502_ONWARD
end_of_run:
    cpu.write_back();
}

} // namespace m6502
