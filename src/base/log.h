// The log of problems that a run survives, and the end of one that cannot go on.
#pragma once

#include <cstdio>

/// Where the log goes; null for nowhere. Whoever sets it owns the file.
inline std::FILE* log_file = nullptr;

/// For callers whose log line is costly to prepare.
inline bool logging() { return log_file != nullptr; }

[[gnu::cold, gnu::format(printf, 1, 2)]] void write_log(const char* format, ...);

/// The host's error number for the first line that did not reach the log since the last call, so that the loss can
/// be told with its reason; 0 while every line has.
int log_take_write_error();

/// Writes a printf-style line to the log. Without a log it costs one test.
template <typename... Arguments> [[gnu::always_inline]] inline void logerror(const char* format, Arguments... values) {
    static_assert((... && __is_trivially_copyable(Arguments)), "pass text as const char*");
    if (!logging()) [[likely]]
        return;
    if constexpr (sizeof...(values) == 0)
        write_log("%s", format);
    else
        write_log(format, values...);
}

/// For mistakes in the program's own machine definitions: prints to standard output and exits with code 1.
[[noreturn, gnu::format(printf, 1, 2)]] void fatal_error(const char* format, ...);
