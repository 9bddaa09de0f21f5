// The log of problems that a run survives, and the end of one that cannot go on.
#include "base/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <utility>

namespace {

struct {
    int write_error = 0; ///< of the first line that did not reach the log
} log_state;

} // namespace

void write_log(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const bool written = std::vfprintf(log_file, format, arguments) >= 0;
    va_end(arguments);
    if ((std::fflush(log_file) != 0 || !written) && log_state.write_error == 0) log_state.write_error = errno;
}

int log_take_write_error() { return std::exchange(log_state.write_error, 0); }

void fatal_error(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::exit(1);
}
