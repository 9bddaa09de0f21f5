// The state of the SH-2's free-running timer, DMA controller, divider and interrupt controller.
#pragma once

#include "base/bits.h"
#include "core/cpu_type.h"
#include "core/timer.h"

#include <array>

namespace sh2 {

constexpr Offset ON_CHIP_WORDS = 128;
constexpr Offset on_chip_word(u32 address) { return address / 4 % ON_CHIP_WORDS; }

struct FreeRunningTimer {
    u16 counter = 0, compare_a = 0, compare_b = 0, capture = 0;
    u64 base = 0;                    ///< the CPU cycle at which the counter last stepped
    u64 due = 0;                     ///< the cycle of the event that is scheduled
    IrqLineState input = CLEAR_LINE; ///< the capture input, one of clear, assert and hold
};

enum class AddressMode { fixed, rising, falling, reserved };

struct DmaPointer {
    u32 address = 0;
    AddressMode mode = AddressMode::fixed;
};

struct DmaTransfer {
    DmaPointer source, destination;
    u32 size_code = 0;
    bool in_flight = false;
};

struct OnChipEvents {
    Timer timer;
    std::array<Timer, 2> dma;
};

struct OnChip {
    std::array<u32, ON_CHIP_WORDS> words{};
    FreeRunningTimer frt;
    std::array<DmaTransfer, 2> transfers{};
    int request_level = -1;
    int request_vector = 0;
    bool slave = false;
    OnChipEvents events;
};

OnChipEvents allocate_on_chip_events();
void cancel_on_chip_events();

/// Whether the device that raises an external interrupt also supplies its vector.
bool uses_external_vectors();

} // namespace sh2
