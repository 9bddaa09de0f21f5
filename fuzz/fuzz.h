// What a fuzz target defines.
#pragma once

#include "base/types.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Valid inputs to start from, as small as their formats allow.
std::vector<std::vector<u8>> fuzz_seeds();

/// Hands one input to the reader under test.
void fuzz_one(std::span<const u8> input);

namespace fuzz {

/// A target that tries each input on several machines, or several command lines of one, may name them here instead,
/// before its inputs begin (from the initialiser of a variable of its own). Each is then searched on its own, with
/// its own corpus, so that its machine is kept from input to input: FUZZ_VARIANT names the one of a libFuzzer run,
/// and a replay tries every input on each in turn.
inline std::vector<std::string> variants;

/// Which of `variants` is being searched; 0 for a target without them.
inline std::size_t variant = 0;

/// Names the variants; true, for the initialiser.
inline bool name_variants(std::vector<std::string> names) {
    variants = std::move(names);
    return true;
}

/// Names them after the rows of a table, each "system_extension" by default: the system and the file's kind.
template <typename Row, std::size_t count> bool name_variants_after(const Row (&rows)[count]) {
    std::vector<std::string> names;
    for (const Row& row : rows) {
        const std::string_view file = row.file;
        names.push_back(std::string(row.system) + "_" + std::string(file.substr(file.rfind('.') + 1)));
    }
    return name_variants(std::move(names));
}

} // namespace fuzz
