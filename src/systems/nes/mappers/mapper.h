// A mapper is the logic on a cartridge that switches its ROMs in and out, and often counts lines for an interrupt.
// Here is what describes one, and what they are all made of.
#pragma once

#include "base/bits.h"
#include "base/log.h"
#include "systems/nes/nes.h"
#include "systems/nes/ppu.h"

namespace nes {

/// The CPU's five 8 KB windows on the cartridge, by their bank numbers.
enum PrgWindow { PRG_8000 = 1, PRG_A000, PRG_C000, PRG_E000, PRG_6000 };

constexpr PrgWindow prg_window(int from_8000) { return PrgWindow(PRG_8000 + from_8000); }

// Any bank number or offset is safe: it wraps to the size of the ROM.

void map_prg_offset(PrgWindow window, u32 offset);
void map_prg_8k(PrgWindow window, int bank);
void map_prg_16k(PrgWindow first_window, int bank);
void map_prg_16k_twice(int bank);
void map_prg_32k(int bank);

inline int last_prg_8k() { return nes_state.cart.prg_chunks * 2 - 1; }
inline int last_prg_16k() { return nes_state.cart.prg_chunks - 1; }
inline int last_chr_1k() { return nes_state.cart.chr_chunks * 8 - 1; }

// Patterns lie in eight pages of 1 KB.

inline constexpr auto map_chr = bound<ppu2c03b_set_videorom_bank, 0>;

inline void map_chr_1k(int page, int bank) { map_chr(page, 1, bank, 1); }
inline void map_chr_2k(int first_page, int bank) { map_chr(first_page, 2, bank, 2); }
inline void map_chr_4k(int first_page, int bank) { map_chr(first_page, 4, bank, 4); }
inline void map_chr_8k(int bank) { map_chr(0, 8, bank, 8); }

/// Vertically otherwise.
void mirror_horizontally(bool horizontal);
void mirror_single(bool high);

// The three orders in which two bits choose among the layouts.
void mirror_vertical_first(u8 data);   ///< vertical, horizontal, single low, single high
void mirror_horizontal_first(u8 data); ///< horizontal, vertical, single low, single high
void mirror_single_first(u8 data);     ///< single low, single high, vertical, horizontal

/// Counters of CPU cycles move a line at a time.
constexpr int CYCLES_PER_LINE = 114;

void raise_irq();

/// Sets nibble 0 to 3 of a counter.
void set_nibble(u16& value, int nibble, u8 data);
/// The new value of a bank register that is written in two halves.
constexpr int with_half(int bank, bool high, u8 data) {
    return high ? (bank & 0x0F) | data << 4 : (bank & 0xF0) | (data & 0x0F);
}
void write_chr_half(int page, bool high, u8 data);

// Counters that boards of several makers have.
void mapper4_irq(Scanline line);
void cycle_counter_irq(Scanline);

// The states that boards start in.
void start_first_32k();
void start_first_and_last();
void start_last_two();
void start_last_twice();
void start_with_counter_cleared(); ///< and the first and last banks

/// Lets the CPU write the work RAM at 0x6000, or not.
void enable_work_ram(bool enabled);

/// The documented mapper table starts mappers 84 and 88, and a number that it lacks, with no program ROM in place at
/// all, so that the reset vector comes from no ROM and nothing runs; here they start with the first and the last 16 KB,
/// the fixed banks with which a board that is not known is meant to go on running.
struct MmcEntry {
    int number = -1; ///< in iNES headers
    const char* name = "Not Supported";
    void (*reset)() = start_first_and_last;
    WriteHandler8 write_low = nullptr; ///< from 0x4100
    ReadHandler8 read_low = nullptr;
    WriteHandler8 write_mid = nullptr; ///< from 0x6000, in place of the work RAM
    WriteHandler8 write = nullptr;     ///< from 0x8000
    void (*ppu_latch)(Offset address) = nullptr;
    void (*scanline)(Scanline) = nullptr;
};

using MapperList = std::span<const MmcEntry>;

extern const MapperList asic_boards, discrete_boards, disk_system_boards, konami_boards, mmc1_boards, mmc2_boards,
    mmc3_boards, mmc5_boards, multicart_boards, sunsoft_boards, taito_boards;

// For the console.

/// Powers a board up. An unknown one is reported, and runs with fixed banks.
void mapper_select(int number);
void mapper_reset();

u8 nes_low_mapper_r(Offset offset);
void nes_low_mapper_w(Offset offset, u8 data);
void nes_mid_mapper_w(Offset offset, u8 data);
void nes_mapper_w(Offset offset, u8 data);

} // namespace nes
