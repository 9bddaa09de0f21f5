// The CB group, without its flags: shifts and single bits, encoded alike on the Z80, the Z180 and the Game Boy.
#pragma once

#include "base/types.h"

namespace z80 {

/// In the order of their encoding, but for SWAP, which the Game Boy has in the place of SLL.
enum Shift { RLC, RRC, RL, RR, SLA, SRA, SLL, SRL, SWAP };

struct Shifted {
    u8 value;
    bool carry;
};

constexpr Shifted shift(Shift kind, u8 value, bool carry) {
    const auto left = [value](bool incoming) { return Shifted{static_cast<u8>(value << 1 | incoming), value >= 0x80}; };
    const auto right = [value](bool incoming) {
        return Shifted{static_cast<u8>(value >> 1 | incoming << 7), (value & 1) != 0};
    };
    switch (kind) {
    case RLC: return left(value & 0x80);
    case RRC: return right(value & 0x01);
    case RL: return left(carry);
    case RR: return right(carry);
    case SLA: return left(false);
    case SRA: return right(value & 0x80);
    case SLL: return left(true);
    case SRL: return right(false);
    case SWAP: break;
    }
    return {static_cast<u8>(value << 4 | value >> 4), false};
}

/// The fields of the byte after CB. Its low three bits name the operand.
struct BitOpcode {
    enum Kind { SHIFT, TEST, RESET, SET };

    u8 opcode;

    constexpr Kind kind() const { return static_cast<Kind>(opcode >> 6); }
    constexpr Shift shift() const { return static_cast<Shift>(opcode >> 3 & 7); }
    constexpr u8 mask() const { return 1 << (opcode >> 3 & 7); }
    constexpr bool names_memory() const { return (opcode & 7) == 6; }
    /// The result of RES or SET.
    constexpr u8 force_bit(u8 value) const { return kind() == SET ? value | mask() : value & ~mask(); }
};

} // namespace z80
