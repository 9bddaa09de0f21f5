// The main processor's registers. Each keeps its byte in the processor's image, at its own address in bank 0.
#pragma once

#include "base/bits.h"

#include <span>

namespace snes {

/// All 16 MiB that the main processor addresses.
inline std::span<u8> snes_ram;

// clang-format off
enum Register : u16 {
    // The picture processor.
    INIDISP = 0x2100, OBSEL, OAMADDL, OAMADDH, OAMDATA, BGMODE, MOSAIC, BG1SC, BG2SC, BG3SC, BG4SC, BG12NBA, BG34NBA,
    BG1HOFS = 0x210D, BG1VOFS, BG2HOFS, BG2VOFS, BG3HOFS, BG3VOFS, BG4HOFS, BG4VOFS,
    VMAIN   = 0x2115, VMADDL, VMADDH, VMDATAL, VMDATAH,
    M7SEL   = 0x211A, M7A, M7B, M7C, M7D, M7X, M7Y, CGADD, CGDATA,
    W12SEL  = 0x2123, W34SEL, WOBJSEL, WH0, WH1, WH2, WH3, WBGLOG, WOBJLOG,
    TM      = 0x212C, TS, TMW, TSW, CGWSEL, CGADSUB, COLDATA, SETINI,
    MPYL    = 0x2134, MPYM, MPYH, SLHV, OAMDATAREAD, VMDATALREAD, VMDATAHREAD, CGDATAREAD, OPHCT, OPVCT, STAT77, STAT78,

    // The rest of the B bus.
    APUIO0  = 0x2140, APUIO1, APUIO2, APUIO3,
    WMDATA  = 0x2180, WMADDL, WMADDM, WMADDH,

    // The processor's own.
    JOYSER0  = 0x4016, JOYSER1,
    NMITIMEN = 0x4200, WRIO, WRMPYA, WRMPYB, WRDIVL, WRDIVH, WRDIVB, HTIMEL, HTIMEH, VTIMEL, VTIMEH,
    MDMAEN   = 0x420B, HDMAEN, MEMSEL,
    RDNMI    = 0x4210, TIMEUP, HVBJOY, RDIO, RDDIVL, RDDIVH, RDMPYL, RDMPYH,
    JOY1L    = 0x4218, JOY4H = 0x421F,
};
// clang-format on

inline u8& stored(u16 address) { return snes_ram[address]; }

/// A pair of registers, by its low one.
inline u16 stored_word(u16 address) { return load_le<u16>(&snes_ram[address]); }
inline void store_word(u16 address, u16 value) { store_le<u16>(&snes_ram[address], value); }

constexpr u8 OPEN_BUS = 0xFF;

constexpr bool is_between(Offset address, Offset first, Offset last) { return address >= first && address <= last; }

} // namespace snes
