// The one table of excuses. Each is as narrow as the difference that it allows.
#include "cpu/vectors/excuses.h"

#include "cpu/vectors/i8086_cases.h"

#include <algorithm>
#include <bit>
#include <string>

namespace {

// A block instruction with rounds left sets PC back to its own start; after the last round PC has
// moved on.
bool repeats(const VectorCase& vector) { return vector.after("pc") == vector.before("pc"); }

// Bit 3 of P is the decimal flag, taken as it was before the instruction.
bool in_decimal_mode(const VectorCase& vector) { return vector.before("p") & 0x08; }

/// The mask of a HuC6280's TMA, which follows the opcode, has no bit or several.
bool selects_no_single_page(const VectorCase& vector) {
    // Sixteen bits, so that an opcode at FFFF has its operand at 0000.
    const u16 operand = vector.before("pc") + 1;
    // The top three bits of the logical address choose one of eight page registers, whose value
    // replaces them above the 13 bits of offset. With PC E010 and mpr7 = F8, the operand at E011
    // is found at 1F0011.
    const Offset address = vector.before("mpr" + std::to_string(operand >> 13)) << 13 | (operand & 0x1FFF);
    const auto mask = std::ranges::find(vector.memory, address, &AddressedByte::address);
    // A mask of 0 has no single bit either and is excused. If the vector does not list the byte,
    // nothing is excused.
    return mask != vector.memory.end() && !std::has_single_bit(mask->value);
}

// YA / X reaches 512 just when 256 * Y + A >= 512 * X, and since A is below 256 it cannot tip the
// balance: that is Y >= 2 * X. With X = 0x10, Y = 0x20 qualifies and Y = 0x1F does not. X = 0
// always qualifies, so division by zero is included.
bool quotient_exceeds_nine_bits(const VectorCase& vector) { return vector.before("y") >= 2 * vector.before("x"); }

// The high byte comes first. Both bytes must be listed in the vector's memory, because the search
// result is dereferenced without a test.
u32 m68k_opcode(const VectorCase& vector) {
    const auto byte = [&](Offset at) { return std::ranges::find(vector.memory, at, &AddressedByte::address)->value; };
    return byte(vector.before("pc")) << 8 | byte(vector.before("pc") + 1);
}

// Only the low three bits of the field count, so callers pass the opcode merely shifted, with its
// higher bits still in place.
u32 m68k_data_register(const VectorCase& vector, u32 field) { return vector.before("d" + std::to_string(field & 7)); }

// Meant for the divisions: they write their result to a register, so changed memory can only be
// the stacked exception frame.
bool m68k_traps(const VectorCase& vector) { return !vector.changed_memory.empty(); }

// The low byte of the opcode is the short displacement, and FF is -1, as in 66FF.
bool m68k_branches_by_minus_one(const VectorCase& vector) { return (m68k_opcode(vector) & 0xFF) == 0xFF; }

// True for an ASR by a register count greater than the operand's width, on a negative operand. For
// E220, ASR.B D1,D0, that is D1 = 9 and D0 = 80; a count of exactly 8 is not excused.
bool m68k_shifts_negative_beyond_width(const VectorCase& vector) {
    // Size codes 0 to 2 give widths of 8, 16 and 32. Code 3 marks the shifts of memory and gives
    // 64, which the next test rules out.
    const u32 opcode = m68k_opcode(vector), width = 8 << (opcode >> 6 & 3);
    const bool count_in_register = width <= 32 && (opcode & 0x20);
    // The processor takes the count modulo 64. The test of count_in_register has to come first, as
    // it keeps the shift by width - 1 below 32 bits.
    return count_in_register && m68k_data_register(vector, opcode >> 9) % 64 > width &&
           (m68k_data_register(vector, opcode) >> (width - 1) & 1);
}

bool m68k_has_digit_above_nine(const VectorCase& vector) {
    // Each half is tested in place: 9A fails by its low digit, A0 by its high one, and 99 passes.
    const auto above_nine = [](u32 byte) { return (byte & 0x0F) > 0x09 || (byte & 0xF0) > 0x90; };
    const u32 opcode = m68k_opcode(vector);
    // These bits are zero only when the operands are data registers; otherwise the digits have to
    // be looked for in memory.
    if (opcode & 0x38) {
        return std::ranges::any_of(vector.memory, [&](const AddressedByte& byte) {
            // The difference is unsigned, so an operand below PC wraps to a large distance and is
            // still examined.
            return byte.address - vector.before("pc") >= 10 && above_nine(byte.value); // not the instruction itself
        });
    }
    // The masks in above_nine ignore all but the low byte of a register. NBCD has a single
    // operand, and its bits 9 to 11 belong to the opcode, so they must not be read as a second
    // register.
    return above_nine(m68k_data_register(vector, opcode)) ||
           (vector.group != "NBCD" && above_nine(m68k_data_register(vector, opcode >> 9)));
}

constexpr const char* NINE_BITS = "the divider makes nine bits of quotient; its results beyond those are undefined";

constexpr const char* NOT_DECIMAL = "the result and the flags of decimal arithmetic are undefined for a digit above 9";

// A question mark stands for one character and brackets for one of a set: [df]d_6? covers dd_60 to
// fd_6f, and the last pattern takes in whatever follows dd_cb or fd_cb.
constexpr const char* Z80_INDEX_GROUPS =
    "[df]d_[0-3f]9 [df]d_2[1-6a-e] [df]d_3[4-6] [df]d_[457-9ab][c-e] [df]d_[4589ab][4-6] [df]d_6? [df]d_7[0-57] "
    "[df]d_e[1359] [df]d_cb_*";

// D4 and the divisions push the flags only when they trap; the others are PUSHF and the software
// interrupts. A digit after the dot is the reg field of the ModRM byte.
constexpr const char* X86_PUSHES_FLAGS = "9C C[CDE] D4 F[67].[67]";
// The part of the list above that can fail with a divide error. Its excuses for undefined flags
// are therefore combined with i8086::traps, so that a division that succeeds is still compared in
// full.
constexpr const char* X86_DIVIDES = "D4 F[67].[67]";
constexpr const char* X86_BIT_1 = "bit 1 of the flags is reserved; the chip reads it as 1";
constexpr const char* X86_TRAP_FLAGS = "the arithmetic flags are undefined after a divide error, also as stacked";

// Members are positional, so a row with a condition must spell out the excess of 0, and one with
// only a choice of bytes also a null condition. Stacked flags take two rows, since masks for
// memory apply to single bytes: after a trap, SP - 2 holds the low byte, where D5 covers carry,
// parity, auxiliary carry, zero and sign, and SP - 1 the high byte, where 08 is overflow. The
// return IP lies deeper, at SP - 5 and SP - 6. Keep masks and conditions minimal, as a wider row
// hides real differences.
const Excuse table[] = {
    // Z80
    {"z80", Z80_INDEX_GROUPS, "r", 0x7F, "an index instruction is given three refresh cycles; the chip makes two", +1},
    {"z80", "3[7f] [df]d_3[7f]", "f", 0x28,
     "undocumented flags 5 and 3 of SCF and CCF: the chip mixes in the old ones unless the last instruction set flags"},
    {"z80", "cb_[4-7][0-57-9a-df]", "f", 0x28,
     "undocumented flags 5 and 3 of BIT: the chip copies them from the whole register, not from the tested bit"},
    {"z80", "cb_[4-7][6e]", "f", 0x28,
     "undocumented flags 5 and 3 of BIT n,(HL): the chip copies them from an internal address latch"},
    {"z80", "ed_b[0-38-9ab]", "f", 0x28,
     "undocumented flags 5 and 3 between the rounds of a block instruction: the chip copies them from PC", 0, repeats},
    {"z80", "ed_b[23ab]", "f", 0x14,
     "undocumented H and P/V between the rounds of block input and output: the chip counts B once more", 0, repeats},
    {"z80", "ed_[4-7]d", "iff1", 1, "the chip's RETI copies IFF2 into IFF1 like RETN, which Zilog's manual denies"},

    // Game Boy
    {"sm83", "fb", "ime", 1, "EI enables at once; the chip does so one instruction later"},

    // HuC6280
    {"huc6280", "08", "memory", 0x10, "B is kept as a bit of P; the chip has none, and PHP always pushes it set"},
    {"huc6280", "28 40", "p", 0x10, "B is kept as a bit of P; the chip has none for PLP and RTI to load"},
    {"huc6280", "[67ef][159d] [7f]2", "p", 0x40, "V has no meaning in decimal arithmetic; the chip leaves it alone", 0,
     in_decimal_mode},
    {"huc6280", "43", "a", 0xFF,
     "TMA is defined for one page; for several the chip ORs them, for none it reads a latch", 0,
     selects_no_single_page},

    // SPC700
    {"spc700", "9e", "a y", 0xFF, NINE_BITS, 0, quotient_exceeds_nine_bits},
    {"spc700", "9e", "psw", 0x82, NINE_BITS, 0, quotient_exceeds_nine_bits},

    // 8086. The whole family answers to the name of the file.
    {"i8086", "9F", "ax", 0x0200, X86_BIT_1},
    {"i8086", X86_PUSHES_FLAGS, "memory", 0x02, X86_BIT_1, 0, nullptr, i8086::pushed<2>},
    {"i8086", X86_DIVIDES, "memory", 0xD5, X86_TRAP_FLAGS, 0, i8086::traps, i8086::pushed<2>},
    {"i8086", X86_DIVIDES, "memory", 0x08, X86_TRAP_FLAGS, 0, i8086::traps, i8086::pushed<1>},
    {"i8086", "D4", "flags", 0xC4, X86_TRAP_FLAGS, 0, i8086::traps},
    {"i8086", "27 2F", "ax flags", 0xE5, "the high digit's correction is defined only after decimal operands", 0,
     i8086::is_not_decimal},
    {"i8086", "8C", "?x ?p ?i memory", 0xFFFF, "there are no segment registers 4 to 7; the chip takes 0 to 3", 0,
     i8086::names_no_segment},
    {"i8086", "8E", "[eds]s", 0xFFFF, "there are no segment registers 4 to 7; the chip takes 0 to 3", 0,
     i8086::names_no_segment},
    {"i8086", "F[67].7", "ax", 0xFFFF, "undocumented: a repeat prefix makes the 8086 negate the quotient", 0,
     i8086::is_repeated},
    {"i80186 i80286 v?0", "F[67].7", "[ad]x cs ip sp flags memory", 0xFFFF,
     "the 8086 alone refuses the quotients -128 and -32768", 0, i8086::has_lowest_quotient},
    {"i80186 i80286", "D[23].?", "?x [sb]p ?i flags memory", 0xFFFF, "these use five bits of a shift count", 0,
     i8086::shifts_32_times_or_more},
    {"i80186 i80286", "*", "*", 0xFFFF, "on these, a word at offset FFFF does not wrap to offset 0", 0,
     i8086::wraps_a_word},
    {"i80286", X86_PUSHES_FLAGS, "memory", 0xF0, "in real mode the 80286 pushes zeros in bits 12 to 15 of the flags", 0,
     nullptr, i8086::pushed<1>},
    {"i80286", X86_DIVIDES, "memory", 0xFF, "the 80286 pushes the address of the division that failed", 0, i8086::traps,
     i8086::pushed<5, 6>},
    {"i80286", "8C", "cs", 0xFFFF, "the 80286 traps on segment registers 4 to 7", 0, i8086::names_no_segment},
    {"i80286", "54 FF.6", "memory", 0xFF, "the 80286 pushes SP as it was before", 0, i8086::pushes_sp,
     i8086::pushed<1, 2>},
    {"v?0", X86_PUSHES_FLAGS, "memory", 0x70, "bits 12 to 14 of the flags are reserved", 0, nullptr, i8086::pushed<1>},
    {"v?0", "37 3F", "ax", 0xFF00, "AAA and AAS are defined only after unpacked decimal operands", 0,
     i8086::corrects_beyond_al},
    {"v?0", "D4 D5", "ax flags", 0xFFFF, "NEC defines these for base ten only", 0, i8086::has_other_base_than_ten},
    {"v?0", "D4", "cs ip sp memory", 0xFFFF, "and so has no base 0 to fail on", 0, i8086::traps},

    // 68000. Both cores answer to the name of the file; the dedicated one alone to "m68000-dedicated".
    {"m68000", "ABCD SBCD", "sr", 0x0A, "N and V are undefined after decimal arithmetic"},
    {"m68000", "NBCD", "sr", 0x02, "V is undefined after decimal arithmetic"},
    {"m68000-generic", "NBCD", "sr", 0x08, "N is undefined after decimal arithmetic"},
    {"m68000", "SBCD", "d? memory", 0xFF, NOT_DECIMAL, 0, m68k_has_digit_above_nine},
    {"m68000", "SBCD", "sr", 0x15, NOT_DECIMAL, 0, m68k_has_digit_above_nine},
    {"m68000-generic", "[AN]BCD", "d? memory", 0xFF, NOT_DECIMAL, 0, m68k_has_digit_above_nine},
    {"m68000-generic", "[AN]BCD", "sr", 0x15, NOT_DECIMAL, 0, m68k_has_digit_above_nine},
    {"m68000", "ASR.?", "sr", 0x11,
     "the vectors clear X and C after more shifts than bits; Motorola's manual has the last bit out, the sign", 0,
     m68k_shifts_negative_beyond_width},
    {"m68000", "DIV[SU]", "sr memory", 0x0E, "N, Z and V are undefined after a division by zero, also as stacked", 0,
     m68k_traps},
    {"m68000-dedicated", "CHK", "sr memory", 0x07, "Z, V and C are undefined after CHK, also as stacked"},
    {"m68000-dedicated", "Bcc BSR JMP JSR RT[ERS]", "pc", 0xFF000000,
     "PC keeps only the 24 bits of the bus; the chip keeps 32"},
    {"m68000-generic", "Bcc", "pc ssp", 0xFFFFFFFF,
     "a displacement of -1 is refused as the 68020's long branch; the chip runs on if the branch is not taken", 0,
     m68k_branches_by_minus_one},
};

} // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const Excuse> excuses() { return table; }
