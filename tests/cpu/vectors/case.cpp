// Reads a line of a vector file: group | registers | memory | changed registers | changed memory | extras.
#include "cpu/vectors/case.h"

#include "base/text.h"

#include <algorithm>
#include <charconv>

namespace {

// On a duplicate name the first entry wins; a missing name gives nothing rather than 0, so callers
// choose their own fallback.
std::optional<u32> find(const std::vector<NamedValue>& values, std::string_view name) {
    const auto found = std::ranges::find(values, name, &NamedValue::name);
    return found == values.end() ? std::nullopt : std::optional(found->value);
}

struct Parser {
    // Failures only ever clear this, so one bad item anywhere in the line is still seen by
    // parse_case at the end.
    bool well_formed = true;

    u32 number(std::string_view text) {
        u32 value = 0;
        const auto [end, error] = std::from_chars(text.begin(), text.end(), value, 16);
        // Digits are hexadecimal without a prefix. "12g" stops at the g and so misses the end; an
        // empty text or more than 32 bits comes back as an error.
        well_formed &= error == std::errc{} && end == text.end();
        return value;
    }

    std::vector<NamedValue> values(std::string_view field) {
        std::vector<NamedValue> list;
        for (const std::string_view item : split(field, ' ')) {
            if (item.empty()) continue;
            const std::size_t sign = item.find('=');
            well_formed &= sign != item.npos;
            // Without a sign, npos + 1 wraps to 0, so substr stays in range; the line is already
            // marked as malformed.
            list.push_back({item.substr(0, sign), number(item.substr(sign + 1))});
        }
        return list;
    }

    /// The items whose name is `prefix` and an address.
    std::vector<AddressedByte> bytes(std::string_view field, std::string_view prefix = "") {
        std::vector<AddressedByte> list;
        for (const auto& [name, value] : values(field)) {
            // With the prefix "in:", the item in:10=41 becomes address 0x10 and value 0x41, while
            // out:10=41 is skipped without spoiling the line.
            if (name.starts_with(prefix)) list.push_back({number(name.substr(prefix.size())), static_cast<u8>(value)});
        }
        return list;
    }
};

} // namespace

u32 VectorCase::before(std::string_view name) const { return find(registers, name).value_or(0); }

// Only changed registers are listed afterwards, so the others keep their earlier value.
u32 VectorCase::after(std::string_view name) const { return find(changed_registers, name).value_or(before(name)); }

std::optional<u32> VectorCase::extra(std::string_view name) const { return find(extras, name); }

std::vector<AddressedByte> VectorCase::final_memory() const {
    std::vector<AddressedByte> bytes = changed_memory;
    for (const AddressedByte& byte : memory) {
        // A changed byte takes precedence over the initial one at its address.
        if (!std::ranges::count(changed_memory, byte.address, &AddressedByte::address)) bytes.push_back(byte);
    }
    return bytes;
}

std::optional<VectorCase> parse_case(std::string_view line) {
    const std::vector<std::string_view> fields = split(line, '|');
    if (fields.size() != 6) return std::nullopt;
    Parser parser;
    // The last field is read three times, so port items also remain in the extras under their
    // prefixed names.
    VectorCase vector = {
        .group = fields[0],
        .registers = parser.values(fields[1]),
        .changed_registers = parser.values(fields[3]),
        .memory = parser.bytes(fields[2]),
        .changed_memory = parser.bytes(fields[4]),
        .port_reads = parser.bytes(fields[5], "in:"),
        .port_writes = parser.bytes(fields[5], "out:"),
        .extras = parser.values(fields[5]),
    };
    if (!parser.well_formed) return std::nullopt;
    return vector;
}
