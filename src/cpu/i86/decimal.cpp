// The adjustments of the accumulator: decimal ones, and sign extension.
#include "cpu/i86/instructions.h"

namespace i86 {
namespace {

bool low_digit_is_off() { return cpu.flags.auxiliary || (reg<u8>(AL) & 0x0F) > 9; }

/// DAA and DAS.
template <int direction> void adjust_packed(u8) {
    u8& al = reg<u8>(AL);
    const u8 before = al;
    if (low_digit_is_off()) {
        cpu.flags.carry |= (al + direction * 6) & 0x100;
        cpu.flags.auxiliary = 1;
        al += direction * 6;
    }
    if (cpu.flags.carry || (direction < 0 && !is_nec() ? before : al) > 0x9F) {
        cpu.flags.carry = 1;
        al += direction * 0x60;
    }
    set_szp(al);
    charge(DAA_DAS);
}

/// AAA and AAS.
template <int direction> void adjust_unpacked(u8) {
    const bool off = low_digit_is_off();
    if (off) {
        u8& al = reg<u8>(AL);
        // The V series lets the correction of AL carry or borrow into AH as well; Intel's chips step AH by 1 only,
        // also where AL passes 0xF9.
        const bool crosses = is_nec() && (direction > 0 ? al > 0xF9 : al < 6);
        reg<u8>(AH) += direction * (crosses ? 2 : 1);
        al += direction * 6;
    }
    reg<u8>(AL) &= 0x0F;
    cpu.flags.auxiliary = cpu.flags.carry = off;
    charge(direction > 0 ? AAA : AAS);
}

u8 fetch_number_base() {
    const u8 base = fetch<u8>();
    return is_nec() ? 10 : base;
}

// AAM and AAD take S, Z and P from the new AL, as the chips do.

void split_digits(u8) {
    const u8 base = fetch_number_base(), value = reg<u8>(AL);
    charge(AAM);
    if (base == 0) return divide_error();
    cpu.regs[AX] = make_word(value / base, set_szp<u8>(value % base));
}

void join_digits(u8) {
    const u8 base = fetch_number_base();
    cpu.regs[AX] = set_szp<u8>(reg<u8>(AH) * base + reg<u8>(AL));
    charge(AAD);
}

void extend_byte(u8) {
    cpu.regs[AX] = sign_extend(reg<u8>(AL), 8);
    charge(CBW);
}

void extend_word(u8) {
    cpu.regs[DX] = bit(cpu.regs[AX], 15) ? 0xFFFF : 0;
    charge(CWD);
}

} // namespace

void add_decimal(Opcodes& map) {
    map[0x27] = adjust_packed<+1>;
    map[0x2F] = adjust_packed<-1>;
    map[0x37] = adjust_unpacked<+1>;
    map[0x3F] = adjust_unpacked<-1>;
    map[0x98] = extend_byte;
    map[0x99] = extend_word;
    map[0xD4] = split_digits;
    map[0xD5] = join_digits;
}

} // namespace i86
