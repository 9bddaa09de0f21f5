// The differences from the vectors that a core is allowed.
#pragma once

#include "cpu/vectors/case.h"

#include <span>
#include <string_view>

/// The first three members are lists of shell patterns, separated by spaces.
struct Excuse {
    const char* processors; ///< by their own name, or by that of their file
    const char* groups;
    const char* places; ///< registers, "memory" or "ports"
    u32 bits;           ///< those that may differ
    const char* reason;
    /// Optional: if not 0, those bits are not ignored but must be ahead of the vector's by just so much.
    int excess = 0;
    /// Optional: picks among the cases of the groups.
    bool (*applies)(const VectorCase& vector) = nullptr;
    /// Optional: picks among the bytes of memory.
    bool (*covers)(const VectorCase& vector, Offset address) = nullptr;
};

std::span<const Excuse> excuses();
