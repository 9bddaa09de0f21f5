// One single-instruction vector: a processor's state before and after.
#pragma once

#include "base/types.h"

#include <optional>
#include <string_view>
#include <vector>

struct NamedValue {
    std::string_view name;
    u32 value;
};

struct AddressedByte {
    Offset address;
    u8 value;

    bool operator==(const AddressedByte&) const = default;
};

/// Its names point into the line that it was read from.
struct VectorCase {
    std::string_view group;
    std::vector<NamedValue> registers, changed_registers;
    std::vector<AddressedByte> memory, changed_memory;
    std::vector<AddressedByte> port_reads, port_writes;
    std::vector<NamedValue> extras; ///< "cycles", "flagmask"

    /// A register by its name in the file; 0 if there is none.
    u32 before(std::string_view name) const;
    u32 after(std::string_view name) const;
    std::optional<u32> extra(std::string_view name) const;

    /// The listed bytes as they must be afterwards.
    std::vector<AddressedByte> final_memory() const;
};

/// Nothing for a line that is not a case.
std::optional<VectorCase> parse_case(std::string_view line);
