// The execute loop, prefixes, and all that comes between two instructions.
#include "cpu/i86/instructions.h"

#include <algorithm>
#include <utility>

namespace i86 {
namespace {

// Prefixes

constexpr u8 LOCK = 0xF0;

/// No program has so many prefixes in a row. Beyond them, each costs a cycle more and the slice may end.
constexpr int USUAL_PREFIX_LIMIT = 15;

constexpr bool is_segment_override(u8 opcode) { return (opcode & 0xE7) == 0x26; }

constexpr bool is_string_instruction(u8 opcode) {
    return (opcode & 0xFC) == 0x6C || (opcode & 0xFC) == 0xA4 || (opcode >= 0xAA && opcode <= 0xAF);
}

void note_prefix(u8 opcode) {
    if (is_segment_override(opcode)) {
        cpu.override_segment = bits(opcode, 3, 2);
        charge(SEGMENT_OVERRIDE);
    } else if (opcode == LOCK) {
        charge(ESCAPE_LOCK);
    } else {
        cpu.repeat = opcode;
    }
}

const char* repeat_name() {
    switch (cpu.repeat) {
    case REPNC: return "REPNC";
    case REPC: return "REPC";
    case REPNE: return "REPNE";
    default: return "REPE";
    }
}

void run_prefixed(u8 opcode);

/// On the active chip; a segment override is one on every chip.
bool is_prefix(u8 opcode) { return is_segment_override(opcode) || cpu.opcodes[opcode] == run_prefixed; }

/// Notes the prefixes from the one that `count` others came before, then runs the instruction that they lead to.
void run_prefixes_from(u8 opcode, int count) {
    for (; is_prefix(opcode); ++count) {
        note_prefix(opcode);
        if (count >= USUAL_PREFIX_LIMIT && --i86_ICount <= 0) {
            cpu.among_prefixes = cpu.attention = true;
            return;
        }
        opcode = fetch_opcode();
    }
    if (cpu.repeat && is_nec() && !is_string_instruction(opcode)) remark("%06x: %s invalid\n", repeat_name());
    cpu.opcodes[opcode](opcode);
    cpu.override_segment = NO_OVERRIDE;
    cpu.repeat = NO_REPEAT;
}

void run_prefixed(u8 opcode) { run_prefixes_from(opcode, 0); }

/// A segment override, the commonest prefix, which nearly always stands alone before its instruction: that runs at
/// once, and only a further prefix goes the general way.
template <unsigned segment> void run_with_segment(u8) {
    cpu.override_segment = segment;
    charge(SEGMENT_OVERRIDE);
    const u8 opcode = fetch_opcode();
    const Instruction instruction = cpu.opcodes[opcode];
    if (instruction == run_prefixed || is_segment_override(opcode)) [[unlikely]]
        return run_prefixes_from(opcode, 1);
    instruction(opcode);
    cpu.override_segment = NO_OVERRIDE;
}

// Interrupts from outside

/// The V series goes by its pending bit alone, which its register of pending requests may clear.
bool int_requested() { return cpu.flags.interrupt && ((cpu.irq_state && !is_nec()) || (cpu.requests & REQUEST_INT)); }

bool accepts_interrupts() { return !(cpu.shadow || cpu.among_prefixes || cpu.trap_armed || cpu.shut_down); }

/// An NMI is taken whatever IF holds, on the V series as on Intel's chips: a mask that held it off would make it no
/// non-maskable interrupt, and a program that waits for it with interrupts disabled would wait for ever.
void take_requested_interrupt() {
    if (cpu.requests & REQUEST_NMI) {
        cpu.requests &= ~REQUEST_NMI;
        cpu.previous_pc = linear_pc();
        take_interrupt(NMI);
    } else if (int_requested()) {
        // The V series takes one interrupt for each assertion of its line.
        if (is_nec()) cpu.irq_state = false;
        cpu.requests &= ~REQUEST_INT;
        cpu.previous_pc = linear_pc();
        take_interrupt(cpu.acknowledge(0));
    }
    // A pulse that an Intel chip could not take is lost.
    if (!is_nec() && !cpu.flags.interrupt) cpu.requests &= ~REQUEST_INT;
}

/// The next slice pays for the entry.
void take_interrupt_between_slices() {
    const int counter = i86_ICount;
    cpu.busy = true;
    take_requested_interrupt();
    cpu.busy = false;
    i86_ICount = counter;
    cpu.extra_cycles += cpu.cycles[INTERRUPT_ENTRY].first;
}

// The loop

[[gnu::always_inline]] inline void run_instruction() {
    cpu.previous_pc = linear_pc();
    const u8 opcode = fetch_opcode();
    cpu.opcodes[opcode](opcode);
}

[[gnu::noinline]] void step_with_attention() {
    if (accepts_interrupts()) take_requested_interrupt();
    if (cpu.halted || cpu.shut_down) {
        i86_ICount = std::min(i86_ICount, 0);
        return;
    }

    const bool stepping = cpu.trap_armed;
    cpu.shadow = false;
    if (std::exchange(cpu.among_prefixes, false))
        run_prefixed(fetch_opcode());
    else
        run_instruction();

    if (stepping && !cpu.shadow && !cpu.among_prefixes) {
        cpu.trap_armed = false;
        take_interrupt(SINGLE_STEP);
    }
    cpu.attention = !accepts_interrupts() || cpu.halted || cpu.requests || int_requested();
}

} // namespace

int execute(int cycles) {
    i86_ICount = cycles - std::exchange(cpu.extra_cycles, 0);
    cpu.busy = true;
    cpu.attention = true; // a state may have been loaded
    forget_code_view();
    while (i86_ICount > 0) {
        if (cpu.attention) [[unlikely]]
            step_with_attention();
        else
            run_instruction();
    }
    cpu.busy = false;
    return cycles - i86_ICount;
}

void take_interrupt(u32 vector) {
    cpu.halted = false;
    charge(INTERRUPT_ENTRY);
    if (protected_mode()) return protected_interrupt(vector);

    // The V series stacks the flags before it reads the vector, Intel's chips after.
    if (is_nec()) push_flags();
    const u16 offset = read<u16>(4 * vector, 0);
    const u16 segment = read<u16>(4 * vector, 2);
    if (!is_nec()) push_flags();
    cpu.flags.trap = cpu.flags.interrupt = false;
    push(cpu.sregs[CS]);
    push(cpu.ip);
    load_code_segment(segment, offset);
}

/// A fault stacks the address of the instruction's start, its first prefix, as the 80286 does so that its handler may
/// run the instruction again, rather than that of the bytes fetched so far.
void raise_exception(Vector vector) {
    rewind();
    take_interrupt(vector);
}

void divide_error() { is_80286() ? raise_exception(DIVIDE_ERROR) : take_interrupt(DIVIDE_ERROR); }

void undefined_opcode(int length) {
    charge(UNDEFINED);
    if (is_80286()) return raise_exception(INVALID_OPCODE);
    if (is_nec()) return remark("%06x: Invalid Opcode\n");
    cpu.ip -= length;
    const u8 opcode = read<u8>(cpu.base[CS], cpu.ip);
    logerror("illegal instruction %.2x at %.5x\n", opcode, linear_pc());
}

void add_prefixes(Opcodes& map) {
    map[0x26] = run_with_segment<ES>;
    map[0x2E] = run_with_segment<CS>;
    map[0x36] = run_with_segment<SS>;
    map[0x3E] = run_with_segment<DS>;
    map[REPNE] = map[REPE] = run_prefixed;
    if (is_nec())
        map[REPNC] = map[REPC] = run_prefixed;
    else
        map[LOCK] = run_prefixed;
}

} // namespace i86

using namespace i86;

/// Between slices an Intel chip enters the interrupt at once. A handler that raises it while an instruction runs has it
/// entered when that instruction is over: entered at once, it would stack an IP in the middle of the instruction.
void i86_set_irq_line(int line, bool asserted) {
    if (line == IRQ_LINE_NMI) {
        if (std::exchange(cpu.nmi_state, asserted) || !asserted) return;
        cpu.requests |= REQUEST_NMI;
    } else {
        cpu.irq_state = asserted;
        if (is_nec())
            set_bits(cpu.requests, REQUEST_INT, asserted);
        else if (asserted && cpu.flags.interrupt)
            cpu.requests |= REQUEST_INT;
        else
            return;
    }
    cpu.attention = true;
    if (!is_nec() && !cpu.busy && accepts_interrupts()) take_interrupt_between_slices();
}

void i86_set_irq_callback(int (*acknowledge)(int line)) {
    cpu.acknowledge = acknowledge ? acknowledge : activecpu_acknowledge_irq;
}
