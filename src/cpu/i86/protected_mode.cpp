// A small model of the 80286's protected mode. Selectors are looked up and gates are followed, but limits, rights and
// present bits are never enforced, and there is no switch of stack or task.
#include "cpu/i86/instructions.h"

namespace i86 {
namespace {

constexpr u16 SELECTOR_INDEX = 0xFFF8, SELECTOR_LOCAL = 0x0004, SELECTOR_PRIVILEGE = 0x0003;
constexpr u8 RIGHTS_SEGMENT = 0x10, RIGHTS_TYPE = 0x0F, RIGHTS_CODE = 0x08, RIGHTS_READ_OR_WRITE = 0x02;
enum GateType { CALL_GATE = 4, TASK_GATE, INTERRUPT_GATE, TRAP_GATE };

constexpr Protection& protection = cpu.protection;

// Descriptors

/// The five bytes that descriptors have in common with the operand of LGDT.
void read_extent(Descriptor& into, u32 base, u16 offset) {
    into.limit = read<u16>(base, offset);
    into.base = read<u16>(base, offset + 2);
    into.base |= read<u8>(base, offset + 4) << 16;
}

Descriptor read_descriptor(const Descriptor& table, u16 selector) {
    Descriptor descriptor = {.selector = selector};
    read_extent(descriptor, table.base, selector & SELECTOR_INDEX);
    descriptor.rights = read<u8>(table.base, (selector & SELECTOR_INDEX) + 5);
    return descriptor;
}

const Descriptor& table_of(u16 selector) { return selector & SELECTOR_LOCAL ? protection.ldtr : protection.gdtr; }

bool is_null(u16 selector) { return (selector & ~SELECTOR_PRIVILEGE) == 0; }

std::optional<Descriptor> descriptor_to_load(u16 selector) {
    if (is_null(selector) || selector > table_of(selector).limit) return std::nullopt;
    return read_descriptor(table_of(selector), selector);
}

std::optional<Descriptor> descriptor_to_inspect(u16 selector) {
    if ((selector & SELECTOR_INDEX) >= table_of(selector).limit) return std::nullopt;
    return read_descriptor(table_of(selector), selector);
}

void cache_segment(unsigned segment, const Descriptor& descriptor) {
    cpu.sregs[segment] = descriptor.selector;
    cpu.base[segment] = descriptor.base;
    protection.limit[segment] = descriptor.limit;
    protection.rights[segment] = descriptor.rights;
    if (segment == CS) forget_code_view();
}

/// A gate has its offset where a segment has its limit, and its selector in place of the base. Any other system
/// descriptor leads nowhere.
bool follow_gate(const Descriptor& gate, GateType lowest_type) {
    const int type = gate.rights & RIGHTS_TYPE;
    if (type < lowest_type || type > TRAP_GATE) return true;
    if (type == INTERRUPT_GATE) cpu.flags.interrupt = cpu.flags.trap = false;
    if (!load_protected_segment(CS, gate.base)) return false;
    jump(gate.limit);
    return true;
}

// Instructions

void invalid(u8) { raise_exception(INVALID_OPCODE); }

template <Instruction instruction> void if_protected(u8 byte) { protected_mode() ? instruction(byte) : invalid(byte); }

template <Instruction instruction> void if_privileged(u8 byte) {
    if (protected_mode() && (cpu.sregs[CS] & SELECTOR_PRIVILEGE) != 0) return raise_exception(GENERAL_PROTECTION);
    instruction(byte);
}

template <Descriptor Protection::*target> void store_selector(u8 modrm) {
    Operand<u16>(modrm).set((protection.*target).selector);
}

template <Descriptor Protection::*target> void load_selector(u8 modrm) {
    const u16 selector = Operand<u16>(modrm).get();
    (protection.*target).selector = selector;
    if ((selector & SELECTOR_INDEX) >= protection.gdtr.limit) return raise_exception(GENERAL_PROTECTION);
    protection.*target = read_descriptor(protection.gdtr, selector);
}

template <Descriptor Protection::*table> void store_table(u8 modrm) {
    const Operand<u16> operand(modrm);
    operand.set((protection.*table).limit);
    if (!operand.in_memory()) return;
    write<u16>(cpu.ea_base, cpu.ea_offset + 2, (protection.*table).base);
    write<u8>(cpu.ea_base, cpu.ea_offset + 4, (protection.*table).base >> 16);
}

template <Descriptor Protection::*table> void load_table(u8 modrm) {
    const Operand<u16> operand(modrm);
    if (operand.in_memory())
        read_extent(protection.*table, cpu.ea_base, cpu.ea_offset);
    else
        (protection.*table).limit = operand.get();
}

bool is_readable(u8 rights) { return !(rights & RIGHTS_CODE) || (rights & RIGHTS_READ_OR_WRITE); }
bool is_writable(u8 rights) { return !(rights & RIGHTS_CODE) && (rights & RIGHTS_READ_OR_WRITE); }

template <bool (*allows)(u8 rights)> void verify(u8 modrm) {
    const auto descriptor = descriptor_to_inspect(Operand<u16>(modrm).get());
    cpu.flags.set_zero(descriptor && allows(descriptor->rights));
}

/// LSL and LAR.
template <bool wants_limit> void inspect(u8) {
    const Operand<u16> operand;
    const auto descriptor = descriptor_to_inspect(operand.get());
    cpu.flags.set_zero(descriptor.has_value());
    if (descriptor) operand.partner() = wants_limit ? descriptor->limit : descriptor->rights << 8;
}

void store_status(u8 modrm) { Operand<u16>(modrm).set(protection.msw); }

void load_status(u8 modrm) { protection.msw = Operand<u16>(modrm).get() | (protection.msw & MSW_PROTECTED); }

void clear_task_switched(u8) { protection.msw &= ~MSW_TASK_SWITCHED; }

/// ARPL compares the privilege bits alone, as the chip does, without looking the source selector up in its table.
void adjust_privilege(u8) {
    const Operand<u16> operand;
    const u16 selector = operand.get(), least = operand.partner() & SELECTOR_PRIVILEGE;
    const bool too_high = (selector & SELECTOR_PRIVILEGE) < least;
    cpu.flags.set_zero(too_high);
    if (too_high) operand.set((selector & ~SELECTOR_PRIVILEGE) | least);
    charge(UNTIMED);
}

// clang-format off
constexpr Instruction system_instructions[] = {
    if_protected<group<
        store_selector<&Protection::ldtr>,               store_selector<&Protection::tr>,
        if_privileged<load_selector<&Protection::ldtr>>, if_privileged<load_selector<&Protection::tr>>,
        verify<is_readable>,                             verify<is_writable>,
        invalid,                                         invalid>>,
    group<
        store_table<&Protection::gdtr>,                  store_table<&Protection::idtr>,
        if_privileged<load_table<&Protection::gdtr>>,    if_privileged<load_table<&Protection::idtr>>,
        store_status,                                    invalid,
        if_privileged<load_status>,                      invalid>,
    if_protected<inspect<false>>,
    if_protected<inspect<true>>,
    invalid,
    invalid,
    if_privileged<clear_task_switched>,
};
// clang-format on

void protected_mode_group(u8) {
    const u8 opcode = fetch_opcode();
    charge(UNTIMED);
    opcode < std::size(system_instructions) ? system_instructions[opcode](opcode) : invalid(opcode);
}

} // namespace

/// A null selector loads into DS or ES without a fault, as on the chip, which faults only when such a segment is
/// used (and here, where no access is checked, not even then); in CS and SS it faults.
bool load_protected_segment(unsigned segment, u16 selector) {
    const bool emptied = is_null(selector) && (segment == DS || segment == ES);
    const auto descriptor = emptied ? Descriptor{.selector = selector} : descriptor_to_load(selector);
    if (descriptor) cache_segment(segment, *descriptor);
    return descriptor.has_value();
}

bool load_protected_code(u16 selector, u16 offset) {
    const auto descriptor = descriptor_to_load(selector);
    if (!descriptor) return false;
    if (!(descriptor->rights & RIGHTS_SEGMENT)) return follow_gate(*descriptor, CALL_GATE);
    cache_segment(CS, *descriptor);
    jump(offset);
    return true;
}

void protected_interrupt(u16 vector) {
    if (8 * vector >= protection.idtr.limit) return;
    push_flags();
    push(cpu.sregs[CS]);
    push(cpu.ip);
    if (follow_gate(read_descriptor(protection.idtr, 8 * vector), TASK_GATE)) return;
    if (vector == GENERAL_PROTECTION)
        cpu.shut_down = cpu.attention = true;
    else
        raise_exception(GENERAL_PROTECTION);
}

void add_protected_mode(Opcodes& map) {
    map[0x0F] = protected_mode_group;
    map[0x63] = if_protected<adjust_privilege>;
}

} // namespace i86
