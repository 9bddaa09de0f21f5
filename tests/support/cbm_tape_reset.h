// What a Commodore machine's tape deck senses of its Play key over a reset.
#pragma once

#include <string>
#include <vector>

struct PlayKeySensed {
    bool before = false; ///< just before the reset
    bool after = false;  ///< eight frames after it
};

/// Runs `arguments` with a program file of 300 bytes in the cassette deck, presses "Tape Drive Play" (F5) at frame 2
/// and resets the machine at frame 12; whether the deck sensed the Play key down before the reset and after it.
PlayKeySensed play_key_over_a_reset(std::vector<std::string> arguments);
