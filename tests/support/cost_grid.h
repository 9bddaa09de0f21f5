// Tables of costs laid out as data sheets print them: a text for each high digit of the opcode, holding an entry
// for each low digit, separated by spaces. An entry is a number, perhaps with marks after it, or a mark alone.
#pragma once

#include <charconv>
#include <span>
#include <string_view>

/// The entry of an opcode from 0 to 255, or nothing when its row is short.
inline std::string_view cost_entry(std::span<const char* const, 16> rows, int opcode) {
    std::string_view row = rows[opcode >> 4], entry;
    for (int column = 0; column <= (opcode & 15); ++column) {
        const std::size_t start = row.find_first_not_of(' ');
        if (start == std::string_view::npos) return {};
        row.remove_prefix(start);
        entry = row.substr(0, row.find(' '));
        row.remove_prefix(entry.size());
    }
    return entry;
}

/// The number that an entry begins with, or -1 when it begins with none.
inline int cost_number(std::string_view entry) {
    int number = -1;
    std::from_chars(entry.data(), entry.data() + entry.size(), number);
    return number;
}
