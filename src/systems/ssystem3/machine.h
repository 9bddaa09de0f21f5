// The Chess Champion Super System III.
#pragma once

#include "base/types.h"

#include <span>

namespace ssystem3 {

/// The display latch: the segments of the four digits, then the symbols' state in bit 3 of the fifth byte. Nothing on
/// the board writes it; a debugger may.
std::span<u8, 5> ssystem3_led();

} // namespace ssystem3
