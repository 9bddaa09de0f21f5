// A system ROM of our own for the Vectrex, as 6809 bytes: it draws a square by timed ramps, again and again, and
// tries the joystick comparator between the squares.
#pragma once

#include "base/types.h"

#include <vector>

namespace vectrex_programs {

using Bytes = std::vector<u8>;

/// The loop of each ramp: LEAX -1,X and BNE take 8 cycles a turn.
inline constexpr int RAMP_TURNS = 40;
/// From the write that starts a ramp to the one that ends it.
inline constexpr int RAMP_CYCLES = 8 * RAMP_TURNS + 10;
inline constexpr int SIDE_DAC = 16;
inline constexpr u16 COMPARED_HIGH = 0xC800, COMPARED_LOW = 0xC801; ///< port B read with the DAC at +10 and -10

inline Bytes store_a(u8 value, u16 address) { return {0x86, value, 0xB7, u8(address >> 8), u8(address)}; }

inline void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

/// With `pause_turns`, the program rests 8 cycles a turn after each square, as one that draws once a frame would.
inline Bytes square_system_rom(u16 pause_turns = 0) {
    constexpr u16 ORB = 0xD000, ORA = 0xD001, DDRB = 0xD002, DDRA = 0xD003, SR = 0xD00A, ACR = 0xD00B, PCR = 0xD00C;
    Bytes code = {0x10, 0xCE, 0xCB, 0xF0}; // lds #$CBF0
    append(code, store_a(0xFF, DDRA));
    append(code, store_a(0x9F, DDRB)); // bit 5 is the comparator's
    append(code, store_a(0x18, ACR));  // the shift register shifts out
    append(code, store_a(0x83, ORB));  // the ramp and the multiplexer off
    append(code, store_a(0x00, ORA));  // the zero offset: 0
    append(code, store_a(0x82, ORB));
    append(code, store_a(0x83, ORB));
    append(code, store_a(0x7F, ORA)); // the brightness
    append(code, store_a(0x84, ORB));
    append(code, store_a(0x85, ORB));
    append(code, store_a(0xFF, SR)); // every step lit
    const u16 frame = u16(0xE000 + code.size());
    append(code, store_a(0x0C, PCR)); // CA2 low zeroes the integrators, and high lets them go
    append(code, store_a(0x0E, PCR));
    // Left, up, right and down: the Y input through the multiplexer, the X input on the DAC, then a timed ramp.
    const u8 sides[4][2] = {{0x00, u8(-SIDE_DAC)}, {SIDE_DAC, 0x00}, {0x00, SIDE_DAC}, {u8(-SIDE_DAC), 0x00}};
    for (const auto& [y, x] : sides) {
        append(code, store_a(y, ORA));
        append(code, store_a(0x80, ORB));
        append(code, store_a(0x81, ORB));
        append(code, store_a(x, ORA));
        append(code, store_a(0x01, ORB));                               // the ramp on
        append(code, {0x8E, 0x00, RAMP_TURNS, 0x30, 0x1F, 0x26, 0xFC}); // ldx #n; leax -1,x; bne
        append(code, store_a(0x81, ORB));                               // and off
    }
    append(code, store_a(0x0A, ORA));
    append(code, {0xB6, u8(ORB >> 8), u8(ORB), 0xB7, u8(COMPARED_HIGH >> 8), u8(COMPARED_HIGH)});
    append(code, store_a(0xF6, ORA));
    append(code, {0xB6, u8(ORB >> 8), u8(ORB), 0xB7, u8(COMPARED_LOW >> 8), u8(COMPARED_LOW)});
    if (pause_turns) append(code, {0x8E, u8(pause_turns >> 8), u8(pause_turns), 0x30, 0x1F, 0x26, 0xFC});
    append(code, {0x7E, u8(frame >> 8), u8(frame)}); // jmp
    Bytes rom(8 * 1024, 0x12);                       // nop
    std::copy(code.begin(), code.end(), rom.begin());
    rom[0x1FFE] = 0xE0; // the reset vector
    rom[0x1FFF] = 0x00;
    return rom;
}

} // namespace vectrex_programs
