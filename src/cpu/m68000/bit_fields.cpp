// The 68020's bit fields: 1 to 32 bits, at an offset from the most significant bit of a register or of a byte.
#include "cpu/m68000/decoder.h"

#include <algorithm>

namespace m68000 {
namespace {

/// As in bits 10-8 of the opcode.
enum class FieldAction { test, extract, change, extract_signed, clear, find_first_one, set, insert };

// The bits of the extension word that make offset and width the numbers of registers.
constexpr int OFFSET_IN_REGISTER = 11, WIDTH_IN_REGISTER = 5;

/// Both masks and contents are aligned with the top of a long.
struct FieldOperation {
    FieldAction action;
    u32 mask;
    u32 inserted;

    bool writes() const {
        return action == FieldAction::change || action == FieldAction::clear || action == FieldAction::set ||
               action == FieldAction::insert;
    }

    /// What becomes of an operand, given the field's mask and its new bits as they lie there.
    u32 changed(u32 operand, u32 here, u32 new_bits) const {
        switch (action) {
        case FieldAction::change: return operand ^ here;
        case FieldAction::clear: return operand & ~here;
        case FieldAction::set: return operand | here;
        case FieldAction::insert: return (operand & ~here) | new_bits;
        default: return operand;
        }
    }

    /// Returns the operand as it was.
    template <class T> T visit(u32 address, T here, T new_bits) const {
        const T operand = read<T>(address);
        if (writes()) write<T>(address, changed(operand, here, new_bits));
        return operand;
    }

    // These two return the field as it was. In a register it wraps around; in memory it may reach a fifth byte.

    u32 in_register(u32& reg, int offset) const {
        const u32 field = std::rotl(reg, offset) & mask;
        reg = changed(reg, std::rotr(mask, offset), std::rotr(inserted, offset));
        return field;
    }

    u32 in_memory(u32 address, int offset) const {
        u32 field = visit<u32>(address, mask >> offset, inserted >> offset) << offset;
        const int rest = 8 - offset;
        if (const u8 overhang = mask << rest) field |= visit<u8>(address + 4, overhang, inserted << rest) >> rest;
        return field & mask;
    }
};

void bit_field(u32 opcode) {
    const u32 word = fetch_word();
    u32& reg = data_register(word >> 12);
    u32 offset = bit(word, OFFSET_IN_REGISTER) ? data_register(word >> 6) : bits(word, 6, 5);
    const int width = ((bit(word, WIDTH_IN_REGISTER) ? data_register(word) : word) - 1) % 32 + 1;
    const int spare = 32 - width;
    const FieldOperation operation = {static_cast<FieldAction>(bits(opcode, 8, 3)), ~0u << spare, reg << spare};

    u32 field;
    if (mode_of(opcode) == DATA_REGISTER) {
        offset %= 32;
        field = operation.in_register(data_register(opcode), offset);
    } else {
        field = operation.in_memory(effective_address(opcode) + (static_cast<s32>(offset) >> 3), offset % 8);
    }

    test(operation.action == FieldAction::insert ? operation.inserted : field);
    if (operation.action == FieldAction::extract) reg = field >> spare;
    if (operation.action == FieldAction::extract_signed) reg = static_cast<s32>(field) >> spare;
    if (operation.action == FieldAction::find_first_one) reg = offset + std::min(std::countl_zero(field), width);
}

using namespace ea;

// clang-format off
constexpr Form forms[] = {
    {"1110 1000 11......", DN,                only<bit_field>, on_68020(6)},  // BFTST
    {"1110 1000 11......", CONTROL,           only<bit_field>, on_68020(13)},
    {"1110 10.1 11......", DN,                only<bit_field>, on_68020(8)},  // BFEXTU, BFEXTS
    {"1110 10.1 11......", CONTROL,           only<bit_field>, on_68020(15)},
    {"1110 1010 11......", DN,                only<bit_field>, on_68020(12)}, // BFCHG
    {"1110 1010 11......", ALTERABLE_CONTROL, only<bit_field>, on_68020(20)},
    {"1110 11.0 11......", DN,                only<bit_field>, on_68020(12)}, // BFCLR, BFSET
    {"1110 11.0 11......", ALTERABLE_CONTROL, only<bit_field>, on_68020(20)},
    {"1110 1101 11......", DN,                only<bit_field>, on_68020(18)}, // BFFFO
    {"1110 1101 11......", CONTROL,           only<bit_field>, on_68020(28)},
    {"1110 1111 11......", DN,                only<bit_field>, on_68020(10)}, // BFINS
    {"1110 1111 11......", ALTERABLE_CONTROL, only<bit_field>, on_68020(17)},
};
// clang-format on

} // namespace

constinit const std::span<const Form> bit_field_forms = forms;

} // namespace m68000
