// Expands the forms of the instruction set into a handler and a cycle count for every opcode.
#include "cpu/m68000/decoder.h"

#include "cpu/m68000/exceptions.h"

#include <memory>
#include <optional>

namespace m68000 {
namespace {

enum class Size { byte, word, long_word, invalid };

struct Pattern {
    explicit Pattern(std::string_view text) {
        for (const char sign : text) {
            if (sign == ' ') continue;
            // Each sign but a space shifts both masks by one, so a pattern needs exactly 16 of
            // them. "0100 0110 ss......" gives set_bits $4600 and free_bits $00FF.
            set_bits = set_bits << 1 | (sign == '1');
            free_bits = free_bits << 1 | (sign != '0' && sign != '1');
            if (sign == 's' || sign == 'z') size_field = sign;
        }
    }

    /// A form without a size field counts as a word.
    Size size_of(u32 opcode) const {
        // MOVE numbers its sizes differently from the usual field: 01 is a byte, 11 a word and 10
        // a long.
        constexpr Size move_sizes[] = {Size::invalid, Size::byte, Size::long_word, Size::word};
        if (size_field == 'z') return move_sizes[bits(opcode, 12, 2)];
        return size_field == 's' ? static_cast<Size>(bits(opcode, 6, 2)) : Size::word;
    }

    u32 set_bits = 0, free_bits = 0;
    char size_field = 0;
};

bool model_has(const Form& form, Column column, bool is_68000) {
    const bool came_with_68010 = form.cycles[GENERIC_68000] == NO && form.cycles[GENERIC_68010] != NO;
    // The 68010 column matters as well as the 68000's: a row of {6, NO, NO, NO} belongs to the
    // dedicated core alone and must stay on its 68000.
    return form.cycles[column] != NO && !(is_68000 && came_with_68010);
}

bool allows(Modes modes, Mode mode, Size size, Column column) {
    if (mode >= MODE_COUNT || !bit(modes, mode)) return false;
    return mode != ADDRESS_REGISTER || size != Size::byte || (column == DEDICATED && (modes & ea::BYTE_OF_AN));
}

/// Nothing if the size or the addressing mode is not one of the form's.
std::optional<int> cycles_of(const Form& form, Size size, Mode mode, Column column) {
    // This also guards the pickers: sized and by_size have three choices, and a size field of 11
    // would index past them.
    if (size == Size::invalid) return {};
    const int base = (size == Size::long_word ? form.long_cycles : form.cycles)[column];
    if (form.modes == ea::NONE) return base;
    if (!allows(form.modes, mode, size, column)) return {};

    // Rows with a size field leave times at its default, so longs take long_times here. ADDA.L
    // counts as a word and brings its own: with (A0) on the dedicated core, 6 + 8 = 14.
    const ModeTimes& times = size == Size::long_word ? long_times : *form.times;
    if (column == DEDICATED) return base + times.dedicated[mode];
    return base + (column == GENERIC_68020 ? times.generic_68020 : times.generic_68000)[mode];
}

void enter(DecodeTable& table, const Form& form, Column column) {
    const Pattern pattern(form.pattern);
    u32 variation = 0;
    do {
        const u32 opcode = pattern.set_bits | variation;
        if (const std::optional<int> cycles = cycles_of(form, pattern.size_of(opcode), mode_of(opcode), column)) {
            table.handlers[opcode] = form.pick(opcode);
            table.cycles[opcode] = *cycles;
        }
        // Subtracting the mask carries across the fixed bits. With free bits 1010 the values run
        // 0000, 0010, 1000, 1010 and back to 0000, which ends the loop.
        variation = (variation - pattern.free_bits) & pattern.free_bits; // counts in the free bits alone
    } while (variation != 0);
}

std::unique_ptr<DecodeTable> build_table(Column column, bool is_68000) {
    auto table = std::make_unique<DecodeTable>();
    // Opcodes that no form claims keep this handler, and a count of zero from make_unique.
    table->handlers.fill(illegal);
    for (const std::span<const Form> group : {move_forms, arithmetic_forms, multiply_forms, decimal_forms, shift_forms,
                                              single_bit_forms, bit_field_forms, flow_forms, system_forms}) {
        for (const Form& form : group)
            if (model_has(form, column, is_68000)) enter(*table, form, column);
    }
    return table;
}

} // namespace

const DecodeTable& decode_table(Column column, bool for_68000) {
    static std::unique_ptr<DecodeTable> tables[COLUMN_COUNT][2];
    std::unique_ptr<DecodeTable>& table = tables[column][for_68000];
    if (!table) table = build_table(column, for_68000);
    // A finished table is neither rebuilt nor freed while the program runs, so callers may keep
    // the reference.
    return *table;
}

} // namespace m68000
