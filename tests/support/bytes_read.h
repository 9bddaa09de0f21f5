// What this process has read from files so far, for tests that a long file is refused without being read through.
#pragma once

#include "base/types.h"

#include <fstream>
#include <string>

/// As the host counts it.
inline u64 bytes_read() {
    std::ifstream io("/proc/self/io");
    std::string field;
    u64 value = 0;
    while (io >> field >> value)
        if (field == "rchar:") return value;
    return 0;
}
