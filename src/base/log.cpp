// The log of problems that a run survives, and the end of one that cannot go on.
#include "base/log.h"

#include <cstdarg>
#include <cstdlib>

void write_log(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(log_file, format, arguments);
    va_end(arguments);
    std::fflush(log_file);
}

void fatal_error(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::exit(1);
}
