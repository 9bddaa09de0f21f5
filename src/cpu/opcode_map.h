// Opcode maps: tables with one instruction for each opcode byte, and the dispatcher that turns one into a switch.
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

template <const auto& map, std::size_t... each, class... Arguments>
[[gnu::always_inline]] inline void dispatch_among(std::index_sequence<each...>, u8 opcode, Arguments&... arguments) {
    const bool found = ((opcode == each && (std::get<each>(map)(arguments...), true)) || ...);
    if (!found) __builtin_unreachable();
}

/// Does what `map[opcode](arguments...)` does, but by direct calls. In a `[[gnu::flatten]]` execute loop the compiler
/// makes one switch of it, with every instruction in line.
template <const auto& map, class... Arguments>
[[gnu::always_inline]] inline void dispatch(u8 opcode, Arguments&... arguments) {
    dispatch_among<map>(std::make_index_sequence<256>{}, opcode, arguments...);
}
