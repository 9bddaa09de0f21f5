// Two texts side by side, as the help and the plugin lists show them.
#include "frontend/columns.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace frontend {
namespace {

constexpr std::string_view BREAKS = " \n";

/// Any width that $COLUMNS gives is taken; one of 5 or less counts as 6. A width beyond what an int holds is held to
/// that, as the padding of a row is counted in ints.
int screen_width() {
    const char* columns = std::getenv("COLUMNS");
    return columns ? static_cast<int>(std::clamp<long long>(std::strtoll(columns, nullptr, 10), 6, INT_MAX)) : 80;
}

/// Prints one row of a column and returns the text that is left.
std::string_view print_piece(std::FILE* file, std::string_view text, int width) {
    const std::size_t room = width - 1;
    std::size_t length = std::min({room, text.size(), text.find('\n')});
    if (length < text.size()) {
        const std::size_t last_break = text.find_last_of(BREAKS, length);
        if (last_break != text.npos && last_break > 0) length = last_break;
    }
    std::fprintf(file, "%-*.*s", width, static_cast<int>(length), text.empty() ? "" : text.data());
    return text.substr(std::min(text.find_first_not_of(BREAKS, length), text.size()));
}

} // namespace

void fprint_columns(std::FILE* file, std::string_view left, std::string_view right) {
    const int usable_width = screen_width() - 1;
    const int left_width = static_cast<int>(static_cast<long long>(usable_width) * 2 / 5);
    while (!left.empty() || !right.empty()) {
        left = print_piece(file, left, left_width);
        right = print_piece(file, right, usable_width - left_width);
        std::fputc('\n', file);
    }
}

} // namespace frontend
