// The state of the SC61860, shared by its instructions and its entry in the table of processors.
#pragma once

#include "cpu/sc61860/sc61860.h"

#include <utility>

namespace sc61860 {

/// The working registers and the ports are places in the RAM.
enum Place : u8 { I, J, A, B, XL, XH, YL, YH, K, L, V, W, PORT_A = 0x5C, PORT_B, PORT_F, PORT_C };

/// Seven bits that wrap around.
class Pointer {
public:
    constexpr Pointer(u32 address = 0) : value(address & 0x7F) {}
    constexpr operator u8() const { return value; }

    /// Returns the address from before the step.
    u8 step(int distance) { return std::exchange(*this, value + distance); }

private:
    u8 value;
};

inline constexpr Sc61860Config no_config;

struct Context {
    const Sc61860Config* config = &no_config;
    std::array<u8, 128> ram{}; ///< all that the pointers reach, though the chip has less
    Pointer p, q;
    Pointer r; ///< the stack pointer
    u8 opcode = 0;
    u8 case_count = 0;
    u16 previous_pc = 0, pc = 0;
    u16 dp = 0;
    bool carry = false, zero = false;
    bool flag_2ms = false, flag_512ms = false;
    int ticks_left = 0; ///< until `flag_512ms` changes

    u16 pair(int low) const { return make_word(ram[low + 1], ram[low]); }
};

inline constinit Context cpu;

int sc61860_execute(int cycles);

} // namespace sc61860
