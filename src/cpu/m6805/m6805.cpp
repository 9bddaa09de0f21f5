// The Motorola 6805: a 6800 cut down to one accumulator and a byte for an index, with instructions on single bits.
#include "cpu/m6805/m6805.h"

#include "base/log.h"
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/motorola/dispatch.h"

#include <algorithm>
#include <limits>

int m6805_ICount = 0;

namespace m6805 {
namespace {

using namespace motorola;

constexpr int ADDRESS_BITS = 11;
constexpr u16 USUAL_MASK = low_mask(ADDRESS_BITS);
constexpr u16 STACK_LOW = 0x60, STACK_TOP = 0x7F;
/// The vectors, counted down from the top of the address space.
constexpr u16 IRQ_FROM_TOP = 5, SWI_FROM_TOP = 3, RESET_FROM_TOP = 1;
constexpr u8 INTERRUPT_MASK = 0x08;
constexpr int INTERRUPT_CYCLES = 11;

constexpr u16 within_stack(u32 address) { return (address & STACK_TOP) | STACK_LOW; }

struct M6805Context {
    /// CLR leaves C, as the 6805 does where the 6800 and the 6809 clear it.
    static constexpr Traits traits = {
        .overflow = 0,
        .zero = 0x02,
        .negative = 0x04,
        .half_carry = 0x10,
        .clear_keeps_carry = true,
    };

    u16 pc = 0;        ///< counts on beyond the address bits
    u16 s = STACK_TOP; ///< points at the next free byte
    u8 a = 0, x = 0;
    u8 cc = INTERRUPT_MASK; ///< but N and Z, which `nz` gives
    u16 nz = nz_result(false, false);
    u16 irq_request = 0; ///< latched until it is served; set only through `request_irq`
    /// The loop runs instructions while the slice's count lies above this. A request raises it to the top, so that the
    /// loop looks for requests after that instruction and not before each one.
    int icount_floor = 0;
    s32 irq_state = 0;
    u16 address_mask = USUAL_MASK; ///< as the board gives it at reset

    void jump(u16 target) { pc = target; }

    void request_irq() {
        irq_request = 1;
        icount_floor = std::numeric_limits<int>::max();
    }

    void push(u8 value) { write(*this, std::exchange(s, within_stack(s - 1)), value); }
    u8 pull() {
        s = within_stack(s + 1);
        return read<u8>(*this, s);
    }
};

using Cpu = M6805Context;
using A = Register<&Cpu::a>;
using X = Register<&Cpu::x>;

constinit Cpu live;

// The bytes of a mode end every instruction that has it, but for a bit's test and branch, whose distance follows.
using Direct = PageZeroOf<true>;
using Absolute = ExtendedOf<true>;
template <class Displacement> using FromXEnding = FromX<Displacement, true>;

struct AtX {
    static u16 address(Cpu& cpu) { return cpu.x; }
};

// Instructions

void m6805_illegal(Cpu&) { logerror("M6805: illegal opcode\n"); }

/// Out of line, so that the branches that go on do not pay for the test of the count.
[[gnu::cold, gnu::noinline]] void end_slice() { m6805_ICount = std::min(m6805_ICount, 0); }

/// Any branch to itself ends the slice. The distance is the last byte of every branch.
void branch_if(Cpu& cpu, bool taken, int length) {
    const s8 distance = fetch<s8, true>(cpu);
    if (!taken) return;
    cpu.pc += distance;
    if (distance == -length) [[unlikely]]
        end_slice();
}

/// Tests of H, I and the interrupt pin stand where the 6800 has the conditions that need V.
template <int condition> void conditional_branch(Cpu& cpu) {
    constexpr bool odd = bit(condition, 0);
    switch (condition & ~1) {
    case 0x8: branch_if(cpu, static_cast<bool>(cpu.cc & Cpu::traits.half_carry) == odd, 2); break;
    case 0xC: branch_if(cpu, static_cast<bool>(cpu.cc & INTERRUPT_MASK) == odd, 2); break;
    case 0xE: branch_if(cpu, (cpu.irq_state == 0) == odd, 2); break;
    default: branch_if(cpu, holds<condition>(cpu), 2);
    }
}

template <int position, bool wanted> void branch_on_bit(Cpu& cpu) {
    const bool found = bit(read<u8>(cpu, PageZero::address(cpu)), position);
    set_bits(cpu.cc, FLAG_C, found);
    branch_if(cpu, found == wanted, 3);
}

template <int position, bool on> void change_bit(Cpu& cpu) {
    const u16 address = Direct::address(cpu);
    u8 value = read<u8>(cpu, address);
    set_bits(value, 1 << position, on);
    write(cpu, address, value);
}

void push_state_and_mask(Cpu& cpu) {
    push_word(cpu, cpu.pc);
    cpu.push(cpu.x);
    cpu.push(cpu.a);
    cpu.push(flags_of(cpu));
    cpu.cc |= INTERRUPT_MASK;
}

void software_interrupt(Cpu& cpu) {
    push_state_and_mask(cpu);
    jump_through(cpu, cpu.address_mask - SWI_FROM_TOP);
}

void pull_pc(Cpu& cpu) { cpu.pc = pull_word(cpu) & cpu.address_mask; }

void return_from_interrupt(Cpu& cpu) {
    set_flags(cpu, cpu.pull());
    cpu.a = cpu.pull();
    cpu.x = cpu.pull();
    pull_pc(cpu);
}

template <class To, class From> void transfer(Cpu& cpu) { To::of(cpu) = From::of(cpu); }

void reset_stack_pointer(Cpu& cpu) { cpu.s = STACK_TOP; }

// The opcode map

using Instruction = void (*)(Cpu&);

struct Map : OpcodeMap<Instruction> {
    OpcodeMap<u8> cycles;

    constexpr void define(int opcode, Instruction instruction, int cost) {
        (*this)[opcode] = instruction;
        cycles[opcode] = static_cast<u8>(cost);
    }

    template <class Form> constexpr void in_memory_modes(int column, int direct_cycles) {
        define(0xB0 + column, Form::template run<Direct>, direct_cycles);
        define(0xC0 + column, Form::template run<Absolute>, direct_cycles + 1);
        define(0xD0 + column, Form::template run<FromXEnding<u16>>, direct_cycles + 2);
        define(0xE0 + column, Form::template run<FromXEnding<u8>>, direct_cycles + 1);
        define(0xF0 + column, Form::template run<AtX>, direct_cycles);
    }
};

constexpr Map opcode_map = [] {
    Map map{};
    // An undefined opcode is skipped, and costs what a NOP does rather than nothing: a program that ran into memory
    // full of them would hold its slice for ever.
    for (int opcode = 0; opcode < 256; ++opcode) map.define(opcode, m6805_illegal, 2);

    for_each_column([&](auto column) {
        map.define(0x00 + column, branch_on_bit<column.value / 2, column.value % 2 == 0>, 10);
        map.define(0x10 + column, change_bit<column.value / 2, column.value % 2 == 0>, 7);
        map.define(0x20 + column, conditional_branch<column.value>, 4);
    });

    for_modify_columns([&]<class Form>(int column, Form) {
        map.define(0x30 + column, Form::template run<Direct>, 6);
        map.define(0x40 + column, Form::template in_register<A>, 4);
        map.define(0x50 + column, Form::template in_register<X>, 4);
        map.define(0x60 + column, Form::template run<FromXEnding<u8>>, 7);
        map.define(0x70 + column, Form::template run<AtX>, 6);
    });

    map.define(0x80, return_from_interrupt, 9);
    map.define(0x81, pull_pc, 6);
    map.define(0x83, software_interrupt, 11);
    map.define(0x97, transfer<X, A>, 2);
    map.define(0x98, set_flag<FLAG_C, false>, 2);
    map.define(0x99, set_flag<FLAG_C, true>, 2);
    map.define(0x9A, set_flag<INTERRUPT_MASK, false>, 2);
    map.define(0x9B, set_flag<INTERRUPT_MASK, true>, 2);
    map.define(0x9C, reset_stack_pointer, 2);
    map.define(0x9D, no_operation, 2);
    map.define(0x9F, transfer<A, X>, 2);

    const auto in_all_modes = [&]<class Form>(int column, Form) {
        map.define(0xA0 + column, Form::template run<Immediate>, 2);
        map.in_memory_modes<Form>(column, 4);
    };
    for_accumulator_columns(A{}, in_all_modes);
    in_all_modes(0x3, Combine<compare, X>{});
    in_all_modes(0xE, Load<X>{});
    map.in_memory_modes<Store<A>>(0x7, 5);
    map.in_memory_modes<Store<X>>(0xF, 5);
    map.in_memory_modes<Jump>(0xC, 3);
    map.in_memory_modes<Call>(0xD, 7);
    map.define(0xAD, Call::run<Relative<s8, true>>, 8);
    return map;
}();

// The entry in the table of processors

/// A request that is masked costs the cycles all the same, before every instruction.
[[gnu::noinline]] void m6805_service_irq() {
    if (!(live.cc & INTERRUPT_MASK)) {
        live.pc |= ~live.address_mask;
        push_state_and_mask(live);
        activecpu_acknowledge_irq(M6805_IRQ_LINE);
        jump_through(live, live.address_mask - IRQ_FROM_TOP);
        live.irq_request = 0;
    }
    m6805_ICount -= INTERRUPT_CYCLES;
}

/// The bytes of an instruction, by the row of its opcode: a bit's test and branch take three, as do the extended
/// and long indexed modes; the inherent and plain indexed modes take the opcode alone.
constexpr u8 length_by_row[16] = {3, 2, 2, 2, 1, 1, 2, 1, 1, 1, 2, 2, 3, 3, 2, 1};

/// An instruction that the window holds whole charges its own cycles, as a constant. One of a single byte fetches
/// nothing, and leaves the pointer to its arguments as it was.
template <Instruction instruction, int cycles, int length> [[gnu::flatten]] void run_in_window(const u8& opcode) {
    ++live.pc;
    if constexpr (length > 1) last_fetched = &opcode;
    instruction(live);
    m6805_ICount -= cycles;
}

constexpr auto in_window_map = make_opcode_map([](auto opcode) -> void (*)(const u8&) {
    return run_in_window<opcode_map[opcode.value], opcode_map.cycles[opcode.value], length_by_row[opcode.value >> 4]>;
});

/// Finds the PCs from which the window holds a whole instruction and keeps them in the window's view, which a new
/// window comes without; then runs the instruction at PC. A window whose opcodes lie apart from their arguments gets
/// no view, so that within one the opcode and its arguments are read through the one pointer.
[[gnu::noinline]] void run_outside_view() {
    OpcodeWindow& window = active_bus.window;
    if (!window.holds(live.pc, LONGEST_INSTRUCTION)) {
        m6805_ICount -= opcode_map.cycles[run_byte_by_byte<opcode_map, live>()];
        return;
    }
    if (window.opcodes == window.arguments)
        window.view = {.opcodes = window.opcodes,
                       .arguments = window.arguments,
                       .first = window.start,
                       .count = window.size - (LONGEST_INSTRUCTION - 1)};
    const u32 offset = live.pc - window.start;
    in_window_map[window.opcodes[offset]](window.arguments[offset]);
}

/// Within the view one test covers all the bytes that the instruction may take.
void step() {
    const OpcodeWindow::View& view = active_bus.window.view;
    const u32 offset = live.pc - view.first;
    if (offset < view.count) [[likely]] {
        const u8& opcode = view.opcodes[offset];
        in_window_map[opcode](opcode);
    } else {
        run_outside_view();
    }
}

[[gnu::flatten]] int m6805_execute(int cycles) {
    m6805_ICount = cycles;
    do {
        if (live.irq_request) [[unlikely]] {
            m6805_service_irq();
            step();
        } else {
            live.icount_floor = 0;
            do {
                step();
            } while (has_cycles_above(m6805_ICount, live.icount_floor));
        }
    } while (has_cycles_left(m6805_ICount));
    return cycles - m6805_ICount;
}

void m6805_init() {
    live = {};
    const StateSection section("m6805", activecpu);
    section.add("A", live.a).add("PC", live.pc).add("S", live.s).add("X", live.x).add("CC", live.cc);
    section.add("PENDING", live.irq_request).add("IRQ_STATE", live.irq_state);
    state_save_register_func_presave([] { live.cc = flags_of(live); });
    state_save_register_func_postload([] { set_flags(live, live.cc); });
}

/// A board with more address lines than the chip's 11 says so in an `M6805Config`, which widens every address and
/// moves the vectors to the top of the wider space, rather than being ignored: the Comquest keeps its ROM above 2K and
/// its RAM from 0x8000 on, which its program could not reach within 2K.
void m6805_reset(RecordRef parameter) {
    live = {};
    if (const M6805Config* config = parameter.as<M6805Config>())
        live.address_mask = u16(config->address_mask | STACK_TOP);
    jump_through(live, live.address_mask - RESET_FROM_TOP);
}

void m6805_set_irq_line(int, bool asserted) {
    if (asserted && !live.irq_state) live.request_irq();
    live.irq_state = asserted;
}

/// The word at S itself has no code.
std::optional<u16> stack_entry(int code) {
    const std::optional<u16> address = stack_word_address(live.s, code);
    return code != REG_SP_CONTENTS && address && *address < STACK_TOP ? address : std::nullopt;
}

u32 m6805_get_reg(int code) {
    if (const auto entry = stack_entry(code)) return read<u16>(live, *entry);
    switch (code) {
    case REG_PC: return live.pc & live.address_mask;
    case M6805_PC: return live.pc;
    case REG_SP:
    case M6805_S: return within_stack(live.s);
    case M6805_CC: return flags_of(live);
    case M6805_A: return live.a;
    case M6805_X: return live.x;
    case M6805_IRQ_STATE: return live.irq_state;
    default: return 0;
    }
}

void m6805_set_reg(int code, u32 value) {
    switch (code) {
    case REG_PC:
    case M6805_PC: live.pc = value & live.address_mask; break;
    case REG_SP:
    case M6805_S: live.s = within_stack(value); break;
    case M6805_CC: set_flags(live, low_byte(value)); break;
    case M6805_A: live.a = low_byte(value); break;
    case M6805_X: live.x = low_byte(value); break;
    case M6805_IRQ_STATE: m6805_set_irq_line(M6805_IRQ_LINE, value); break;
    default:
        if (const auto entry = stack_entry(code)) write<u16>(live, *entry, value);
    }
}

constexpr RegisterText register_texts[] = {
    {M6805_PC, "PC:%04X"}, {M6805_S, "S:%02X"}, {M6805_CC, "CC:%02X"},
    {M6805_A, "A:%02X"},   {M6805_X, "X:%02X"}, {M6805_IRQ_STATE, "IRQ:%X"},
};

constexpr u8 register_layout[] = {M6805_PC, M6805_S, M6805_CC, M6805_A, M6805_X, M6805_IRQ_STATE};

} // namespace
} // namespace m6805

using namespace m6805;

constinit const CpuCoreInterface m6805_interface = {
    .type = CPU_M6805,
    .name = "M6805",
    .family = "Motorola 6805",
    .source_file = "src/cpu/m6805/m6805",
    .context = CpuContext(&live),
    .icount = &m6805_ICount,
    .init = m6805_init,
    .reset = m6805_reset,
    .execute = m6805_execute,
    .get_reg = m6805_get_reg,
    .set_reg = m6805_set_reg,
    .set_irq_line = m6805_set_irq_line,
    .bus = big_endian_byte_bus(ADDRESS_BITS),
    .max_inst_len = 3,
    .registers = register_texts,
    .flags_text = [] { return flag_letters(flags_of(live), "???HINZC"); },
    .reg_layout = register_layout,
    .win_layout = std::span(usual_window_layout).first(16), // without the last window
};
