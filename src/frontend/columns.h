// Two texts side by side, as the help and the plugin lists show them.
#pragma once

#include <cstdio>
#include <string_view>

namespace frontend {

/// Each text wraps within its column. The screen is as wide as $COLUMNS says, or 80.
void fprint_columns(std::FILE* file, std::string_view left, std::string_view right);

} // namespace frontend
