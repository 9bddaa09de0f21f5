// A state file that passes every check and holds nonsense.
#pragma once

#include "core/state.h"

#include <random>

/// The state file without its check, which would refuse it once it is changed, as files made before there was one
/// have none.
inline std::vector<u8> without_check(std::vector<u8> file) {
    constexpr std::size_t flags = 9, check_bytes = 8;
    constexpr u8 with_check = 0x04;
    file[flags] &= ~with_check;
    file.resize(file.size() - check_bytes);
    return file;
}

/// Loads the machine's present state with one byte in `rarity` replaced, by a random or an extreme value.
inline bool load_damaged_state(std::mt19937& random, u32 rarity) {
    constexpr std::size_t header_bytes = 24;
    constexpr u8 extremes[] = {0x00, 0x7F, 0x80, 0xFF};
    std::vector<u8> file = without_check(state_save_capture());
    for (u8& byte : std::span{file}.subspan(header_bytes)) {
        if (random() % rarity == 0) byte = random() % 2 ? static_cast<u8>(random()) : extremes[random() % 4];
    }
    return state_save_restore(file);
}
