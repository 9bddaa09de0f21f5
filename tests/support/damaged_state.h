// A state file that passes every check and holds nonsense.
#pragma once

#include "core/state.h"

#include <random>

/// Loads the machine's present state with one byte in `rarity` replaced, by a random or an extreme value.
inline bool load_damaged_state(std::mt19937& random, u32 rarity) {
    constexpr std::size_t header_bytes = 24;
    constexpr u8 extremes[] = {0x00, 0x7F, 0x80, 0xFF};
    std::vector<u8> file = state_save_capture();
    for (u8& byte : std::span{file}.subspan(header_bytes)) {
        if (random() % rarity == 0) byte = random() % 2 ? static_cast<u8>(random()) : extremes[random() % 4];
    }
    return state_save_restore(file);
}
