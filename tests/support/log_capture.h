// The log, for tests that read it.
#pragma once

#include "base/log.h"

#include <cstdlib>
#include <string>
#include <utility>

/// Collects what is logged while it lives.
class LogCapture {
public:
    LogCapture() : previous(std::exchange(log_file, open_memstream(&buffer, &length))) {}
    ~LogCapture() {
        std::fclose(std::exchange(log_file, previous));
        std::free(buffer);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const {
        std::fflush(log_file);
        return {buffer, length};
    }

private:
    mutable char* buffer = nullptr; // the stream moves and grows it
    mutable std::size_t length = 0;
    std::FILE* previous;
};
