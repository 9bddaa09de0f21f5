// Firmware of our own for the Adventure Vision, and a cartridge that strobes a diagonal. Debian has no assembler for
// the 8048, so both are written as bytes.
//
// The firmware only jumps to the cartridge at 0x400. The cartridge shows itself at 0 too, chooses RAM bank 3 and
// waits on T1 for each revolution of the mirror, which it counts at RAM 0x10 of the bank, beside what port 1 reads
// (at 0x11). In the first revolution it strobes 64 columns, each with one LED of the next row lit: a diagonal. For
// each column it loads the latch of that row by reading RAM 0, where it has put the row's pattern.
#pragma once

#include "base/types.h"

#include <algorithm>
#include <vector>

namespace advision_programs {

constexpr u32 BIOS = 0x1000;
constexpr u32 RESULTS = 0x2000 + 0x300 + 0x10; ///< in the CPU's region: revolutions, and port 1

/// The CPU's region, with the firmware at 0x1000.
inline std::vector<u8> bios_region() {
    std::vector<u8> region(BIOS + 1_KiB);
    region[BIOS] = 0x84; // 000: jmp 0x400
    region[BIOS + 1] = 0x00;
    return region;
}

inline std::vector<u8> cartridge() {
    const std::vector<u8> code = {
        0x23, 0xFF, // 400: mov a,#0xFF
        0x39,       // 402: outl p1,a: the cartridge at 0, RAM bank 3, every line high
        0xB8, 0x00, // 403: mov r0,#0: a latch's pattern
        0xB9, 0x10, // 405: mov r1,#0x10: the results
        0xBF, 0x00, // 407: mov r7,#0: revolutions
        0x23, 0x10, // 409: mov a,#0x10
        0x3A,       // 40B: outl p2,a: a strobe before the first revolution, to darken the latches
        0x56, 0x0C, // 40C: jt1 0x40C: until a revolution starts
        0x1F,       // 40E: inc r7
        0xFF,       // 40F: mov a,r7
        0x91,       // 410: movx @r1,a
        0x09,       // 411: in a,p1
        0x19,       // 412: inc r1
        0x91,       // 413: movx @r1,a
        0xC9,       // 414: dec r1
        0xFF,       // 415: mov a,r7
        0xD3, 0x01, // 416: xrl a,#1
        0x96, 0x0C, // 418: jnz 0x40C: only the first revolution strobes
        0xBA, 0x7F, // 41A: mov r2,#0x7F: the row's bit, low
        0xBB, 0xE0, // 41C: mov r3,#0xE0: its latch in bits 5-7; rows 0-7 are in latch 7
        0xBC, 0x40, // 41E: mov r4,#64: columns
        0xFA,       // 420: mov a,r2
        0x90,       // 421: movx @r0,a
        0xFB,       // 422: mov a,r3
        0x3A,       // 423: outl p2,a: the latch, the video off
        0x80,       // 424: movx a,@r0: loads it
        0x23, 0x10, // 425: mov a,#0x10
        0x3A,       // 427: outl p2,a: the strobe, which darkens the latches again
        0xFA,       // 428: mov a,r2
        0x77,       // 429: rr a
        0xAA,       // 42A: mov r2,a
        0xD3, 0x7F, // 42B: xrl a,#0x7F
        0x96, 0x33, // 42D: jnz 0x433
        0xFB,       // 42F: mov a,r3
        0x03, 0xE0, // 430: add a,#0xE0: the latch before
        0xAB,       // 432: mov r3,a
        0xEC, 0x20, // 433: djnz r4,0x420
        0x84, 0x0C, // 435: jmp 0x40C
    };
    std::vector<u8> rom(4_KiB);
    std::ranges::copy(code, rom.begin() + 0x400);
    return rom;
}

} // namespace advision_programs
