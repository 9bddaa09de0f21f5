// Moves among registers, memory, the stack and ports.
#include "cpu/i86/instructions.h"

#include <utility>

namespace i86 {
namespace {

// Registers and memory

template <class T> void store_register(u8) {
    const Operand<T> operand;
    operand.charge(sized<T>(MOV_STORE_8));
    operand.set(operand.partner());
}

template <class T> void load_register(u8) {
    const Operand<T> operand;
    operand.charge(sized<T>(MOV_LOAD_8));
    operand.partner() = operand.get();
}

template <class T> void store_immediate(u8) {
    const Operand<T> operand;
    operand.charge(sized<T>(MOV_IMMEDIATE_8));
    operand.set(fetch<T>());
}

template <class T> void load_immediate(u8 opcode) {
    reg<T>(opcode & 7) = fetch<T>();
    charge(sized<T>(LOAD_IMMEDIATE_8));
}

template <class T> void load_direct(u8) {
    const u16 offset = fetch<u16>();
    charge_at(sized<T>(LOAD_DIRECT_8), offset);
    reg<T>(AX) = read<T>(segment_base(DS), offset);
}

template <class T> void store_direct(u8) {
    const u16 offset = fetch<u16>();
    charge_at(sized<T>(STORE_DIRECT_8), offset);
    write<T>(segment_base(DS), offset, reg<T>(AX));
}

template <class T> void exchange(u8) {
    const Operand<T> operand;
    operand.charge(sized<T>(XCHG_8));
    const T value = operand.get();
    operand.set(std::exchange(operand.partner(), value));
}

void exchange_with_ax(u8 opcode) {
    std::swap(cpu.regs[AX], cpu.regs[opcode & 7]);
    charge(XCHG_AX);
}

void load_address(u8) {
    const Operand<u16> operand;
    if (!operand.in_memory()) return undefined_opcode(2);
    operand.partner() = cpu.ea_offset;
    charge(LEA);
}

void translate(u8) {
    reg<u8>(AL) = read<u8>(segment_base(DS), cpu.regs[BX] + reg<u8>(AL));
    charge(XLAT);
}

// Segment registers

bool load_segment_or_fault(unsigned segment, u16 selector) {
    if (load_segment(segment, selector)) return true;
    raise_exception(GENERAL_PROTECTION);
    return false;
}

void move_from_segment(u8) {
    const u8 modrm = fetch<u8>();
    if (reg_field(modrm) > DS && !is_nec()) {
        names_register(modrm) ? charge(STORE_SEGMENT) : charge_second(STORE_SEGMENT);
        if (is_80286()) raise_exception(INVALID_OPCODE);
        return;
    }
    const Operand<u16> operand(modrm);
    operand.charge(STORE_SEGMENT);
    operand.set(cpu.sregs[reg_field(modrm) & 3]);
}

/// Whether a load of the segment register lets no interrupt or single-step trap in before the next instruction. The
/// 8086, 8088 and 80186 hold them off after a load of any of them, where the 80286 does so only after SS; firmware
/// tells the early 8088, which did not, by a POP DS under the trap, and warns of it. The documented core holds them off
/// after a load of SS alone on every member, and so would be taken for that early 8088. The V series holds them off
/// after a POP SS and after a MOV to any segment register.
bool holds_off_after(unsigned segment) { return segment == SS || cpu.traits.chip < Chip::i80286; }

void move_to_segment(u8) {
    const Operand<u16> operand;
    operand.charge(LOAD_SEGMENT);
    const u16 selector = operand.get();
    const unsigned segment = reg_field(operand.modrm);
    if (is_nec()) {
        segment <= DS ? set_real_segment(segment, selector) : remark("%06x: Mov Sreg - Invalid register\n");
        cast_shadow();
    } else if (segment <= DS && segment != CS) {
        if (load_segment_or_fault(segment, selector) && holds_off_after(segment)) cast_shadow();
    }
}

template <Segment segment> void load_far_pointer(u8) {
    const Operand<u16> operand;
    const u16 offset = operand.get();
    if (!load_segment_or_fault(segment, operand.next_word())) return;
    operand.partner() = offset;
    charge_at(LOAD_FAR_POINTER, cpu.ea_offset);
}

template <Segment segment> void push_segment(u8) {
    push(cpu.sregs[segment]);
    charge(segment == CS ? PUSH_CS : PUSH_SEGMENT);
}

template <Segment segment> void pop_segment(u8) {
    if (!load_segment_or_fault(segment, read<u16>(cpu.base[SS], cpu.regs[SP]))) return;
    cpu.regs[SP] += 2;
    charge(segment == DS ? POP_DS : POP_SEGMENT);
    if (holds_off_after(segment)) cast_shadow();
}

// The stack

/// Before the 80286, SP is pushed as the push leaves it; the 80286 pushes it as it was, as the chip does, and programs
/// tell the chips apart by that. So do they by PUSHF, whose bits 15 to 12 the 80286 leaves clear in real mode.
u16 pushed_stack_pointer() { return cpu.regs[SP] - (is_80286() ? 0 : 2); }

void push_register(u8 opcode) {
    charge(PUSH_REGISTER);
    push((opcode & 7) == SP ? pushed_stack_pointer() : cpu.regs[opcode & 7]);
}

/// POP SP leaves SP the word popped, as the chips do, the V series among them: the load comes after the step of the
/// stack pointer. The documented V series adds the 2 after the load.
void pop_register(u8 opcode) {
    charge(POP_REGISTER);
    cpu.regs[opcode & 7] = pop();
}

void pop_operand(u8) {
    const u16 value = pop();
    const Operand<u16> operand;
    operand.charge(POP_OPERAND);
    operand.set(value);
}

template <class T> void push_immediate(u8) {
    push(fetch<T>());
    charge_at(sized<T>(PUSH_IMMEDIATE_8), cpu.regs[SP]);
}

void push_all(u8) {
    const u16 top = cpu.regs[SP];
    for (int number = AX; number <= DI; ++number) push(number == SP ? top : cpu.regs[number]);
    charge(PUSHA);
}

void pop_all(u8) {
    for (int number = DI; number >= AX; --number) {
        const u16 value = pop();
        if (number != SP) cpu.regs[number] = value;
    }
    charge(POPA);
}

/// The display and the copy of the frame pointer lie between the saved BP and the local area, where the chip puts
/// them and where the procedure's code looks for them, not below the local area.
void enter(u8) {
    const u16 size = fetch<u16>();
    const u8 level = fetch<u8>();
    charge(level == 0 ? ENTER_LEVEL_0 : level == 1 ? ENTER_LEVEL_1 : ENTER_BASE);
    if (level > 1) i86_ICount -= level * cpu.cycles[ENTER_PER_LEVEL].first;

    push(cpu.regs[BP]);
    const u16 frame = cpu.regs[SP];
    for (int outer = 1; outer < level; ++outer) push(read<u16>(segment_base(SS), cpu.regs[BP] - 2 * outer));
    if (level > 0) push(frame);
    cpu.regs[BP] = frame;
    cpu.regs[SP] -= size;
}

void leave(u8) {
    cpu.regs[SP] = cpu.regs[BP];
    cpu.regs[BP] = pop();
    charge(LEAVE);
}

// Flags

void load_ah_from_flags(u8) {
    reg<u8>(AH) = low_byte(pack_flags());
    charge(LAHF);
}

void store_ah_in_flags(u8) {
    unpack_flags(make_word(high_byte(pack_flags()), reg<u8>(AH)));
    charge(SAHF);
}

// Ports

template <class T, bool by_dx> void input(u8) {
    const u16 port = by_dx ? cpu.regs[DX] : fetch<u8>();
    charge_at(sized<T>(by_dx ? IN_DX_8 : IN_FIXED_8), port);
    reg<T>(AX) = read_port<T>(port);
}

template <class T, bool by_dx> void output(u8) {
    const u16 port = by_dx ? cpu.regs[DX] : fetch<u8>();
    charge_at(sized<T>(by_dx ? OUT_DX_8 : OUT_FIXED_8), port);
    write_port(port, reg<T>(AX));
}

/// Most opcodes have the operand's width in their lowest bit.
template <class T> void add_sized_moves(Opcodes& map) {
    constexpr int wide = sizeof(T) - 1;
    map[0x86 + wide] = exchange<T>;
    map[0x88 + wide] = store_register<T>;
    map[0x8A + wide] = load_register<T>;
    map[0xA0 + wide] = load_direct<T>;
    map[0xA2 + wide] = store_direct<T>;
    add_for_each_register(map, 0xB0 + 8 * wide, load_immediate<T>);
    map[0xC6 + wide] = store_immediate<T>;
    map[0xE4 + wide] = input<T, false>;
    map[0xE6 + wide] = output<T, false>;
    map[0xEC + wide] = input<T, true>;
    map[0xEE + wide] = output<T, true>;
}

} // namespace

void push_operand(u8 modrm) {
    const Operand<u16> operand(modrm);
    operand.charge(PUSH_OPERAND);
    push(!operand.in_memory() && (modrm & 7) == SP ? pushed_stack_pointer() : operand.get());
}

void push_flags() {
    push(pack_flags() | (protected_mode() ? 0xC000 : cpu.traits.pushed_flag_bits));
    charge(PUSHF);
}

void pop_flags() {
    unpack_flags(pop());
    if (cpu.flags.trap) cpu.trap_armed = true;
    charge(POPF);
}

void add_moves(Opcodes& map) {
    add_sized_moves<u8>(map);
    add_sized_moves<u16>(map);
    map[0x06] = push_segment<ES>;
    map[0x07] = pop_segment<ES>;
    map[0x0E] = push_segment<CS>;
    map[0x16] = push_segment<SS>;
    map[0x17] = pop_segment<SS>;
    map[0x1E] = push_segment<DS>;
    map[0x1F] = pop_segment<DS>;
    add_for_each_register(map, 0x50, push_register);
    add_for_each_register(map, 0x58, pop_register);
    map[0x8C] = move_from_segment;
    map[0x8D] = load_address;
    map[0x8E] = move_to_segment;
    map[0x8F] = pop_operand;
    add_for_each_register(map, 0x90, exchange_with_ax);
    map[0x90] = [](u8) { charge(NOP); };
    map[0x9C] = [](u8) { push_flags(); };
    map[0x9D] = [](u8) { pop_flags(); };
    map[0x9E] = store_ah_in_flags;
    map[0x9F] = load_ah_from_flags;
    map[0xC4] = load_far_pointer<ES>;
    map[0xC5] = load_far_pointer<DS>;
    map[0xD7] = translate;
    if (!cpu.traits.has_80186_instructions) return;
    map[0x60] = push_all;
    map[0x61] = pop_all;
    map[0x68] = push_immediate<s16>;
    map[0x6A] = push_immediate<s8>;
    map[0xC8] = enter;
    map[0xC9] = leave;
}

} // namespace i86
