// Constant tables made at compile time: from a formula, or from other tables.
#pragma once

#include <algorithm>
#include <array>
#include <type_traits>

/// The table of `formula(0)` to `formula(size - 1)`.
template <typename T, std::size_t size> constexpr std::array<T, size> tabulate(auto formula) {
    std::array<T, size> table{};
    for (std::size_t i = 0; i < size; ++i) table[i] = static_cast<T>(formula(static_cast<int>(i)));
    return table;
}

/// Several arrays as one, for a model that adds rows to its parent's table.
template <typename First, typename... More> constexpr auto join(const First& first, const More&... more) {
    using Row = std::remove_cvref_t<decltype(first[0])>;
    std::array<Row, (sizeof(First) + ... + sizeof(More)) / sizeof(Row)> rows{};
    [[maybe_unused]] auto next = std::copy(std::begin(first), std::end(first), rows.begin());
    ((next = std::copy(std::begin(more), std::end(more), next)), ...);
    return rows;
}
