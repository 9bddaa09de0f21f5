// Firmware of our own for the Odyssey 2, and a banked cartridge. Debian has no assembler for the 8048, so both are
// written as bytes.
//
// The firmware sets the video chip's registers from a table: a grid line under sprite 0, another line and a
// segment, glyph 0x20 under sprite 2, glyph 0 from a pointer that wraps past the end of the glyphs, a sprite in double
// size, collisions with sprite 0 selected and a looped pattern of alternating bits. It keeps the other characters
// and the quads below the picture. It then calls 0x400 and 0xC00 in banks 0 and 3 of the cartridge, each of which
// answers with a byte of its own, and stores the answers at RAM 0-3. Its interrupt routine counts frames. Each frame it
// stores row 0 of the keyboard at RAM 4 and the left joystick at RAM 5; in frames 3, 5, 7 and 9 it stores the
// collisions at RAM 6-9 and selects the next kinds (characters, vertical grid, horizontal grid, and those again);
// in frame 30 it shifts the pattern four times as fast, and in frame 50 it shifts it once, slowly. Right after each
// interrupt it stores the line counter and the status at RAM 10 and 11.
#pragma once

#include "base/types.h"

#include <algorithm>
#include <vector>

namespace odyssey2_programs {

// Port 1 as the firmware sets it: the video chip, or the RAM, with the keyboard and bank 0.
constexpr u8 VIDEO = 0x13, RAM = 0x0B;
constexpr int RESULTS = 12;

inline std::vector<u8> bios() {
    std::vector<u8> rom = {
        0x04, 0x10, // 000: jmp 0x010
        0x00,       // 002: nop
        0x04, 0x08, // 003: jmp 0x008: the frame's interrupt
        0x00, 0x00, // 005: nop; nop
        0x93,       // 007: retr: the timer's, which is never enabled
        0xD5,       // 008: sel rb1
        0x1F,       // 009: inc r7: frames
        0x86, 0x0A, // 00A: jni 0x00A: until the interrupt's line is over
        0x93,       // 00C: retr
    };
    rom.resize(0x010);
    rom.insert(rom.end(), {
                              0x23, VIDEO, // 010: mov a,#VIDEO
                              0x39,        // 012: outl p1,a
                              0xB8, 0x18,  // 013: mov r0,#0x18
                              0x23, 0xF8,  // 015: mov a,#0xF8
                              0x90,        // 017: movx @r0,a
                              0x18,        // 018: inc r0
                              0xF8,        // 019: mov a,r0
                              0x03, 0x80,  // 01A: add a,#0x80
                              0xE6, 0x15,  // 01C: jnc 0x015: 0x18-0x7F, characters 2-11 and the quads, below
                              0xBA, 0x00,  // 01E: mov r2,#0
                              0xFA,        // 020: mov a,r2
                              0xE3,        // 021: movp3 a,@a: the register
                              0xA8,        // 022: mov r0,a
                              0x1A,        // 023: inc r2
                              0xFA,        // 024: mov a,r2
                              0xE3,        // 025: movp3 a,@a: its value
                              0x1A,        // 026: inc r2
                              0x90,        // 027: movx @r0,a
                              0xF8,        // 028: mov a,r0
                              0xD3, 0xFF,  // 029: xrl a,#0xFF
                              0x96, 0x20,  // 02B: jnz 0x020: up to register 0xFF
                              0x23, RAM,   // 02D: mov a,#RAM
                              0x39,        // 02F: outl p1,a: bank 0
                              0x94, 0x00,  // 030: call 0x400
                              0xB8, 0x00,  // 032: mov r0,#0
                              0x90,        // 034: movx @r0,a
                              0xF5,        // 035: sel mb1
                              0x94, 0x00,  // 036: call 0xC00
                              0xE5,        // 038: sel mb0
                              0xB8, 0x01,  // 039: mov r0,#1
                              0x90,        // 03B: movx @r0,a
                              0x23, 0x08,  // 03C: mov a,#0x08
                              0x39,        // 03E: outl p1,a: bank 3
                              0x94, 0x00,  // 03F: call 0x400
                              0xB8, 0x02,  // 041: mov r0,#2
                              0x90,        // 043: movx @r0,a
                              0xF5,        // 044: sel mb1
                              0x94, 0x00,  // 045: call 0xC00
                              0xE5,        // 047: sel mb0
                              0xB8, 0x03,  // 048: mov r0,#3
                              0x90,        // 04A: movx @r0,a
                              0x23, RAM,   // 04B: mov a,#RAM
                              0x39,        // 04D: outl p1,a
                              0x05,        // 04E: en i
                              0x04, 0x80,  // 04F: jmp 0x080
                          });
    rom.resize(0x080);
    rom.insert(rom.end(), {
                              0xD5,       // 080: sel rb1
                              0xFF,       // 081: mov a,r7
                              0xC5,       // 082: sel rb0
                              0xAD,       // 083: mov r5,a
                              0xDE,       // 084: xrl a,r6
                              0xC6, 0x80, // 085: jz 0x080: until the next frame
                              0x14, 0xF0, // 087: call 0x0F0
                              0x1C,       // 089: inc r4: the frame
                              0xFC,       // 08A: mov a,r4
                              0xD3, 0x03, // 08B: xrl a,#3
                              0x96, 0x95, // 08D: jnz 0x095
                              0xB9, 0x06, // 08F: mov r1,#6
                              0xBA, 0x80, // 091: mov r2,#0x80: characters
                              0x14, 0xE0, // 093: call 0x0E0
                              0xFC,       // 095: mov a,r4
                              0xD3, 0x05, // 096: xrl a,#5
                              0x96, 0xA0, // 098: jnz 0x0A0
                              0xB9, 0x07, // 09A: mov r1,#7
                              0xBA, 0x10, // 09C: mov r2,#0x10: the vertical grid
                              0x14, 0xE0, // 09E: call 0x0E0
                              0xFC,       // 0A0: mov a,r4
                              0xD3, 0x07, // 0A1: xrl a,#7
                              0x96, 0xAB, // 0A3: jnz 0x0AB
                              0xB9, 0x08, // 0A5: mov r1,#8
                              0xBA, 0x20, // 0A7: mov r2,#0x20: the horizontal grid
                              0x14, 0xE0, // 0A9: call 0x0E0
                              0xFC,       // 0AB: mov a,r4
                              0xD3, 0x09, // 0AC: xrl a,#9
                              0x96, 0xB6, // 0AE: jnz 0x0B6
                              0xB9, 0x09, // 0B0: mov r1,#9
                              0xBA, 0x20, // 0B2: mov r2,#0x20
                              0x14, 0xE0, // 0B4: call 0x0E0
                              0x34, 0x08, // 0B6: call 0x108: the sound's changes
                              0x23, RAM,  // 0B8: mov a,#RAM
                              0x39,       // 0BA: outl p1,a
                              0x23, 0xF0, // 0BB: mov a,#0xF0
                              0x3A,       // 0BD: outl p2,a: row 0
                              0x0A,       // 0BE: in a,p2
                              0xB8, 0x04, // 0BF: mov r0,#4
                              0x90,       // 0C1: movx @r0,a
                              0x23, 0xF1, // 0C2: mov a,#0xF1
                              0x3A,       // 0C4: outl p2,a: the left joystick
                              0x08,       // 0C5: ins a,bus
                              0xB8, 0x05, // 0C6: mov r0,#5
                              0x90,       // 0C8: movx @r0,a
                              0x04, 0x80, // 0C9: jmp 0x080
                          });
    rom.resize(0x0E0);
    rom.insert(rom.end(), {
                              0x23, VIDEO, // 0E0: mov a,#VIDEO
                              0x39,        // 0E2: outl p1,a
                              0xB8, 0xA2,  // 0E3: mov r0,#0xA2
                              0x80,        // 0E5: movx a,@r0: the collisions of the last frame drawn
                              0xAB,        // 0E6: mov r3,a
                              0xFA,        // 0E7: mov a,r2
                              0x90,        // 0E8: movx @r0,a: the kinds to look for next
                              0x23, RAM,   // 0E9: mov a,#RAM
                              0x39,        // 0EB: outl p1,a
                              0xFB,        // 0EC: mov a,r3
                              0x91,        // 0ED: movx @r1,a
                              0x83,        // 0EE: ret
                          });
    rom.resize(0x0F0);
    rom.insert(rom.end(), {
                              0x23, VIDEO, // 0F0: mov a,#VIDEO
                              0x39,        // 0F2: outl p1,a
                              0xB8, 0xA4,  // 0F3: mov r0,#0xA4
                              0x80,        // 0F5: movx a,@r0: the line, just after the interrupt
                              0xAB,        // 0F6: mov r3,a
                              0xB8, 0xA1,  // 0F7: mov r0,#0xA1
                              0x80,        // 0F9: movx a,@r0: the status
                              0xAA,        // 0FA: mov r2,a
                              0x23, RAM,   // 0FB: mov a,#RAM
                              0x39,        // 0FD: outl p1,a
                              0xB8, 0x0A,  // 0FE: mov r0,#10
                              0xFB,        // 100: mov a,r3
                              0x90,        // 101: movx @r0,a
                              0x18,        // 102: inc r0
                              0xFA,        // 103: mov a,r2
                              0x90,        // 104: movx @r0,a
                              0xFD,        // 105: mov a,r5
                              0xAE,        // 106: mov r6,a: the frame seen
                              0x83,        // 107: ret
                          });
    rom.resize(0x108);
    rom.insert(rom.end(), {
                              0xFC,        // 108: mov a,r4
                              0xD3, 0x1E,  // 109: xrl a,#30
                              0xB9, 0xEF,  // 10B: mov r1,#0xEF: on, fast, looped, volume 15
                              0xC6, 0x17,  // 10D: jz 0x117
                              0xFC,        // 10F: mov a,r4
                              0xD3, 0x32,  // 110: xrl a,#50
                              0xB9, 0x8F,  // 112: mov r1,#0x8F: on, slow, once, volume 15
                              0xC6, 0x17,  // 114: jz 0x117
                              0x83,        // 116: ret
                              0x23, VIDEO, // 117: mov a,#VIDEO
                              0x39,        // 119: outl p1,a
                              0xB8, 0xA9,  // 11A: mov r0,#0xA9
                              0x23, 0xAA,  // 11C: mov a,#0xAA
                              0x90,        // 11E: movx @r0,a: the pattern again, which the chip takes afresh
                              0x18,        // 11F: inc r0
                              0xF9,        // 120: mov a,r1
                              0x90,        // 121: movx @r0,a
                              0x83,        // 122: ret
                          });
    rom.resize(0x300);
    // Registers and their values
    rom.insert(rom.end(), {
                              0xA3, 0x4A, // grid 2 (bright), background 1
                              0xC0, 0x01, // a line at column 0, row 0: x 8-23, y 24-26
                              0xD4, 0x01, // a line at column 4, row 8: x 72-87, y 216-218
                              0xE9, 0x80, // a segment at column 9, row 7: x 152-153, y 192-215
                              0x10, 48,   0x11, 40,   0x12, 0xE8, 0x13, 0x02, // glyph 0x20 in colour 1
                              0x14, 80,   0x15, 80,   0x16, 0xD7, 0x17, 0x05, // from glyph row 511, in colour 2
                              0x00, 20,   0x01, 12,   0x02, 0x18,             // sprite 0 in colour 3
                              0x04, 100,  0x05, 100,  0x06, 0x24,             // sprite 1 in colour 4, double size
                              0x08, 48,   0x09, 40,   0x0A, 0x28,             // sprite 2 in colour 5
                              0x80, 0xFF, 0x81, 0xFF, 0x82, 0xFF, 0x83, 0xFF, // sprite 0 solid
                              0x84, 0xFF, 0x85, 0xFF, 0x86, 0xFF, 0x87, 0xFF, //
                              0x88, 0x01, 0x8F, 0x80,             // sprite 1: its first and last rows' outer bits
                              0x90, 0xFF,                         // sprite 2: its first row
                              0xA2, 0x01,                         // collisions with sprite 0
                              0xA7, 0xAA, 0xA8, 0xAA, 0xA9, 0xAA, // alternating bits
                              0xAA, 0xCF,                         // on, slow, looped, volume 15
                              0xA0, 0x28,                         // grid and foreground on
                              0xFF, 0x00,
                          });
    rom.resize(1024);
    return rom;
}

/// Each bank answers a call of 0x400 with 0x10 plus its number, and one of 0xC00 with 0x20 plus its number.
inline std::vector<u8> cartridge(int banks = 4) {
    std::vector<u8> rom(2_KiB * banks);
    const auto answer = [&](std::size_t at, int value) {
        const u8 code[] = {0x23, u8(value), 0x83}; // mov a,#value; ret
        std::copy(std::begin(code), std::end(code), rom.begin() + std::ptrdiff_t(at));
    };
    for (int bank = 0; bank < banks; ++bank) {
        answer(2_KiB * bank, 0x10 + bank);
        answer(2_KiB * bank + 1_KiB, 0x20 + bank);
    }
    return rom;
}

} // namespace odyssey2_programs
