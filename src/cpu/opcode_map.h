// Opcode maps: tables with one instruction for each opcode byte, and their dispatcher.
#pragma once

#include "base/types.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

template <class Entry> using OpcodeMap = std::array<Entry, 256>;

/// A map that follows from a rule. `rule` is given each opcode as a `std::integral_constant`, which serves both as a
/// number and as a template argument.
template <class Rule> constexpr auto make_opcode_map(Rule rule) {
    return [rule]<std::size_t... opcode>(std::index_sequence<opcode...>) {
        using Entry = decltype(rule(std::integral_constant<u8, 0>{}));
        return OpcodeMap<Entry>{rule(std::integral_constant<u8, opcode>{})...};
    }
    (std::make_index_sequence<256>{});
}

/// `EACH(hh)` for every opcode, where hh is its two hex digits: for a core whose instructions are labels of one
/// function.
// clang-format off
#define HOXEL_OPCODES_OF_ROW(EACH, row) EACH(row##0) EACH(row##1) EACH(row##2) EACH(row##3) EACH(row##4) EACH(row##5) EACH(row##6) EACH(row##7) EACH(row##8) EACH(row##9) EACH(row##A) EACH(row##B) EACH(row##C) EACH(row##D) EACH(row##E) EACH(row##F)
#define HOXEL_OPCODES(EACH) HOXEL_OPCODES_OF_ROW(EACH, 0) HOXEL_OPCODES_OF_ROW(EACH, 1) HOXEL_OPCODES_OF_ROW(EACH, 2) HOXEL_OPCODES_OF_ROW(EACH, 3) HOXEL_OPCODES_OF_ROW(EACH, 4) HOXEL_OPCODES_OF_ROW(EACH, 5) HOXEL_OPCODES_OF_ROW(EACH, 6) HOXEL_OPCODES_OF_ROW(EACH, 7) HOXEL_OPCODES_OF_ROW(EACH, 8) HOXEL_OPCODES_OF_ROW(EACH, 9) HOXEL_OPCODES_OF_ROW(EACH, A) HOXEL_OPCODES_OF_ROW(EACH, B) HOXEL_OPCODES_OF_ROW(EACH, C) HOXEL_OPCODES_OF_ROW(EACH, D) HOXEL_OPCODES_OF_ROW(EACH, E) HOXEL_OPCODES_OF_ROW(EACH, F)
// clang-format on

/// One instruction as one function, with its operands in line and its registers at fixed addresses.
template <auto instruction, auto&... arguments> [[gnu::flatten]] void run_flattened() { instruction(arguments...); }

template <const auto& map, auto&... arguments>
inline constexpr auto flattened_map = make_opcode_map([](auto opcode) -> void (*)() {
    return run_flattened<map[opcode.value], arguments...>;
});

/// Does what `map[opcode](arguments...)` does, for arguments that are static objects. That takes fewer host
/// instructions than one switch with everything in line, and far less time to compile.
template <const auto& map, auto&... arguments> [[gnu::always_inline]] inline void dispatch(u8 opcode) {
    flattened_map<map, arguments...>[opcode]();
}
