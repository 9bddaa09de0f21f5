// Cartridges of our own for the consoles of the S2650. Debian has no assembler for it, so they are written as bytes.
#pragma once

#include "base/types.h"

#include <utility>
#include <vector>

namespace s2650_programs {

/// lodi,r0 value; stra,r0 address: 5 bytes for each store, to an address below 0x2000.
inline void store_bytes(std::vector<u8>& code, std::initializer_list<std::pair<u16, u8>> stores) {
    for (const auto& [address, value] : stores)
        code.insert(code.end(), {0x04, value, 0xCC, u8(address >> 8), u8(address)});
}

/// The VC 4000's: object 0, ten rows of 0xFF, has its first copy at (10, 10) and a duplicate 5 lines later at x 60,
/// over a bar of the background on lines 22-39; the score 1234 is at the bottom, and the tone's pitch is 100. The
/// interrupt at line 280 keeps the frame's collision registers at 0x1FF0 and 0x1FF1, which the chip stores. A busy
/// one then counts in R1 and stores it at 0x1FF8, and works R2, rather than wait.
inline std::vector<u8> vc4000_scene(bool busy = false) {
    std::vector<u8> code = {
        0x1F, 0x00, 0x10, // 0000: bcta,un 0x0010
        0x0C, 0x1F, 0xCA, // 0003: loda,r0 0x1FCA: object-background collisions, complete objects
        0xCC, 0x1F, 0xF0, // 0006: stra,r0 0x1FF0
        0x0C, 0x1F, 0xCB, // 0009: loda,r0 0x1FCB: object-object collisions
        0xCC, 0x1F, 0xF1, // 000C: stra,r0 0x1FF1
        0x37,             // 000F: rete,un
        0x76, 0x20,       // 0010: ppsu 0x20: no interrupts yet
    };
    for (u16 row = 0; row < 10; ++row) store_bytes(code, {{u16(0x1F00 + row), 0xFF}});
    store_bytes(code, {
                          {0x1F0A, 10},   // x of the first copy
                          {0x1F0B, 60},   // of the duplicates
                          {0x1F0C, 10},   // y of the first copy
                          {0x1F0D, 5},    // lines before each duplicate
                          {0x1F82, 0xFF}, // the second half-bar of bar 0: all 16 blocks
                          {0x1F83, 0xFF},
                          {0x1FA8, 0x06}, // 8 pixels wide on its rows 2-19
                          {0x1FC0, 0x00}, // all objects of size 1
                          {0x1FC1, 0x10}, // object 0 yellow
                          {0x1FC3, 0x01}, // the score at the bottom
                          {0x1FC6, 0x41}, // red bars on blue
                          {0x1FC8, 0x12},
                          {0x1FC9, 0x34},
                          {0x1FC7, 100}, // the tone
                      });
    code.insert(code.end(), {0x74, 0x20}); // cpsu 0x20: interrupts
    if (busy) {
        code.insert(code.end(), {
                                    0x85, 0x01,       // addi,r1 1
                                    0xCD, 0x1F, 0xF8, // stra,r1 0x1FF8
                                    0x26, 0x55,       // eori,r2 0x55
                                    0x1B, 0x79,       // bctr,un to the addi
                                });
    } else {
        code.insert(code.end(), {0x1B, 0x7E}); // bctr,un $
    }
    code.resize(2048);
    return code;
}

/// The Arcadia's: "GAME" in the built-in glyphs on row 0, which starts at line 40, in yellow on blue, single height;
/// sprite 0, a red square of 8 x 8, at (40, 42) over the A; the tone's pitch 100 at volume 15. The program then keeps
/// copying the collision registers to 0x18D0 and 0x18D1, which the chip stores.
inline std::vector<u8> arcadia_scene() {
    std::vector<u8> code = {0x76, 0x20};                                         // ppsu 0x20: no interrupts
    store_bytes(code, {{0x1800, 32}, {0x1801, 26}, {0x1802, 38}, {0x1803, 30}}); // G A M E
    for (u16 row = 0; row < 8; ++row) store_bytes(code, {{u16(0x1980 + row), 0xFF}});
    store_bytes(code, {
                          {0x18FC, 0xFF - 40},       // the first character line
                          {0x19F9, 0x80 | 0x08 | 6}, // single height, foreground 1, blue
                          {0x18F0, 256 - 42},        // sprite 0's y
                          {0x18F1, 8 + 43},          // and x: 40 on the screen
                          {0x19FB, 0x80 | 5 << 3},   // single height, red
                          {0x18FE, 0x0F},            // volume 15, no shift
                          {0x18FD, 100},             // the pitch
                      });
    code.insert(code.end(), {
                                0x0C, 0x19, 0xFC, // loda,r0 0x19FC: sprite-background collisions
                                0xCC, 0x18, 0xD0, // stra,r0 0x18D0
                                0x0C, 0x19, 0xFD, // loda,r0 0x19FD: sprite-sprite collisions
                                0xCC, 0x18, 0xD1, // stra,r0 0x18D1
                                0x1B, 0x72,       // bctr,un to the first loda
                            });
    code.resize(4_KiB);
    return code;
}

} // namespace s2650_programs
