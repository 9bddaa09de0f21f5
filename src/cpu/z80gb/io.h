// What the Game Boy's processor shares with the rest of its chip: the interrupt registers, the divider and the timer.
// The processor counts; the machine's I/O handlers show the counts to the program, and set them.
#pragma once

#include "base/types.h"

#include <array>

constexpr u16 GB_TMA = 0xFF06; ///< what the timer restarts from
constexpr u16 GB_TAC = 0xFF07; ///< timer control
constexpr u16 GB_IF = 0xFF0F;  ///< interrupt requests, a bit for each line
constexpr u16 GB_IE = 0xFFFF;  ///< interrupt enables

constexpr u8 GB_TAC_RUNNING = 0x04;

/// Stands in for the memory image while there is no Game Boy around the processor.
inline std::array<u8, 64_KiB> gb_spare_ram;

/// The 64 KB memory image that holds the registers above. A machine that stops points it at the spare again.
inline u8* gb_ram = gb_spare_ram.data();

/// Counts every cycle. DIV is its second byte.
inline u32 gb_divcount = 0;
/// Counts the cycles for which the timer runs. TIMA is this, shifted right by `gb_timer_shift`.
inline u32 gb_timer_count = 0;
inline u8 gb_timer_shift = 10;
