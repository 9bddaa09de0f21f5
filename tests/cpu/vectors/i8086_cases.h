// Picks out the vectors of the 8086, and the bytes in them, that an excuse is meant for.
#pragma once

#include "base/bits.h"
#include "cpu/vectors/case.h"

#include <algorithm>

namespace i8086 {

// The offset wraps at 64K by its type and the sum at 1M by the mask: FFFF:0010 is address 0.
inline Offset linear(const VectorCase& vector, std::string_view segment, u16 offset) {
    return (vector.before(segment) * 16 + offset) & 0xFFFFF;
}

// A byte that the vector does not list reads as 0.
inline u8 byte_at(const VectorCase& vector, std::string_view segment, u16 offset) {
    const auto byte = std::ranges::find(vector.memory, linear(vector, segment, offset), &AddressedByte::address);
    return byte == vector.memory.end() ? 0 : byte->value;
}

// The offset + 1 is cut back to 16 bits, so a word at FFFF takes its high byte from offset 0 of
// the same segment.
inline u16 word_at(const VectorCase& vector, std::string_view segment, u16 offset) {
    return make_word(byte_at(vector, segment, offset + 1), byte_at(vector, segment, offset));
}

struct Instruction {
    const char* segment = nullptr; ///< of an override
    bool repeated = false;
    u16 opcode_offset = 0;
    u8 opcode = 0, second_byte = 0;
};

inline Instruction decode(const VectorCase& vector) {
    constexpr const char* segments[] = {"es", "cs", "ss", "ds"};
    Instruction found;
    // Steps over any number of prefixes. It ends even where the listed bytes run out, because a
    // missing byte reads as 0, which is no prefix.
    for (found.opcode_offset = vector.before("ip");; ++found.opcode_offset) {
        found.opcode = byte_at(vector, "cs", found.opcode_offset);
        // The mask leaves 26, 2E, 36 and 3E, whose bits 3 and 4 number the segment: 2E gives 1,
        // cs. The last of several overrides wins.
        if ((found.opcode & 0xE7) == 0x26)
            found.segment = segments[bits(found.opcode, 3, 2)];
        else if (found.opcode == 0xF2 || found.opcode == 0xF3)
            found.repeated = true;
        else
            break;
    }
    found.second_byte = byte_at(vector, "cs", found.opcode_offset + 1);
    return found;
}

/// What the ModRM byte names; a byte comes in the low half.
inline u16 operand(const VectorCase& vector, const Instruction& instruction) {
    constexpr const char* words[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
    constexpr std::string_view sums[][2] = {{"bx", "si"}, {"bx", "di"}, {"bp", "si"}, {"bp", "di"},
                                            {"si"},       {"di"},       {"bp"},       {"bx"}};
    const int mod = instruction.second_byte >> 6, rm = instruction.second_byte & 7;
    // Byte registers 4 to 7 are the high halves of the first four words: rm 5 is cx shifted right
    // by 8, that is CH. For 0 to 3 the upper half is not cleared, so callers must take only the
    // width they need.
    if (mod == 3) return instruction.opcode & 1 ? vector.before(words[rm]) : vector.before(words[rm % 4]) >> rm / 4 * 8;

    // This combination stands for a bare 16-bit address in place of BP without displacement.
    const bool direct = mod == 0 && rm == 6;
    const u16 following = word_at(vector, "cs", instruction.opcode_offset + 2);
    const u16 displacement = mod == 0 ? 0 : mod == 1 ? sign_extend(following, 8) : following;
    const u16 offset = direct ? following : vector.before(sums[rm][0]) + vector.before(sums[rm][1]) + displacement;
    // Addresses based on BP default to the stack segment; an override prevails over either
    // default.
    const char* usual_segment = !direct && sums[rm][0] == "bp" ? "ss" : "ds";
    return word_at(vector, instruction.segment ? instruction.segment : usual_segment, offset);
}

/// Whether an address lies at one of these distances below the top of the stack.
template <int... distance> bool pushed(const VectorCase& vector, Offset address) {
    // Distances count from SP before the instruction: 2 is the low byte of the first word pushed,
    // 1 its high byte. The difference wraps to 16 bits, so SP = 0 leads to FFFE and FFFF.
    return (... || (address == linear(vector, "ss", vector.before("sp") - distance)));
}

// Valid only for instructions that leave SP alone unless they trap, such as D4 and the divisions.
inline bool traps(const VectorCase& vector) { return vector.after("sp") != vector.before("sp"); }
inline bool is_repeated(const VectorCase& vector) { return decode(vector).repeated; }
// Bit 5 is the top bit of the reg field, so it is set for the numbers 4 to 7.
inline bool names_no_segment(const VectorCase& vector) { return decode(vector).second_byte & 0x20; }
inline bool has_other_base_than_ten(const VectorCase& vector) { return decode(vector).second_byte != 10; }
inline bool shifts_32_times_or_more(const VectorCase& vector) { return low_byte(vector.before("cx")) >= 32; }

inline bool pushes_sp(const VectorCase& vector) {
    // F4 is the ModRM byte with reg 6 and register operand 4, which makes FF a push of SP.
    return decode(vector).opcode == 0x54 || decode(vector).second_byte == 0xF4;
}

inline bool has_lowest_quotient(const VectorCase& vector) {
    const Instruction instruction = decode(vector);
    const int width = instruction.opcode & 1 ? 16 : 8;
    // For a byte division only the low 16 bits, AX, are extended and DX drops out. The 64 bits let
    // -80000000 / -1 be computed without overflow.
    const s64 dividend = sign_extend(vector.before("dx") << 16 | vector.before("ax"), 2 * width);
    const s64 divisor = sign_extend(operand(vector, instruction), width);
    // Division truncates towards zero: AX = FF00 by 2 is -256 / 2 = -128 and qualifies, as does
    // -257 / 2.
    return divisor != 0 && dividend / divisor == -(1 << (width - 1));
}

/// AL and the two carries are as no sum or difference of two decimal bytes leaves them.
inline bool is_not_decimal(const VectorCase& vector) {
    const u8 al = low_byte(vector.before("ax"));
    const bool carry = bit(vector.before("flags"), 0), auxiliary = bit(vector.before("flags"), 4);
    if (vector.group == "27") return !carry && auxiliary && al >= 0x9A && al <= 0x9F;
    // For 2F, AL = 9C qualifies with or without the auxiliary carry, whereas 27 needs it set.
    return !carry && ((auxiliary && al < 6) || (al >= 0x9A && al <= 0xA5));
}

/// AAA or AAS corrects an AL that no unpacked decimal digit leaves, so that the correction runs out of AL.
inline bool corrects_beyond_al(const VectorCase& vector) {
    const u8 al = low_byte(vector.before("ax"));
    const bool corrects = bit(vector.before("flags"), 4) || (al & 0x0F) > 9;
    // AAA adds 6, which overflows AL from FA on; AAS subtracts 6, which borrows below 6.
    return corrects && (vector.group == "37" ? al > 0xF9 : al < 6);
}

inline bool wraps_a_word(const VectorCase& vector) {
    // Includes bytes that were only read, so a wrapped load is recognised as well as a wrapped
    // store.
    const std::vector<AddressedByte> bytes = vector.final_memory();
    const auto listed = [&](const char* segment, u16 offset) {
        return std::ranges::count(bytes, linear(vector, segment, offset), &AddressedByte::address) != 0;
    };
    // Both ends of one segment being listed is taken as the sign of a word split between FFFF and
    // 0.
    const auto wraps = [&](const char* segment) { return listed(segment, 0xFFFF) && listed(segment, 0); };
    return wraps("ds") || wraps("es") || wraps("ss") || wraps("cs");
}

} // namespace i8086
