// The state of the Saturn, shared by its instructions and its entry in the table of processors.
#pragma once

#include "cpu/saturn/saturn.h"

namespace saturn {

constexpr u32 ADDRESS_MASK = 0xFFFFF;

// The hardware status bits
constexpr u8 MODULE_MISSING = 1;
/// A shift that loses bits sets the sticky bit, the one that the firmware's rounding tests with ?SB=0; the service
/// request bit (4) has nothing to do with shifts.
constexpr u8 STICKY = 2;

enum WorkingRegister { A, B, C, D };

inline constexpr SaturnConfig no_config;

struct Context {
    const SaturnConfig* config = &no_config;
    std::array<u64, 4> working{};
    std::array<u64, 5> scratch{};
    std::array<u32, 2> pointers{};     ///< D0 and D1
    u32 pc = 0, previous_pc = 0;       ///< may stand one past the last address
    std::array<u32, 8> return_stack{}; ///< the top first
    u32 depth = 0;                     ///< pushes less pops
    u8 p = 0;
    u16 in = 0, out = 0;
    bool carry = false, decimal = false;
    u16 st = 0;
    u8 hst = 0;
    bool irq_state = false, nmi_state = false;
    bool interrupt_pending = false;
};

inline constinit Context cpu;

int saturn_execute(int cycles);

/// Pushes PC and goes on at the interrupt's address, spending what that takes.
void enter_interrupt();

} // namespace saturn
