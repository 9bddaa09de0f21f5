// How often a text stands in a longer one, for tests that count the lines of a log or a listing.
#pragma once

#include <cstddef>
#include <string_view>

/// Counts the places where PART begins in TEXT, overlapping ones too.
inline std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
    return count;
}
