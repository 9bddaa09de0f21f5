// Two texts side by side, as the help and the plugin lists show them.
#pragma once

#include <cstdio>
#include <string_view>

namespace frontend {

/// Each text wraps within its column. The screen is as wide as $COLUMNS says, or 80.
void fprint_columns(std::FILE* file, std::string_view left, std::string_view right);
// The host would also offer print_columns, the same on the process's standard output; here each caller names its
// stream (the plugin lists name the standard output), so nothing needs it and it is not there.

} // namespace frontend
