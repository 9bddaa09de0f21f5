// The Z180's page of 64 on-chip registers and its memory management unit. The serial channels, the timers, the refresh
// controller and the wait-state generator are there only as registers that keep what is written to them.
#pragma once

#include "base/types.h"

#include <array>

namespace z180 {

// clang-format off
enum OnChipRegister : u8 {
    CNTLA0 = 0x00, CNTLA1, CNTLB0, CNTLB1, STAT0, STAT1, TDR0, TDR1, RDR0, RDR1, CNTR, TRDR,
    TMDR0L = 0x0C, TMDR0H, RLDR0L, RLDR0H, TCR,
    ASEXT0 = 0x12, ASEXT1, TMDR1L, TMDR1H, RLDR1L, RLDR1H, FRC,
    ASTC0L = 0x1A, ASTC0H, ASTC1L, ASTC1H, CMR, CCR,
    SAR0L = 0x20, SAR0H, SAR0B, DAR0L, DAR0H, DAR0B, BCR0L, BCR0H,
    MAR1L = 0x28, MAR1H, MAR1B, IAR1L, IAR1H, IAR1B, BCR1L, BCR1H,
    DSTAT = 0x30, DMODE, DCNTL, IL, ITC,
    RCR = 0x36,
    CBR = 0x38, BBR, CBAR,
    OMCR = 0x3E, IOCR,
};
// clang-format on
constexpr int REGISTER_COUNT = 64;

/// What the MMU moves as one.
constexpr Offset PAGE_BYTES = 4_KiB;

constexpr u8 DSTAT_DME = 0x01; ///< the master enable of both DMA channels
constexpr u8 DSTAT_DIE0 = 0x04;
constexpr u8 DSTAT_DIE1 = 0x08;
constexpr u8 DSTAT_DWE0 = 0x10;
constexpr u8 DSTAT_DWE1 = 0x20;
constexpr u8 DSTAT_DE0 = 0x40;
constexpr u8 DSTAT_DE1 = 0x80;
/// Channel 0 works in bursts. The documentation puts this bit at 2, which is also a bit of the transfer's mode, so
/// that every transfer whose source counts down or is a port would burst and no other could; bit 1 is the one that a
/// write keeps and that nothing else reads, and here it is the burst bit.
constexpr u8 DMODE_MMOD = 0x02;

// The pins in `io_lines`.
constexpr u32 LINE_DREQ0 = 1 << 11;
constexpr u32 LINE_DREQ1 = 1 << 12;
constexpr u32 LINE_TEND0 = 1 << 17;
constexpr u32 LINE_TEND1 = 1 << 18;
constexpr u32 INPUT_LINES = 0xFF07;

struct OnChip {
    std::array<u8, REGISTER_COUNT> io{};
    std::array<u32, 16> mmu{}; ///< where each logical page begins in physical memory
    u32 io_lines = 0;
    u8 timer_read_latch = 0; ///< a bit for each timer whose high byte is latched
    std::array<u8, 2> timer_high_latch{};

    void reset();
    void mmu_recompute();
    Offset translate(u16 address) const { return mmu[address / PAGE_BYTES] + address % PAGE_BYTES; }

    /// Any port. An access to the on-chip page is seen outside the chip as well.
    u8 port_read(u16 port);
    void port_write(u16 port, u8 value);

    /// Sets a register, read-only bits and all.
    void store(int index, u8 value);

    bool dma_enabled() const { return io[DSTAT] & DSTAT_DME; }
    bool dma_bursting() const { return (io[DSTAT] & DSTAT_DE0) && (io[DMODE] & DMODE_MMOD); }
};

// Each gives a DMA channel its turn and charges `icount`. True if the channel has finished and asks for its interrupt.
bool dma0_run(OnChip& chip, int& icount);
bool dma1_run(OnChip& chip, int& icount);

} // namespace z180
